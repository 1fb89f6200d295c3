#pragma once

#include "core/color.h"
#include "core/map.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"
#include "core/self_list.h"
#include "scene/resources/material.h"
#include "scene/resources/texture.h"

class Mutex;

// The standard 3D material. Its shader is generated from its settings: every
// setting that changes the program's text is packed into a 64-bit key, and
// all materials of one key share one server shader, counted by its users and
// freed with the last. Values the shader reads as uniforms (colours, scalars,
// UV transforms, texture channels, textures) go to the server material at
// once and never touch the shader.
//
// Threads: materials may be made, changed and freed on any thread; one
// material is changed by one thread at a time. A shader setting stores its
// value and queues the material under the class-wide recursive lock of its
// shader cache, which also guards the shared-shader table; flush_changes
// holds it across the whole pass on the main thread, so what it reads of a
// material is never written at the same moment.
class SpatialMaterial : public Material {
	TDCLASS(SpatialMaterial, Material);

public:
	enum TextureParam : uint32_t {
		TEXTURE_ALBEDO,
		TEXTURE_METALLIC,
		TEXTURE_ROUGHNESS,
		TEXTURE_EMISSION,
		TEXTURE_NORMAL,
		TEXTURE_RIM,
		TEXTURE_CLEARCOAT,
		TEXTURE_FLOWMAP,
		TEXTURE_AMBIENT_OCCLUSION,
		TEXTURE_DEPTH,
		TEXTURE_SUBSURFACE_SCATTERING,
		TEXTURE_TRANSMISSION,
		TEXTURE_REFRACTION,
		TEXTURE_DETAIL_MASK,
		TEXTURE_DETAIL_ALBEDO,
		TEXTURE_DETAIL_NORMAL,
		TEXTURE_MAX
	};

	enum DetailUV : uint32_t {
		DETAIL_UV_1,
		DETAIL_UV_2
	};

	enum Feature : uint32_t {
		FEATURE_TRANSPARENT,
		FEATURE_EMISSION,
		FEATURE_NORMAL_MAPPING,
		FEATURE_RIM,
		FEATURE_CLEARCOAT,
		FEATURE_ANISOTROPY,
		FEATURE_AMBIENT_OCCLUSION,
		FEATURE_DEPTH_MAPPING,
		FEATURE_SUBSURACE_SCATTERING,
		FEATURE_TRANSMISSION,
		FEATURE_REFRACTION,
		FEATURE_DETAIL,
		FEATURE_MAX
	};

	enum BlendMode : uint32_t {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
	};

	enum DepthDrawMode : uint32_t {
		DEPTH_DRAW_OPAQUE_ONLY,
		DEPTH_DRAW_ALWAYS,
		DEPTH_DRAW_DISABLED,
		DEPTH_DRAW_ALPHA_OPAQUE_PREPASS
	};

	enum CullMode : uint32_t {
		CULL_BACK,
		CULL_FRONT,
		CULL_DISABLED
	};

	enum Flags : uint32_t {
		FLAG_UNSHADED,
		FLAG_USE_VERTEX_LIGHTING,
		FLAG_DISABLE_DEPTH_TEST,
		FLAG_ALBEDO_FROM_VERTEX_COLOR,
		FLAG_SRGB_VERTEX_COLOR,
		FLAG_USE_POINT_SIZE,
		FLAG_FIXED_SIZE,
		FLAG_BILLBOARD_KEEP_SCALE,
		FLAG_UV1_USE_TRIPLANAR,
		FLAG_UV2_USE_TRIPLANAR,
		FLAG_TRIPLANAR_USE_WORLD,
		FLAG_AO_ON_UV2,
		FLAG_EMISSION_ON_UV2,
		FLAG_USE_ALPHA_SCISSOR,
		FLAG_ALBEDO_TEXTURE_FORCE_SRGB,
		FLAG_DONT_RECEIVE_SHADOWS,
		FLAG_ENSURE_CORRECT_NORMALS,
		FLAG_DISABLE_AMBIENT_LIGHT,
		FLAG_MAX
	};

	enum DiffuseMode : uint32_t {
		DIFFUSE_BURLEY,
		DIFFUSE_LAMBERT,
		DIFFUSE_LAMBERT_WRAP,
		DIFFUSE_OREN_NAYAR,
		DIFFUSE_TOON,
	};

	enum SpecularMode : uint32_t {
		SPECULAR_SCHLICK_GGX,
		SPECULAR_BLINN,
		SPECULAR_PHONG,
		SPECULAR_TOON,
		SPECULAR_DISABLED,
	};

	enum BillboardMode : uint32_t {
		BILLBOARD_DISABLED,
		BILLBOARD_ENABLED,
		BILLBOARD_FIXED_Y,
		BILLBOARD_PARTICLES,
	};

	enum TextureChannel : uint32_t {
		TEXTURE_CHANNEL_RED,
		TEXTURE_CHANNEL_GREEN,
		TEXTURE_CHANNEL_BLUE,
		TEXTURE_CHANNEL_ALPHA,
		TEXTURE_CHANNEL_GRAYSCALE
	};

	enum EmissionOperator : uint32_t {
		EMISSION_OP_ADD,
		EMISSION_OP_MULTIPLY
	};

	enum DistanceFadeMode : uint32_t {
		DISTANCE_FADE_DISABLED,
		DISTANCE_FADE_PIXEL_ALPHA,
		DISTANCE_FADE_PIXEL_DITHER,
		DISTANCE_FADE_OBJECT_DITHER,
	};

	// Everything that changes the generated text, packed from the least
	// significant bit up; keys compare as the 64-bit integer.
	struct MaterialKey {
		enum Shift {
			FEATURES = 0, // 12 bits
			DETAIL_UV = 12, // 1
			BLEND_MODE = 13, // 2
			DEPTH_DRAW_MODE = 15, // 2
			CULL_MODE = 17, // 2
			FLAGS = 19, // 18
			DETAIL_BLEND_MODE = 37, // 2
			DIFFUSE_MODE = 39, // 3
			SPECULAR_MODE = 42, // 3
			INVALID = 45, // 1: set only by the constructor
			DEEP_PARALLAX = 46, // 1
			BILLBOARD_MODE = 47, // 2
			GROW = 49, // 1
			PROXIMITY_FADE = 50, // 1
			DISTANCE_FADE = 51, // 2
			EMISSION_OP = 53, // 1
		};
		uint64_t key = 0;

		uint32_t get(Shift p_shift, int p_width) const { return uint32_t((key >> p_shift) & ((uint64_t(1) << p_width) - 1)); }
		void set(Shift p_shift, int p_width, uint32_t p_value) {
			const uint64_t mask = ((uint64_t(1) << p_width) - 1) << p_shift;
			key = (key & ~mask) | ((uint64_t(p_value) << p_shift) & mask);
		}
		bool feature(int p_feature) const { return (key >> (FEATURES + p_feature)) & 1; }
		bool flag(int p_flag) const { return (key >> (FLAGS + p_flag)) & 1; }

		bool operator<(const MaterialKey &p_key) const { return key < p_key.key; }
		bool operator==(const MaterialKey &p_key) const { return key == p_key.key; }
		bool operator!=(const MaterialKey &p_key) const { return key != p_key.key; }
	};

	// The names under which values reach the server material, which are
	// also the generated shader's uniform names.
	struct ShaderNames {
		StringName albedo;
		StringName specular;
		StringName metallic;
		StringName roughness;
		StringName emission;
		StringName emission_energy;
		StringName normal_scale;
		StringName rim;
		StringName rim_tint;
		StringName clearcoat;
		StringName clearcoat_gloss;
		StringName anisotropy;
		StringName depth_scale;
		StringName subsurface_scattering_strength;
		StringName transmission;
		StringName refraction;
		StringName point_size;
		StringName uv1_scale;
		StringName uv1_offset;
		StringName uv2_scale;
		StringName uv2_offset;
		StringName particles_anim_h_frames;
		StringName particles_anim_v_frames;
		StringName particles_anim_loop;
		StringName depth_min_layers;
		StringName depth_max_layers;
		StringName depth_flip;
		StringName uv1_blend_sharpness;
		StringName uv2_blend_sharpness;
		StringName grow;
		StringName proximity_fade_distance;
		StringName distance_fade_min;
		StringName distance_fade_max;
		StringName ao_light_affect;
		StringName metallic_texture_channel;
		StringName roughness_texture_channel;
		StringName ao_texture_channel;
		StringName clearcoat_texture_channel;
		StringName rim_texture_channel;
		StringName depth_texture_channel;
		StringName refraction_texture_channel;
		StringName alpha_scissor_threshold;
		StringName texture_names[TEXTURE_MAX];
	};

	// Number of cached 2D variants: one per combination of five switches.
	static const int MATERIALS_FOR_2D = 32;

private:
	// Process-wide, from init_shaders to finish_shaders (the shared shaders
	// and their queue live in the .cpp's cache).
	static ShaderNames *shader_names;
	// Made on first use and released by finish_shaders; never a static
	// object, whose destructor would free materials after the object
	// database is gone in a process that does not finish them.
	static Ref<SpatialMaterial> *materials_for_2d;

	// What a flush touches sits together, in a cache line or two: the key,
	// the list entry and the shader settings.
	MaterialKey current_key;
	SelfList<SpatialMaterial> element;
	bool flags[FLAG_MAX] = {};
	bool features[FEATURE_MAX] = {};
	bool deep_parallax = false;
	bool grow_enabled = false;
	bool proximity_fade_enabled = false;
	DetailUV detail_uv = DETAIL_UV_1;
	BlendMode blend_mode = BLEND_MODE_MIX;
	BlendMode detail_blend_mode = BLEND_MODE_MIX;
	DepthDrawMode depth_draw_mode = DEPTH_DRAW_OPAQUE_ONLY;
	CullMode cull_mode = CULL_BACK;
	SpecularMode specular_mode = SPECULAR_SCHLICK_GGX;
	DiffuseMode diffuse_mode = DIFFUSE_BURLEY;
	BillboardMode billboard_mode = BILLBOARD_DISABLED;
	EmissionOperator emission_op = EMISSION_OP_ADD;
	DistanceFadeMode distance_fade = DISTANCE_FADE_DISABLED;

	Color albedo;
	float specular = 0;
	float metallic = 0;
	float roughness = 0;
	Color emission = Color(0, 0, 0, 1);
	float emission_energy = 0;
	float normal_scale = 0;
	float rim = 0;
	float rim_tint = 0;
	float clearcoat = 0;
	float clearcoat_gloss = 0;
	float anisotropy = 0;
	float depth_scale = 0;
	float subsurface_scattering_strength = 0;
	Color transmission = Color(0, 0, 0, 1);
	float refraction = 0;
	float line_width = 0;
	float point_size = 0;
	float alpha_scissor_threshold = 0;
	float ao_light_affect = 0;
	float grow = 0;
	int particles_anim_h_frames = 0;
	int particles_anim_v_frames = 0;
	bool particles_anim_loop = false;

	Vector3 uv1_scale;
	Vector3 uv1_offset;
	float uv1_triplanar_sharpness = 0;
	Vector3 uv2_scale;
	Vector3 uv2_offset;
	float uv2_triplanar_sharpness = 0;

	int deep_parallax_min_layers = 0;
	int deep_parallax_max_layers = 0;
	bool depth_parallax_flip_tangent = false;
	bool depth_parallax_flip_binormal = false;

	float proximity_fade_distance = 0;

	float distance_fade_max_distance = 0;
	float distance_fade_min_distance = 0;

	TextureChannel metallic_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel roughness_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel ao_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel refraction_texture_channel = TEXTURE_CHANNEL_RED;

	Ref<Texture> textures[TEXTURE_MAX];

	void _update_shader();
	void _queue_shader_change();
	// Stores a shader setting and queues the material, both under the lock,
	// so a flush on another thread never reads it half-written.
	template <class T>
	void _set_shader_setting(T &r_field, T p_value, bool p_only_if_changed);
	void _send(const StringName SpatialMaterial::ShaderNames::*p_name, const Variant &p_value);
	void _send_texture_channel(const StringName SpatialMaterial::ShaderNames::*p_name, TextureChannel p_channel);
	void _send_depth_flip();

	static const Plane &_get_texture_mask(TextureChannel p_channel);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;
	bool _can_do_next_pass() const override { return true; }

public:
	// The key of the current settings.
	MaterialKey _compute_key() const;
	// The key of the shader the material uses now.
	MaterialKey get_current_key() const { return current_key; }

	// The program text of a key. It is a function of the key alone (and of
	// whether the server is a low-end one), which is what lets equal keys
	// share a shader.
	static String generate_shader_code(MaterialKey p_key, bool p_low_end);

	void set_albedo(const Color &p_albedo);
	Color get_albedo() const { return albedo; }
	void set_specular(float p_specular);
	float get_specular() const { return specular; }
	void set_metallic(float p_metallic);
	float get_metallic() const { return metallic; }
	void set_roughness(float p_roughness);
	float get_roughness() const { return roughness; }
	void set_emission(const Color &p_emission);
	Color get_emission() const { return emission; }
	void set_emission_energy(float p_emission_energy);
	float get_emission_energy() const { return emission_energy; }
	void set_normal_scale(float p_normal_scale);
	float get_normal_scale() const { return normal_scale; }
	void set_rim(float p_rim);
	float get_rim() const { return rim; }
	void set_rim_tint(float p_rim_tint);
	float get_rim_tint() const { return rim_tint; }
	void set_clearcoat(float p_clearcoat);
	float get_clearcoat() const { return clearcoat; }
	void set_clearcoat_gloss(float p_clearcoat_gloss);
	float get_clearcoat_gloss() const { return clearcoat_gloss; }
	void set_anisotropy(float p_anisotropy);
	float get_anisotropy() const { return anisotropy; }
	void set_depth_scale(float p_depth_scale);
	float get_depth_scale() const { return depth_scale; }
	void set_subsurface_scattering_strength(float p_strength);
	float get_subsurface_scattering_strength() const { return subsurface_scattering_strength; }
	void set_transmission(const Color &p_transmission);
	Color get_transmission() const { return transmission; }
	void set_refraction(float p_refraction);
	float get_refraction() const { return refraction; }
	void set_line_width(float p_line_width);
	float get_line_width() const { return line_width; }
	void set_point_size(float p_point_size);
	float get_point_size() const { return point_size; }

	// Shader settings: an out-of-range value is refused (it would give a
	// key no valid settings give, and text that does not compile).
	void set_detail_uv(DetailUV p_detail_uv);
	DetailUV get_detail_uv() const { return detail_uv; }
	void set_blend_mode(BlendMode p_mode);
	BlendMode get_blend_mode() const { return blend_mode; }
	void set_detail_blend_mode(BlendMode p_mode);
	BlendMode get_detail_blend_mode() const { return detail_blend_mode; }
	void set_depth_draw_mode(DepthDrawMode p_mode);
	DepthDrawMode get_depth_draw_mode() const { return depth_draw_mode; }
	void set_cull_mode(CullMode p_mode);
	CullMode get_cull_mode() const { return cull_mode; }
	void set_diffuse_mode(DiffuseMode p_mode);
	DiffuseMode get_diffuse_mode() const { return diffuse_mode; }
	void set_specular_mode(SpecularMode p_mode);
	SpecularMode get_specular_mode() const { return specular_mode; }
	void set_flag(Flags p_flag, bool p_enabled);
	bool get_flag(Flags p_flag) const;
	void set_feature(Feature p_feature, bool p_enabled);
	bool get_feature(Feature p_feature) const;
	void set_billboard_mode(BillboardMode p_mode);
	BillboardMode get_billboard_mode() const { return billboard_mode; }
	void set_emission_operator(EmissionOperator p_op);
	EmissionOperator get_emission_operator() const { return emission_op; }
	void set_grow_enabled(bool p_enable);
	bool is_grow_enabled() const { return grow_enabled; }
	void set_depth_deep_parallax(bool p_enable);
	bool is_depth_deep_parallax_enabled() const { return deep_parallax; }
	void set_proximity_fade(bool p_enable);
	bool is_proximity_fade_enabled() const { return proximity_fade_enabled; }
	void set_distance_fade(DistanceFadeMode p_mode);
	DistanceFadeMode get_distance_fade() const { return distance_fade; }

	void set_texture(TextureParam p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_texture(TextureParam p_param) const;
	// The texture of a shader parameter name, or null.
	Ref<Texture> get_texture_by_name(const StringName &p_name) const;

	void set_uv1_scale(const Vector3 &p_scale);
	Vector3 get_uv1_scale() const { return uv1_scale; }
	void set_uv1_offset(const Vector3 &p_offset);
	Vector3 get_uv1_offset() const { return uv1_offset; }
	void set_uv1_triplanar_blend_sharpness(float p_sharpness);
	float get_uv1_triplanar_blend_sharpness() const { return uv1_triplanar_sharpness; }
	void set_uv2_scale(const Vector3 &p_scale);
	Vector3 get_uv2_scale() const { return uv2_scale; }
	void set_uv2_offset(const Vector3 &p_offset);
	Vector3 get_uv2_offset() const { return uv2_offset; }
	void set_uv2_triplanar_blend_sharpness(float p_sharpness);
	float get_uv2_triplanar_blend_sharpness() const { return uv2_triplanar_sharpness; }

	// Frame and layer counts are stored as given; the shader divides by
	// them, so at least 1 is sent.
	void set_particles_anim_h_frames(int p_frames);
	int get_particles_anim_h_frames() const { return particles_anim_h_frames; }
	void set_particles_anim_v_frames(int p_frames);
	int get_particles_anim_v_frames() const { return particles_anim_v_frames; }
	void set_particles_anim_loop(bool p_loop);
	bool get_particles_anim_loop() const { return particles_anim_loop; }
	void set_depth_deep_parallax_min_layers(int p_layers);
	int get_depth_deep_parallax_min_layers() const { return deep_parallax_min_layers; }
	void set_depth_deep_parallax_max_layers(int p_layers);
	int get_depth_deep_parallax_max_layers() const { return deep_parallax_max_layers; }
	void set_depth_deep_parallax_flip_tangent(bool p_flip);
	bool get_depth_deep_parallax_flip_tangent() const { return depth_parallax_flip_tangent; }
	void set_depth_deep_parallax_flip_binormal(bool p_flip);
	bool get_depth_deep_parallax_flip_binormal() const { return depth_parallax_flip_binormal; }

	void set_grow(float p_grow);
	float get_grow() const { return grow; }
	void set_ao_light_affect(float p_ao_light_affect);
	float get_ao_light_affect() const { return ao_light_affect; }
	void set_alpha_scissor_threshold(float p_threshold);
	float get_alpha_scissor_threshold() const { return alpha_scissor_threshold; }

	void set_metallic_texture_channel(TextureChannel p_channel);
	TextureChannel get_metallic_texture_channel() const { return metallic_texture_channel; }
	void set_roughness_texture_channel(TextureChannel p_channel);
	TextureChannel get_roughness_texture_channel() const { return roughness_texture_channel; }
	void set_ao_texture_channel(TextureChannel p_channel);
	TextureChannel get_ao_texture_channel() const { return ao_texture_channel; }
	void set_refraction_texture_channel(TextureChannel p_channel);
	TextureChannel get_refraction_texture_channel() const { return refraction_texture_channel; }

	void set_proximity_fade_distance(float p_distance);
	float get_proximity_fade_distance() const { return proximity_fade_distance; }
	void set_distance_fade_max_distance(float p_distance);
	float get_distance_fade_max_distance() const { return distance_fade_max_distance; }
	void set_distance_fade_min_distance(float p_distance);
	float get_distance_fade_min_distance() const { return distance_fade_min_distance; }

	// Drawn over transparent geometry: transparent, last, no depth test.
	void set_on_top_of_alpha();

	// The shared shader of the current key; empty before the first flush.
	RID get_shader_rid() const;
	Shader::Mode get_shader_mode() const override { return Shader::MODE_SPATIAL; }

	// Shared state: init_shaders before the first material, finish_shaders
	// after the last; flush_changes from the scene tree's idle callback.
	static void init_shaders();
	static void finish_shaders();
	static void flush_changes();

	// The material shared by 3D sprites with this combination of switches,
	// kept by a cache of 32 until finish_shaders.
	static RID get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass);

	SpatialMaterial();
	~SpatialMaterial();
};
