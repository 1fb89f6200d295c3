#pragma once

#include "core/math/transform.h"
#include "core/pool_vector.h"
#include "core/resource.h"

class ArrayMesh;

// The base of every 3D collision shape resource. Each resource owns exactly
// one shape of the 3D physics server, made by the kind's constructor and
// freed here; whatever collides with the shape only ever uses that RID. The
// kinds describe themselves as line segments, from which a debug mesh is
// built once and which are copied into callers' vertex arrays.
//
// Without a 3D physics server (tools that only load files) the resource
// holds an empty RID and keeps its own fields; nothing is pushed.
class Shape : public Resource {
	TDCLASS(Shape, Resource);
	TDSAVE_TYPE(Shape);

	RID shape;
	real_t margin = 0.04;
	Ref<ArrayMesh> debug_mesh;

protected:
	static void _bind_methods();
	explicit Shape(RID p_rid);

	// Pushes a kind's data to its server shape.
	void _push_data(const Variant &p_data);

public:
	String get_base_extension() const override { return "shape"; }
	RID get_rid() const override { return shape; }

	// Segment end points in the shape's own space, two entries a segment;
	// a fresh list on every call.
	virtual Vector<Vector3> _gen_debug_mesh_lines() = 0;

	void set_margin(real_t p_margin);
	real_t get_margin() const { return margin; }

	// The line mesh of the segments as they were at the first call.
	Ref<ArrayMesh> get_debug_mesh();
	// Appends the current segments, transformed, to r_array.
	void add_vertices_to_array(PoolVector<Vector3> &r_array, const Transform &p_xform);

	Shape();
	~Shape();
};
