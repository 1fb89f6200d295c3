#pragma once

#include "core/array.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/math/transform.h"
#include "core/math/triangle_mesh.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/vector.h"

class Material;
class Shape;

// Geometry drawn by 3D nodes (and by 2D mesh drawing): an ordered list of
// surfaces, each with a primitive, attribute arrays, an optional index array,
// a material and one array set per blend shape of the mesh.
//
// Concrete meshes answer the small surface interface below; everything else
// here (faces, the cached triangle mesh, collision shapes, the outline, debug
// lines) is built only through it, so it serves every kind of mesh.
class Mesh : public Resource {
	TDCLASS(Mesh, Resource);

	// Caches built from const queries; dropped by clear_cache whenever a
	// concrete mesh changes its surfaces.
	mutable Ref<TriangleMesh> triangle_mesh;
	mutable Vector<Vector3> debug_lines;
	Vector2 lightmap_size_hint;

protected:
	static void _bind_methods();

public:
	// The values are the rendering server's own.
	enum PrimitiveType : uint32_t {
		PRIMITIVE_POINTS,
		PRIMITIVE_LINES,
		PRIMITIVE_LINE_STRIP,
		PRIMITIVE_LINE_LOOP,
		PRIMITIVE_TRIANGLES,
		PRIMITIVE_TRIANGLE_STRIP,
		PRIMITIVE_TRIANGLE_FAN,
		PRIMITIVE_MAX,
	};

	enum BlendShapeMode : uint32_t {
		BLEND_SHAPE_MODE_NORMALIZED,
		BLEND_SHAPE_MODE_RELATIVE,
	};

	enum ArrayType {
		ARRAY_VERTEX,
		ARRAY_NORMAL,
		ARRAY_TANGENT,
		ARRAY_COLOR,
		ARRAY_TEX_UV,
		ARRAY_TEX_UV2,
		ARRAY_BONES,
		ARRAY_WEIGHTS,
		ARRAY_INDEX,
		ARRAY_MAX,
	};

	enum ArrayFormat {
		ARRAY_FORMAT_VERTEX = 1 << ARRAY_VERTEX,
		ARRAY_FORMAT_NORMAL = 1 << ARRAY_NORMAL,
		ARRAY_FORMAT_TANGENT = 1 << ARRAY_TANGENT,
		ARRAY_FORMAT_COLOR = 1 << ARRAY_COLOR,
		ARRAY_FORMAT_TEX_UV = 1 << ARRAY_TEX_UV,
		ARRAY_FORMAT_TEX_UV2 = 1 << ARRAY_TEX_UV2,
		ARRAY_FORMAT_BONES = 1 << ARRAY_BONES,
		ARRAY_FORMAT_WEIGHTS = 1 << ARRAY_WEIGHTS,
		ARRAY_FORMAT_INDEX = 1 << ARRAY_INDEX,

		ARRAY_COMPRESS_BASE = ARRAY_INDEX + 1,
		ARRAY_COMPRESS_VERTEX = 1 << (ARRAY_VERTEX + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_NORMAL = 1 << (ARRAY_NORMAL + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TANGENT = 1 << (ARRAY_TANGENT + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_COLOR = 1 << (ARRAY_COLOR + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TEX_UV = 1 << (ARRAY_TEX_UV + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_TEX_UV2 = 1 << (ARRAY_TEX_UV2 + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_BONES = 1 << (ARRAY_BONES + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_WEIGHTS = 1 << (ARRAY_WEIGHTS + ARRAY_COMPRESS_BASE),
		ARRAY_COMPRESS_INDEX = 1 << (ARRAY_INDEX + ARRAY_COMPRESS_BASE),

		ARRAY_FLAG_USE_2D_VERTICES = ARRAY_COMPRESS_INDEX << 1,
		ARRAY_FLAG_USE_16_BIT_BONES = ARRAY_COMPRESS_INDEX << 2,
		// Not registered: the server keeps such a surface's vertex buffer
		// where frequent rewrites are cheap (soft bodies ask for it).
		ARRAY_FLAG_USE_DYNAMIC_UPDATE = ARRAY_COMPRESS_INDEX << 3,

		// Normals, tangents, colours, both UV sets and weights compressed;
		// positions, bones and indices kept whole.
		ARRAY_COMPRESS_DEFAULT = ARRAY_COMPRESS_NORMAL | ARRAY_COMPRESS_TANGENT | ARRAY_COMPRESS_COLOR | ARRAY_COMPRESS_TEX_UV | ARRAY_COMPRESS_TEX_UV2 | ARRAY_COMPRESS_WEIGHTS,
	};

	enum {
		NO_INDEX_ARRAY = -1,
		ARRAY_WEIGHTS_SIZE = 4, // Bone indices and weights a vertex.
	};

	// The surface interface that concrete meshes answer.
	virtual int get_surface_count() const = 0;
	virtual int surface_get_array_len(int p_idx) const = 0;
	virtual int surface_get_array_index_len(int p_idx) const = 0;
	// A dynamic buffer with whole positions and normals, which a soft body
	// may rewrite in place.
	virtual bool surface_is_softbody_friendly(int p_idx) const;
	virtual Array surface_get_arrays(int p_surface) const = 0;
	virtual Array surface_get_blend_shape_arrays(int p_surface) const = 0;
	virtual uint32_t surface_get_format(int p_idx) const = 0;
	virtual PrimitiveType surface_get_primitive_type(int p_idx) const = 0;
	virtual Ref<Material> surface_get_material(int p_idx) const = 0;
	virtual int get_blend_shape_count() const = 0;
	virtual StringName get_blend_shape_name(int p_index) const = 0;
	virtual AABB get_aabb() const = 0;

	void set_lightmap_size_hint(const Vector2 &p_size) { lightmap_size_hint = p_size; }
	Vector2 get_lightmap_size_hint() const { return lightmap_size_hint; }

	// Built once from the triangle-list surfaces and cached; null when they
	// hold no corners or a count that is not a multiple of 3.
	Ref<TriangleMesh> generate_triangle_mesh() const;
	PoolVector<Face3> get_faces() const;
	Ref<Shape> create_trimesh_shape() const;
	Ref<Shape> create_convex_shape() const;
	// The triangles pushed out by p_margin along normals welded by exact
	// position and turned inside out; one surface.
	Ref<Mesh> create_outline(float p_margin) const;
	// Both cached (the lines) or built from the cached triangle mesh.
	void generate_debug_mesh_lines(Vector<Vector3> &r_lines);
	void generate_debug_mesh_indices(Vector<Vector3> &r_points);

	void clear_cache() const;

	Mesh() {}
};

class ArrayMesh;

// Hook an unwrapping plug-in stores to serve ArrayMesh::lightmap_unwrap;
// nothing in the engine sets it. The three output arrays are allocated with
// malloc and released by the caller with free.
extern bool (*array_mesh_lightmap_unwrap_callback)(float p_texel_size, const float *p_vertices, const float *p_normals, int p_vertex_count, const int *p_indices, const int *p_face_materials, int p_index_count, float **r_uv, int **r_vertex, int *r_vertex_count, int **r_index, int *r_index_count, int *r_size_hint_x, int *r_size_hint_y);

// A mesh built from attribute arrays and kept in one rendering-server mesh,
// made at construction and freed with the resource. The server holds the
// encoded buffers; the records here keep only what it does not give back in
// usable form: each surface's name, box, material and 2D flag.
class ArrayMesh : public Mesh {
	TDCLASS(ArrayMesh, Mesh);

	struct Surface {
		String name;
		AABB aabb;
		Ref<Material> material;
		bool is_2d = false;
	};
	Vector<Surface> surfaces;
	RID mesh;
	AABB aabb;
	BlendShapeMode blend_shape_mode = BLEND_SHAPE_MODE_RELATIVE;
	Vector<StringName> blend_shapes;
	AABB custom_aabb;

	void _recompute_aabb();
	// Appends a record once the server holds one surface more than before;
	// a surface the server refused leaves the records as they were.
	bool _append_if_held(int p_server_count_before, const Surface &p_surface);

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	// A subclass that generates its surfaces answers true to hide the
	// stored-form properties.
	virtual bool _is_generated() const { return false; }

public:
	void add_blend_shape(const StringName &p_name);
	int get_blend_shape_count() const override { return blend_shapes.size(); }
	StringName get_blend_shape_name(int p_index) const override;
	void clear_blend_shapes();
	void set_blend_shape_mode(BlendShapeMode p_mode);
	BlendShapeMode get_blend_shape_mode() const { return blend_shape_mode; }

	// The arrays must hold ARRAY_MAX slots; the server checks and encodes
	// them, and a surface it refuses adds no record.
	void add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_flags = ARRAY_COMPRESS_DEFAULT);
	// The stored-form entry: buffers already encoded by the server.
	void add_surface(uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes = Vector<PoolVector<uint8_t>>(), const Vector<AABB> &p_bone_aabbs = Vector<AABB>());
	void add_surface_from_mesh_data(const Geometry::MeshData &p_mesh_data);

	int get_surface_count() const override { return surfaces.size(); }
	int surface_get_array_len(int p_idx) const override;
	int surface_get_array_index_len(int p_idx) const override;
	Array surface_get_arrays(int p_surface) const override;
	Array surface_get_blend_shape_arrays(int p_surface) const override;
	uint32_t surface_get_format(int p_idx) const override;
	PrimitiveType surface_get_primitive_type(int p_idx) const override;
	void surface_set_material(int p_idx, const Ref<Material> &p_material);
	Ref<Material> surface_get_material(int p_idx) const override;
	void surface_remove(int p_idx);
	void surface_update_region(int p_surface, int p_offset, const PoolVector<uint8_t> &p_data);
	void surface_set_custom_aabb(int p_idx, const AABB &p_aabb);

	int surface_find_by_name(const String &p_name) const;
	void surface_set_name(int p_idx, const String &p_name);
	String surface_get_name(int p_idx) const;

	void set_custom_aabb(const AABB &p_custom);
	AABB get_custom_aabb() const { return custom_aabb; }

	// Rebuilds every surface with fresh tangents. Refused on a mesh with
	// blend shapes, before anything is removed: the rebuilt surfaces carry
	// none, so the server would refuse each of them.
	void regen_normalmaps();
	// Through array_mesh_lightmap_unwrap_callback; ERR_UNCONFIGURED without
	// one. The surfaces are rebuilt only once the plug-in's answer checks out.
	Error lightmap_unwrap(const Transform &p_base_transform = Transform(), float p_texel_size = 0.05);

	// The merge of the surfaces' boxes; a zero box without surfaces.
	AABB get_aabb() const override { return aabb; }
	RID get_rid() const override { return mesh; }
	String get_base_extension() const override { return "mesh"; }
	void reload_from_file() override;

	ArrayMesh();
	~ArrayMesh();
};
