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

	// Every method of the list. GI probes and particles do nothing on this
	// back end (rasterizer_storage_gles2_gi_particles.cpp).
#define RASTERIZER_STORAGE_METHOD(m_ret, m_name, m_params, m_cv) m_ret m_name m_params m_cv override;
#include "servers/visual/rasterizer_storage_methods.inc"
#undef RASTERIZER_STORAGE_METHOD

	void _shader_make_dirty(Shader *p_shader);
	void _update_shader(Shader *p_shader);
	void update_dirty_shaders();

	void _material_make_dirty(Material *p_material);
	void _update_material(Material *p_material);
	void update_dirty_materials();

	Shader *shader_get(RID p_shader) const { return _shader(p_shader); }
	Material *material_get(RID p_material) const { return _material(p_material); }

	void _material_add_geometry(RID p_material, Geometry *p_geometry);
	void _material_remove_geometry(RID p_material, Geometry *p_geometry);

	Mesh *mesh_get(RID p_mesh) const { return mesh_owner.getornull(p_mesh); }

	Skeleton *skeleton_get(RID p_skeleton) const { return skeleton_owner.getornull(p_skeleton); }

	void update_dirty_skeletons();
	void _update_skeleton_transform_buffer(const PoolVector<float> &p_data, size_t p_size);

	Light *light_get(RID p_light) const { return light_owner.getornull(p_light); }
	ReflectionProbe *reflection_probe_get(RID p_probe) const { return reflection_probe_owner.getornull(p_probe); }
	LightmapCapture *lightmap_capture_get(RID p_capture) const { return lightmap_capture_owner.getornull(p_capture); }

	MultiMesh *multimesh_get(RID p_multimesh) const { return multimesh_owner.getornull(p_multimesh); }
	Immediate *immediate_get(RID p_immediate) const { return immediate_owner.getornull(p_immediate); }
	void update_dirty_multimeshes();

	// Occluder buffers use 16-bit indices, four vertices a segment.
	static const int CANVAS_OCCLUDER_SEGMENTS_MAX = 16384;

	bool _dependency_base(RID p_base, DodazoRuzudu::InstanceType p_type, Instantiable *&r_base) const;

	bool render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) override;
	bool render_target_is_on_screen(RID p_render_target) const override;

	Sky *sky_get(RID p_sky) const { return sky_owner.getornull(p_sky); }

	RasterizerStorageGLES2();
	~RasterizerStorageGLES2();
};
