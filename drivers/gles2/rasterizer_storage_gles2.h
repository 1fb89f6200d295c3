#pragma once

#include "core/image.h"
#include "core/math/vector2i.h"
#include "core/pair.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/variant.h"
#include "core/checked_rid_owner.h"
#include "drivers/gles2/gl_owners.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"
#include "drivers/gles2/shaders/cubemap_filter_shader_gles2.h"
#include "servers/visual/rasterizer.h"

#include <GLES2/gl2.h>

class RasterizerCanvasGLES2;
class RasterizerSceneGLES2;

// The OpenGL ES 2.0 storage of the rendering server's resources: textures
// (converted where the device lacks a format), render targets, and the
// built-in textures, buffers and programs the renderers share. Every call
// runs on the thread that owns the GL context; the constructor makes no GL
// call, initialize() does the context's share.
class RasterizerStorageGLES2 : public RasterizerStorage {
public:
	// The window's framebuffer.
	static GLuint system_fbo;

	RasterizerCanvasGLES2 *canvas = nullptr;
	RasterizerSceneGLES2 *scene = nullptr;

	// What the storage needs of the renderers above it, handed in with them
	// so that it never reads their classes: the programs its shaders compile
	// into, and the 2D renderer's hook for a current target bound upright
	// again mid-frame. Null until the renderers are made.
	ShaderGLES2 *canvas_program = nullptr;
	ShaderGLES2 *scene_program = nullptr;
	void (*canvas_target_turned_upright)(RasterizerCanvasGLES2 *p_canvas) = nullptr;

	// The window's size along the viewport's axes: width and height swap
	// while the screen is held on its side.
	static Vector2i window_viewport_size();

	// Up to 512 x 512 texels (1 MiB of RGBA) the CPU makes all levels in
	// well under a millisecond.
	static const int CPU_MIPMAP_MAX_TEXELS = 512 * 512;

	struct Config {
		bool shrink_all_x2 = false;
		bool nearest_mipmap_filter = false;
		int max_texture_units = 0;
		int max_texture_size = 0;
		Set<String> gl_extensions;
		bool has_float_textures = false;
		bool has_s3tc = false;
		bool has_etc1 = false;
		bool has_pvrtc = false;
		bool has_rgtc = false;
		bool has_bptc = false;
		bool keep_images = false;
		// Textures of at most this many texels get the levels their image
		// lacks made on the CPU (see _makes_levels); 0 leaves them all to
		// glGenerateMipmap.
		int cpu_mipmap_max_texels = CPU_MIPMAP_MAX_TEXELS;
		bool vertex_shading_forced = false;
		bool rgba_canvas_shadows = false;
		bool rgba_scene_shadows = false;
		bool has_32bit_indices = false;
		bool has_frag_depth = false;
		bool has_half_float_vertices = false;
		bool has_npot = false;
		bool has_depth_textures = false;
		bool has_depth_cubemaps = false;
		bool can_shadow_cubemaps = false;
		GLenum depth_format = 0;
		GLenum depth_data_type = 0;
		// Renderbuffers take a sized depth format only.
		GLenum depth_buffer_internalformat = GL_DEPTH_COMPONENT16;
	} config;

	struct Resources {
		GLTexture white_texture;
		GLTexture black_texture;
		GLTexture normal_texture;
		GLTexture aniso_texture;
		GLFramebuffer blur_framebuffer;
		GLTexture blur_color;
		GLTexture radical_inverse_texture;
		GLBuffer quad_buffer;
		int skinning_buffer_size = 0;
		GLBuffer skinning_buffer;
		PoolVector<float> skinning_cpu_buffer;
	} resources;

	// Texels repacked for upload; grows to the largest level seen.
	Vector<uint8_t> upload_buffer;

	struct Shaders {
		ShaderCompilerGLES2 compiler;
		CopyShaderGLES2 copy;
		CubemapFilterShaderGLES2 cubemap_filter;
		ShaderCompilerGLES2::IdentifierActions canvas_actions;
		ShaderCompilerGLES2::IdentifierActions scene_actions;
		ShaderCompilerGLES2::IdentifierActions particles_actions;
	} shaders;

	// Counters in the order objects, draw calls, material changes, surface
	// changes, shader changes, vertices.
	enum {
		INFO_COUNTER_OBJECTS,
		INFO_COUNTER_DRAW_CALLS,
		INFO_COUNTER_MATERIAL_CHANGES,
		INFO_COUNTER_SURFACE_CHANGES,
		INFO_COUNTER_SHADER_CHANGES,
		INFO_COUNTER_VERTICES,
		INFO_COUNTER_MAX,
	};

	struct Info {
		uint64_t texture_memory = 0;
		uint64_t vertex_memory = 0;
		uint32_t counts[INFO_COUNTER_MAX] = {};
		uint32_t last_frame_counts[INFO_COUNTER_MAX] = {};
		uint32_t capture_counts[INFO_COUNTER_MAX] = {};
	} info;

	struct RenderTarget;

	struct Texture : public RID_Data {
		Texture *proxy = nullptr;
		Set<Texture *> proxy_owners;
		String path;
		uint32_t flags = 0;
		int width = 0;
		int height = 0;
		int depth = 0;
		int alloc_width = 0;
		int alloc_height = 0;
		Image::Format format = Image::FORMAT_L8;
		DodazoRuzudu::TextureType type = DodazoRuzudu::TEXTURE_TYPE_2D;
		GLenum target = 0;
		GLenum gl_format_cache = 0;
		GLenum gl_internal_format_cache = 0;
		GLenum gl_type_cache = 0;
		// Byte counts are 64-bit: a full mip chain of a large float texture
		// passes 2^31.
		uint64_t data_size = 0;
		uint64_t total_data_size = 0;
		bool ignore_mipmaps = false;
		bool compressed = false;
		int mipmaps = 0;
		bool resize_to_po2 = false;
		bool active = false;
		// The name drawn with: own_tex's, or for a render target's texture
		// the target's colour buffer (which the target owns).
		GLuint tex_id = 0;
		GLTexture own_tex;
		uint16_t stored_cube_sides = 0;
		RenderTarget *render_target = nullptr;
		// Set while a streaming texture's name has no storage yet (before
		// its first data, and a new name for each frame's data): its GL
		// storage comes with that data (one upload, not a zeroed level
		// overwritten), or zeroed when the texture is bound before it.
		RasterizerStorageGLES2 *storage_due = nullptr;
		Vector<Ref<Image>> images;
		bool redraw_if_visible = false;
		DodazoRuzudu::TextureDetectCallback detect_3d = nullptr;
		void *detect_3d_ud = nullptr;
		DodazoRuzudu::TextureDetectCallback detect_srgb = nullptr;
		void *detect_srgb_ud = nullptr;
		DodazoRuzudu::TextureDetectCallback detect_normal = nullptr;
		void *detect_normal_ud = nullptr;

		// The texture to bind: the proxied one when set. Binding a render
		// target's texture that is drawn straight into the window gives the
		// target a colour buffer of its own first (render_target_read); while
		// the target itself is drawn, its last frame stands in for it
		// (render_target_picture).
		Texture *get_ptr() {
			Texture *texture = proxy ? proxy : this;
			if (texture->storage_due) {
				texture->storage_due->texture_give_storage(texture);
			}
			if (texture->render_target) {
				render_target_read(texture->render_target);
				return render_target_picture(texture);
			}
			return texture;
		}
		~Texture();
	};

	// A panorama and the radiance cube map filtered from it.
	struct Sky : public RID_Data {
		RID panorama;
		GLTexture radiance;
	};

	mutable CheckedRIDOwner<Sky> sky_owner{ VISUAL_RID_SKY };

	struct RenderTarget : public RID_Data {
		GLFramebuffer fbo;
		GLTexture color;
		// One of the two, as the context has depth textures or not.
		GLTexture depth_texture;
		GLRenderbuffer depth_buffer;
		GLFramebuffer copy_fbo;
		GLTexture copy_color;
		int width = 0;
		int height = 0;
		bool flags[RENDER_TARGET_FLAG_MAX] = {};
		bool used = false;
		DodazoRuzudu::ViewportMSAA msaa = DodazoRuzudu::VIEWPORT_MSAA_DISABLED;
		RID texture;
		RID self;
		RasterizerStorageGLES2 *storage = nullptr;
		// Drawn straight into the window's framebuffer (fbo is 0, the
		// window's): no colour buffer of its own while on screen.
		bool on_screen = false;
		// Something read the target's picture while it was on screen; it
		// keeps a colour buffer of its own from then on.
		bool picture_read = false;
		// While on screen: the quarter turns the window shows the target
		// by, as the blit would (0 upright, 1 landscape, 2 reverse).
		int screen_turn = 0;
		// Where the viewport server shows the target and lets it be drawn
		// straight into the window; empty when it may not be.
		Rect2 screen_rect;
		// What draws into the target that show the target itself bind: GL
		// leaves sampling the buffer being drawn undefined (a feedback loop),
		// so they see the frame before, as a reader in another target does.
		// Made cleared by the first such draw (that frame shows a cleared
		// picture), then copied from the colour buffer as each frame's
		// drawing begins while the frame before had such a draw; let go once
		// a frame passes without one, and with the colour buffer.
		Texture last_frame;
		// A draw into the target showed the target since the last copy.
		bool read_itself = false;
		// The frame the last copy was made in: the eyes and redraws of one
		// frame share it.
		uint64_t last_frame_count = 0;
	};

	// Where a pixel of a target of that size lies in the window when shown
	// with that turn (GL pixels, rows from the bottom), and a scissor box
	// of the target's the same way.
	static Vector2i screen_turn_pixel(int p_turn, const Vector2i &p_target_size, const Vector2i &p_pixel);
	static void screen_turn_box(int p_turn, const Vector2i &p_target_size, GLint r_box[4]);
	// The size of the framebuffer a target's draws go to: the window's
	// while it is on screen turned.
	static Vector2i render_target_draw_size(const RenderTarget *p_rt);

	// A reader of the target's picture is about to bind its texture: a
	// target on screen gets its colour buffer now (render_target_leave_screen).
	static void render_target_read(RenderTarget *p_rt);
	// The record to bind for a render target's own texture: that texture,
	// or while the target is the one drawn, its last frame (see
	// RenderTarget::last_frame).
	static Texture *render_target_picture(Texture *p_texture);
	// The target becomes the one drawn (the rasterizer's
	// set_current_render_target): keeps its last frame when the frame before
	// showed the target in itself, else lets it go.
	void render_target_begin_draw(RenderTarget *p_rt);

	// A storage record that scene instances draw or are lit by: it keeps
	// the instances that use it and tells them of changes and removal.
	struct Instantiable : public RID_Data {
		SelfList<RasterizerScene::InstanceBase>::List instance_list;

		void instance_change_notify(bool p_aabb, bool p_materials);
		void instance_remove_deps();

		~Instantiable() override;
	};

	struct GeometryOwner : public Instantiable {
	};

	struct Geometry : public Instantiable {
		// 2 marks immediate geometry.
		int geometry_kind = 0;
		RID material;
		uint64_t last_pass = 0;
		uint32_t index = 0;

		virtual void material_changed_notify() {}
	};

	struct Material;

	struct Shader : public RID_Data {
		RID self;
		DodazoRuzudu::ShaderMode mode = DodazoRuzudu::SHADER_SPATIAL;
		ShaderGLES2 *shader = nullptr;
		String code;
		SelfList<Material>::List materials;
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
		uint32_t texture_count = 0;
		uint32_t custom_code_id = 0;
		uint32_t version = 1;
		SelfList<Shader> dirty_list;
		Map<StringName, RID> default_textures;
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints;
		bool valid = false;
		String path;
		uint32_t index = 0;
		uint64_t last_pass = 0;

		struct CanvasItem {
			enum BlendMode {
				BLEND_MODE_MIX,
				BLEND_MODE_ADD,
				BLEND_MODE_SUB,
				BLEND_MODE_MUL,
				BLEND_MODE_PMALPHA,
			};
			int blend_mode = BLEND_MODE_MIX;
			enum LightMode {
				LIGHT_MODE_NORMAL,
				LIGHT_MODE_UNSHADED,
				LIGHT_MODE_LIGHT_ONLY,
			};
			int light_mode = LIGHT_MODE_NORMAL;
			bool uses_screen_texture = false;
			// Reads where on the target it draws (SCREEN_UV,
			// SCREEN_PIXEL_SIZE, FRAGCOORD).
			bool uses_screen_uv = false;
			bool uses_time = false;
		} canvas_item;

		struct Spatial {
			enum BlendMode {
				BLEND_MODE_MIX,
				BLEND_MODE_ADD,
				BLEND_MODE_SUB,
				BLEND_MODE_MUL,
			};
			int blend_mode = BLEND_MODE_MIX;
			enum DepthDrawMode {
				DEPTH_DRAW_OPAQUE,
				DEPTH_DRAW_ALWAYS,
				DEPTH_DRAW_NEVER,
				DEPTH_DRAW_ALPHA_PREPASS,
			};
			int depth_draw_mode = DEPTH_DRAW_OPAQUE;
			enum CullMode {
				CULL_MODE_FRONT,
				CULL_MODE_BACK,
				CULL_MODE_DISABLED,
			};
			int cull_mode = CULL_MODE_BACK;
			bool uses_alpha = false;
			bool uses_alpha_scissor = false;
			bool unshaded = false;
			bool no_depth_test = false;
			bool uses_vertex = false;
			bool uses_discard = false;
			bool uses_sss = false;
			bool uses_screen_texture = false;
			bool uses_depth_texture = false;
			bool uses_time = false;
			bool writes_modelview_or_projection = false;
			bool uses_vertex_lighting = false;
			bool uses_world_coordinates = false;
		} spatial;

		bool uses_vertex_time = false;
		bool uses_fragment_time = false;

		Shader()
		    : dirty_list(this) {}
	};

	struct Material : public RID_Data {
		Shader *shader = nullptr;
		Map<StringName, Variant> params;
		SelfList<Material> list;
		SelfList<Material> dirty_list;
		Vector<Pair<StringName, RID>> textures;
		float line_width = 1.0;
		int render_priority = 0;
		RID next_pass;
		uint32_t index = 0;
		uint64_t last_pass = 0;
		Map<Geometry *, int> geometry_owners;
		Map<RasterizerScene::InstanceBase *, int> instance_owners;
		bool can_cast_shadow_cache = false;
		bool is_animated_cache = false;

		Material()
		    : list(this), dirty_list(this) {}
	};

	mutable CheckedRIDOwner<Shader> shader_owner{ VISUAL_RID_SHADER };
	mutable CheckedRIDOwner<Material> material_owner{ VISUAL_RID_MATERIAL };
	SelfList<Shader>::List _shader_dirty_list;
	SelfList<Material>::List _material_dirty_list;

	struct Mesh;
	struct MultiMesh;

	struct Surface : public Geometry {
		struct VertexAttrib {
			bool enabled = false;
			bool integer = false;
			GLuint index = 0;
			GLint size = 0;
			GLenum type = 0;
			GLboolean normalized = GL_FALSE;
			GLsizei stride = 0;
			uint32_t offset = 0;
		};

		VertexAttrib attribs[DodazoRuzudu::ARRAY_MAX];
		Mesh *mesh = nullptr;
		uint32_t format = 0;
		GLBuffer vertex_id;
		GLBuffer index_id;
		// One vertex buffer per blend shape, made with the surface.
		GLBufferArray blend_shapes;
		AABB aabb;
		int array_len = 0;
		int index_array_len = 0;
		int max_bone = 0;
		int array_byte_size = 0;
		int index_array_byte_size = 0;
		DodazoRuzudu::PrimitiveType primitive = DodazoRuzudu::PRIMITIVE_POINTS;
		Vector<AABB> skeleton_bone_aabb;
		Vector<bool> skeleton_bone_used;
		bool active = false;
		PoolVector<uint8_t> data;
		PoolVector<uint8_t> index_data;
		Vector<PoolVector<uint8_t>> blend_shape_data;
		int total_data_size = 0;
	};

	struct Mesh : public GeometryOwner {
		Vector<Surface *> surfaces;
		int blend_shape_count = 0;
		DodazoRuzudu::BlendShapeMode blend_shape_mode = DodazoRuzudu::BLEND_SHAPE_MODE_NORMALIZED;
		AABB custom_aabb;
		SelfList<MultiMesh>::List multimeshes;
	};

	struct Skeleton : public RID_Data {
		bool use_2d = false;
		int size = 0;
		Vector<float> bone_data;
		GLTexture tex_id;
		SelfList<Skeleton> update_list;
		Set<RasterizerScene::InstanceBase *> instances;
		Transform2D base_transform_2d;
		Transform world_transform;
		Transform world_transform_inverse;
		bool use_world_transform = false;

		Skeleton()
		    : update_list(this) {}
	};

	mutable CheckedRIDOwner<Skeleton> skeleton_owner{ VISUAL_RID_SKELETON };
	SelfList<Skeleton>::List skeleton_update_list;

	struct Light : public Instantiable {
		DodazoRuzudu::LightType type = DodazoRuzudu::LIGHT_DIRECTIONAL;
		float param[DodazoRuzudu::LIGHT_PARAM_MAX] = {};
		Color color = Color(1, 1, 1, 1);
		Color shadow_color = Color(0, 0, 0, 1);
		RID projector;
		bool shadow = false;
		bool negative = false;
		bool reverse_cull = false;
		uint32_t cull_mask = 0xFFFFFFFF;
		DodazoRuzudu::LightOmniShadowMode omni_shadow_mode = DodazoRuzudu::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
		DodazoRuzudu::LightOmniShadowDetail omni_shadow_detail = DodazoRuzudu::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL;
		DodazoRuzudu::LightDirectionalShadowMode directional_shadow_mode = DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
		DodazoRuzudu::LightDirectionalShadowDepthRangeMode directional_range_mode = DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
		bool directional_blend_splits = false;
		uint64_t version = 0;
	};

	struct ReflectionProbe : public Instantiable {
		DodazoRuzudu::ReflectionProbeUpdateMode update_mode = DodazoRuzudu::REFLECTION_PROBE_UPDATE_ONCE;
		float intensity = 1.0;
		Color interior_ambient = Color(0, 0, 0, 1);
		float interior_ambient_energy = 1.0;
		float interior_ambient_probe_contrib = 0.0;
		float max_distance = 0.0;
		Vector3 extents = Vector3(1, 1, 1);
		Vector3 origin_offset;
		bool interior = false;
		bool box_projection = false;
		bool enable_shadows = false;
		// The 20 lowest layers.
		uint32_t cull_mask = (1 << 20) - 1;
		int resolution = 128;
	};

	struct LightmapCapture : public Instantiable {
		PoolVector<LightmapCaptureOctree> octree;
		AABB bounds;
		Transform cell_xform;
		int cell_subdiv = 1;
		float energy = 1.0;
	};

	struct MultiMesh : public GeometryOwner {
		RID mesh;
		int size = 0;
		DodazoRuzudu::MultimeshTransformFormat transform_format = DodazoRuzudu::MULTIMESH_TRANSFORM_2D;
		DodazoRuzudu::MultimeshColorFormat color_format = DodazoRuzudu::MULTIMESH_COLOR_NONE;
		DodazoRuzudu::MultimeshCustomDataFormat custom_data_format = DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE;
		Vector<float> data;
		AABB aabb;
		SelfList<MultiMesh> update_list;
		SelfList<MultiMesh> mesh_list;
		int visible_instances = -1;
		int xform_floats = 0;
		int color_floats = 0;
		int custom_data_floats = 0;
		bool dirty_aabb = true;
		bool dirty_data = true;

		MultiMesh()
		    : update_list(this), mesh_list(this) {}
	};

	mutable CheckedRIDOwner<MultiMesh> multimesh_owner{ VISUAL_RID_MULTIMESH };
	SelfList<MultiMesh>::List multimesh_update_list;

	struct Immediate : public Geometry {
		struct Chunk {
			RID texture;
			DodazoRuzudu::PrimitiveType primitive = DodazoRuzudu::PRIMITIVE_POINTS;
			Vector<Vector3> vertices;
			Vector<Vector3> normals;
			Vector<Plane> tangents;
			Vector<Color> colors;
			Vector<Vector2> uvs;
			Vector<Vector2> uv2s;
		};

		List<Chunk> chunks;
		bool building = false;
		uint32_t mask = 0;
		AABB aabb;

		Immediate() { geometry_kind = 2; }
	};

	// The attribute values the next immediate vertex takes, shared by all
	// immediates.
	Vector3 chunk_normal;
	Plane chunk_tangent;
	Color chunk_color = Color(0, 0, 0, 1);
	Vector2 chunk_uv;
	Vector2 chunk_uv2;

	mutable CheckedRIDOwner<Immediate> immediate_owner{ VISUAL_RID_IMMEDIATE };

	struct CanvasLightShadow : public RID_Data {
		int size = 0;
		int height = 0;
		GLFramebuffer fbo;
		GLRenderbuffer depth;
		GLTexture distance;
	};

	struct CanvasOccluder : public RID_Data {
		GLBuffer vertex_id;
		GLBuffer index_id;
		PoolVector<Vector2> lines;
		int len = 0;
	};

	mutable CheckedRIDOwner<CanvasLightShadow> canvas_light_shadow_owner{ VISUAL_RID_CANVAS_LIGHT_SHADOW };
	mutable CheckedRIDOwner<CanvasOccluder> canvas_occluder_owner{ VISUAL_RID_CANVAS_OCCLUDER };

	mutable CheckedRIDOwner<Light> light_owner{ VISUAL_RID_LIGHT };
	mutable CheckedRIDOwner<ReflectionProbe> reflection_probe_owner{ VISUAL_RID_REFLECTION_PROBE };
	mutable CheckedRIDOwner<LightmapCapture> lightmap_capture_owner{ VISUAL_RID_LIGHTMAP_CAPTURE };

	mutable CheckedRIDOwner<Mesh> mesh_owner{ VISUAL_RID_MESH };

	mutable CheckedRIDOwner<Texture> texture_owner{ VISUAL_RID_TEXTURE };
	mutable CheckedRIDOwner<RenderTarget> render_target_owner{ VISUAL_RID_RENDER_TARGET };

	struct Frame {
		RenderTarget *current_rt = nullptr;
		bool clear_request = false;
		Color clear_request_color = Color(0, 0, 0, 1);
		float time[4] = {};
		float delta = 0;
		uint64_t count = 0;
	} frame;

private:
	Texture *_texture(RID p_texture) const { return texture_owner.getornull(p_texture); }
	bool _makes_levels(const Texture *p_texture, const Ref<Image> &p_image, bool p_streaming) const;
	RenderTarget *_render_target(RID p_rt) const { return render_target_owner.getornull(p_rt); }

	Ref<Image> _get_gl_image_and_format(const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags, Image::Format &r_real_format, GLenum &r_gl_format, GLenum &r_gl_internal_format, GLenum &r_gl_type, bool &r_compressed, bool p_force_decompress) const;
	void _texture_set_wrap(Texture *p_texture);
	GLenum _texture_min_filter(const Texture *p_texture) const;

	Shader *_shader(RID p_shader) const { return shader_owner.getornull(p_shader); }
	Material *_material(RID p_material) const { return material_owner.getornull(p_material); }

	void _render_target_allocate(RenderTarget *p_rt);
	void _render_target_clear(RenderTarget *p_rt);
	// Makes the target's last frame the size and format of its colour
	// buffer and fills it: with the colour buffer's picture, or cleared.
	void _render_target_keep_last_frame(RenderTarget *p_rt, bool p_copy);

public:
	// Makes and attaches the target's depth buffer the first time a 3D view
	// draws into it (that view clears it); false for a target without a
	// framebuffer or when the driver refuses the attachment.
	bool render_target_make_depth(RenderTarget *p_rt);
	// Makes the target's copy for shaders that read the screen, cleared, the
	// first time one asks; false for a target that samples nothing. A target
	// on screen leaves it first: the copy is taken from its own colour.
	bool render_target_make_copy(RenderTarget *p_rt);
	// Gives a target drawn on screen its own colour buffer for good. While it
	// is the current target, what the window holds so far of the frame is
	// copied into it and drawing goes on there (the blit shows it); any other
	// time it starts cleared, as a new target does. GL bindings the caller
	// had stay as they were.
	void render_target_leave_screen(RenderTarget *p_rt);
	void _copy_turned_window(RenderTarget *p_rt, int p_turn);
	// The turn a target is drawn on screen with, or -1 when it needs its own
	// buffers (and the blit).
	int _render_target_screen_turn(const RenderTarget *p_rt) const;
	// Texels of the van der Corput row the cube-map filter samples.
	static const uint32_t RADICAL_INVERSE_TEXELS = 512;
	// Texel i of that row: the bits of i reversed, over 2^32, times 255.
	static uint8_t radical_inverse_texel(uint32_t p_index);

	// The capability flags that follow from an extension string; split out
	// of initialize() so that every combination can be checked.
	void apply_extensions(const String &p_extensions);

	void initialize();

	// The texture of unit 0 drawn over the bound framebuffer as a quad.
	void bind_quad_array() const;
	void _copy_screen();

	// Gives a streaming texture still waiting for its first data its level,
	// zeroed, as allocating it did before; nothing for any other texture.
	void texture_give_storage(Texture *p_texture);
	// Gives a streaming texture a new name, without storage, for its next
	// upload; the old one goes with the draws that still use it.
	void _texture_renew_name(Texture *p_texture);

	// Records by handle for the renderers; null for a handle of another kind.
	Texture *texture_get(RID p_texture) const { return _texture(p_texture); }
	RenderTarget *render_target_get(RID p_rt) const { return _render_target(p_rt); }

	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, DodazoRuzudu::TextureType p_type, uint32_t p_flags) override;
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override;
	void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) override;
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override;
	void texture_set_flags(RID p_texture, uint32_t p_flags) override;
	uint32_t texture_get_flags(RID p_texture) const override;
	Image::Format texture_get_format(RID p_texture) const override;
	DodazoRuzudu::TextureType texture_get_type(RID p_texture) const override;
	uint32_t texture_get_texid(RID p_texture) const override;
	uint32_t texture_get_width(RID p_texture) const override;
	uint32_t texture_get_height(RID p_texture) const override;
	uint32_t texture_get_depth(RID p_texture) const override;
	void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) override;
	void texture_set_path(RID p_texture, const String &p_path) override;
	String texture_get_path(RID p_texture) const override;
	void texture_set_shrink_all_x2_on_set_data(bool p_enable) override;
	void texture_debug_usage(List<DodazoRuzudu::TextureInfo> *p_info_list) override;
	RID texture_create_radiance_cubemap(RID p_source, int p_resolution) const override;
	void texture_set_detect_3d_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override;
	void texture_set_detect_srgb_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override;
	void texture_set_detect_normal_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) override;
	void textures_keep_original(bool p_enable) override;
	void texture_set_proxy(RID p_texture, RID p_proxied_texture) override;
	Size2 texture_size_with_proxy(RID p_texture) const override;
	void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) override;

	RID shader_create() override;
	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const override;
	void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) override;
	RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const override;

	void _shader_make_dirty(Shader *p_shader);
	void _update_shader(Shader *p_shader);
	void update_dirty_shaders();

	RID material_create() override;
	void material_set_render_priority(RID p_material, int p_priority) override;
	void material_set_shader(RID p_material, RID p_shader) override;
	RID material_get_shader(RID p_material) const override;
	void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) override;
	Variant material_get_param(RID p_material, const StringName &p_parameter_name) const override;
	Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const override;
	void material_set_line_width(RID p_material, float p_width) override;
	void material_set_next_pass(RID p_material, RID p_next_material) override;
	bool material_is_animated(RID p_material) override;
	bool material_casts_shadows(RID p_material) override;
	void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;
	void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) override;

	void _material_make_dirty(Material *p_material);
	void _update_material(Material *p_material);
	void update_dirty_materials();

	Shader *shader_get(RID p_shader) const { return _shader(p_shader); }
	Material *material_get(RID p_material) const { return _material(p_material); }

	void _material_add_geometry(RID p_material, Geometry *p_geometry);
	void _material_remove_geometry(RID p_material, Geometry *p_geometry);

	Mesh *mesh_get(RID p_mesh) const { return mesh_owner.getornull(p_mesh); }

	RID mesh_create() override;
	void mesh_add_surface(RID p_mesh, uint32_t p_format, DodazoRuzudu::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	void mesh_set_blend_shape_count(RID p_mesh, int p_amount) override;
	int mesh_get_blend_shape_count(RID p_mesh) const override;
	void mesh_set_blend_shape_mode(RID p_mesh, DodazoRuzudu::BlendShapeMode p_mode) override;
	DodazoRuzudu::BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const override;
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override;
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override;
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override;
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override;
	DodazoRuzudu::PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override;
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override;
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override;
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override;
	void mesh_remove_surface(RID p_mesh, int p_surface) override;
	int mesh_get_surface_count(RID p_mesh) const override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_custom_aabb(RID p_mesh) const override;
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override;
	void mesh_clear(RID p_mesh) override;

	Skeleton *skeleton_get(RID p_skeleton) const { return skeleton_owner.getornull(p_skeleton); }

	RID skeleton_create() override;
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) override;
	int skeleton_get_bone_count(RID p_skeleton) const override;
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override;
	Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const override;
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override;
	Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const override;
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) override;
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) override;
	void update_dirty_skeletons();
	void _update_skeleton_transform_buffer(const PoolVector<float> &p_data, size_t p_size);
	void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) override;

	Light *light_get(RID p_light) const { return light_owner.getornull(p_light); }
	ReflectionProbe *reflection_probe_get(RID p_probe) const { return reflection_probe_owner.getornull(p_probe); }
	LightmapCapture *lightmap_capture_get(RID p_capture) const { return lightmap_capture_owner.getornull(p_capture); }

	RID light_create(DodazoRuzudu::LightType p_type) override;
	void light_set_color(RID p_light, const Color &p_color) override;
	void light_set_param(RID p_light, DodazoRuzudu::LightParam p_parameter, float p_value) override;
	void light_set_shadow(RID p_light, bool p_enable) override;
	void light_set_shadow_color(RID p_light, const Color &p_color) override;
	void light_set_projector(RID p_light, RID p_texture) override;
	void light_set_negative(RID p_light, bool p_enable) override;
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override;
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override;
	void light_omni_set_shadow_mode(RID p_light, DodazoRuzudu::LightOmniShadowMode p_mode) override;
	void light_omni_set_shadow_detail(RID p_light, DodazoRuzudu::LightOmniShadowDetail p_detail) override;
	void light_directional_set_shadow_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowMode p_mode) override;
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override;
	bool light_directional_get_blend_splits(RID p_light) const override;
	void light_directional_set_shadow_depth_range_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowDepthRangeMode p_mode) override;
	DodazoRuzudu::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const override;
	DodazoRuzudu::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override;
	DodazoRuzudu::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override;
	bool light_has_shadow(RID p_light) const override;
	DodazoRuzudu::LightType light_get_type(RID p_light) const override;
	AABB light_get_aabb(RID p_light) const override;
	float light_get_param(RID p_light, DodazoRuzudu::LightParam p_param) override;
	Color light_get_color(RID p_light) override;
	uint64_t light_get_version(RID p_light) const override;
	RID reflection_probe_create() override;
	void reflection_probe_set_update_mode(RID p_probe, DodazoRuzudu::ReflectionProbeUpdateMode p_mode) override;
	void reflection_probe_set_resolution(RID p_probe, int p_resolution) override;
	void reflection_probe_set_intensity(RID p_probe, float p_intensity) override;
	void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) override;
	void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) override;
	void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) override;
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override;
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override;
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override;
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override;
	void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) override;
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override;
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) override;
	AABB reflection_probe_get_aabb(RID p_probe) const override;
	DodazoRuzudu::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override;
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override;
	Vector3 reflection_probe_get_extents(RID p_probe) const override;
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override;
	float reflection_probe_get_origin_max_distance(RID p_probe) const override;
	bool reflection_probe_renders_shadows(RID p_probe) const override;
	RID lightmap_capture_create() override;
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override;
	AABB lightmap_capture_get_bounds(RID p_capture) const override;
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override;
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) override;
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) override;
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override;
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override;
	float lightmap_capture_get_energy(RID p_capture) const override;
	const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const override;

	MultiMesh *multimesh_get(RID p_multimesh) const { return multimesh_owner.getornull(p_multimesh); }
	Immediate *immediate_get(RID p_immediate) const { return immediate_owner.getornull(p_immediate); }
	void update_dirty_multimeshes();

	RID multimesh_create() override;
	void multimesh_allocate(RID p_multimesh, int p_instances, DodazoRuzudu::MultimeshTransformFormat p_transform_format, DodazoRuzudu::MultimeshColorFormat p_color_format, DodazoRuzudu::MultimeshCustomDataFormat p_custom_data_format) override;
	int multimesh_get_instance_count(RID p_multimesh) const override;
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override;
	void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) override;
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) override;
	void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) override;
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) override;
	RID multimesh_get_mesh(RID p_multimesh) const override;
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const override;
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const override;
	Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const override;
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const override;
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override;
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override;
	int multimesh_get_visible_instances(RID p_multimesh) const override;
	AABB multimesh_get_aabb(RID p_multimesh) const override;
	RID immediate_create() override;
	void immediate_begin(RID p_immediate, DodazoRuzudu::PrimitiveType p_primitive, RID p_texture) override;
	void immediate_vertex(RID p_immediate, const Vector3 &p_position) override;
	void immediate_normal(RID p_immediate, const Vector3 &p_normal) override;
	void immediate_tangent(RID p_immediate, const Plane &p_tangent) override;
	void immediate_color(RID p_immediate, const Color &p_color) override;
	void immediate_uv(RID p_immediate, const Vector2 &p_uv) override;
	void immediate_uv2(RID p_immediate, const Vector2 &p_uv) override;
	void immediate_end(RID p_immediate) override;
	void immediate_clear(RID p_immediate) override;
	void immediate_set_material(RID p_immediate, RID p_material) override;
	RID immediate_get_material(RID p_immediate) const override;
	AABB immediate_get_aabb(RID p_immediate) const override;

	// Occluder buffers use 16-bit indices, four vertices a segment.
	static const int CANVAS_OCCLUDER_SEGMENTS_MAX = 16384;

	RID canvas_light_shadow_buffer_create(int p_width) override;
	RID canvas_light_occluder_create() override;
	void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) override;

	DodazoRuzudu::InstanceType get_base_type(RID p_rid) const override;
	bool _dependency_base(RID p_base, DodazoRuzudu::InstanceType p_type, Instantiable *&r_base) const;
	void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;
	void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) override;

	RID render_target_create() override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override;
	bool render_target_was_used(RID p_render_target) override;
	void render_target_clear_used(RID p_render_target) override;
	void render_target_set_msaa(RID p_render_target, DodazoRuzudu::ViewportMSAA p_msaa) override;
	bool render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) override;
	bool render_target_is_on_screen(RID p_render_target) const override;

	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override;
	void update_dirty_resources() override;
	void set_debug_generate_wireframes(bool p_generate) override;
	void render_info_begin_capture() override;
	void render_info_end_capture() override;
	int get_captured_render_info(DodazoRuzudu::RenderInfo p_info) override;
	int get_render_info(DodazoRuzudu::RenderInfo p_info) override;

	Sky *sky_get(RID p_sky) const { return sky_owner.getornull(p_sky); }
	RID sky_create() override;
	void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) override;

	// GI probes and particles do nothing on this back end: no record is
	// made, and every call answers with a fixed value.
	RID gi_probe_create() override { return RID(); }
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override {}
	AABB gi_probe_get_bounds(RID p_probe) const override { return AABB(); }
	void gi_probe_set_cell_size(RID p_probe, float p_size) override {}
	float gi_probe_get_cell_size(RID p_probe) const override { return 0.0; }
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) override {}
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override { return Transform(); }
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override {}
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override { return PoolVector<int>(); }
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override {}
	int gi_probe_get_dynamic_range(RID p_probe) const override { return 0; }
	void gi_probe_set_energy(RID p_probe, float p_energy) override {}
	float gi_probe_get_energy(RID p_probe) const override { return 0.0; }
	void gi_probe_set_bias(RID p_probe, float p_bias) override {}
	float gi_probe_get_bias(RID p_probe) const override { return 0.0; }
	void gi_probe_set_normal_bias(RID p_probe, float p_bias) override {}
	float gi_probe_get_normal_bias(RID p_probe) const override { return 0.0; }
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override {}
	float gi_probe_get_propagation(RID p_probe) const override { return 0.0; }
	void gi_probe_set_interior(RID p_probe, bool p_enable) override {}
	bool gi_probe_is_interior(RID p_probe) const override { return false; }
	void gi_probe_set_compress(RID p_probe, bool p_enable) override {}
	bool gi_probe_is_compressed(RID p_probe) const override { return false; }
	uint32_t gi_probe_get_version(RID p_probe) override { return 0; }
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override { return GIProbeCompression(0); }
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override { return RID(); }
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override {}
	RID particles_create() override { return RID(); }
	void particles_set_emitting(RID p_particles, bool p_enable) override {}
	bool particles_get_emitting(RID p_particles) override { return false; }
	void particles_set_amount(RID p_particles, int p_amount) override {}
	void particles_set_lifetime(RID p_particles, float p_seconds) override {}
	void particles_set_one_shot(RID p_particles, bool p_enable) override {}
	void particles_set_pre_process_time(RID p_particles, float p_seconds) override {}
	void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) override {}
	void particles_set_randomness_ratio(RID p_particles, float p_ratio) override {}
	void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) override {}
	void particles_set_speed_scale(RID p_particles, float p_scale) override {}
	void particles_set_use_local_coordinates(RID p_particles, bool p_enable) override {}
	void particles_set_process_material(RID p_particles, RID p_material) override {}
	void particles_set_fixed_fps(RID p_particles, int p_fps) override {}
	void particles_set_fractional_delta(RID p_particles, bool p_enable) override {}
	void particles_restart(RID p_particles) override {}
	bool particles_is_inactive(RID p_particles) const override { return true; }
	void particles_set_draw_order(RID p_particles, DodazoRuzudu::ParticlesDrawOrder p_order) override {}
	void particles_set_draw_passes(RID p_particles, int p_count) override {}
	void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) override {}
	void particles_request_process(RID p_particles) override {}
	AABB particles_get_current_aabb(RID p_particles) override { return AABB(); }
	AABB particles_get_aabb(RID p_particles) const override { return AABB(); }
	void particles_set_emission_transform(RID p_particles, const Transform &p_transform) override {}
	int particles_get_draw_passes(RID p_particles) const override { return 0; }
	RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const override { return RID(); }

	RasterizerStorageGLES2();
	~RasterizerStorageGLES2();
};
