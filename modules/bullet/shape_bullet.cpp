/*
 * Turns the engine's shape parameters into Bullet collision shapes. A Variant goes through
 * set_data, which checks it, then setup, which stores it and ends in notifyShapeChanged, so that
 * the owners rebuild from the new values. The create_shape_ functions allocate, create_bt_shape
 * applies scale and extra edge, and prepare adds the user pointer and margin. Unscaled uses can
 * share one Bullet shape, counted by a claim and release pair. Convex points, triangle meshes and
 * height samples stay in this object's storage while Bullet shapes point at them, so replacing
 * them has to be followed by a notification.
 */
#include "modules/bullet/shape_bullet.h"

#include "core/dictionary.h"
#include "core/image.h"
#include "core/project_settings.h"
#include "modules/bullet/bt_ray_shape.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/shape_owner_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>
#include <cstring>

/* ShapeBullet */

ShapeBullet::~ShapeBullet() {}

// The user pointer leads from a Bullet shape back to this object and owns nothing; Bullet stores
// it as a plain void pointer, hence the const_cast. The argument is returned so that
// create_bt_shape can end in a single call.
btCollisionShape *ShapeBullet::prepare(btCollisionShape *p_shape) const {
	p_shape->setUserPointer(const_cast<ShapeBullet *>(this));
	p_shape->setMargin(margin);
	return p_shape;
}

// Each setup calls this last, after its new values are stored, because the owners rebuild during
// the call and read those values through create_bt_shape.
void ShapeBullet::notifyShapeChanged(bool p_changed) {
	// The owners rebuilding take a new one; the old goes with its last user.
	shared_bt_shape = nullptr;
	// Declared before the loop and alive to the end of the function, so the rebuilds below all run
	// under it.
	const SpaceBullet::QuietRebuild quiet(!p_changed);
	// An owner may drop itself while it rebuilds; walk a copy of the keys.
	const Vector<ShapeOwnerBullet *> to_notify = get_owners();
	// Every entry that uses this shape is rebuilt, not only the first: a
	// body may use one shape twice, and an entry left as it was would keep
	// a Bullet shape over the storage just replaced (a mesh, a height map).
	for (int i = 0; i < to_notify.size(); i++) {
		ShapeOwnerBullet *owner = to_notify[i];
		// With the shape in slots 0 and 2, the walk rebuilds 0, finds 2 after it, rebuilds that
		// and stops on -1. The is_owner test ends the walk early when a rebuild has made the owner
		// drop its last use.
		for (int slot = owner->find_shape(this); slot >= 0 && is_owner(owner); slot = owner->find_shape_after(this, slot)) {
			owner->shape_changed(slot);
		}
	}
}

// The first claim builds the shape at scale 1 and later ones only raise the count: two claims
// leave the user index at 2, and two releases bring it to 0 and delete the shape.
btCollisionShape *ShapeBullet::claim_shared_bt_shape() {
	if (!shared_bt_shape) {
		shared_bt_shape = create_bt_shape(btVector3(1, 1, 1), 0);
		// Bullet starts a user index at -1, which would put the count one short and delete the
		// shape under its last user.
		shared_bt_shape->setUserIndex(0);
		shared_bt_shapes_alive++;
	}
	shared_bt_shape->setUserIndex(shared_bt_shape->getUserIndex() + 1);
	return shared_bt_shape;
}

// Takes only shapes that came from claim_shared_bt_shape, since the user index of any other Bullet
// shape is not a count of users.
void ShapeBullet::release_shared_bt_shape(btCollisionShape *p_shape) {
	const int uses = p_shape->getUserIndex() - 1;
	p_shape->setUserIndex(uses);
	if (uses > 0) {
		return;
	}
	// After a change of data the shape given back may be an older one, while shared_bt_shape is
	// null or already points to its successor. Clearing it without this test would lose the new
	// shape.
	if (p_shape == shared_bt_shape) {
		shared_bt_shape = nullptr;
	}
	delete p_shape;
	shared_bt_shapes_alive--;
}

// Converts the scale and forwards to the virtual overload. The subclasses declare only the
// btVector3 version, which hides this one, so it is reached through a ShapeBullet pointer or
// reference.
btCollisionShape *ShapeBullet::create_bt_shape(const Vector3 &p_implicit_scale, real_t p_extra_edge) {
	btVector3 scale;
	T_TO_B(p_implicit_scale, scale);
	return create_bt_shape(scale, p_extra_edge);
}

// Counts uses and not just owners: a body that holds the shape in two slots is one key with count
// 2, and stays an owner until both uses are removed.
void ShapeBullet::add_owner(ShapeOwnerBullet *p_owner) {
	if (int *count = owners.getptr(p_owner)) {
		(*count)++;
	} else {
		owners.set(p_owner, 1);
	}
}

void ShapeBullet::remove_owner(ShapeOwnerBullet *p_owner, bool p_permanently) {
	int *count = owners.getptr(p_owner);
	// The permanent case is tested first and skips the decrement, since the entry goes whatever
	// its count. An owner that is not in the table is ignored.
	if (count && (p_permanently || --(*count) <= 0)) {
		owners.erase(p_owner);
	}
}

bool ShapeBullet::is_owner(ShapeOwnerBullet *p_owner) const {
	return owners.has(p_owner);
}

Vector<ShapeOwnerBullet *> ShapeBullet::get_owners() const {
	return owners.get_keys();
}

void ShapeBullet::set_margin(real_t p_margin) {
	const bool changed = margin != p_margin;
	margin = p_margin;
	notifyShapeChanged(changed);
}

btCollisionShape *ShapeBullet::create_shape_empty() {
	return new btEmptyShape();
}

btCollisionShape *ShapeBullet::create_shape_plane(const btVector3 &p_normal, real_t p_d) {
	return new btStaticPlaneShape(p_normal, p_d);
}

btCollisionShape *ShapeBullet::create_shape_sphere(real_t p_radius) {
	return new btSphereShape(p_radius);
}

btCollisionShape *ShapeBullet::create_shape_box(const btVector3 &p_half_extents) {
	return new btBoxShape(p_half_extents);
}

// Bullet's capsule height is the distance between the centres of the two end spheres, so radius
// 0.5 and height 1 give a capsule 2 long, lying along Z.
btCollisionShape *ShapeBullet::create_shape_capsule(real_t p_radius, real_t p_height) {
	return new btCapsuleShapeZ(p_radius, p_height);
}

// Bullet takes half extents here, with the axis along Y: radius 0.5 and height 2 become (0.5, 1,
// 0.5).
btCollisionShape *ShapeBullet::create_shape_cylinder(real_t p_radius, real_t p_height) {
	return new btCylinderShape(btVector3(p_radius, p_height / 2.0, p_radius));
}

// Needs at least one point, because it takes the address of the first. Bullet keeps that address
// and does not copy the points, so the array must stay in place as long as the shape is used.
btCollisionShape *ShapeBullet::create_shape_convex(btAlignedObjectArray<btVector3> &p_vertices, const btVector3 &p_local_scaling) {
	return new btConvexPointCloudShape(&p_vertices[0], p_vertices.size(), p_local_scaling);
}

btCollisionShape *ShapeBullet::create_shape_concave(btBvhTriangleMeshShape *p_mesh, const btVector3 &p_local_scaling) {
	if (!p_mesh) {
		return nullptr;
	}
	return new btScaledBvhTriangleMeshShape(p_mesh, p_local_scaling);
}

btCollisionShape *ShapeBullet::create_shape_height_field(PoolVector<real_t> &p_heights, int p_width, int p_depth, real_t p_min_height, real_t p_max_height) {
	const real_t *samples;
	{
		// The pointer outlives the access: the shape keeps the array, and
		// nothing writes it while Bullet shapes refer to it (a new set_data
		// makes every owner rebuild first).
		PoolVector<real_t>::Read r = p_heights.read();
		samples = r.ptr();
	}
	// The 1 makes Y the up axis. PHY_FLOAT has Bullet read 32-bit floats, which fits only while
	// real_t is a float. Bullet centres the field on the middle of its height range: with bounds 0
	// and 5, a sample of 2.5 lies at local height 0.
	return new btHeightfieldTerrainShape(p_width, p_depth, samples, 1.0, p_min_height, p_max_height, 1, PHY_FLOAT, false);
}

btCollisionShape *ShapeBullet::create_shape_ray(real_t p_length, bool p_slips_on_slope) {
	btRayShape *shape = new btRayShape(p_length);
	shape->setSlipsOnSlope(p_slips_on_slope);
	return shape;
}

/* Plane */

PlaneShapeBullet::PlaneShapeBullet() :
		plane(Vector3(), 0) {}

void PlaneShapeBullet::setup(const Plane &p_plane) {
	const bool changed = plane != p_plane;
	plane = p_plane;
	notifyShapeChanged(changed);
}

void PlaneShapeBullet::set_data(const Variant &p_data) {
	const Plane l_plane = p_data;
	FAIL_IF(!is_finite_bt(l_plane.normal) || !is_finite_bt(l_plane.d));
	setup(l_plane);
}

Variant PlaneShapeBullet::get_data() const {
	return plane;
}

// A plane is endless, so scale and extra edge have no part in it.
btCollisionShape *PlaneShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	(void)p_implicit_scale;
	(void)p_extra_edge;
	btVector3 normal;
	T_TO_B(plane.normal, normal);
	return prepare(create_shape_plane(normal, plane.d));
}

/* Sphere */

void SphereShapeBullet::setup(real_t p_radius) {
	const bool changed = radius != p_radius;
	radius = p_radius;
	notifyShapeChanged(changed);
}

void SphereShapeBullet::set_data(const Variant &p_data) {
	const real_t l_radius = p_data;
	// The finite test is needed beside the sign test, because NaN < 0 is false and would pass. A
	// radius of 0 is accepted. On refusal the old radius stays and no owner is told.
	FAIL_IF(!is_finite_bt(l_radius) || l_radius < 0);
	setup(l_radius);
}

Variant SphereShapeBullet::get_data() const {
	return radius;
}

// A sphere has one radius, so only the x scale counts: radius 2 at scale 1.5 with an extra edge of
// 0.1 gives 3.1.
btCollisionShape *SphereShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	return prepare(create_shape_sphere(radius * p_implicit_scale[0] + p_extra_edge));
}

/* Box */

void BoxShapeBullet::setup(const Vector3 &p_half_extents) {
	btVector3 given;
	T_TO_B(p_half_extents, given);
	// Component by component: the fourth lanes are not set by conversions.
	const bool changed = given.x() != half_extents.x() || given.y() != half_extents.y() || given.z() != half_extents.z();
	half_extents = given;
	notifyShapeChanged(changed);
}

void BoxShapeBullet::set_data(const Variant &p_data) {
	const Vector3 l_half_extents = p_data;
	FAIL_IF(!is_finite_bt(l_half_extents) || l_half_extents.x < 0 || l_half_extents.y < 0 || l_half_extents.z < 0);
	setup(l_half_extents);
}

Variant BoxShapeBullet::get_data() const {
	Vector3 t_half_extents;
	B_TO_T(half_extents, t_half_extents);
	return t_half_extents;
}

// The extra edge is added after scaling and to each half extent, so the box grows by it on every
// side, whatever the scale.
btCollisionShape *BoxShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	return prepare(create_shape_box((half_extents * p_implicit_scale) + btVector3(p_extra_edge, p_extra_edge, p_extra_edge)));
}

/* Capsule */

void CapsuleShapeBullet::setup(real_t p_height, real_t p_radius) {
	const bool changed = height != p_height || radius != p_radius;
	height = p_height;
	radius = p_radius;
	notifyShapeChanged(changed);
}

void CapsuleShapeBullet::set_data(const Variant &p_data) {
	Dictionary d = p_data;
	FAIL_IF(!d.has("radius"));
	FAIL_IF(!d.has("height"));
	const real_t l_radius = d["radius"];
	const real_t l_height = d["height"];
	FAIL_IF(!is_finite_bt(l_radius) || !is_finite_bt(l_height) || l_radius < 0 || l_height < 0);
	setup(l_height, l_radius);
}

Variant CapsuleShapeBullet::get_data() const {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	return d;
}

// The x scale sizes the radius and the y scale the height; the z scale is not used.
btCollisionShape *CapsuleShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	return prepare(create_shape_capsule(radius * p_implicit_scale[0] + p_extra_edge, height * p_implicit_scale[1] + p_extra_edge));
}

/* Cylinder */

void CylinderShapeBullet::setup(real_t p_height, real_t p_radius) {
	const bool changed = height != p_height || radius != p_radius;
	height = p_height;
	radius = p_radius;
	notifyShapeChanged(changed);
}

void CylinderShapeBullet::set_data(const Variant &p_data) {
	Dictionary d = p_data;
	FAIL_IF(!d.has("radius"));
	FAIL_IF(!d.has("height"));
	const real_t l_radius = d["radius"];
	const real_t l_height = d["height"];
	FAIL_IF(!is_finite_bt(l_radius) || !is_finite_bt(l_height) || l_radius < 0 || l_height < 0);
	setup(l_height, l_radius);
}

Variant CylinderShapeBullet::get_data() const {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	return d;
}

btCollisionShape *CylinderShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	return prepare(create_shape_cylinder(radius * p_implicit_scale[0] + p_extra_edge, height * p_implicit_scale[1] + p_extra_edge));
}

/* Convex polygon */

void ConvexPolygonShapeBullet::setup(const Vector<Vector3> &p_vertices) {
	const int count = p_vertices.size();
	bool changed = count != vertices.size();
	vertices.resize(count);
	for (int i = 0; i < count; i++) {
		btVector3 point;
		T_TO_B(p_vertices[i], point);
		// When the array has grown, changed is already true from the count, so the short circuit
		// keeps the new, still meaningless slots from being compared.
		changed = changed || point.x() != vertices[i].x() || point.y() != vertices[i].y() || point.z() != vertices[i].z();
		vertices[i] = point;
	}
	notifyShapeChanged(changed);
}

void ConvexPolygonShapeBullet::get_vertices(Vector<Vector3> &r_vertices) const {
	const int count = vertices.size();
	FAIL_IF(r_vertices.resize(count) != OK);
	for (int i = 0; i < count; i++) {
		B_TO_T(vertices[i], r_vertices.write_proxy[i]);
	}
}

void ConvexPolygonShapeBullet::set_data(const Variant &p_data) {
	const Vector<Vector3> l_points = p_data;
	for (int i = 0; i < l_points.size(); i++) {
		FAIL_IF(!is_finite_bt(l_points[i]));
	}
	setup(l_points);
}

Variant ConvexPolygonShapeBullet::get_data() const {
	Vector<Vector3> points;
	get_vertices(points);
	PoolVector<Vector3> pool;
	FAIL_IF_V(pool.resize(points.size()) != OK, Variant());
	{
		PoolVector<Vector3>::Write w = pool.write();
		for (int i = 0; i < points.size(); i++) {
			w[i] = points[i];
		}
	}
	return pool;
}

btCollisionShape *ConvexPolygonShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	(void)p_extra_edge;
	if (!vertices.size()) {
		// Owners keep a slot for it without anything to collide.
		return prepare(create_shape_empty());
	}
	// The cloud is made at scale 1 over the shared points and scaled by itself, so users of
	// different scales can read the same array.
	btCollisionShape *shape = create_shape_convex(vertices);
	shape->setLocalScaling(p_implicit_scale);
	return prepare(shape);
}

/* Concave polygon */

ConcavePolygonShapeBullet::~ConcavePolygonShapeBullet() {
	_destroy_mesh();
}

void ConcavePolygonShapeBullet::_destroy_mesh() {
	if (!mesh_shape) {
		return;
	}
	// Bullet's mesh shape frees neither its mesh interface nor its edge map. Both are reached
	// through mesh_shape, so they go before it; without edge smoothing the map is null and its
	// delete does nothing.
	delete mesh_shape->getMeshInterface();
	delete mesh_shape->getTriangleInfoMap();
	delete mesh_shape;
	mesh_shape = nullptr;
}

void ConcavePolygonShapeBullet::setup(PoolVector<Vector3> p_faces) {
	// A list that is no whole number of triangles is refused before anything
	// changes: the shape keeps its triangles and its mesh over them.
	const int src_face_count = p_faces.size();
	FAIL_IF(src_face_count % 3);
	faces = p_faces;
	_destroy_mesh();
	if (src_face_count == 0) {
		REPORT_ERROR("The faces count are 0, the mesh shape cannot be created");
	} else {
		btTriangleMesh *mesh = new btTriangleMesh(true, false);
		PoolVector<Vector3>::Read r = faces.read();
		btVector3 corners[3];
		for (int i = 0; i < src_face_count; i += 3) {
			// The corners go in backwards, so a face a, b, c reaches Bullet as c, b, a with its
			// winding turned round. The faces array keeps the engine's order for get_data.
			T_TO_B(r[i + 2], corners[0]);
			T_TO_B(r[i + 1], corners[1]);
			T_TO_B(r[i], corners[2]);
			mesh->addTriangle(corners[0], corners[1], corners[2], false);
		}
		mesh_shape = new btBvhTriangleMeshShape(mesh, true, true);
		if (bool(GLOBAL_DEF("physics/3d/smooth_trimesh_collision", false))) {
			btTriangleInfoMap *info_map = new btTriangleInfoMap();
			// This also attaches the map to mesh_shape, which is how _destroy_mesh finds it later.
			// The setting is read at each setup, so a change of it reaches only meshes built
			// afterwards.
			btGenerateInternalEdgeInfo(mesh_shape, info_map);
		}
	}
	notifyShapeChanged();
}

void ConcavePolygonShapeBullet::set_data(const Variant &p_data) {
	const PoolVector<Vector3> l_faces = p_data;
	{
		PoolVector<Vector3>::Read r = l_faces.read();
		for (int i = 0; i < l_faces.size(); i++) {
			FAIL_IF(!is_finite_bt(r[i]));
		}
	}
	setup(l_faces);
}

Variant ConcavePolygonShapeBullet::get_data() const {
	return faces;
}

btCollisionShape *ConcavePolygonShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	(void)p_extra_edge;
	btCollisionShape *shape;
	if (!mesh_shape) {
		shape = create_shape_empty();
	} else {
		// The wrapper points to mesh_shape without owning it and carries the scale alone, so the
		// triangle tree is neither copied nor rebuilt for each use.
		shape = create_shape_concave(mesh_shape, btVector3(1, 1, 1));
	}
	shape->setLocalScaling(p_implicit_scale);
	prepare(shape);
	// Has to follow prepare, which has just set the shape's own margin.
	shape->setMargin(0);
	return shape;
}

/* Height map */

void HeightMapShapeBullet::setup(PoolVector<real_t> &p_heights, int p_width, int p_depth, real_t p_min_height, real_t p_max_height) {
	heights = p_heights;
	width = p_width;
	depth = p_depth;
	min_height = p_min_height;
	max_height = p_max_height;
	notifyShapeChanged();
}

void HeightMapShapeBullet::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::DICTIONARY);
	Dictionary d = p_data;
	FAIL_IF(!d.has("width"));
	FAIL_IF(!d.has("depth"));
	FAIL_IF(!d.has("heights"));

	const bool has_min = d.has("min_height");
	const bool has_max = d.has("max_height");
	// A missing bound reads as 0 for now. When only one is given the other stays 0, so a
	// min_height of 5 alone is refused below, as 5 > 0.
	real_t l_min_height = has_min ? real_t(d["min_height"]) : real_t(0);
	real_t l_max_height = has_max ? real_t(d["max_height"]) : real_t(0);
	FAIL_IF(!std::isfinite(l_min_height) || !std::isfinite(l_max_height));
	FAIL_IF(l_min_height > l_max_height);

	// Kept in 64 bits until the MAX_SIDE check has passed, so that a huge side is refused and not
	// cut down to a plausible int.
	const int64_t l_width = int64_t(d["width"]);
	const int64_t l_depth = int64_t(d["depth"]);

	PoolVector<real_t> l_heights;
	const Variant heights_value = d["heights"];
	if (heights_value.get_type() == Variant::POOL_REAL_ARRAY) {
		l_heights = heights_value;
	} else if (heights_value.get_type() == Variant::OBJECT) {
		// An object of another class casts to null and is refused by the next check.
		const Ref<Image> l_image = Ref<Image>(Object::cast_to<Image>(heights_value.operator Object *()));
		FAIL_IF(l_image.is_null());
		FAIL_IF(l_image->get_format() != Image::FORMAT_RF);
		const int64_t count = int64_t(l_image->get_width()) * l_image->get_height();
		const PoolVector<uint8_t> bytes = l_image->get_data();
		// Too few bytes would make the copy below read past the end. Extra bytes are accepted and
		// left unread.
		FAIL_IF(int64_t(bytes.size()) < count * int64_t(sizeof(float)));
		// MAX_SIDE squared is 268,435,456, which fits an int, so the narrowing in the resize loses
		// nothing.
		FAIL_IF(count > int64_t(MAX_SIDE) * MAX_SIDE);
		FAIL_IF(l_heights.resize(int(count)) != OK);
		PoolVector<real_t>::Write w = l_heights.write();
		PoolVector<uint8_t>::Read r = bytes.read();
		// The bytes may sit at any address: copy instead of casting.
		for (int64_t i = 0; i < count; i++) {
			float sample;
			memcpy(&sample, r.ptr() + i * sizeof(float), sizeof(float));
			w[i] = sample;
		}
	} else {
		FAIL_NOW();
	}

	FAIL_IF(l_width <= 0);
	FAIL_IF(l_depth <= 0);
	FAIL_IF(l_width > MAX_SIDE || l_depth > MAX_SIDE);
	// 64 bits: two sides of 65,536 would wrap to 0 in 32. The sides are
	// 64-bit already, so the count needs no cast (the report quotes it).
	FAIL_IF(l_heights.size() != (l_width * l_depth));

	{
		PoolVector<real_t>::Read r = l_heights.read();
		const int count = l_heights.size();
		for (int i = 0; i < count; i++) {
			FAIL_IF(!std::isfinite(r[i]));
		}
		// The scan starts from 0 and not from the first sample, so the range found includes 0:
		// samples 2, 5, 3 give 0 to 5, and -4, -1 give -4 to 0.
		if (!has_min && !has_max) {
			l_min_height = 0;
			l_max_height = 0;
			for (int i = 0; i < count; i++) {
				const real_t h = r[i];
				if (h < l_min_height) {
					l_min_height = h;
				} else if (h > l_max_height) {
					l_max_height = h;
				}
			}
		}
	}
	setup(l_heights, int(l_width), int(l_depth), l_min_height, l_max_height);
}

Variant HeightMapShapeBullet::get_data() const {
	FAIL_NOW_V(Variant());
}

btCollisionShape *HeightMapShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	(void)p_extra_edge;
	if (heights.size() == 0 || width <= 0 || depth <= 0) {
		// No data yet: Bullet would read samples that do not exist.
		return prepare(create_shape_empty());
	}
	btCollisionShape *shape = create_shape_height_field(heights, width, depth, min_height, max_height);
	shape->setLocalScaling(p_implicit_scale);
	return prepare(shape);
}

/* Ray */

void RayShapeBullet::setup(real_t p_length, bool p_slips_on_slope) {
	const bool changed = length != p_length || slips_on_slope != p_slips_on_slope;
	length = p_length;
	slips_on_slope = p_slips_on_slope;
	notifyShapeChanged(changed);
}

void RayShapeBullet::set_data(const Variant &p_data) {
	Dictionary d = p_data;
	const bool l_slips = d["slips_on_slope"];
	const real_t l_length = d["length"];
	FAIL_IF(!is_finite_bt(l_length) || l_length < 0);
	setup(l_length, l_slips);
}

Variant RayShapeBullet::get_data() const {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	return d;
}

// The y scale stretches the ray: length 2 at y scale 1.5 with no extra edge gives 3.
btCollisionShape *RayShapeBullet::create_bt_shape(const btVector3 &p_implicit_scale, real_t p_extra_edge) {
	return prepare(create_shape_ray(length * p_implicit_scale[1] + p_extra_edge, slips_on_slope));
}
