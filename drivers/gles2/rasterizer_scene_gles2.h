#pragma once

#include "core/math/camera_matrix.h"
#include "core/math/rect2i.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles2/shaders/cube_to_dp_shader_gles2.h"
#include "drivers/gles2/shaders/scene_shader_gles2.h"
#include "servers/visual/rasterizer.h"

// The OpenGL ES 2.0 3D renderer: environments, light instances, shadow maps,
// reflection probe instances, the sky, the render list of a view and the
// drawing of a camera's culled instances into the current render target.
// Runs on the thread that owns the GL context and takes no locks.
class RasterizerSceneGLES2 : public RasterizerScene {
public:
	// Largest number of lights in one view's list: the key's 8-bit light
	// field keeps 255 for none.
	static constexpr int MAX_LIGHTS = 255;
	// Elements of the render list: fixed, so a frame allocates nothing.
	static constexpr int MAX_ELEMENTS = 65536;
	// The light index of a light instance that no view has listed yet.
	static constexpr uint16_t LIGHT_INDEX_NONE = 0xFFFF;

	int shadow_filter_mode = 0;
	// The settings' change count when shadow_filter_mode was last read: a
	// frame reads the setting again only after a change, since the frame
	// may run on the render thread while scripts use the settings.
	uint32_t settings_read_at = 0;
	bool settings_read = false;

	RID default_material;
	RID default_material_twosided;
	RID default_shader;
	RID default_shader_twosided;
	RID default_worldcoord_material;
	RID default_worldcoord_material_twosided;
	RID default_worldcoord_shader;
	RID default_worldcoord_shader_twosided;
	// One of the four default materials, made (with its shader, compiled and
	// ready to draw) the first time a render list asks for it.
	RasterizerStorageGLES2::Material *default_material_get(bool p_world_coordinates, bool p_two_sided);
	// Makes all four.
	void make_default_materials();

	uint64_t render_pass = 0;
	uint64_t scene_pass = 0;
	uint32_t current_material_index = 0;
	uint32_t current_geometry_index = 0;

	RasterizerStorageGLES2 *storage = nullptr;

	struct Environment;

	struct State {
		SceneShaderGLES2 scene_shader;
		CubeToDpShaderGLES2 cube_to_dp_shader;

		GLBuffer sky_verts;
		GLBuffer immediate_buffer;
		// In bytes: the setting's size, grown for a larger chunk.
		int immediate_buffer_size = 0;
		// The bytes the buffer has been given: none until the first
		// immediate geometry draws, so a project without any never pays.
		int immediate_buffer_storage = 0;
		// Skinning matrices of a surface's vertices, three rows each, when
		// bones are weighted on the processor; grown as needed.
		PoolVector<float> skinning_floats;
		Color default_ambient = Color(0, 0, 0, 1);

		bool used_screen_texture = false;
		bool render_no_shadows = false;
		bool dual_paraboloid = false;
		float dual_paraboloid_direction = 1;
		float dual_paraboloid_zfar = 0;

		Size2 viewport_size;
		Size2 screen_pixel_size;
		// The environment of the view being drawn, or none.
		const Environment *environment = nullptr;
		// The sky's radiance cube map lighting the view, or 0.
		GLuint radiance = 0;
	} state;

	uint64_t shadow_atlas_realloc_tolerance_msec = 0;

	// The depth is a renderbuffer beside an RGBA colour texture where the
	// context has no depth textures (rgba_scene_shadows), else a texture.
	struct DirectionalShadow {
		GLFramebuffer fbo;
		GLTexture depth_texture;
		GLRenderbuffer depth_buffer;
		GLTexture color;
		int light_count = 0;
		int size = 0;
		int current_light = 0;
	} directional_shadow;

	struct ShadowCubeMap {
		GLFramebuffer fbo_id[6];
		GLTexture cubemap;
		int size = 0;
	};
	// Made by the first omni light that casts a cube-map shadow, so that a
	// 2D project never pays for them (six faces of each size, 512 down to 32).
	static const int SHADOW_CUBEMAP_SIZES = 5;
	static const int SHADOW_CUBEMAP_SIZE_MAX = 512;
	ShadowCubeMap shadow_cubemaps[SHADOW_CUBEMAP_SIZES];
	int shadow_cubemap_count = 0;

	// Environments (what is drawn behind a view, ambient light, fog).
	struct Environment : public RID_Data {
		DodazoRuzudu::EnvironmentBG bg_mode = DodazoRuzudu::ENV_BG_CLEAR_COLOR;
		RID sky;
		float sky_custom_fov = 0.0;
		Basis sky_orientation;
		Color bg_color = Color(0, 0, 0, 1);
		float bg_energy = 1.0;
		Color ambient_color = Color(0, 0, 0, 1);
		float ambient_energy = 1.0;
		float ambient_sky_contribution = 0.0;
		int canvas_max_layer = 0;
		bool fog_enabled = false;
		Color fog_color = Color(0.5, 0.5, 0.5, 1.0);
		Color fog_sun_color = Color(0.8, 0.8, 0.0, 1.0);
		float fog_sun_amount = 0.0;
		bool fog_depth_enabled = true;
		float fog_depth_begin = 10.0;
		float fog_depth_end = 0.0;
		float fog_depth_curve = 1.0;
		bool fog_transmit_enabled = true;
		float fog_transmit_curve = 1.0;
		bool fog_height_enabled = false;
		float fog_height_min = 0.0;
		float fog_height_max = 100.0;
		float fog_height_curve = 1.0;
	};

	// Environments are never released by free(); the renderer deletes the
	// ones left when it goes.
	mutable CheckedRIDOwner<Environment> environment_owner{ VISUAL_RID_ENVIRONMENT };

	// A light placed in a scenario.
	struct LightInstance : public RID_Data {
		struct ShadowTransform {
			CameraMatrix camera;
			Transform transform;
			float farplane = 0;
			float split = 0;
			float bias_scale = 0;
		};

		ShadowTransform shadow_transform[4];
		RID self;
		RID light;
		RasterizerStorageGLES2::Light *light_ptr = nullptr;
		Transform transform;
		uint64_t last_scene_pass = 0;
		uint16_t light_index = LIGHT_INDEX_NONE;
		uint16_t light_directional_index = 0;
		Rect2 directional_rect;
		Set<RID> shadow_atlases;
	};

	mutable CheckedRIDOwner<LightInstance> light_instance_owner{ VISUAL_RID_LIGHT_INSTANCE };

	// The draw list of one view or shadow pass.
	struct RenderList {
		enum {
			SORT_KEY_GEOMETRY_INDEX_SHIFT = 0,
			SORT_KEY_GEOMETRY_INDEX_BITS = 14,
			SORT_KEY_INSTANCING_FLAG = 1 << 14,
			SORT_KEY_MATERIAL_INDEX_SHIFT = 26,
			SORT_KEY_MATERIAL_INDEX_BITS = 10,
			SORT_KEY_LIGHT_INDEX_SHIFT = 36,
			SORT_KEY_LIGHT_TYPE_LO_SHIFT = 44,
			SORT_KEY_REFPROBE_1_INDEX_SHIFT = 45,
			SORT_KEY_REFPROBE_0_INDEX_SHIFT = 53,
			SORT_KEY_LIGHT_TYPE_HI_SHIFT = 61,
			SORT_KEY_LIGHT_MODE_SHIFT = 62,
		};

		enum LightMode {
			LIGHT_MODE_NORMAL,
			LIGHT_MODE_UNSHADED,
			LIGHT_MODE_LIGHTMAP,
			LIGHT_MODE_LIGHTMAP_CAPTURE,
		};

		struct Element {
			RasterizerScene::InstanceBase *instance = nullptr;
			RasterizerStorageGLES2::Geometry *geometry = nullptr;
			RasterizerStorageGLES2::Material *material = nullptr;
			RasterizerStorageGLES2::GeometryOwner *owner = nullptr;
			bool base_drawn = false;
			bool *base_drawn_ptr = nullptr;
			uint32_t depth_key = 0;
			uint64_t sort_key = 0;

			// The key fields, each kept to its width.
			void set_geometry_index(uint32_t p_index);
			void set_material_index(uint32_t p_index);
			void set_light_index(uint32_t p_index);
			void set_refprobe_index(int p_which, uint32_t p_index);
			void set_light_type(bool p_hi, bool p_lo);
			void set_light_mode(LightMode p_mode);
			void set_depth_key(int p_priority, int p_depth_layer);
			uint32_t get_light_index() const { return (sort_key >> SORT_KEY_LIGHT_INDEX_SHIFT) & 0xFF; }
			LightMode get_light_mode() const { return LightMode(sort_key >> SORT_KEY_LIGHT_MODE_SHIFT); }
		};

		int max_elements = MAX_ELEMENTS;
		Element *base_elements = nullptr;
		Element **elements = nullptr;
		int element_count = 0;
		int alpha_element_count = 0;

		void clear() {
			element_count = 0;
			alpha_element_count = 0;
		}

		// Reserves the element arrays (4 MiB at MAX_ELEMENTS) if they are not
		// there yet: the first 3D pass does, so a 2D project never pays for
		// them, and a pass touches only the slots it adds. False when they
		// could not be had; adding then gives null.
		bool allocate();
		// A freshly made element in the next slot, or null when the list
		// is full.
		Element *add_element();
		Element *add_alpha_element();

		struct SortByKey {
			bool operator()(const Element *A, const Element *B) const {
				return A->depth_key == B->depth_key ? A->sort_key < B->sort_key : A->depth_key < B->depth_key;
			}
		};

		// Nearest first; a depth that is not a number sorts last, so that
		// the comparison stays a strict order.
		struct SortByDepth {
			bool operator()(const Element *A, const Element *B) const {
				const float a = A->instance->sort_depth;
				const float b = B->instance->sort_depth;
				if (a != a) {
					return false;
				}
				if (b != b) {
					return true;
				}
				return a < b;
			}
		};

		void sort_by_key(bool p_alpha);
		void sort_by_depth(bool p_alpha);

		~RenderList();
	};

	RenderList render_list;

	// A reflection probe placed in a scenario: six face framebuffers sharing
	// a depth renderbuffer, and the cube map the faces and their rough
	// levels are copied into.
	struct ReflectionProbeInstance : public RID_Data {
		RID probe;
		RID self;
		GLFramebuffer fbo[6];
		GLTexture color[6];
		GLRenderbuffer depth;
		GLTexture cubemap;
		int current_resolution = 0;
		bool dirty = true;
		uint64_t last_pass = 0;
		uint32_t index = 0;
		Transform transform;
	};

	mutable CheckedRIDOwner<ReflectionProbeInstance> reflection_probe_instance_owner{ VISUAL_RID_REFLECTION_PROBE_INSTANCE };

	ReflectionProbeInstance *reflection_probe_instance_get(RID p_instance) const { return reflection_probe_instance_owner.getornull(p_instance); }
	void _free_reflection_probe_instance(ReflectionProbeInstance *p_instance);
	bool _free_light_instance(RID p_rid);
	// The storage's record of the instance's probe, or null once it is freed.
	RasterizerStorageGLES2::ReflectionProbe *reflection_probe_of(const ReflectionProbeInstance *p_instance) const { return storage->reflection_probe_get(p_instance->probe); }

	// The frame lists of render_scene, valid during the call.
	Vector<ReflectionProbeInstance *> reflection_probe_instances;
	int reflection_probe_count = 0;
	LightInstance *render_light_instances[MAX_LIGHTS] = {};
	int render_light_instance_count = 0;
	int render_directional_lights = 0;

	RasterizerSceneGLES2();
	~RasterizerSceneGLES2() override;
	// Frees the records still held and the shadow maps, with their GL
	// objects. Freeing reads the storage's settings, so the back end calls
	// this while the storage lives; the destructor's call then finds nothing.
	void release_records();

	void initialize();
	void iteration();
	// Makes the directional shadow map on first use.
	void _directional_shadow_allocate();
	// Makes the shadow cube maps on first use; false when there are none.
	bool _shadow_cubemaps_allocate();
	void finalize() {}

	Environment *environment_get(RID p_environment) const { return environment_owner.getornull(p_environment); }
	LightInstance *light_instance_get(RID p_instance) const { return light_instance_owner.getornull(p_instance); }

	void _fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass);
	void _add_geometry(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass);
	void _add_geometry_with_material(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, RasterizerStorageGLES2::Material *p_material, bool p_depth_pass, bool p_shadow_pass);
	// Streams an immediate's chunks through the immediate buffer and draws
	// them; p_material_texture is what the material left on unit 0.
	// Weights the skeleton's bones for each vertex of the surface and feeds
	// the matrices to the program as attributes 13 to 15.
	void _skin_on_processor(const RasterizerStorageGLES2::Surface *p_surface, const RasterizerStorageGLES2::Skeleton *p_skeleton);
	void _render_immediate(RasterizerStorageGLES2::Immediate *p_immediate, GLuint p_material_texture, GLenum p_material_target);
	void _setup_reflection_probe(const ReflectionProbeInstance *p_instance, int p_which, const Transform &p_view_inverse);
	void _draw_sky(RasterizerStorageGLES2::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, bool p_vflip, float p_custom_fov, float p_energy, const Basis &p_sky_orientation);
	struct ShadowAtlas;
	// Shadow conditionals of a light, its map bound for sampling.
	void _set_shadow_conditionals(const LightInstance *p_light, const ShadowAtlas *p_shadow_atlas);
	void _setup_light(const LightInstance *p_light, const Transform &p_view_transform, const ShadowAtlas *p_shadow_atlas);
	// The parts of drawing a render list, in the order an element meets them.
	void _bind_material_textures(const RasterizerStorageGLES2::Material *p_material, GLuint &r_material_texture, GLenum &r_material_target);
	void _set_view_uniforms(const Transform &p_view_transform, const Transform &p_view_inverse, const CameraMatrix &p_projection, const CameraMatrix &p_projection_inverse, const Environment *p_env, bool p_use_radiance, bool p_shadow_pass, float p_shadow_bias, float p_shadow_normal_bias);
	void _set_blend_state(const RasterizerStorageGLES2::Material *p_material, bool p_base, bool p_alpha_pass);
	void _bind_surface(const RasterizerStorageGLES2::Surface *p_surface);
	void _draw_surface(const RasterizerStorageGLES2::Surface *p_surface, GLenum p_mode, const Transform &p_world);
	void _draw_multimesh(const RasterizerStorageGLES2::Surface *p_surface, GLenum p_mode, const Transform &p_world, const RasterizerStorageGLES2::MultiMesh *p_multi_mesh);
	void _render_render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, const CameraMatrix &p_projection, RID p_shadow_atlas, float p_shadow_bias, float p_shadow_normal_bias, bool p_reverse_cull, bool p_alpha_pass, bool p_shadow_pass);

	// Where shadows live, in texels. The rectangle of directional light
	// p_light of p_light_count in the shared map of side p_size.
	static Rect2i directional_light_rect(int p_size, int p_light_count, int p_light);
	// The part of a directional light's rectangle that split p_split uses.
	static Rect2i directional_split_rect(const Rect2i &p_light_rect, DodazoRuzudu::LightDirectionalShadowMode p_mode, int p_split);
	// Slot p_shadow of quadrant p_quadrant, cut into p_subdivision squared
	// slots, in an atlas of side p_size.
	static Rect2i atlas_slot_rect(int p_size, int p_quadrant, uint32_t p_subdivision, int p_shadow);
	// Paraboloid half p_half of an omni light's slot: side by side with the
	// vertical detail, one above the other with the horizontal one.
	static Rect2i paraboloid_half_rect(const Rect2i &p_slot, DodazoRuzudu::LightOmniShadowDetail p_detail, int p_half);

	// The square depth texture omni and spot lights draw their shadows into:
	// four quadrants, each a grid of equal square slots.
	struct ShadowAtlas : public RID_Data {
		enum {
			QUADRANT_SHIFT = 27,
			SHADOW_INDEX_MASK = (1 << QUADRANT_SHIFT) - 1,
			SHADOW_INVALID = 0xFFFFFFFF,
		};

		struct Quadrant {
			uint32_t subdivision = 0;

			struct Shadow {
				RID owner;
				uint64_t version = 0;
				uint64_t alloc_tick = 0;
			};

			Vector<Shadow> shadows;
		};

		Quadrant quadrants[4];
		int size_order[4] = { 0, 1, 2, 3 };
		uint32_t smallest_subdiv = 0;
		int size = 0;
		// Made as the directional shadow's are.
		GLFramebuffer fbo;
		GLTexture depth_texture;
		GLRenderbuffer depth_buffer;
		GLTexture color;
		Map<RID, uint32_t> shadow_owners;
	};

	mutable CheckedRIDOwner<ShadowAtlas> shadow_atlas_owner{ VISUAL_RID_SHADOW_ATLAS };

	ShadowAtlas *shadow_atlas_get(RID p_atlas) const { return shadow_atlas_owner.getornull(p_atlas); }
	// Slots per side for a wanted number of shadows: a power of two whose
	// square holds them.
	static uint32_t quadrant_subdivision(int p_subdivision);
	// Makes the atlas's texture and framebuffer, cleared, once it has a size.
	void _shadow_atlas_allocate(ShadowAtlas *p_atlas);
	bool _shadow_atlas_find_shadow(ShadowAtlas *p_atlas, int *p_in_quadrants, int p_quadrant_count, int p_current_subdiv, uint64_t p_tick, int &r_quadrant, int &r_shadow);

	// Every method of the list. Reflection atlases and GI probes are not
	// supported by this renderer (each probe instance owns its cube map):
	// their methods make and keep nothing.
#define RASTERIZER_SCENE_METHOD(m_ret, m_name, m_params, m_cv) m_ret m_name m_params m_cv override;
#include "servers/visual/rasterizer_scene_methods.inc"
#undef RASTERIZER_SCENE_METHOD

	bool light_instances_can_render_shadow_cube() const override { return storage->config.can_shadow_cubemaps; }
};
