#pragma once

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/math/aabb.h"
#include "core/math/geometry.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/pool_vector.h"
#include "core/rid.h"
#include "core/variant.h"
#include "core/vector.h"
#include "servers/physics_server.h"

class ShapeOwnerSW;

// The collision shapes of the software 3D physics server, one class per kind
// (plane, ray, sphere, box, capsule, convex polygon, concave polygon, height
// map). The server makes one per shape RID and configures it through
// set_data; bodies and areas register as owners. Everything is in the
// shape's local frame unless an operation takes a Transform.
//
// Owners are kept in the order they first registered, not by address, so
// that what a shape change sets off runs in the same order in every run.
// One shape serves every body of a level: an index finds an owner in one
// probe, and a removal leaves a hole that is closed later, so that making
// or freeing n bodies of one shape stays linear.
class ShapeSW : public RID_Data {
public:
	struct Owner {
		ShapeOwnerSW *owner;
		int count;
	};

private:
	RID self;
	AABB aabb;
	bool configured = false;
	real_t custom_bias = 0;
	struct OwnerHasher {
		static uint32_t hash(const ShapeOwnerSW *p_owner) { return hash_one_uint64(uint64_t(uintptr_t(p_owner))); }
	};
	// In registration order; a removed owner leaves a hole (a null owner)
	// until the holes outnumber the owners or the list is read.
	mutable Vector<Owner> owners;
	mutable int owner_holes = 0;
	// Each owner's place in owners. An owner missing here (the table could
	// not grow) is found by walking the list.
	mutable FlatHashMap<const ShapeOwnerSW *, int, OwnerHasher> owner_index;

	int _find_owner(const ShapeOwnerSW *p_owner) const;
	// Closes the holes, keeping the order.
	void _close_owner_holes() const;

protected:
	// Stores the new bounds and tells every owner, also when they did not
	// change.
	void configure(const AABB &p_aabb);

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	virtual PhysicsServer::ShapeType get_type() const = 0;
	virtual bool is_concave() const { return false; }

	// The volume; the volume of the bounds for kinds without a formula.
	virtual real_t get_area() const;
	// The smallest and largest p_normal . x over the points x of the shape
	// placed by p_transform (p_normal in world space).
	virtual void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const = 0;
	virtual Vector3 get_support(const Vector3 &p_normal) const;
	// The support feature along p_normal: 1 point for a vertex, 2 for an
	// edge, 3 or more for a face; at most p_max (the solvers pass 16).
	virtual void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const = 0;
	virtual Vector3 get_closest_point_to(const Vector3 &p_point) const = 0;
	// Writes the first hit and the surface normal there only on a hit.
	virtual bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const = 0;
	virtual bool intersect_point(const Vector3 &p_point) const = 0;
	virtual Vector3 get_moment_of_inertia(real_t p_mass) const = 0;

	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;
	// Whether p_data is what the shape already holds, so that setting it
	// again changes nothing. Asked without a report, also of a shape that
	// cannot give its data back.
	virtual bool holds_data(const Variant &p_data) const { return get_data() == p_data; }

	_FORCE_INLINE_ const AABB &get_aabb() const { return aabb; }
	_FORCE_INLINE_ bool is_configured() const { return configured; }

	void set_custom_bias(real_t p_bias) { custom_bias = p_bias; }
	real_t get_custom_bias() const { return custom_bias; }

	void add_owner(ShapeOwnerSW *p_owner);
	void remove_owner(ShapeOwnerSW *p_owner);
	bool is_owner(ShapeOwnerSW *p_owner) const;
	const Vector<Owner> &get_owners() const {
		if (owner_holes) {
			_close_owner_holes();
		}
		return owners;
	}

	ShapeSW() {}
	virtual ~ShapeSW();
};

// A shape of many faces: never tested whole, the solvers cull it into
// single faces.
class ConcaveShapeSW : public ShapeSW {
public:
	typedef void (*Callback)(void *p_userdata, ShapeSW *p_convex);

	bool is_concave() const override { return true; }
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	// Calls p_callback with every piece whose bounds overlap p_local_aabb,
	// as a transient shape valid only during the call.
	virtual void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const = 0;
};

// The half-space below a plane (normal . p - d <= 0), stored unnormalised.
class PlaneShapeSW : public ShapeSW {
	Plane plane;

	void _setup(const Plane &p_plane);

public:
	Plane get_plane() const { return plane; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_PLANE; }
	real_t get_area() const override;
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// The segment from the origin to (0, 0, length), for ray-shaped bodies.
class RayShapeSW : public ShapeSW {
	real_t length = 1;
	bool slips_on_slope = false;

	void _setup(real_t p_length, bool p_slips_on_slope);

public:
	real_t get_length() const { return length; }
	bool get_slips_on_slope() const { return slips_on_slope; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_RAY; }
	real_t get_area() const override { return 0; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

class SphereShapeSW : public ShapeSW {
	real_t radius = 0;

	void _setup(real_t p_radius);

public:
	real_t get_radius() const { return radius; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_SPHERE; }
	real_t get_area() const override;
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// Half extents kept as absolute values.
// Final, with its projection inline: the separating-axis tests of a box
// pair project both boxes on up to fifteen axes, through direct calls.
class BoxShapeSW final : public ShapeSW {
	Vector3 half_extents;

	void _setup(const Vector3 &p_half_extents);

public:
	Vector3 get_half_extents() const { return half_extents; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_BOX; }
	real_t get_area() const override;
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override {
		const Vector3 local = p_transform.basis.xform_inv(p_normal);
		const real_t length = local.abs().dot(half_extents);
		const real_t distance = p_normal.dot(p_transform.origin);
		r_min = distance - length;
		r_max = distance + length;
	}
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// A cylinder of the given height along local Z capped by two half-spheres.
class CapsuleShapeSW : public ShapeSW {
	real_t height = 0;
	real_t radius = 0;

	void _setup(real_t p_height, real_t p_radius);

public:
	real_t get_height() const { return height; }
	real_t get_radius() const { return radius; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CAPSULE; }
	real_t get_area() const override;
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// The convex hull of a point cloud, built once per set_data; the hull's
// corners, not the input points, are what it keeps and returns.
class ConvexPolygonShapeSW : public ShapeSW {
	Geometry::MeshData mesh;

	void _setup(const Vector<Vector3> &p_vertices);
	int _collinear_edge_end(int p_from, int p_end) const;

public:
	const Geometry::MeshData &get_mesh() const { return mesh; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override;
	Vector3 get_moment_of_inertia(real_t p_mass) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// A single triangle, handed out by concave shapes while culling; never made
// through the server. It reports the concave kind, which is how the
// separating-axis dispatcher tells a face, but is itself convex.
class FaceShapeSW : public ShapeSW {
public:
	Vector3 normal;
	Vector3 vertex[3];

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override;
	// The normal written faces the segment's start.
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }

	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }

	FaceShapeSW();
};

// A convex shape swept along a straight motion (in the shape's local
// space), taken as one convex volume: what motion casts measure with GJK.
// Lives on the stack of one cast; `shape` is not owned and must outlive it.
class MotionShapeSW : public ShapeSW {
public:
	const ShapeSW *shape = nullptr;
	Vector3 motion;

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	real_t get_area() const override { return 0; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	void get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const override { r_amount = 0; }
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return p_point; }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override { return Vector3(); }

	void set_data(const Variant &p_data) override {}
	Variant get_data() const override { return Variant(); }

	MotionShapeSW();
};

// A triangle soup with a bounding volume hierarchy over its triangles, built
// once per set_data: one leaf per triangle, median split by count.
class ConcavePolygonShapeSW : public ConcaveShapeSW {
public:
	struct Face {
		Vector3 normal;
		int indices[3];
	};
	struct BVH {
		AABB aabb;
		int left;
		int right;
		int face_index; // -1 for an inner node
	};

private:
	Vector<Face> faces;
	Vector<Vector3> vertices;
	Vector<BVH> bvh;

	void _setup(const PoolVector<Vector3> &p_faces);

public:
	PoolVector<Vector3> get_faces() const;
	const Vector<BVH> &get_bvh() const { return bvh; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return Vector3(); }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override;
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
};

// A grid of heights (row i, column j at (j * cell_size, height, i *
// cell_size)). It keeps its grid and bounds but collides with nothing: no
// pieces, no hits, no supports.
class HeightMapShapeSW : public ConcaveShapeSW {
	PoolVector<real_t> heights;
	int width = 0;
	int depth = 0;
	real_t cell_size = 0;

	void _setup(const PoolVector<real_t> &p_heights, int p_width, int p_depth, real_t p_cell_size);

public:
	PoolVector<real_t> get_heights() const { return heights; }
	int get_width() const { return width; }
	int get_depth() const { return depth; }
	real_t get_cell_size() const { return cell_size; }

	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_HEIGHTMAP; }
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const override;
	Vector3 get_support(const Vector3 &p_normal) const override;
	Vector3 get_closest_point_to(const Vector3 &p_point) const override { return Vector3(); }
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const override { return false; }
	bool intersect_point(const Vector3 &p_point) const override { return false; }
	Vector3 get_moment_of_inertia(real_t p_mass) const override;
	void cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const override {}

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	bool holds_data(const Variant &p_data) const override;
};
