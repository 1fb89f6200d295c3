#pragma once

#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

#include <atomic>
#include <mutex>

// A mesh of one surface generated from a few parameters. The surface is made
// on first use (a loaded mesh sets all its properties first and is generated
// once), then again at once after every change.
//
// A mesh is changed by one thread at a time, but its first use, which
// generates, may come on several threads at once: a loading thread's level
// and the screen sharing one mesh. The first to read generates, with its
// announcement to the mesh's users; the others wait for both. Later reads
// take no lock.
class PrimitiveMesh : public Mesh {
	TDCLASS(PrimitiveMesh, Mesh);

	RID mesh;
	mutable AABB aabb;
	AABB custom_aabb;
	Ref<Material> material;
	bool flip_faces = false;
	mutable std::atomic<bool> pending_request{ true };
	// Set while the first generation and its announcement run.
	mutable std::atomic<bool> generating{ false };
	// Held by the first generation; recursive, as the users it tells read
	// the mesh again.
	mutable std::recursive_mutex first_use_lock;

	void _update() const;
	// Generates if still pending, once, whichever threads ask.
	void _generate_pending() const;
	// The generator's arrays with the faces flipped when asked.
	Array _generate_arrays() const;

protected:
	// Every generator makes triangle lists.
	Mesh::PrimitiveType primitive_type = Mesh::PRIMITIVE_TRIANGLES;

	static void _bind_methods();

	virtual void _create_mesh_array(Array &p_arr) const = 0;
	// What the generator makes of the current settings, at most: its arrays
	// are made at this size at once. In 64 bits, as the counts multiply.
	virtual int64_t _vertex_count() const = 0;
	virtual int64_t _index_count() const = 0;
	void _request_update();
	// Sets r_count, the count property p_property, to p_value, at least
	// p_least; a value past MAX_SEGMENTS, or one that would make the mesh
	// pass MAX_VERTICES, is refused with a report and r_count kept.
	void _set_segments(int &r_count, int p_value, int p_least, const char *p_property);

public:
	// Grid and ring counts past this are refused with a report: one setter
	// of a million would make a surface of gigabytes.
	static constexpr int MAX_SEGMENTS = 4096;
	// The counts multiply (rings by segments, width by depth), so a count
	// that would take their product past this is refused too: a million
	// vertices is a 1024 x 1024 grid, finer than a primitive needs, and
	// about 70 MB of arrays.
	static constexpr int64_t MAX_VERTICES = 1 << 20;

	int get_surface_count() const override;
	int surface_get_array_len(int p_idx) const override;
	int surface_get_array_index_len(int p_idx) const override;
	Array surface_get_arrays(int p_surface) const override;
	Array surface_get_blend_shape_arrays(int p_surface) const override;
	uint32_t surface_get_format(int p_idx) const override;
	Mesh::PrimitiveType surface_get_primitive_type(int p_idx) const override;
	Ref<Material> surface_get_material(int p_idx) const override;
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int p_index) const override { return StringName(); }
	// The box of the generated vertices, never the custom box.
	AABB get_aabb() const override;
	RID get_rid() const override;

	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }

	Array get_mesh_arrays() const;

	void set_custom_aabb(const AABB &p_custom);
	AABB get_custom_aabb() const { return custom_aabb; }

	void set_flip_faces(bool p_enable);
	bool get_flip_faces() const { return flip_faces; }

	PrimitiveMesh();
	~PrimitiveMesh();
};

// A box centred on the origin; the texture in three columns and two rows.
class CubeMesh : public PrimitiveMesh {
	TDCLASS(CubeMesh, PrimitiveMesh);

	Vector3 size = Vector3(2, 2, 2);
	int subdivide_w = 0;
	int subdivide_h = 0;
	int subdivide_d = 0;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_size(const Vector3 &p_size);
	Vector3 get_size() const { return size; }
	void set_subdivide_width(int p_divisions);
	int get_subdivide_width() const { return subdivide_w; }
	void set_subdivide_height(int p_divisions);
	int get_subdivide_height() const { return subdivide_h; }
	void set_subdivide_depth(int p_divisions);
	int get_subdivide_depth() const { return subdivide_d; }
};

// A triangular prism whose ridge runs along Z at the top; no top face.
class PrismMesh : public PrimitiveMesh {
	TDCLASS(PrismMesh, PrimitiveMesh);

	float left_to_right = 0.5;
	Vector3 size = Vector3(2, 2, 2);
	int subdivide_w = 0;
	int subdivide_h = 0;
	int subdivide_d = 0;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_left_to_right(float p_left_to_right);
	float get_left_to_right() const { return left_to_right; }
	void set_size(const Vector3 &p_size);
	Vector3 get_size() const { return size; }
	void set_subdivide_width(int p_divisions);
	int get_subdivide_width() const { return subdivide_w; }
	void set_subdivide_height(int p_divisions);
	int get_subdivide_height() const { return subdivide_h; }
	void set_subdivide_depth(int p_divisions);
	int get_subdivide_depth() const { return subdivide_d; }
};

// A rectangle in the XZ plane facing up.
class PlaneMesh : public PrimitiveMesh {
	TDCLASS(PlaneMesh, PrimitiveMesh);

	Size2 size = Size2(2, 2);
	int subdivide_w = 0;
	int subdivide_d = 0;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
	void set_subdivide_width(int p_divisions);
	int get_subdivide_width() const { return subdivide_w; }
	void set_subdivide_depth(int p_divisions);
	int get_subdivide_depth() const { return subdivide_d; }
};

// One rectangle in the XY plane facing +Z, as two triangles without indices.
class QuadMesh : public PrimitiveMesh {
	TDCLASS(QuadMesh, PrimitiveMesh);

	Size2 size = Size2(1, 1);

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
};

// A sphere, an ellipsoid when the height is not twice the radius, or a
// hemisphere with a flat bottom.
class SphereMesh : public PrimitiveMesh {
	TDCLASS(SphereMesh, PrimitiveMesh);

	float radius = 1.0;
	float height = 2.0;
	int radial_segments = 64;
	int rings = 32;
	bool is_hemisphere = false;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_radial_segments(int p_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
	void set_is_hemisphere(bool p_is_hemisphere);
	bool get_is_hemisphere() const { return is_hemisphere; }
};

// A cylinder or truncated cone along Y with flat caps.
class CylinderMesh : public PrimitiveMesh {
	TDCLASS(CylinderMesh, PrimitiveMesh);

	float top_radius = 1.0;
	float bottom_radius = 1.0;
	float height = 2.0;
	int radial_segments = 64;
	int rings = 4;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_top_radius(float p_radius);
	float get_top_radius() const { return top_radius; }
	void set_bottom_radius(float p_radius);
	float get_bottom_radius() const { return bottom_radius; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_radial_segments(int p_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
};

// A cylinder along Z with a hemisphere at each end.
class CapsuleMesh : public PrimitiveMesh {
	TDCLASS(CapsuleMesh, PrimitiveMesh);

	float radius = 1.0;
	float mid_height = 1.0;
	int radial_segments = 64;
	int rings = 8;

protected:
	static void _bind_methods();
	void _create_mesh_array(Array &p_arr) const override;
	int64_t _vertex_count() const override;
	int64_t _index_count() const override;

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_mid_height(float p_mid_height);
	float get_mid_height() const { return mid_height; }
	void set_radial_segments(int p_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
};
