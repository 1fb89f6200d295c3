/*
 * Defines the abstract rendering interface that the implementations and the thread wrapper share,
 * with the enumerations and small records its calls pass around. A caller takes the object held in
 * the static singleton, makes a resource with a _create call, configures it through setters that
 * take its RID, and gives the RID to free at the end. Resources refer to one another by RID, so an
 * instance names its base and scenario, and a viewport its camera and canvases. The members that
 * are not pure are built in the base out of the pure ones, so an implementation that supplies the
 * primitives gets them too. The base itself keeps little state: the singleton, the creation hook,
 * two cached textures and one material.
 */
#pragma once

#include "core/image.h"
#include "core/math/geometry.h"
#include "core/object.h"
#include "core/variant.h"

#include <atomic>

// The rendering server: the one contract through which nodes, resources and
// scripts make and drive every rendering resource. Resources live inside the
// server and are named by the RIDs that the _create operations return; free
// releases any of them. A wrong or released RID, or an index out of range, is
// reported by the implementation and changes nothing; queries then answer an
// empty RID, 0, false, an empty container or nil.
//
// Which threads may call what is the thread wrapper's business
// (DodazoRuzuduWrapMT): through it any thread may call any operation. The
// operations the base implements (surface packing and unpacking, the test
// meshes and textures, texture_create_from_image, instance_create2,
// immediate_vertex_2d) reach the server only through the virtual operations,
// so they behave the same over a server and over the wrapper.
//
// Each virtual operation also has its row in servers/visual_server_methods.inc, from which
// the implementations, the thread wrapper and the script bindings are made.
class DodazoRuzudu : public Object {
	TDCLASS(DodazoRuzudu, Object);

	// The constructor stores the new object here as its last step, and the destructor clears the
	// pointer only if it still names the object being destroyed. That condition matters at
	// shutdown: the wrapper's destructor deletes the wrapped server while this still names the
	// wrapper, so the pointer is left alone then and nulled when the wrapper's own base destructor
	// runs.
	static DodazoRuzudu *singleton;

	// Built on first use by get_test_texture and get_white_texture, which a
	// thread may call beside the main thread: the first texture stored is
	// the one every caller gets, a second made meanwhile is freed. The base
	// never makes test_material, an implementation may.
	std::atomic<RID> test_texture{ RID() };
	// In both caches an empty RID means "not built yet". _free_internal_rids swaps an empty RID in
	// and frees what came out, so two calls cannot free the same texture, and a later getter would
	// build a new one. std::atomic requires RID to stay trivially copyable, and the exchange in
	// _keep_first compares the stored bits instead of calling an operator of RID.
	std::atomic<RID> white_texture{ RID() };
	// _make_test_cube puts this on surface 0 of the cube, so an implementation that wants the cube
	// to carry it fills it in before making the cube. Unlike the two caches above it is a plain
	// RID, with no protection when several threads touch it.
	RID test_material;

	// Stores p_made in r_cached unless another thread stored one first, and
	// gives the one stored.
	RID _keep_first(std::atomic<RID> &r_cached, RID p_made);

	// Pairs with texture_debug_usage but has another shape: that one fills a List through a
	// pointer, while this one returns an Array by value. The five methods below pair in the same
	// way with the public query in their names, whose result is a List or a Vector.
	Array _texture_debug_usage_bind();
	Array _shader_get_param_list_bind(RID p_shader) const;
	Array _mesh_surface_get_skeleton_aabb_bind(RID p_mesh, int p_surface) const;
	Array _instances_cull_aabb_bind(const AABB &p_box, RID p_scenario = RID()) const;
	Array _instances_cull_ray_bind(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario = RID()) const;
	// The input differs here as well as the result: the planes arrive as an untyped Array, where
	// instances_cull_convex takes a Vector<Plane>, so the elements have to be converted one by
	// one.
	Array _instances_cull_convex_bind(const Array &p_planes, RID p_scenario = RID()) const;

protected:
	// Factory that create() calls. It is protected, so a derived class has to install it, and
	// while it is null create() returns null. create() does not store the result itself; the new
	// object enters the singleton through its constructor.
	static DodazoRuzudu *(*create_func)();
	static void _bind_methods();

	// Makes a new mesh on each call and keeps no copy, so the caller has to hold the RID. Six
	// faces of two triangles give 36 vertices, and the index array just counts 0 to 35. The second
	// sign of a corner is multiplied by the first, so the corners walk round the square: face 0
	// gives (1,1,1), (1,1,-1), (1,-1,-1), (1,-1,1). Without that product they would cross over and
	// the two triangles would not cover the face.
	RID _make_test_cube();
	// Releases the cached textures and test_material through the virtual free. The base destructor
	// does not call it, and could not usefully do so: by then the derived part is gone and free is
	// pure again. An implementation therefore calls it while its own free still works.
	void _free_internal_rids();

public:
	// Integer constants outside any enumeration.
	enum {
		NO_INDEX_ARRAY = -1,
		// Bone indices and weights per vertex.
		ARRAY_WEIGHTS_SIZE = 4,
		// Counting both ends, the two limits span 8193 integers. A table with one slot per z is
		// indexed by z - CANVAS_ITEM_Z_MIN: -4096 lands on slot 0, 0 on slot 4096 and 4096 on slot
		// 8192.
		CANVAS_ITEM_Z_MIN = -4096,
		CANVAS_ITEM_Z_MAX = 4096,
		MAX_GLOW_LEVELS = 7,
		MAX_CURSORS = 8,
		// The two limits are exactly the range of a signed 8-bit integer.
		// material_set_render_priority takes a plain int, so numbers outside the range can still
		// reach an implementation.
		MATERIAL_RENDER_PRIORITY_MIN = -128,
		MATERIAL_RENDER_PRIORITY_MAX = 127,
	};

	enum CubeMapSide {
		CUBEMAP_LEFT = 0,
		CUBEMAP_RIGHT = 1,
		CUBEMAP_BOTTOM = 2,
		CUBEMAP_TOP = 3,
		CUBEMAP_FRONT = 4,
		CUBEMAP_BACK = 5,
	};

	// The fixed underlying type, here and on the enumerations below that have one, makes every
	// uint32_t value legal in the enum. A number from a script or a queue can thus be cast first
	// and range-checked afterwards. The enumerations without a fixed type do not appear as
	// parameter types of the operations.
	enum TextureType : uint32_t {
		TEXTURE_TYPE_2D = 0,
		TEXTURE_TYPE_CUBEMAP = 1,
		TEXTURE_TYPE_2D_ARRAY = 2,
		TEXTURE_TYPE_3D = 3,
	};

	// These are single bits to be combined with | into the uint32_t flags of texture_allocate and
	// texture_set_flags. The numbering jumps from 32 to 2048, so a bit cannot be derived from its
	// position in the list.
	enum TextureFlags {
		TEXTURE_FLAG_MIPMAPS = 1,
		TEXTURE_FLAG_REPEAT = 2,
		TEXTURE_FLAG_FILTER = 4,
		TEXTURE_FLAG_ANISOTROPIC_FILTER = 8,
		TEXTURE_FLAG_CONVERT_TO_LINEAR = 16,
		TEXTURE_FLAG_MIRRORED_REPEAT = 32,
		TEXTURE_FLAG_USED_FOR_STREAMING = 2048,
		// This is 1 | 2 | 4: mipmaps, repeat and filter. texture_allocate writes the same default
		// as the literal 7, because its declaration does not use this name, so the two have to be
		// changed together.
		TEXTURE_FLAGS_DEFAULT = 7,
	};

	enum ShaderMode {
		SHADER_SPATIAL = 0,
		SHADER_CANVAS_ITEM = 1,
		SHADER_PARTICLES = 2,
		// A count, not a mode. It sizes tables indexed by mode and has to stay last when a mode is
		// added.
		SHADER_MAX = 3,
	};

	// Positions in the Array that mesh_add_surface_from_arrays takes. Callers resize that Array to
	// ARRAY_MAX and fill the slots they have: make_sphere_mesh sets slots 0 and 1 and leaves the
	// other seven nil. The numbers also fix the bits of SurfaceFormatFlags, so a kind cannot be
	// inserted or moved here alone.
	enum ArrayKind {
		ARRAY_VERTEX = 0,
		ARRAY_NORMAL = 1,
		ARRAY_TANGENT = 2,
		ARRAY_COLOR = 3,
		ARRAY_TEX_UV = 4,
		ARRAY_TEX_UV2 = 5,
		ARRAY_BONES = 6,
		ARRAY_WEIGHTS = 7,
		ARRAY_INDEX = 8,
		ARRAY_MAX = 9,
	};

	// The low nine bits say which arrays a surface has, and the bit of a kind is 1 << kind.
	// ARRAY_TEX_UV is 4, so its bit is 1 << 4 = 0x10. A surface with positions, normals and
	// indices therefore carries 0x1 | 0x2 | 0x100 = 0x103, before any compression bits.
	enum SurfaceFormatFlags {
		ARRAY_FORMAT_VERTEX = 0x1,
		ARRAY_FORMAT_NORMAL = 0x2,
		ARRAY_FORMAT_TANGENT = 0x4,
		ARRAY_FORMAT_COLOR = 0x8,
		ARRAY_FORMAT_TEX_UV = 0x10,
		ARRAY_FORMAT_TEX_UV2 = 0x20,
		ARRAY_FORMAT_BONES = 0x40,
		ARRAY_FORMAT_WEIGHTS = 0x80,
		ARRAY_FORMAT_INDEX = 0x100,
		// The compression bit of a kind is its format bit shifted left by ARRAY_MAX, which is 9.
		// For ARRAY_TEX_UV that gives 0x10 << 9 = 0x2000. A new array kind would move this whole
		// group, and with it the meaning of any format number already stored.
		ARRAY_COMPRESS_VERTEX = 0x200,
		ARRAY_COMPRESS_NORMAL = 0x400,
		ARRAY_COMPRESS_TANGENT = 0x800,
		ARRAY_COMPRESS_COLOR = 0x1000,
		ARRAY_COMPRESS_TEX_UV = 0x2000,
		ARRAY_COMPRESS_TEX_UV2 = 0x4000,
		ARRAY_COMPRESS_BONES = 0x8000,
		ARRAY_COMPRESS_WEIGHTS = 0x10000,
		ARRAY_COMPRESS_INDEX = 0x20000,
		// From bit 18 on the flags are no longer tied to one slot each by the shift rule. They
		// start right after ARRAY_COMPRESS_INDEX, which is 1 << 17, so the groups do not overlap.
		ARRAY_FLAG_USE_2D_VERTICES = 0x40000,
		ARRAY_FLAG_USE_16_BIT_BONES = 0x80000,
		ARRAY_FLAG_FREQUENT_UPDATES = 0x100000,
		// Adds up to 0x17C00. Positions, bones and indices are left out, so a caller who wants
		// those compressed has to add their bits. The mesh builders in the base pass this value.
		ARRAY_COMPRESS_DEFAULT = ARRAY_COMPRESS_NORMAL | ARRAY_COMPRESS_TANGENT | ARRAY_COMPRESS_COLOR | ARRAY_COMPRESS_TEX_UV | ARRAY_COMPRESS_TEX_UV2 | ARRAY_COMPRESS_WEIGHTS,
	};

	// The mesh builders in the base use PRIMITIVE_TRIANGLES and repeat shared corners, so each
	// triangle has three vertices of its own and can carry its own normals.
	enum PrimitiveType : uint32_t {
		PRIMITIVE_POINTS = 0,
		PRIMITIVE_LINES = 1,
		PRIMITIVE_LINE_STRIP = 2,
		PRIMITIVE_LINE_LOOP = 3,
		PRIMITIVE_TRIANGLES = 4,
		PRIMITIVE_TRIANGLE_STRIP = 5,
		PRIMITIVE_TRIANGLE_FAN = 6,
		PRIMITIVE_MAX = 7,
	};

	enum BlendShapeMode : uint32_t {
		BLEND_SHAPE_MODE_NORMALIZED = 0,
		BLEND_SHAPE_MODE_RELATIVE = 1,
	};

	// No operation takes this type. What kind a light is gets settled by which of the three light
	// create operations made it, and no setter changes it afterwards.
	enum LightType {
		LIGHT_DIRECTIONAL = 0,
		LIGHT_OMNI = 1,
		LIGHT_SPOT = 2,
	};

	// One float per entry, all set through light_set_param, which keeps the interface to a single
	// setter. LIGHT_PARAM_MAX is the number of entries, so an array of that size is indexed
	// directly by the parameter.
	enum LightParam : uint32_t {
		LIGHT_PARAM_ENERGY = 0,
		LIGHT_PARAM_INDIRECT_ENERGY = 1,
		LIGHT_PARAM_SPECULAR = 2,
		LIGHT_PARAM_RANGE = 3,
		LIGHT_PARAM_ATTENUATION = 4,
		LIGHT_PARAM_SPOT_ANGLE = 5,
		LIGHT_PARAM_SPOT_ATTENUATION = 6,
		LIGHT_PARAM_CONTACT_SHADOW_SIZE = 7,
		LIGHT_PARAM_SHADOW_MAX_DISTANCE = 8,
		// Three offsets are enough for four shadow splits, since n splits have n - 1 boundaries
		// between them. With two splits a single boundary is needed.
		LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET = 9,
		LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET = 10,
		LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET = 11,
		LIGHT_PARAM_SHADOW_NORMAL_BIAS = 12,
		LIGHT_PARAM_SHADOW_BIAS = 13,
		LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE = 14,
		LIGHT_PARAM_MAX = 15,
	};

	enum LightOmniShadowMode : uint32_t {
		LIGHT_OMNI_SHADOW_DUAL_PARABOLOID = 0,
		LIGHT_OMNI_SHADOW_CUBE = 1,
	};

	enum LightOmniShadowDetail : uint32_t {
		LIGHT_OMNI_SHADOW_DETAIL_VERTICAL = 0,
		LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL = 1,
	};

	// The value is not the number of splits. 0, 1 and 2 stand for 1, 2 and 4 splits, which is 1 <<
	// value.
	enum LightDirectionalShadowMode : uint32_t {
		LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL = 0,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS = 1,
		LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS = 2,
	};

	enum LightDirectionalShadowDepthRangeMode : uint32_t {
		LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE = 0,
		LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED = 1,
	};

	enum ViewportUpdateMode : uint32_t {
		VIEWPORT_UPDATE_DISABLED = 0,
		VIEWPORT_UPDATE_ONCE = 1,
		VIEWPORT_UPDATE_WHEN_VISIBLE = 2,
		VIEWPORT_UPDATE_ALWAYS = 3,
	};

	enum ViewportClearMode : uint32_t {
		VIEWPORT_CLEAR_ALWAYS = 0,
		VIEWPORT_CLEAR_NEVER = 1,
		VIEWPORT_CLEAR_ONLY_NEXT_FRAME = 2,
	};

	// The value is the exponent of the sample count, not the count: VIEWPORT_MSAA_8X is 3 and 1 <<
	// 3 = 8. Passing the number 8 would name no entry here.
	enum ViewportMSAA : uint32_t {
		VIEWPORT_MSAA_DISABLED = 0,
		VIEWPORT_MSAA_2X = 1,
		VIEWPORT_MSAA_4X = 2,
		VIEWPORT_MSAA_8X = 3,
		VIEWPORT_MSAA_16X = 4,
	};

	enum ViewportUsage : uint32_t {
		VIEWPORT_USAGE_2D = 0,
		VIEWPORT_USAGE_2D_NO_SAMPLING = 1,
		VIEWPORT_USAGE_3D = 2,
		VIEWPORT_USAGE_3D_NO_EFFECTS = 3,
	};

	// The first six numbers match those of RenderInfo one for one, here for a single viewport and
	// there for the whole server. The memory counters have no counterpart in this list.
	enum ViewportRenderInfo : uint32_t {
		VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME = 0,
		VIEWPORT_RENDER_INFO_VERTICES_IN_FRAME = 1,
		VIEWPORT_RENDER_INFO_MATERIAL_CHANGES_IN_FRAME = 2,
		VIEWPORT_RENDER_INFO_SHADER_CHANGES_IN_FRAME = 3,
		VIEWPORT_RENDER_INFO_SURFACE_CHANGES_IN_FRAME = 4,
		VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME = 5,
		VIEWPORT_RENDER_INFO_MAX = 6,
	};

	enum ViewportDebugDraw : uint32_t {
		VIEWPORT_DEBUG_DRAW_DISABLED = 0,
		VIEWPORT_DEBUG_DRAW_UNSHADED = 1,
		VIEWPORT_DEBUG_DRAW_OVERDRAW = 2,
		VIEWPORT_DEBUG_DRAW_WIREFRAME = 3,
	};

	// Offers the same kinds of view as ViewportDebugDraw but in another order: 1 is wireframe here
	// and unshaded there, 3 is shadeless here and wireframe there. A value of one must not be cast
	// to the other.
	enum ScenarioDebugMode : uint32_t {
		SCENARIO_DEBUG_DISABLED = 0,
		SCENARIO_DEBUG_WIREFRAME = 1,
		SCENARIO_DEBUG_OVERDRAW = 2,
		SCENARIO_DEBUG_SHADELESS = 3,
	};

	enum InstanceType {
		INSTANCE_NONE = 0,
		INSTANCE_MESH = 1,
		INSTANCE_MULTIMESH = 2,
		INSTANCE_IMMEDIATE = 3,
		INSTANCE_PARTICLES = 4,
		INSTANCE_LIGHT = 5,
		INSTANCE_REFLECTION_PROBE = 6,
		INSTANCE_GI_PROBE = 7,
		INSTANCE_LIGHTMAP_CAPTURE = 8,
		// The number of instance types. It is not the largest value of the enumeration, since the
		// mask below is larger.
		INSTANCE_MAX = 9,
		// A bit mask over the types, not a type. 30 is (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
		// so it covers mesh, multimesh, immediate and particles. The test is (1 << type) & mask: a
		// mesh gives 2 & 30 = 2, a light gives 32 & 30 = 0. A new geometry type needs its bit
		// added here.
		INSTANCE_GEOMETRY_MASK = 30,
	};

	// Despite the name these are consecutive numbers, not bits. instance_geometry_set_flag
	// switches one of them per call, so they must not be combined with |, and an implementation
	// that stores them as bits has to shift by the value.
	enum InstanceFlags : uint32_t {
		INSTANCE_FLAG_USE_BAKED_LIGHT = 0,
		INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE = 1,
		INSTANCE_FLAG_MAX = 2,
	};

	enum ShadowCastingSetting : uint32_t {
		SHADOW_CASTING_SETTING_OFF = 0,
		SHADOW_CASTING_SETTING_ON = 1,
		SHADOW_CASTING_SETTING_DOUBLE_SIDED = 2,
		SHADOW_CASTING_SETTING_SHADOWS_ONLY = 3,
	};

	enum NinePatchAxisMode : uint32_t {
		NINE_PATCH_STRETCH = 0,
		NINE_PATCH_TILE = 1,
		NINE_PATCH_TILE_FIT = 2,
	};

	enum CanvasLightMode : uint32_t {
		CANVAS_LIGHT_MODE_ADD = 0,
		CANVAS_LIGHT_MODE_SUB = 1,
		CANVAS_LIGHT_MODE_MIX = 2,
		CANVAS_LIGHT_MODE_MASK = 3,
	};

	// The value is a position in the list, not the number in the name: the PCF9 filter is 4 and
	// PCF13 is 5.
	enum CanvasLightShadowFilter : uint32_t {
		CANVAS_LIGHT_FILTER_NONE = 0,
		CANVAS_LIGHT_FILTER_PCF3 = 1,
		CANVAS_LIGHT_FILTER_PCF5 = 2,
		CANVAS_LIGHT_FILTER_PCF7 = 3,
		CANVAS_LIGHT_FILTER_PCF9 = 4,
		CANVAS_LIGHT_FILTER_PCF13 = 5,
	};

	enum CanvasOccluderPolygonCullMode : uint32_t {
		CANVAS_OCCLUDER_POLYGON_CULL_DISABLED = 0,
		CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE = 1,
		CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE = 2,
	};

	// Entries 0 to 5 count what was drawn in a frame, while 6 to 9 are about memory. There is no
	// closing count entry, so a range check has to name INFO_VERTEX_MEM_USED and follow it if
	// entries are added.
	enum RenderInfo : uint32_t {
		INFO_OBJECTS_IN_FRAME = 0,
		INFO_VERTICES_IN_FRAME = 1,
		INFO_MATERIAL_CHANGES_IN_FRAME = 2,
		INFO_SHADER_CHANGES_IN_FRAME = 3,
		INFO_SURFACE_CHANGES_IN_FRAME = 4,
		INFO_DRAW_CALLS_IN_FRAME = 5,
		INFO_USAGE_VIDEO_MEM_TOTAL = 6,
		INFO_VIDEO_MEM_USED = 7,
		INFO_TEXTURE_MEM_USED = 8,
		INFO_VERTEX_MEM_USED = 9,
	};

	enum Features : uint32_t {
		FEATURE_SHADERS = 0,
		FEATURE_MULTITHREADED = 1,
	};

	enum MultimeshTransformFormat : uint32_t {
		MULTIMESH_TRANSFORM_2D = 0,
		MULTIMESH_TRANSFORM_3D = 1,
	};

	enum MultimeshColorFormat : uint32_t {
		MULTIMESH_COLOR_NONE = 0,
		MULTIMESH_COLOR_8BIT = 1,
		MULTIMESH_COLOR_FLOAT = 2,
	};

	// The numbers equal those of MultimeshColorFormat, but the types are distinct, so the compiler
	// rejects a multimesh_allocate call with the two formats swapped.
	enum MultimeshCustomDataFormat : uint32_t {
		MULTIMESH_CUSTOM_DATA_NONE = 0,
		MULTIMESH_CUSTOM_DATA_8BIT = 1,
		MULTIMESH_CUSTOM_DATA_FLOAT = 2,
	};

	enum ReflectionProbeUpdateMode : uint32_t {
		REFLECTION_PROBE_UPDATE_ONCE = 0,
		REFLECTION_PROBE_UPDATE_ALWAYS = 1,
	};

	enum ParticlesDrawOrder : uint32_t {
		PARTICLES_DRAW_ORDER_INDEX = 0,
		PARTICLES_DRAW_ORDER_LIFETIME = 1,
		PARTICLES_DRAW_ORDER_VIEW_DEPTH = 2,
	};

	// The environment enumerations are fixed to int, where the others with a fixed type use
	// uint32_t. A negative number stays negative after the cast, so a range check on them has to
	// test the lower end as well as the upper.
	enum EnvironmentBG : int {
		ENV_BG_CLEAR_COLOR = 0,
		ENV_BG_COLOR = 1,
		ENV_BG_SKY = 2,
		ENV_BG_COLOR_SKY = 3,
		ENV_BG_CANVAS = 4,
		ENV_BG_KEEP = 5,
		ENV_BG_MAX = 6,
	};

	enum EnvironmentDOFBlurQuality : int {
		ENV_DOF_BLUR_QUALITY_LOW = 0,
		ENV_DOF_BLUR_QUALITY_MEDIUM = 1,
		ENV_DOF_BLUR_QUALITY_HIGH = 2,
	};

	enum EnvironmentGlowBlendMode : int {
		GLOW_BLEND_MODE_ADDITIVE = 0,
		GLOW_BLEND_MODE_SCREEN = 1,
		GLOW_BLEND_MODE_SOFTLIGHT = 2,
		GLOW_BLEND_MODE_REPLACE = 3,
	};

	enum EnvironmentToneMapper : int {
		ENV_TONE_MAPPER_LINEAR = 0,
		ENV_TONE_MAPPER_REINHARD = 1,
		ENV_TONE_MAPPER_FILMIC = 2,
		ENV_TONE_MAPPER_ACES = 3,
	};

	enum EnvironmentSSAOQuality : int {
		ENV_SSAO_QUALITY_LOW = 0,
		ENV_SSAO_QUALITY_MEDIUM = 1,
		ENV_SSAO_QUALITY_HIGH = 2,
	};

	// The value is the width of the blur, with 0 for none: 3 stands for 3x3.
	enum EnvironmentSSAOBlur : int {
		ENV_SSAO_BLUR_DISABLED = 0,
		ENV_SSAO_BLUR_1x1 = 1,
		ENV_SSAO_BLUR_2x2 = 2,
		ENV_SSAO_BLUR_3x3 = 3,
	};

	// One texture of a usage listing.
	struct TextureInfo {
		// A handle to the live texture, not a copy of it. Calling free on it would release the
		// texture for everyone who uses it.
		RID texture;
		uint32_t width = 0;
		uint32_t height = 0;
		uint32_t depth = 0;
		// An enumeration does not convert from 0 by itself, hence the cast. Together with the
		// other initialisers it gives a record that nobody has filled in defined values.
		Image::Format format = Image::Format(0);
		int bytes = 0;
		String path;
	};

	// Called by the server, with the user pointer given at registration,
	// when it finds a texture used in the way the registration names.
	typedef void (*TextureDetectCallback)(void *);

	// The server everything talks to: the last one made, so the thread
	// wrapper once the platform has wrapped the server. Null when none exists.
	// Inline: every redraw of every item asks.
	static DodazoRuzudu *get_singleton() { return singleton; }
	// The server the registered creation hook makes; null when a server
	// exists already or no hook is registered.
	static DodazoRuzudu *create();

	// Packs one array set into buffers already sized for the layout of
	// p_format (offsets and stride as mesh_surface_make_offsets_from_format
	// gives them); computes the surface box and grows the per-bone boxes.
	// Stops at the first array that does not fit the format.
	Error _surface_set_data(Array p_arrays, uint32_t p_format, uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb);
	// Decodes packed buffers into one array per kind; buffers shorter than
	// the format and counts need are refused with an empty result.
	Array _get_array_from_surface(uint32_t p_format, PoolVector<uint8_t> p_vertex_data, int p_vertex_len, PoolVector<uint8_t> p_index_data, int p_index_len) const;

	// A 2D texture holding the image, with the given flags.
	RID texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags = TEXTURE_FLAGS_DEFAULT);

	// Textures.
	virtual RID texture_create() = 0;
	// texture_create gives only a name; size, format and type are settled here, and so this comes
	// before texture_set_data. The 2D textures made in the base pass a depth of 0.
	virtual void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags = 7) = 0;
	// The image is expected to fit what texture_allocate was told. texture_create_from_image gets
	// this by allocating with the image's own width, height and format. A plain 2D texture has one
	// layer, number 0.
	virtual void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer = 0) = 0;
	// The target has a position but no size of its own, so the block arrives with the width and
	// height of the source rectangle and is not scaled. The position counts in pixels of the
	// chosen mipmap level.
	virtual void texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer = 0) = 0;
	// Through the wrapper, a query like this from another thread waits until the server thread has
	// run what was queued before it. The answer thus reflects the caller's earlier commands, at
	// the price of a wait, which makes frequent read-backs expensive.
	virtual Ref<Image> texture_get_data(RID p_texture, int p_layer = 0) const = 0;
	virtual void texture_set_flags(RID p_texture, uint32_t p_flags) = 0;
	virtual uint32_t texture_get_flags(RID p_texture) const = 0;
	virtual Image::Format texture_get_format(RID p_texture) const = 0;
	virtual TextureType texture_get_type(RID p_texture) const = 0;
	virtual uint32_t texture_get_texid(RID p_texture) const = 0;
	virtual uint32_t texture_get_width(RID p_texture) const = 0;
	virtual uint32_t texture_get_height(RID p_texture) const = 0;
	virtual uint32_t texture_get_depth(RID p_texture) const = 0;
	virtual void texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) = 0;
	virtual void texture_set_path(RID p_texture, const String &p_path) = 0;
	virtual String texture_get_path(RID p_texture) const = 0;
	// Takes no RID, so it is a mode of the whole server and stays on until it is switched off.
	// Calls from one thread keep their order in the wrapper's queue, but uploads from other
	// threads may fall between the two switches and be affected too.
	virtual void texture_set_shrink_all_x2_on_set_data(bool p_enable) = 0;
	// The user pointer is raw and is handed back later, so whatever it points to has to outlive
	// the registration. The server makes the call while doing its own work, which in threaded mode
	// means on the render thread, so the callback must not assume it runs on the main thread.
	virtual void texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) = 0;
	virtual void texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) = 0;
	virtual void texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_user_data) = 0;
	// The list belongs to the caller and may live on its stack: the wrapper counts this among the
	// calls that fill a list and returns only after it has run.
	virtual void texture_debug_usage(List<TextureInfo> *p_info_list) = 0;
	virtual void textures_keep_original(bool p_enable) = 0;
	virtual void texture_set_proxy(RID p_texture, RID p_proxied_texture) = 0;
	virtual void texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) = 0;

	// Skies.
	virtual RID sky_create() = 0;
	virtual void sky_set_texture(RID p_sky, RID p_panorama_texture, int p_radiance_size) = 0;

	// Shaders.
	virtual RID shader_create() = 0;
	virtual void shader_set_code(RID p_shader, const String &p_code) = 0;
	// The file the code came from, which its compile errors name.
	virtual void shader_set_path(RID p_shader, const String &p_path) = 0;
	virtual String shader_get_code(RID p_shader) const = 0;
	virtual void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_parameter_list) const = 0;
	virtual void shader_set_default_texture_param(RID p_shader, const StringName &p_parameter_name, RID p_texture) = 0;
	virtual RID shader_get_default_texture_param(RID p_shader, const StringName &p_parameter_name) const = 0;

	// Materials.
	virtual RID material_create() = 0;
	virtual void material_set_shader(RID p_material, RID p_shader) = 0;
	virtual RID material_get_shader(RID p_material) const = 0;
	virtual void material_set_param(RID p_material, const StringName &p_parameter_name, const Variant &p_value) = 0;
	virtual Variant material_get_param(RID p_material, const StringName &p_parameter_name) const = 0;
	virtual Variant material_get_param_default(RID p_material, const StringName &p_parameter_name) const = 0;
	virtual void material_set_render_priority(RID p_material, int p_priority) = 0;
	virtual void material_set_line_width(RID p_material, float p_width) = 0;
	virtual void material_set_next_pass(RID p_material, RID p_next_material) = 0;

	// Meshes.
	virtual RID mesh_create() = 0;
	// Takes a format and counts but no mesh, so the answer depends on the arguments alone and can
	// be had before any surface exists.
	virtual uint32_t mesh_surface_get_format_offset(uint32_t p_format, int p_vertex_count, int p_index_count, int p_array_index) const;
	virtual uint32_t mesh_surface_get_format_stride(uint32_t p_format, int p_vertex_count, int p_index_count) const;
	// Returns the stride and writes one offset per array kind. The pointer carries no length, so
	// the callee cannot check it: give it room for ARRAY_MAX entries, which is 9.
	virtual uint32_t mesh_surface_make_offsets_from_format(uint32_t p_format, int p_vertex_count, int p_index_count, uint32_t *p_offsets) const;
	// The base packs the arrays into bytes and passes them on to mesh_add_surface, so an
	// implementation need only understand packed surfaces. Slots left nil in p_arrays are absent
	// from the surface, and an empty p_blend_shapes means that it has none.
	virtual void mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_format = ARRAY_COMPRESS_DEFAULT);
	// The bytes do not describe themselves: p_format tells which arrays they hold and how each is
	// packed, and the counts tell how many elements there are. Format, counts and bytes therefore
	// have to come from the same packing.
	virtual void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) = 0;
	virtual void mesh_set_blend_shape_count(RID p_mesh, int p_count) = 0;
	virtual int mesh_get_blend_shape_count(RID p_mesh) const = 0;
	virtual void mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) = 0;
	virtual BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const = 0;
	// The offset counts bytes in the packed vertex data, not vertices. With a stride of 32 from
	// mesh_surface_get_format_stride, vertex 10 starts at byte 320. The new bytes have to be
	// packed in the surface's own format.
	virtual void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) = 0;
	// The material belongs to the mesh, so every instance of the mesh shows it. Surfaces are
	// numbered in the order they were added, from 0, which is why _make_test_cube can name surface
	// 0 right after adding one.
	virtual void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) = 0;
	virtual RID mesh_surface_get_material(RID p_mesh, int p_surface) const = 0;
	virtual int mesh_surface_get_array_len(RID p_mesh, int p_surface) const = 0;
	virtual int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const = 0;
	virtual PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const = 0;
	virtual PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const = 0;
	// Decodes the packed bytes of the surface, the reverse of mesh_add_surface_from_arrays. Arrays
	// that were stored compressed come back rounded, so the result need not equal the input bit
	// for bit.
	virtual Array mesh_surface_get_arrays(RID p_mesh, int p_surface) const;
	virtual Array mesh_surface_get_blend_shape_arrays(RID p_mesh, int p_surface) const;
	virtual uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const = 0;
	virtual PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const = 0;
	virtual AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const = 0;
	virtual Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const = 0;
	virtual Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const = 0;
	virtual void mesh_remove_surface(RID p_mesh, int p_surface) = 0;
	virtual int mesh_get_surface_count(RID p_mesh) const = 0;
	virtual void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) = 0;
	virtual AABB mesh_get_custom_aabb(RID p_mesh) const = 0;
	virtual void mesh_clear(RID p_mesh) = 0;

	// Multimeshes.
	virtual RID multimesh_create() = 0;
	// Fixes the number of instances and what each one stores, so it comes before the per-instance
	// setters. The transform format decides which setter fits: multimesh_instance_set_transform_2d
	// for MULTIMESH_TRANSFORM_2D, the other for 3D. Without the last argument no custom data is
	// kept.
	virtual void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format = MULTIMESH_CUSTOM_DATA_NONE) = 0;
	virtual int multimesh_get_instance_count(RID p_multimesh) const = 0;
	virtual void multimesh_set_mesh(RID p_multimesh, RID p_mesh) = 0;
	virtual void multimesh_instance_set_transform(RID p_multimesh, int p_instance, const Transform &p_transform) = 0;
	virtual void multimesh_instance_set_transform_2d(RID p_multimesh, int p_instance, const Transform2D &p_transform) = 0;
	virtual void multimesh_instance_set_color(RID p_multimesh, int p_instance, const Color &p_color) = 0;
	virtual void multimesh_instance_set_custom_data(RID p_multimesh, int p_instance, const Color &p_custom_data) = 0;
	virtual RID multimesh_get_mesh(RID p_multimesh) const = 0;
	virtual AABB multimesh_get_aabb(RID p_multimesh) const = 0;
	virtual Transform multimesh_instance_get_transform(RID p_multimesh, int p_instance) const = 0;
	virtual Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_instance) const = 0;
	virtual Color multimesh_instance_get_color(RID p_multimesh, int p_instance) const = 0;
	virtual Color multimesh_instance_get_custom_data(RID p_multimesh, int p_instance) const = 0;
	// Replaces the data of all instances in one call instead of one queued command per instance.
	// No layout is passed, so the order of the floats has to follow the formats given to
	// multimesh_allocate.
	virtual void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) = 0;
	virtual void multimesh_set_visible_instances(RID p_multimesh, int p_count) = 0;
	virtual int multimesh_get_visible_instances(RID p_multimesh) const = 0;

	// Immediate geometry.
	virtual RID immediate_create() = 0;
	// Opens a run of vertices that immediate_end closes. Primitive and texture hold for the whole
	// run, so geometry that needs another of either goes into a run of its own.
	virtual void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture = RID()) = 0;
	virtual void immediate_vertex(RID p_immediate, const Vector3 &p_position) = 0;
	// The base forwards to immediate_vertex with z set to 0, so (3, 5) becomes (3, 5, 0).
	// Overriding immediate_vertex is enough to serve both.
	virtual void immediate_vertex_2d(RID p_immediate, const Vector2 &p_position);
	virtual void immediate_normal(RID p_immediate, const Vector3 &p_normal) = 0;
	// A tangent has four numbers, which is why it travels as a Plane: the normal holds the
	// direction and d the sign of the binormal. The test cube's tangent array has the same four
	// per vertex, with 1.0 last.
	virtual void immediate_tangent(RID p_immediate, const Plane &p_tangent) = 0;
	virtual void immediate_color(RID p_immediate, const Color &p_color) = 0;
	virtual void immediate_uv(RID p_immediate, const Vector2 &p_uv) = 0;
	virtual void immediate_uv2(RID p_immediate, const Vector2 &p_uv) = 0;
	virtual void immediate_end(RID p_immediate) = 0;
	virtual void immediate_clear(RID p_immediate) = 0;
	virtual void immediate_set_material(RID p_immediate, RID p_material) = 0;
	virtual RID immediate_get_material(RID p_immediate) const = 0;

	// Skeletons.
	virtual RID skeleton_create() = 0;
	// Sets the number of bones and whether they are 2D, so it comes before the bone setters, and
	// p_is_2d has to agree with the setter used later. Valid bone indices run from 0 to p_bones -
	// 1.
	virtual void skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d = false) = 0;
	virtual int skeleton_get_bone_count(RID p_skeleton) const = 0;
	virtual void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) = 0;
	virtual Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const = 0;
	virtual void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) = 0;
	virtual Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const = 0;
	virtual void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) = 0;
	virtual void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world_transform) = 0;

	// Lights.
	virtual RID directional_light_create() = 0;
	virtual RID omni_light_create() = 0;
	virtual RID spot_light_create() = 0;
	virtual void light_set_color(RID p_light, const Color &p_color) = 0;
	virtual void light_set_param(RID p_light, LightParam p_parameter, float p_value) = 0;
	virtual void light_set_shadow(RID p_light, bool p_enable) = 0;
	virtual void light_set_shadow_color(RID p_light, const Color &p_color) = 0;
	virtual void light_set_projector(RID p_light, RID p_texture) = 0;
	virtual void light_set_negative(RID p_light, bool p_enable) = 0;
	virtual void light_set_cull_mask(RID p_light, uint32_t p_mask) = 0;
	virtual void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) = 0;
	// The light_omni_ setters are meant for lights from omni_light_create and the
	// light_directional_ ones for directional lights. Each light is a plain RID, so the compiler
	// cannot catch a mix-up.
	virtual void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) = 0;
	virtual void light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) = 0;
	virtual void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) = 0;
	virtual void light_directional_set_blend_splits(RID p_light, bool p_enable) = 0;
	virtual void light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_mode) = 0;

	// Reflection probes.
	virtual RID reflection_probe_create() = 0;
	virtual void reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) = 0;
	virtual void reflection_probe_set_intensity(RID p_probe, float p_intensity) = 0;
	virtual void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) = 0;
	virtual void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) = 0;
	virtual void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contribution) = 0;
	virtual void reflection_probe_set_max_distance(RID p_probe, float p_distance) = 0;
	virtual void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) = 0;
	virtual void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) = 0;
	virtual void reflection_probe_set_as_interior(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) = 0;
	virtual void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) = 0;
	virtual void reflection_probe_set_resolution(RID p_probe, int p_resolution) = 0;

	// GI probes.
	virtual RID gi_probe_create() = 0;
	virtual void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) = 0;
	// Reading a setting back is a query like any other and waits for the server thread, so code
	// that needs the value often does better to keep its own copy.
	virtual AABB gi_probe_get_bounds(RID p_probe) const = 0;
	virtual void gi_probe_set_cell_size(RID p_probe, float p_size) = 0;
	virtual float gi_probe_get_cell_size(RID p_probe) const = 0;
	virtual void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_transform) = 0;
	virtual Transform gi_probe_get_to_cell_xform(RID p_probe) const = 0;
	virtual void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) = 0;
	virtual PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const = 0;
	virtual void gi_probe_set_dynamic_range(RID p_probe, int p_range) = 0;
	virtual int gi_probe_get_dynamic_range(RID p_probe) const = 0;
	virtual void gi_probe_set_energy(RID p_probe, float p_energy) = 0;
	virtual float gi_probe_get_energy(RID p_probe) const = 0;
	virtual void gi_probe_set_bias(RID p_probe, float p_bias) = 0;
	virtual float gi_probe_get_bias(RID p_probe) const = 0;
	virtual void gi_probe_set_normal_bias(RID p_probe, float p_bias) = 0;
	virtual float gi_probe_get_normal_bias(RID p_probe) const = 0;
	virtual void gi_probe_set_propagation(RID p_probe, float p_propagation) = 0;
	virtual float gi_probe_get_propagation(RID p_probe) const = 0;
	virtual void gi_probe_set_interior(RID p_probe, bool p_enable) = 0;
	virtual bool gi_probe_is_interior(RID p_probe) const = 0;
	virtual void gi_probe_set_compress(RID p_probe, bool p_enable) = 0;
	virtual bool gi_probe_is_compressed(RID p_probe) const = 0;

	// Lightmap captures.
	virtual RID lightmap_capture_create() = 0;
	virtual void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) = 0;
	virtual AABB lightmap_capture_get_bounds(RID p_capture) const = 0;
	// To this interface the octree is just bytes. Bounds, cell transform and subdivision travel in
	// separate calls, so whoever replaces the octree has to keep the four consistent.
	virtual void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) = 0;
	virtual void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_transform) = 0;
	virtual Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const = 0;
	virtual void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdivision) = 0;
	virtual int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const = 0;
	virtual PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const = 0;
	virtual void lightmap_capture_set_energy(RID p_capture, float p_energy) = 0;
	virtual float lightmap_capture_get_energy(RID p_capture) const = 0;

	// Particles.
	virtual RID particles_create() = 0;
	virtual void particles_set_emitting(RID p_particles, bool p_enable) = 0;
	// Not const, unlike most getters here, which leaves an implementation free to update its state
	// while it answers. particles_get_current_aabb is declared the same way.
	virtual bool particles_get_emitting(RID p_particles) = 0;
	virtual void particles_set_amount(RID p_particles, int p_amount) = 0;
	virtual void particles_set_lifetime(RID p_particles, float p_seconds) = 0;
	virtual void particles_set_one_shot(RID p_particles, bool p_enable) = 0;
	virtual void particles_set_pre_process_time(RID p_particles, float p_seconds) = 0;
	virtual void particles_set_explosiveness_ratio(RID p_particles, float p_ratio) = 0;
	virtual void particles_set_randomness_ratio(RID p_particles, float p_ratio) = 0;
	virtual void particles_set_custom_aabb(RID p_particles, const AABB &p_bounds) = 0;
	virtual void particles_set_speed_scale(RID p_particles, float p_scale) = 0;
	virtual void particles_set_use_local_coordinates(RID p_particles, bool p_enable) = 0;
	virtual void particles_set_process_material(RID p_particles, RID p_material) = 0;
	virtual void particles_set_fixed_fps(RID p_particles, int p_fps) = 0;
	virtual void particles_set_fractional_delta(RID p_particles, bool p_enable) = 0;
	virtual void particles_restart(RID p_particles) = 0;
	virtual void particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order) = 0;
	// Sets how many passes there are, so it comes before particles_set_draw_pass_mesh, whose
	// p_pass counts from 0: with three passes the last one is 2.
	virtual void particles_set_draw_passes(RID p_particles, int p_count) = 0;
	virtual void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) = 0;
	virtual AABB particles_get_current_aabb(RID p_particles) = 0;
	virtual void particles_set_emission_transform(RID p_particles, const Transform &p_transform) = 0;

	// Cameras.
	virtual RID camera_create() = 0;
	virtual void camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far) = 0;
	virtual void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) = 0;
	virtual void camera_set_transform(RID p_camera, const Transform &p_transform) = 0;
	virtual void camera_set_cull_mask(RID p_camera, uint32_t p_mask) = 0;
	virtual void camera_set_environment(RID p_camera, RID p_environment) = 0;
	virtual void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) = 0;

	// Viewports.
	virtual RID viewport_create() = 0;
	virtual void viewport_set_use_arvr(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_size(RID p_viewport, int p_width, int p_height) = 0;
	virtual void viewport_set_active(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) = 0;
	virtual void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect = Rect2(0, 0, 0, 0), int p_screen = 0) = 0;
	virtual void viewport_detach(RID p_viewport) = 0;
	virtual void viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) = 0;
	virtual void viewport_set_vflip(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_mode) = 0;
	virtual RID viewport_get_texture(RID p_viewport) const = 0;
	virtual void viewport_set_hide_scenario(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_hide_canvas(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_disable_environment(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_disable_3d(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_keep_3d_linear(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_attach_camera(RID p_viewport, RID p_camera) = 0;
	virtual void viewport_set_scenario(RID p_viewport, RID p_scenario) = 0;
	// A viewport can show several canvases, so they are added and removed one by one. The camera
	// and the scenario are single, and the next call replaces them.
	virtual void viewport_attach_canvas(RID p_viewport, RID p_canvas) = 0;
	virtual void viewport_remove_canvas(RID p_viewport, RID p_canvas) = 0;
	// The transform belongs to the pair of viewport and canvas, so one canvas can appear at
	// different places in two viewports.
	virtual void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) = 0;
	virtual void viewport_set_transparent_background(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) = 0;
	virtual void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) = 0;
	virtual void viewport_set_shadow_atlas_size(RID p_viewport, int p_size) = 0;
	// p_quadrant runs from 0 to 3, like the four quadrant_N_subdiv settings that the constructor
	// defines.
	virtual void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) = 0;
	virtual void viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa) = 0;
	virtual void viewport_set_hdr(RID p_viewport, bool p_enable) = 0;
	virtual void viewport_set_usage(RID p_viewport, ViewportUsage p_usage) = 0;
	virtual int viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info) = 0;
	virtual void viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_mode) = 0;

	// Environments.
	virtual RID environment_create() = 0;
	virtual void environment_set_background(RID p_environment, EnvironmentBG p_mode) = 0;
	virtual void environment_set_sky(RID p_environment, RID p_sky) = 0;
	virtual void environment_set_sky_custom_fov(RID p_environment, float p_field_of_view) = 0;
	virtual void environment_set_sky_orientation(RID p_environment, const Basis &p_orientation) = 0;
	virtual void environment_set_bg_color(RID p_environment, const Color &p_color) = 0;
	virtual void environment_set_bg_energy(RID p_environment, float p_energy) = 0;
	virtual void environment_set_canvas_max_layer(RID p_environment, int p_max_layer) = 0;
	virtual void environment_set_ambient_light(RID p_environment, const Color &p_color, float p_energy = 1.0, float p_sky_contribution = 0.0) = 0;
	// Like the other effect setters below, this takes all the values of the effect at once. There
	// is no call to change one of them, so the caller keeps the rest and passes them again, even
	// when only switching the effect on or off.
	virtual void environment_set_dof_blur_near(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) = 0;
	virtual void environment_set_dof_blur_far(RID p_environment, bool p_enable, float p_distance, float p_transition, float p_amount, EnvironmentDOFBlurQuality p_quality) = 0;
	virtual void environment_set_glow(RID p_environment, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale) = 0;
	virtual void environment_set_tonemap(RID p_environment, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_minimum_luminance, float p_maximum_luminance, float p_auto_exposure_speed, float p_auto_exposure_grey) = 0;
	virtual void environment_set_adjustment(RID p_environment, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_color_correction_texture) = 0;
	virtual void environment_set_ssr(RID p_environment, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) = 0;
	virtual void environment_set_ssao(RID p_environment, bool p_enable, float p_radius, float p_intensity, float p_second_radius, float p_second_intensity, float p_bias, float p_direct_light_affect, float p_ao_channel_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_edge_sharpness) = 0;
	virtual void environment_set_fog(RID p_environment, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) = 0;
	virtual void environment_set_fog_depth(RID p_environment, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit_enable, float p_transmit_curve) = 0;
	virtual void environment_set_fog_height(RID p_environment, bool p_enable, float p_minimum_height, float p_maximum_height, float p_height_curve) = 0;

	// Scenarios.
	virtual RID scenario_create() = 0;
	virtual void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_mode) = 0;
	virtual void scenario_set_environment(RID p_scenario, RID p_environment) = 0;
	virtual void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision) = 0;
	virtual void scenario_set_fallback_environment(RID p_scenario, RID p_environment) = 0;

	// Instances, culling queries and geometry settings.
	virtual RID instance_create2(RID p_base, RID p_scenario);
	// The new instance has neither base nor scenario; both are set by separate calls.
	// instance_create2 does the three steps in one, setting the base first.
	virtual RID instance_create() = 0;
	virtual void instance_set_base(RID p_instance, RID p_base) = 0;
	virtual void instance_set_scenario(RID p_instance, RID p_scenario) = 0;
	virtual void instance_set_layer_mask(RID p_instance, uint32_t p_mask) = 0;
	virtual void instance_set_transform(RID p_instance, const Transform &p_transform) = 0;
	// Links the instance to the object it stands for. The culling queries answer with ids of this
	// type instead of RIDs, so this is how a caller gets from a hit back to its object.
	virtual void instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id) = 0;
	virtual void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) = 0;
	// Affects this instance alone, while mesh_surface_set_material changes the mesh for all that
	// share it. instance_geometry_set_material_override is coarser still and covers every surface
	// of the instance.
	virtual void instance_set_surface_material(RID p_instance, int p_surface, RID p_material) = 0;
	virtual void instance_set_visible(RID p_instance, bool p_visible) = 0;
	virtual void instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture) = 0;
	virtual void instance_set_custom_aabb(RID p_instance, const AABB &p_bounds) = 0;
	virtual void instance_attach_skeleton(RID p_instance, RID p_skeleton) = 0;
	virtual void instance_set_exterior(RID p_instance, bool p_enable) = 0;
	virtual void instance_set_extra_visibility_margin(RID p_instance, float p_margin) = 0;
	// Answers with the object ids given to instance_attach_object_instance_id. As a query it waits
	// for the server thread, so it sees the transforms that the same caller set before it.
	virtual Vector<uint64_t> instances_cull_aabb(const AABB &p_box, RID p_scenario = RID()) const = 0;
	virtual Vector<uint64_t> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario = RID()) const = 0;
	virtual Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario = RID()) const = 0;
	virtual void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enable) = 0;
	virtual void instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_setting) = 0;
	virtual void instance_geometry_set_material_override(RID p_instance, RID p_material) = 0;
	virtual void instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin) = 0;
	virtual void instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner) = 0;

	// Canvases.
	virtual RID canvas_create() = 0;
	virtual void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Vector2 &p_mirroring) = 0;
	virtual void canvas_set_modulate(RID p_canvas, const Color &p_color) = 0;

	// Canvas items.
	virtual RID canvas_item_create() = 0;
	// The parent may be a canvas or another item. Both are plain RIDs, so one call serves for
	// placing an item at the top of a canvas and for nesting it.
	virtual void canvas_item_set_parent(RID p_item, RID p_parent) = 0;
	virtual void canvas_item_set_visible(RID p_item, bool p_visible) = 0;
	virtual void canvas_item_set_light_mask(RID p_item, int p_mask) = 0;
	virtual void canvas_item_set_update_when_visible(RID p_item, bool p_enable) = 0;
	virtual void canvas_item_set_transform(RID p_item, const Transform2D &p_transform) = 0;
	virtual void canvas_item_set_clip(RID p_item, bool p_enable) = 0;
	virtual void canvas_item_set_distance_field_mode(RID p_item, bool p_enable) = 0;
	virtual void canvas_item_set_custom_rect(RID p_item, bool p_enable, const Rect2 &p_rect = Rect2(0, 0, 0, 0)) = 0;
	virtual void canvas_item_set_modulate(RID p_item, const Color &p_color) = 0;
	virtual void canvas_item_set_self_modulate(RID p_item, const Color &p_color) = 0;
	virtual void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) = 0;
	// The canvas_item_add_ operations append to the item's list of drawing commands and do not
	// replace what is there. The list is drawn again every frame until canvas_item_clear empties
	// it, so a redraw starts with that call.
	virtual void canvas_item_add_line(RID p_item, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false) = 0;
	// Consecutive points are joined, so four points give three segments. canvas_item_add_multiline
	// takes the points in pairs instead, and the same four give two separate segments.
	virtual void canvas_item_add_polyline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false) = 0;
	virtual void canvas_item_add_multiline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) = 0;
	virtual void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) = 0;
	virtual void canvas_item_add_circle(RID p_item, const Vector2 &p_center, float p_radius, const Color &p_color) = 0;
	virtual void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false, RID p_normal_map = RID(), bool p_clip_uv = true) = 0;
	virtual void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode = NINE_PATCH_STRETCH, NinePatchAxisMode p_y_axis_mode = NINE_PATCH_STRETCH, bool p_draw_center = true, const Color &p_modulate = Color(1, 1, 1, 1), RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width = 1.0, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs = Vector<Vector2>(), RID p_texture = RID(), RID p_normal_map = RID(), bool p_antialiased = false) = 0;
	// Three indices make a triangle. Bones and weights, if given, need ARRAY_WEIGHTS_SIZE entries
	// per point, so 10 points take 40 of each. The default of -1 for p_count cannot be a real
	// count and stands for using all the indices.
	virtual void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs = Vector<Vector2>(), const Vector<int> &p_bones = Vector<int>(), const Vector<float> &p_weights = Vector<float>(), RID p_texture = RID(), int p_count = -1, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map = RID()) = 0;
	virtual void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) = 0;
	// Entered in the list like a drawing command: it applies to the commands added after it and
	// leaves the earlier ones where they were. canvas_item_set_transform moves the whole item
	// instead.
	virtual void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) = 0;
	virtual void canvas_item_add_clip_ignore(RID p_item, bool p_ignore) = 0;
	virtual void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) = 0;
	virtual void canvas_item_set_z_index(RID p_item, int p_z) = 0;
	// With this on, the item's z is added to its parent's: a parent at 5 and an item at 2 draw at
	// 7. With it off, the item stays at 2 whatever the parent has.
	virtual void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) = 0;
	virtual void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) = 0;
	virtual void canvas_item_attach_skeleton(RID p_item, RID p_skeleton) = 0;
	virtual void canvas_item_clear(RID p_item) = 0;
	virtual void canvas_item_set_draw_index(RID p_item, int p_index) = 0;
	virtual void canvas_item_set_material(RID p_item, RID p_material) = 0;
	virtual void canvas_item_set_use_parent_material(RID p_item, bool p_enable) = 0;

	// Canvas lights.
	virtual RID canvas_light_create() = 0;
	virtual void canvas_light_attach_to_canvas(RID p_light, RID p_canvas) = 0;
	virtual void canvas_light_set_enabled(RID p_light, bool p_enable) = 0;
	virtual void canvas_light_set_scale(RID p_light, float p_scale) = 0;
	virtual void canvas_light_set_transform(RID p_light, const Transform2D &p_transform) = 0;
	virtual void canvas_light_set_texture(RID p_light, RID p_texture) = 0;
	virtual void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) = 0;
	virtual void canvas_light_set_color(RID p_light, const Color &p_color) = 0;
	virtual void canvas_light_set_height(RID p_light, float p_height) = 0;
	virtual void canvas_light_set_energy(RID p_light, float p_energy) = 0;
	virtual void canvas_light_set_z_range(RID p_light, int p_minimum_z, int p_maximum_z) = 0;
	virtual void canvas_light_set_layer_range(RID p_light, int p_minimum_layer, int p_maximum_layer) = 0;
	// Compared bitwise with the mask from canvas_item_set_light_mask; the light reaches an item
	// when they share a bit. A light mask of 2 and an item mask of 3 share bit 1, while 2 and 1
	// share nothing. The shadow mask below is compared with the occluder's mask in the same way.
	virtual void canvas_light_set_item_cull_mask(RID p_light, int p_mask) = 0;
	virtual void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) = 0;
	virtual void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) = 0;
	virtual void canvas_light_set_shadow_enabled(RID p_light, bool p_enable) = 0;
	virtual void canvas_light_set_shadow_buffer_size(RID p_light, int p_size) = 0;
	virtual void canvas_light_set_shadow_gradient_length(RID p_light, float p_length) = 0;
	virtual void canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) = 0;
	virtual void canvas_light_set_shadow_color(RID p_light, const Color &p_color) = 0;
	virtual void canvas_light_set_shadow_smooth(RID p_light, float p_smooth) = 0;

	// Light occluders.
	virtual RID canvas_light_occluder_create() = 0;
	virtual void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) = 0;
	virtual void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable) = 0;
	// The shape is a resource of its own, named by RID, so several occluders can share one polygon
	// and each place it with its own transform.
	virtual void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) = 0;
	virtual void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_transform) = 0;
	virtual void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) = 0;

	// Occluder polygons.
	virtual RID canvas_occluder_polygon_create() = 0;
	virtual void canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed) = 0;
	// Points are taken in pairs, one pair per segment, so a square needs 8 points here.
	// canvas_occluder_polygon_set_shape needs only 4 and joins them itself, giving four edges when
	// closed and three when open.
	virtual void canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_segment_points) = 0;
	virtual void canvas_occluder_polygon_set_cull_mode(RID p_polygon, CanvasOccluderPolygonCullMode p_mode) = 0;

	// Black bars.
	virtual void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) = 0;
	virtual void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) = 0;

	// Frame and server-wide operations.
	virtual void free(RID p_rid) = 0;
	virtual void request_frame_drawn_callback(Object *p_object, const StringName &p_method, const Variant &p_user_data) = 0;
	// With a render thread this only counts the request and queues it. If three draws are queued
	// before that thread reaches the first, the counter falls to 2, 1 and 0, and just the third
	// draws. Default arguments are chosen by the static type of the call, so the wrapper's
	// override repeats the same ones.
	virtual void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) = 0;
	// With a render thread the caller waits until everything queued before has run. The sync also
	// counts as a frame request, so a draw still waiting in the queue ahead of it is skipped.
	// Without a render thread it runs the calls that other threads have queued.
	virtual void sync() = 0;
	virtual bool has_changed() const = 0;
	// The wrapper calls this on the thread that will render, after that thread has taken over the
	// rendering context. The constructor runs earlier and on the making thread, so work that needs
	// the context belongs here and not there.
	virtual void init() = 0;
	// Called on the server thread as its last use of the server, after the wrapper has released
	// its pooled RIDs. The destructor runs later, when a render thread has already ended, so
	// anything that needs the rendering context has to be released here.
	virtual void finish() = 0;
	// A statistics question: the wrapper answers it on the calling thread without queuing. An
	// implementation therefore has to expect this call while a frame is being drawn on the render
	// thread.
	virtual int get_render_info(RenderInfo p_info) = 0;
	virtual RID get_test_cube() = 0;
	// The texture is shared and the server releases it, so callers must not free it; the cache
	// would go on handing out the dead RID. If the pixel buffer cannot be allocated the result is
	// an empty RID, nothing is cached and the next call tries again.
	virtual RID get_test_texture();
	// Shared and cached like the test texture, with the same rule against freeing it. The data is
	// 4 * 4 * 3 = 48 bytes, all 255.
	virtual RID get_white_texture();
	// Emits six vertices per quad, so 16 latitudes by 32 longitudes give 3072. The poles lie on
	// the y axis, and there one triangle of each quad shrinks to nothing. Normals are the points
	// before scaling by the radius. Both counts need to be at least 1, since with 0 the loops emit
	// no vertices. The mesh is new on each call and belongs to the caller.
	virtual RID make_sphere_mesh(int p_latitudes, int p_longitudes, float p_radius);
	// Splits each face into a fan around its first corner: five corners give the triangles 0-1-2,
	// 0-2-3 and 0-3-4, or nine vertices. This is right for convex faces, and a face with fewer
	// than three corners adds nothing. All vertices of a face take the normal of its plane, so
	// edges look hard. Indices are checked before the surface is added, so a refused one leaves
	// the mesh as it was.
	virtual void mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data);
	// Builds the convex solid that the planes enclose and passes it to
	// mesh_add_surface_from_mesh_data, so the same rules for faces and normals apply.
	virtual void mesh_add_surface_from_planes(RID p_mesh, const PoolVector<Plane> &p_planes);
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) = 0;
	virtual void set_default_clear_color(const Color &p_color) = 0;
	virtual bool has_feature(Features p_feature) const = 0;
	// The OS may ask this through the singleton while a constructor defines its ".mobile"
	// settings. Since the singleton is assigned last, the wrapped server answers while its wrapper
	// is being built.
	virtual bool has_os_feature(const String &p_feature_name) const = 0;
	virtual void set_debug_generate_wireframes(bool p_enable) = 0;
	// Target of the hook that the wrapper installs in the OS. A change of vsync requested from any
	// thread thereby goes through the wrapper and is carried out on the server thread.
	virtual void call_set_use_vsync(bool p_enable) = 0;
	virtual bool is_low_end() const = 0;

	// Making a server has effects beyond the object: it defines the rendering project settings
	// with their defaults and takes over the singleton. The server to be wrapped must therefore be
	// made first and the wrapper second.
	DodazoRuzudu();
	// Virtual because the wrapper deletes its server through a pointer to this base. It does not
	// release the cached textures, which have to go through _free_internal_rids beforehand.
	virtual ~DodazoRuzudu();
};
