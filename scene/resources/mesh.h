#pragma once

#include "core/array.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/vector.h"

class Material;

// Geometry drawn by 3D nodes.
//
// Least form: the primitive and array-slot numbering and a mesh that keeps
// the surfaces it is given, as the scene tree's debug contact mesh needs.
// Uploading to the rendering server, bounds and the mesh tools join with the
// mesh resources themselves.
class Mesh : public Resource {
	TDCLASS(Mesh, Resource);

public:
	enum PrimitiveType {
		PRIMITIVE_POINTS,
		PRIMITIVE_LINES,
		PRIMITIVE_LINE_STRIP,
		PRIMITIVE_LINE_LOOP,
		PRIMITIVE_TRIANGLES,
		PRIMITIVE_TRIANGLE_STRIP,
		PRIMITIVE_TRIANGLE_FAN,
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

	// Normals, tangents, colours, both UV sets and weights compressed.
	enum {
		ARRAY_COMPRESS_DEFAULT = 97280,
	};

	enum {
		NO_INDEX_ARRAY = -1,
		ARRAY_WEIGHTS_SIZE = 4, // Bone indices and weights a vertex.
	};

protected:
	static void _bind_methods();

public:
	// The box around every surface; a zero box for a mesh without any.
	virtual AABB get_aabb() const { return AABB(); }

	// What the 3D nodes read of any mesh; meshes that keep surfaces answer
	// for them.
	// Least form: a mesh without surfaces or blend shapes.
	virtual int get_surface_count() const { return 0; }
	virtual Array surface_get_arrays(int p_surface) const { return Array(); }
	virtual PrimitiveType surface_get_primitive_type(int p_surface) const { return PRIMITIVE_TRIANGLES; }
	// The surface's format bits (the rendering server's ARRAY_FORMAT_*).
	virtual uint32_t surface_get_format(int p_surface) const { return 0; }
	virtual int get_blend_shape_count() const { return 0; }
	virtual StringName get_blend_shape_name(int p_index) const { return StringName(); }

	// The triangles of every triangle-list surface, indexed or not. Indices
	// past the vertex array are skipped.
	PoolVector<Face3> get_faces() const;
};

class ArrayMesh : public Mesh {
	TDCLASS(ArrayMesh, Mesh);

	struct Surface {
		PrimitiveType primitive = PRIMITIVE_TRIANGLES;
		Array arrays;
		Array blend_shapes;
		uint32_t compress_format = 0;
		Ref<Material> material;
		AABB aabb;
		bool is_2d = false;
	};
	Vector<Surface> surfaces;
	// The rendering server's mesh, made at construction when a server runs
	// and freed with the resource; every surface added goes to it.
	RID mesh;
	AABB aabb;

	void _recompute_aabb();

protected:
	static void _bind_methods();

public:
	// Appends a surface; the arrays must hold ARRAY_MAX slots.
	//
	// Least form: the arrays are also kept here, so a surface reads back
	// without asking the server; blend shapes, surface names, removal and
	// the stored form join with the mesh resources themselves.
	void add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_flags = ARRAY_COMPRESS_DEFAULT);
	int get_surface_count() const override { return surfaces.size(); }
	Array surface_get_arrays(int p_surface) const override;
	PrimitiveType surface_get_primitive_type(int p_idx) const override;
	// Least form: one bit for each array the surface holds; the
	// compression bits join with the stored surface format.
	uint32_t surface_get_format(int p_idx) const override;
	void surface_set_material(int p_idx, const Ref<Material> &p_material);
	Ref<Material> surface_get_material(int p_idx) const;

	// The merge of the surfaces' boxes; a zero box without surfaces.
	AABB get_aabb() const override { return aabb; }
	RID get_rid() const override { return mesh; }

	ArrayMesh();
	~ArrayMesh();
};
