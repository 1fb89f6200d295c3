#pragma once

#include "core/pointer_table.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btVector3.h>

class btBvhTriangleMeshShape;
class btCollisionShape;
class btTriangleMesh;
class ShapeOwnerBullet;

// The engine-side description of one collision shape behind a handle. It
// keeps the parameters in engine terms and builds a fresh Bullet shape for
// each use, sized by that use's scale (and a query's extra edge), since one
// shape serves bodies of different scales; the unscaled uses of bodies and
// areas share one. Every change of data or margin tells every owner at once,
// so no owner keeps a Bullet shape over replaced storage. Bullet shapes
// returned by create_bt_shape belong to the caller; point clouds, height
// fields and meshes refer to this shape's storage.
class ShapeBullet : public RIDBullet {
	// Each owner's count of uses. Bullets and a level's crates share one
	// shape by the thousand, and each leaves on its own.
	PointerTable<ShapeOwnerBullet, int, Comparator<ShapeOwnerBullet *>> owners;
	real_t margin = 0.04;
	// The Bullet shape the unscaled uses share: a level's crates made and
	// freed one Bullet shape each, a cold block apiece. Bullet shares a shape
	// between objects as it is, and nothing here changes one once built. A
	// shared shape counts its users in its user index, which Bullet leaves
	// to its user; a change of data or margin forgets it here before the
	// owners rebuild, and it goes with its last user.
	btCollisionShape *shared_bt_shape = nullptr;

protected:
	// p_changed false: the data were set to what they were. The owners still
	// rebuild, but their bodies wake nothing over it.
	void notifyShapeChanged(bool p_changed = true);
	// Gives a Bullet shape built from this one its user pointer and margin.
	btCollisionShape *prepare(btCollisionShape *p_shape) const;

public:
	virtual ~ShapeBullet();

	// Shared Bullet shapes alive, over all shapes: tests count them. Written
	// on the server's thread only.
	static inline int shared_bt_shapes_alive = 0;

	// The Bullet shape of an unscaled use without extra edge, one for every
	// such use; each claim is given back by release_shared_bt_shape.
	btCollisionShape *claim_shared_bt_shape();
	void release_shared_bt_shape(btCollisionShape *p_shape);

	btCollisionShape *create_bt_shape(const Vector3 &p_implicit_scale, real_t p_extra_edge = 0);
	virtual btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) = 0;
	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;
	virtual PhysicsServer::ShapeType get_type() const = 0;

	void add_owner(ShapeOwnerBullet *p_owner);
	// One use fewer, or every use at once when p_permanently.
	void remove_owner(ShapeOwnerBullet *p_owner, bool p_permanently = false);
	bool is_owner(ShapeOwnerBullet *p_owner) const;
	// Every owner once, in the order of their addresses.
	Vector<ShapeOwnerBullet *> get_owners() const;

	// Notifies the owners even when the value is unchanged.
	void set_margin(real_t p_margin);
	real_t get_margin() const { return margin; }

	static btCollisionShape *create_shape_empty();
	static btCollisionShape *create_shape_plane(const btVector3 &p_normal, real_t p_d);
	static btCollisionShape *create_shape_sphere(real_t p_radius);
	static btCollisionShape *create_shape_box(const btVector3 &p_half_extents);
	static btCollisionShape *create_shape_capsule(real_t p_radius, real_t p_height);
	static btCollisionShape *create_shape_cylinder(real_t p_radius, real_t p_height);
	static btCollisionShape *create_shape_convex(btAlignedObjectArray<btVector3> &p_vertices, const btVector3 &p_local_scaling = btVector3(1, 1, 1));
	static btCollisionShape *create_shape_concave(btBvhTriangleMeshShape *p_mesh, const btVector3 &p_local_scaling);
	static btCollisionShape *create_shape_height_field(PoolVector<real_t> &p_heights, int p_width, int p_depth, real_t p_min_height, real_t p_max_height);
	static btCollisionShape *create_shape_ray(real_t p_length, bool p_slips_on_slope);
};

class PlaneShapeBullet : public ShapeBullet {
	Plane plane;

public:
	PlaneShapeBullet();
	void setup(const Plane &p_plane);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_PLANE; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};

class SphereShapeBullet : public ShapeBullet {
	real_t radius = 0;

public:
	real_t get_radius() const { return radius; }
	void setup(real_t p_radius);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_SPHERE; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};

class BoxShapeBullet : public ShapeBullet {
	btVector3 half_extents = btVector3(0, 0, 0);

public:
	void setup(const Vector3 &p_half_extents);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_BOX; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};

class CapsuleShapeBullet : public ShapeBullet {
	real_t height = 0;
	real_t radius = 0;

public:
	void setup(real_t p_height, real_t p_radius);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CAPSULE; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};

class CylinderShapeBullet : public ShapeBullet {
	real_t height = 0;
	real_t radius = 0;

public:
	void setup(real_t p_height, real_t p_radius);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CYLINDER; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};

class ConvexPolygonShapeBullet : public ShapeBullet {
	btAlignedObjectArray<btVector3> vertices;

public:
	void get_vertices(Vector<Vector3> &r_vertices) const;
	void setup(const Vector<Vector3> &p_vertices);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONVEX_POLYGON; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};

// The triangle tree is built once per set_data and shared by every user
// through a scaled wrapper.
class ConcavePolygonShapeBullet : public ShapeBullet {
	btBvhTriangleMeshShape *mesh_shape = nullptr;
	PoolVector<Vector3> faces;

	void _destroy_mesh();

public:
	~ConcavePolygonShapeBullet() override;
	void setup(PoolVector<Vector3> p_faces);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_CONCAVE_POLYGON; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
	bool has_mesh() const { return mesh_shape != nullptr; }
};

class HeightMapShapeBullet : public ShapeBullet {
	PoolVector<real_t> heights;
	int width = 0;
	int depth = 0;
	real_t min_height = 0;
	real_t max_height = 0;

public:
	// Samples per side: Bullet walks width x depth samples from the array, and
	// a game's terrain tile is far smaller; the bound keeps a hostile size
	// from asking for billions of samples.
	static constexpr int MAX_SIDE = 16384;

	void setup(PoolVector<real_t> &p_heights, int p_width, int p_depth, real_t p_min_height, real_t p_max_height);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_HEIGHTMAP; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
	int get_width() const { return width; }
	int get_depth() const { return depth; }
	real_t get_min_height() const { return min_height; }
	real_t get_max_height() const { return max_height; }
};

class RayShapeBullet : public ShapeBullet {
	real_t length = 1;
	bool slips_on_slope = false;

public:
	void setup(real_t p_length, bool p_slips_on_slope);
	void set_data(const Variant &p_data) override;
	Variant get_data() const override;
	PhysicsServer::ShapeType get_type() const override { return PhysicsServer::SHAPE_RAY; }
	btCollisionShape *create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) override;
};
