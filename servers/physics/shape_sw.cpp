/*
 * Implements the collision shapes of the software physics engine, which answer geometric questions
 * in their own space: support points, closest point, segment and point hits, inertia;
 * project_range also takes the transform that places the shape. Shape data enters through
 * set_data, which checks it and passes it to _setup; _setup stores it and ends in configure, which
 * sets the bounds and notifies the owners. Owners sit in a counted list with an index beside it,
 * and the two must change together. The triangle mesh also builds a box tree, which its segment
 * test and cull walk from node 0.
 */
#include "servers/physics/shape_sw.h"

#include "core/math/quick_hull.h"
#include "core/sort_array.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/shape_owner_sw.h"

#include <cmath>
#include <limits>

// The bounds of a plane: planes are infinite, but the broad phase needs a
// box, and this one holds any level built at ordinary scales.
static const real_t PLANE_BOUNDS_HALF = 10000;
// How far a plane's support and range reach: far beyond any bounds.
static const real_t PLANE_SUPPORT_FAR = 1e15;
static const real_t PLANE_RANGE_HALF = 10000000;
// Below this a direction component counts as perpendicular (an edge is the
// support), above 1 minus it as aligned (a face is).
static const real_t SUPPORT_EDGE_THRESHOLD = 0.0002;
// For unit vectors, 0.9998 allows about 1.1 degrees off the face normal, while 0.0002 allows only
// about 0.01 degrees off perpendicular to an edge.
static const real_t SUPPORT_FACE_THRESHOLD = 0.9998;

// Only a length of exactly 0 is special: it gives the zero vector where a division would give NaN.
// Zero-length segments and degenerate triangles rely on this.
static Vector3 _normalized_or_zero(const Vector3 &p_vector) {
	const real_t l = p_vector.length();
	return l == 0 ? Vector3() : p_vector / l;
}

// Inertia of a solid box about its own centre, from half sizes e: m / 3 * (e.y² + e.z²) for the x
// axis, and so on. The box's position plays no part. Shapes without a formula of their own pass
// their bounds here as an approximation.
static Vector3 _box_inertia(const AABB &p_aabb, real_t p_mass) {
	const Vector3 e = p_aabb.size * 0.5;
	return Vector3((p_mass / 3.0) * (e.y * e.y + e.z * e.z), (p_mass / 3.0) * (e.x * e.x + e.z * e.z), (p_mass / 3.0) * (e.x * e.x + e.y * e.y));
}

// ShapeSW

int ShapeSW::_find_owner(const ShapeOwnerSW *p_owner) const {
	// The index gives the slot directly. It may lack an entry for an owner that is in the list, so
	// a miss here doesn't yet prove that the owner is absent.
	if (const int *at = owner_index.getptr(p_owner)) {
		return *at;
	}
	// Live slots are the list's size minus its holes. When the index has as many entries as that,
	// a miss is final; otherwise the list has to be scanned.
	if (int(owner_index.size()) == owners.size() - owner_holes) {
		return -1; // Every owner is indexed.
	}
	for (int i = 0; i < owners.size(); i++) {
		if (owners[i].owner == p_owner) {
			return i;
		}
	}
	return -1;
}

// Moves live slots down over the holes, keeping their order, and updates the index for each slot
// that moves. With slots A, hole, B, the B goes from 2 to 1 and the list shrinks to 2. Slot
// numbers obtained before this call are no longer valid after it.
void ShapeSW::_close_owner_holes() const {
	int to = 0;
	for (int i = 0; i < owners.size(); i++) {
		const Owner o = owners[i];
		if (!o.owner) {
			continue;
		}
		if (to != i) {
			owners.write_proxy[to] = o;
			owner_index.set(o.owner, to);
		}
		to++;
	}
	if (owners.resize(to) != OK) {
		// Reported by the array: the tail stays, as holes.
		for (int i = to; i < owners.size(); i++) {
			owners.write_proxy[i].owner = nullptr;
		}
		// The tail slots may still hold copies of owners already moved down. They were cleared
		// above so that no owner is found or notified twice, and they count as holes until a later
		// closing succeeds.
		owner_holes = owners.size() - to;
		return;
	}
	owner_holes = 0;
}

// Stores the bounds before any owner is told, so an owner that reads them from _shape_changed gets
// the new ones. The shape's own data must be in place by now too, which is why each _setup calls
// this last.
void ShapeSW::configure(const AABB &p_aabb) {
	aabb = p_aabb;
	configured = true;
	for (int i = 0; i < owners.size(); i++) {
		// A removed owner leaves a null slot behind, so each slot is tested. An owner using the
		// shape several times has one slot and is notified once.
		if (ShapeOwnerSW *owner = owners[i].owner) {
			owner->_shape_changed();
		}
	}
}

// The default measure is that of the bounds. Shapes with a formula of their own override it with
// their volume.
real_t ShapeSW::get_area() const {
	return aabb.get_area();
}

// Offers get_supports room for one point and returns it, or the zero vector when the shape reports
// no support.
Vector3 ShapeSW::get_support(const Vector3 &p_normal) const {
	Vector3 res;
	int amount = 0;
	get_supports(p_normal, 1, &res, amount);
	return amount > 0 ? res : Vector3();
}

// Each use of the shape by an owner must be matched by one remove_owner. An owner with the shape
// in two slots has count 2 and stays listed until both are given back.
void ShapeSW::add_owner(ShapeOwnerSW *p_owner) {
	const int at = _find_owner(p_owner);
	if (at >= 0) {
		owners.write_proxy[at].count++;
	} else {
		owners.push_back({ p_owner, 1 });
		owner_index.set(p_owner, owners.size() - 1);
	}
}

// Gives back one use; an owner that isn't listed is reported and nothing changes. Only the last
// use frees the slot, which becomes a hole rather than being cut out, so the other slots keep
// their numbers.
void ShapeSW::remove_owner(ShapeOwnerSW *p_owner) {
	const int at = _find_owner(p_owner);
	const bool E = at >= 0;
	FAIL_IF(!E);
	owners.write_proxy[at].count--;
	if (owners[at].count == 0) {
		owners.write_proxy[at].owner = nullptr;
		owner_index.erase(p_owner);
		owner_holes++;
		// Closing waits until holes outnumber live owners, so its cost is spread over many
		// removals. With 4 owners, removing two leaves 2 holes against 2 live, which is kept; the
		// third removal makes it 3 against 1 and closes the list.
		if (owner_holes > owners.size() - owner_holes) {
			_close_owner_holes();
		}
	}
}

bool ShapeSW::is_owner(ShapeOwnerSW *p_owner) const {
	return _find_owner(p_owner) >= 0;
}

ShapeSW::~ShapeSW() {
	// Holes are no owners: once they are closed, anything left in the list is an object that still
	// refers to this shape, and that is reported.
	_close_owner_holes();
	REPORT_IF(owners.size());
}

// PlaneShapeSW

void PlaneShapeSW::_setup(const Plane &p_plane) {
	plane = p_plane;
	// An AABB takes a position and a size, hence the doubling: from -10000 with size 20000 it
	// reaches 10000 on each axis, whatever the plane's normal and distance.
	configure(AABB(Vector3(-PLANE_BOUNDS_HALF, -PLANE_BOUNDS_HALF, -PLANE_BOUNDS_HALF), Vector3(PLANE_BOUNDS_HALF, PLANE_BOUNDS_HALF, PLANE_BOUNDS_HALF) * 2));
}

real_t PlaneShapeSW::get_area() const {
	return INFINITY;
}

// Neither the axis nor the transform matters: the range is the same huge interval, so an axis test
// doesn't separate a plane from objects at ordinary distances.
void PlaneShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	r_min = -PLANE_RANGE_HALF;
	r_max = PLANE_RANGE_HALF;
}

Vector3 PlaneShapeSW::get_support(const Vector3 &p_normal) const {
	return p_normal * PLANE_SUPPORT_FAR;
}

// The plane bounds a solid half-space: a point under it is inside and is its own closest point,
// while one over it drops onto the surface.
Vector3 PlaneShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	if (plane.is_point_over(p_point)) {
		return plane.project(p_point);
	}
	return p_point;
}

bool PlaneShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	Vector3 hit;
	if (!plane.intersects_segment(p_begin, p_end, &hit)) {
		return false;
	}
	r_point = hit;
	r_normal = plane.normal;
	return true;
}

// Strict, so a point exactly on the plane is not inside.
bool PlaneShapeSW::intersect_point(const Vector3 &p_point) const {
	return plane.distance_to(p_point) < 0;
}

void PlaneShapeSW::set_data(const Variant &p_data) {
	const Plane p = p_data;
	// Checked before anything is stored, so refused data leaves the previous plane and bounds in
	// place and no owner is notified.
	FAIL_IF(!is_finite_sw(p.normal) || !is_finite_sw(p.d));
	_setup(p);
}

Variant PlaneShapeSW::get_data() const {
	return plane;
}

// RayShapeSW

void RayShapeSW::_setup(real_t p_length, bool p_slips_on_slope) {
	length = p_length;
	slips_on_slope = p_slips_on_slope;
	// The ray runs from the origin along +z. Its bounds get a thickness of 0.1 in x and y so that
	// they are not a flat line.
	configure(AABB(Vector3(0, 0, 0), Vector3(0.1, 0.1, length)));
}

void RayShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	r_min = 0;
	r_max = 1;
}

// One of the two ends: the tip when the direction leans towards +z, otherwise the origin.
Vector3 RayShapeSW::get_support(const Vector3 &p_normal) const {
	return p_normal.z > 0 ? Vector3(0, 0, length) : Vector3();
}

void RayShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// Seen from the side, both ends are equally far along the direction, so the whole segment is
	// the support rather than an end picked by rounding.
	if (Math::abs(p_normal.z) < SUPPORT_EDGE_THRESHOLD) {
		r_amount = 2;
		r_supports[0] = Vector3(0, 0, 0);
		r_supports[1] = Vector3(0, 0, length);
	} else {
		r_amount = 1;
		r_supports[0] = get_support(p_normal);
	}
}

Vector3 RayShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const Vector3 s[2] = { Vector3(0, 0, 0), Vector3(0, 0, length) };
	return Geometry::get_closest_point_to_segment(p_point, s);
}

void RayShapeSW::set_data(const Variant &p_data) {
	const Dictionary d = p_data;
	// Neither key is required here: a missing one is read from an empty Variant instead of being
	// refused.
	const bool slips = d.get("slips_on_slope", Variant());
	const real_t l = d.get("length", Variant());
	FAIL_IF(!is_finite_sw(l));
	// A negative length would point the ray backwards with inverted bounds.
	FAIL_IF(l < 0);
	_setup(l, slips);
}

Variant RayShapeSW::get_data() const {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	return d;
}

// SphereShapeSW

void SphereShapeSW::_setup(real_t p_radius) {
	radius = p_radius;
	configure(AABB(Vector3(-radius, -radius, -radius), Vector3(radius, radius, radius) * 2));
}

real_t SphereShapeSW::get_area() const {
	// The constant is 4/3 pi, so this is the sphere's volume: radius 2 gives about 33.5.
	return 4.1887902047863905 * radius * radius * radius;
}

void SphereShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	const real_t d = p_normal.dot(p_transform.origin);
	// Taking the axis through the transposed basis gives the factor by which the transform
	// stretches the sphere along it, so scaled spheres project correctly. With radius 1, scale 2
	// and the origin at 5 along a unit axis, d is 5, s is 2 and the range is 3 to 7.
	const real_t s = p_transform.basis.xform_inv(p_normal).length();
	r_min = d - radius * s;
	r_max = d + radius * s;
}

// Expects a unit direction: the result's distance from the centre is the radius times the
// direction's length.
Vector3 SphereShapeSW::get_support(const Vector3 &p_normal) const {
	return p_normal * radius;
}

void SphereShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	r_amount = 1;
	r_supports[0] = p_normal * radius;
}

Vector3 SphereShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const real_t l = p_point.length();
	if (l < radius) {
		return p_point;
	}
	return p_point * (radius / l);
}

bool SphereShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	return Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(), radius, &r_point, &r_normal);
}

bool SphereShapeSW::intersect_point(const Vector3 &p_point) const {
	return p_point.length() < radius;
}

// A solid sphere's 2/5 m r², equal on the three axes: mass 10 and radius 0.5 give 1.
Vector3 SphereShapeSW::get_moment_of_inertia(real_t p_mass) const {
	const real_t s = 0.4 * p_mass * radius * radius;
	return Vector3(s, s, s);
}

void SphereShapeSW::set_data(const Variant &p_data) {
	const real_t r = p_data;
	FAIL_IF(!is_finite_sw(r));
	// A negative radius gives a negative volume and negative mass shares.
	FAIL_IF(r < 0);
	_setup(r);
}

Variant SphereShapeSW::get_data() const {
	return radius;
}

// BoxShapeSW

void BoxShapeSW::_setup(const Vector3 &p_half_extents) {
	// Signs are dropped, so the extents are never negative and the bounds never inverted. Data of
	// (-1, 2, 3) reads back from get_data as (1, 2, 3).
	half_extents = p_half_extents.abs();
	configure(AABB(-half_extents, half_extents * 2));
}

real_t BoxShapeSW::get_area() const {
	// The volume: the factor 8 comes from doubling each of the three half extents.
	return 8 * half_extents.x * half_extents.y * half_extents.z;
}

// Picks the corner by the signs of the direction; a component of 0 takes the positive side.
Vector3 BoxShapeSW::get_support(const Vector3 &p_normal) const {
	return Vector3(
	    (p_normal.x < 0) ? -half_extents.x : half_extents.x,
	    (p_normal.y < 0) ? -half_extents.y : half_extents.y,
	    (p_normal.z < 0) ? -half_extents.z : half_extents.z);
}

// Returns a face (4 points), an edge (2) or a corner (1), depending on how the direction lies to
// the axes. Faces must be tested first: straight along one axis the other two components are near
// 0 and would pass the edge test.
void BoxShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// For axis i these give the other two axes in cyclic order, so that i, j, k keep the same
	// handedness for each i and the corner order below winds the same way.
	static const int next[3] = { 1, 2, 0 };
	static const int next2[3] = { 2, 0, 1 };

	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_normal[i]) > SUPPORT_FACE_THRESHOLD) {
			const int j = next[i];
			const int k = next2[i];
			Vector3 corners[4];
			// Going through these signs in j and k walks around the face clockwise as seen from
			// outside on its positive side. For a direction of (0, 1, 0), i is 1, j is z and k is
			// x, and the four corners have y at +half_extents.y.
			const real_t signs[4][2] = { { -1, 1 }, { 1, 1 }, { 1, -1 }, { -1, -1 } };
			for (int c = 0; c < 4; c++) {
				Vector3 p;
				p[i] = half_extents[i];
				p[j] = signs[c][0] * half_extents[j];
				p[k] = signs[c][1] * half_extents[k];
				corners[c] = p;
			}
			// Negating the corners moves them to the opposite face, but seen from outside that
			// face they then run the other way. The two swaps reverse the list, which makes the
			// order clockwise again.
			if (p_normal[i] < 0) {
				for (int c = 0; c < 4; c++) {
					corners[c] = -corners[c];
				}
				SWAP(corners[1], corners[2]);
				SWAP(corners[0], corners[3]);
			}
			for (int c = 0; c < 4; c++) {
				r_supports[c] = corners[c];
			}
			r_amount = 4;
			return;
		}
	}

	for (int i = 0; i < 3; i++) {
		// A direction with almost no part along axis i touches the whole edge parallel to i. After
		// the face test a unit direction has at least about 0.02 left outside its largest
		// component, so two components can't both be below the threshold here.
		if (Math::abs(p_normal[i]) < SUPPORT_EDGE_THRESHOLD) {
			const int j = next[i];
			const int k = next2[i];
			Vector3 p = half_extents;
			if (p_normal[j] < 0) {
				p[j] = -p[j];
			}
			if (p_normal[k] < 0) {
				p[k] = -p[k];
			}
			r_supports[0] = p;
			// Flipping the one coordinate along the edge gives its other end.
			p[i] = -p[i];
			r_supports[1] = p;
			r_amount = 2;
			return;
		}
	}

	r_amount = 1;
	r_supports[0] = get_support(p_normal);
}

// Counts the axes on which the point lies beyond the box. None means it is inside and is returned
// as it is; one means the answer lies on a face; more mean it lies on an edge or corner.
Vector3 BoxShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	int outside = 0;
	Vector3 min_point;
	for (int i = 0; i < 3; i++) {
		if (Math::abs(p_point[i]) > half_extents[i]) {
			outside++;
			if (outside == 1) {
				// The projection on the one face the point lies beyond.
				min_point = p_point;
				min_point[i] = p_point[i] < 0 ? -half_extents[i] : half_extents[i];
			}
		}
	}
	if (outside == 0) {
		return p_point;
	}
	if (outside == 1) {
		return min_point;
	}

	// Beyond two or three faces: the nearest of the three edges at the
	// corner on the point's side.
	Vector3 corner = half_extents;
	for (int i = 0; i < 3; i++) {
		if (p_point[i] < 0) {
			corner[i] = -corner[i];
		}
	}
	real_t best = 1e20;
	Vector3 result;
	for (int i = 0; i < 3; i++) {
		Vector3 s[2] = { corner, corner };
		// With half extents of 1 and the point (2, 2, 0.5), the corner is (1, 1, 1). The edges
		// along x and y end there, at distance 1.5, while the one along z gives (1, 1, 0.5) at
		// about 1.41 and wins.
		s[1][i] = -s[1][i];
		const Vector3 closest = Geometry::get_closest_point_to_segment(p_point, s);
		const real_t d = closest.distance_to(p_point);
		if (d < best) {
			best = d;
			result = closest;
		}
	}
	return result;
}

bool BoxShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	const AABB box(-half_extents, half_extents * 2);
	Vector3 point, normal;
	if (!box.intersects_segment(p_begin, p_end, &point, &normal)) {
		return false;
	}
	r_point = point;
	r_normal = normal;
	return true;
}

// Strict on each axis: a point on a face is outside, and a box with a zero extent contains no
// point.
bool BoxShapeSW::intersect_point(const Vector3 &p_point) const {
	return Math::abs(p_point.x) < half_extents.x && Math::abs(p_point.y) < half_extents.y && Math::abs(p_point.z) < half_extents.z;
}

// The solid box formula on half extents: mass 12 with (1, 2, 3) gives 4 * (4 + 9) = 52 about x,
// then 40 and 20.
Vector3 BoxShapeSW::get_moment_of_inertia(real_t p_mass) const {
	const real_t lx = half_extents.x;
	const real_t ly = half_extents.y;
	const real_t lz = half_extents.z;
	return Vector3((p_mass / 3.0) * (ly * ly + lz * lz), (p_mass / 3.0) * (lx * lx + lz * lz), (p_mass / 3.0) * (lx * lx + ly * ly));
}

void BoxShapeSW::set_data(const Variant &p_data) {
	const Vector3 e = p_data;
	FAIL_IF(!is_finite_sw(e));
	_setup(e);
}

Variant BoxShapeSW::get_data() const {
	return half_extents;
}

// CapsuleShapeSW

void CapsuleShapeSW::_setup(real_t p_height, real_t p_radius) {
	height = p_height;
	radius = p_radius;
	// The axis is z, and height is only the straight part between the centres of the two round
	// ends. Height 2 with radius 0.5 reaches from -1.5 to 1.5, a full length of 3.
	configure(AABB(Vector3(-radius, -radius, -height * 0.5 - radius), Vector3(radius * 2, radius * 2, height + radius * 2.0)));
}

real_t CapsuleShapeSW::get_area() const {
	// Volume of the cylinder plus that of the two half spheres, with radius squared factored out:
	// height 2 and radius 1 give about 10.47.
	return radius * radius * (3.141592653589793 * height + 4.1887902047863905 * radius);
}

void CapsuleShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	// The axis goes into the capsule's space and is made unit length again, since a scaled basis
	// changes its length and n * radius must land on the round end's surface.
	const Vector3 n = _normalized_or_zero(p_transform.basis.xform_inv(p_normal));
	const Vector3 n_height = (n.z > 0) ? Vector3(0, 0, height) : Vector3(0, 0, -height);
	const Vector3 s = n * radius + n_height * 0.5;
	r_max = p_normal.dot(p_transform.xform(s));
	// The capsule is symmetric about its centre, so the point farthest back is the negative of the
	// leading one. Height 2, radius 0.5 and no transform give -1.5 to 1.5 along z.
	r_min = p_normal.dot(p_transform.xform(-s));
	// Across the segment the sign that picked the leading end is rounding
	// and can disagree with the projection's; with little or no radius the
	// ends then come out the wrong way round.
	if (r_min > r_max) {
		SWAP(r_min, r_max);
	}
}

Vector3 CapsuleShapeSW::get_support(const Vector3 &p_normal) const {
	const Vector3 n = p_normal;
	return n * radius + ((n.z > 0) ? Vector3(0, 0, height * 0.5) : Vector3(0, 0, -height * 0.5));
}

void CapsuleShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// Side on, the touch is a line along the wall. Both ends share the offset q, whose z is
	// dropped so that the line stays parallel to the axis.
	if (Math::abs(p_normal.z) < SUPPORT_EDGE_THRESHOLD) {
		const Vector3 q = _normalized_or_zero(Vector3(p_normal.x, p_normal.y, 0)) * radius;
		r_amount = 2;
		r_supports[0] = q + Vector3(0, 0, height * 0.5);
		r_supports[1] = q + Vector3(0, 0, -height * 0.5);
	} else {
		r_amount = 1;
		r_supports[0] = get_support(p_normal);
	}
}

// Works from the nearest point c of the inner segment: closer than the radius is inside, otherwise
// the answer lies one radius from c towards the point. If the radius is 0 and the point is on the
// segment, the direction is zero and c itself is returned.
Vector3 CapsuleShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const Vector3 s[2] = { Vector3(0, 0, -height * 0.5), Vector3(0, 0, height * 0.5) };
	const Vector3 c = Geometry::get_closest_point_to_segment(p_point, s);
	if (c.distance_to(p_point) < radius) {
		return p_point;
	}
	return c + _normalized_or_zero(p_point - c) * radius;
}

// Tests the cylinder and both end spheres separately and keeps the hit that comes first along the
// segment. The outputs are written only on a hit.
bool CapsuleShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	const Vector3 norm = _normalized_or_zero(p_end - p_begin);
	real_t min_d = 1e20;
	Vector3 res, n;
	bool collision = false;
	Vector3 auxres, auxn;

	if (Geometry::segment_intersects_cylinder(p_begin, p_end, height, radius, &auxres, &auxn)) {
		// Measured from the origin rather than from p_begin: the difference is the same for the
		// three parts, so comparing them still finds the earliest hit.
		const real_t d = norm.dot(auxres);
		if (d < min_d) {
			min_d = d;
			res = auxres;
			n = auxn;
			collision = true;
		}
	}
	if (Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(0, 0, height * 0.5), radius, &auxres, &auxn)) {
		const real_t d = norm.dot(auxres);
		if (d < min_d) {
			min_d = d;
			res = auxres;
			n = auxn;
			collision = true;
		}
	}
	if (Geometry::segment_intersects_sphere(p_begin, p_end, Vector3(0, 0, height * -0.5), radius, &auxres, &auxn)) {
		const real_t d = norm.dot(auxres);
		if (d < min_d) {
			min_d = d;
			res = auxres;
			n = auxn;
			collision = true;
		}
	}
	if (collision) {
		r_point = res;
		r_normal = n;
	}
	return collision;
}

bool CapsuleShapeSW::intersect_point(const Vector3 &p_point) const {
	if (Math::abs(p_point.z) < height * 0.5) {
		return Vector3(p_point.x, p_point.y, 0).length() < radius;
	}
	Vector3 p = p_point;
	// Folding z to its absolute value lets one sphere test serve both ends. With height 2 and
	// radius 0.5, the point (0, 0, -1.4) becomes (0, 0, 0.4) and is inside.
	p.z = Math::abs(p.z) - height * 0.5;
	return p.length() < radius;
}

Vector3 CapsuleShapeSW::get_moment_of_inertia(real_t p_mass) const {
	// Approximated by the bounding box: height 2, radius 0.5 and mass 3 give half sizes (0.5, 0.5,
	// 1.5), so 2.5 about x and y and 0.5 about z.
	return _box_inertia(get_aabb(), p_mass);
}

void CapsuleShapeSW::set_data(const Variant &p_data) {
	const Dictionary d = p_data;
	// Both keys are required, and all checks come before _setup, so bad data leaves the capsule as
	// it was. Note that _setup takes the height first.
	FAIL_IF(!d.has("radius"));
	FAIL_IF(!d.has("height"));
	const real_t r = d["radius"];
	const real_t h = d["height"];
	FAIL_IF(!is_finite_sw(r) || !is_finite_sw(h));
	FAIL_IF(r < 0);
	FAIL_IF(h < 0);
	_setup(h, r);
}

Variant CapsuleShapeSW::get_data() const {
	Dictionary d;
	d["radius"] = radius;
	d["height"] = height;
	return d;
}

// ConvexPolygonShapeSW

// Whether the points span a solid: some four of them make a tetrahedron.
// The hull builder reports its own inner failures on flat or smaller
// clouds, so those are refused here with the one report the shape gives.
static bool _points_span_volume(const Vector<Vector3> &p_points) {
	// Builds up a tetrahedron: the point farthest from the first one, then the point farthest from
	// the line through those two, then any point off the plane of the three.
	const int n = p_points.size();
	if (n < 4) {
		return false;
	}
	const Vector3 p0 = p_points[0];
	int i1 = 0;
	real_t best = 0;
	for (int i = 1; i < n; i++) {
		const real_t d = p_points[i].distance_squared_to(p0);
		if (d > best) {
			best = d;
			i1 = i;
		}
	}
	// All points coincide: there is no direction to divide by the distance for.
	if (best <= 0) {
		return false;
	}
	const real_t scale = Math::sqrt(best);
	const Vector3 dir = (p_points[i1] - p0) / scale;
	int i2 = 0;
	best = 0;
	for (int i = 0; i < n; i++) {
		const Vector3 rel = p_points[i] - p0;
		// Removes the part along the line and keeps the perpendicular rest, squared.
		const real_t d = (rel - dir * dir.dot(rel)).length_squared();
		if (d > best) {
			best = d;
			i2 = i;
		}
	}
	// Both tolerances grow with the cloud's size, here squared because the distances are, so a
	// tiny solid and a huge one of the same form get the same verdict.
	if (best <= CMP_EPSILON * scale * scale) {
		return false;
	}
	const Vector3 normal = (p_points[i1] - p0).cross(p_points[i2] - p0).normalized();
	for (int i = 0; i < n; i++) {
		if (Math::abs(normal.dot(p_points[i] - p0)) > CMP_EPSILON * scale) {
			return true;
		}
	}
	return false;
}

void ConvexPolygonShapeSW::_setup(const Vector<Vector3> &p_vertices) {
	// A cloud that spans no volume never reaches the builder; it takes the same path as a failed
	// build.
	const Error err = _points_span_volume(p_vertices) ? QuickHull::build(p_vertices, mesh) : ERR_CANT_CREATE;
	if (err != OK) {
		REPORT_ERROR("Failed to build QuickHull");
		// An empty shape that never collides, rather than a half-built or
		// previous hull.
		mesh = Geometry::MeshData();
	} else {
		// The builder keeps every input point; the shape keeps the corners.
		mesh.optimize_vertices();
	}

	AABB bounds;
	for (int i = 0; i < mesh.vertices.size(); i++) {
		// The first corner sets the position, because a default box sits at the origin and
		// expanding it would pull the origin into the bounds.
		if (i == 0) {
			bounds.position = mesh.vertices[i];
		} else {
			bounds.expand_to(mesh.vertices[i]);
		}
	}
	// Reached after a failed build too, with a zero box, so the owners learn that the former hull
	// is gone.
	configure(bounds);
}

void ConvexPolygonShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	// An empty hull projects to nothing: an empty range at 0.
	r_min = 0;
	r_max = 0;
	// n . (B v + o) = (B^T n) . v + n . o: the axis goes into the hull's
	// space once instead of every vertex out of it.
	const Vector3 local_normal = p_transform.basis.xform_inv(p_normal);
	const real_t offset = p_normal.dot(p_transform.origin);
	const Vector3 *vertices = mesh.vertices.ptr();
	for (int i = 0; i < mesh.vertices.size(); i++) {
		const real_t d = local_normal.dot(vertices[i]) + offset;
		// The first vertex replaces the initial zeros. Otherwise a hull projecting to 3 and 5
		// would report 0 to 5.
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

// A linear search for the vertex farthest along the direction; the first wins a tie. An empty hull
// gives the zero vector.
Vector3 ConvexPolygonShapeSW::get_support(const Vector3 &p_normal) const {
	int vert_support_idx = -1;
	real_t support_max = 0;
	for (int i = 0; i < mesh.vertices.size(); i++) {
		const real_t d = p_normal.dot(mesh.vertices[i]);
		if (i == 0 || d > support_max) {
			support_max = d;
			vert_support_idx = i;
		}
	}
	return vert_support_idx < 0 ? Vector3() : mesh.vertices[vert_support_idx];
}

// A hull can keep a point that lies on one of its edges, splitting the edge
// in two; as a support the edge is the whole of it, or a touch on the half
// away from the support corner is measured from the near half's end. From
// the edge p_from to p_end, the farthest corner reached by going on along
// edges in the same direction.
int ConvexPolygonShapeSW::_collinear_edge_end(int p_from, int p_end) const {
	const Vector<Geometry::MeshData::Edge> &edges = mesh.edges;
	const Vector<Vector3> &vertices = mesh.vertices;
	int from = p_from;
	int end = p_end;
	// Each step moves on by one corner: no more steps than corners.
	for (int step = 0; step < vertices.size(); step++) {
		const Vector3 along = vertices[end] - vertices[from];
		const real_t along_length = along.length();
		int next = -1;
		for (int i = 0; i < edges.size() && next < 0; i++) {
			int other;
			if (edges[i].a == end) {
				other = edges[i].b;
			} else if (edges[i].b == end) {
				other = edges[i].a;
			} else {
				continue;
			}
			const Vector3 onward = vertices[other] - vertices[end];
			const real_t onward_length = onward.length();
			// Goes on only to a corner that isn't the one just left, lies in the same direction
			// and deviates by a sine below the threshold. Both comparisons are negated so that a
			// zero-length or NaN step is refused rather than followed.
			if (other == from || !(onward.dot(along) > 0) || !(along.cross(onward).length() < SUPPORT_EDGE_THRESHOLD * along_length * onward_length)) {
				continue;
			}
			next = other;
		}
		if (next < 0) {
			break;
		}
		from = end;
		end = next;
	}
	return end;
}

// Finds the farthest corner, then widens it to a face or an edge containing that corner if the
// direction is square enough to it. An empty hull reports no supports.
void ConvexPolygonShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	const Vector<Geometry::MeshData::Face> &faces = mesh.faces;
	const Vector<Geometry::MeshData::Edge> &edges = mesh.edges;
	const Vector<Vector3> &vertices = mesh.vertices;
	if (vertices.empty()) {
		r_amount = 0;
		return;
	}

	real_t max = 0;
	int vtx = 0;
	for (int i = 0; i < vertices.size(); i++) {
		const real_t d = p_normal.dot(vertices[i]);
		if (i == 0 || d > max) {
			max = d;
			vtx = i;
		}
	}

	// Of the faces at the corner that face the direction, the one facing it
	// best: a sliver's two sides can both pass the threshold, and the far
	// side's plane lies the sliver's thickness from the touch.
	int best_face = -1;
	real_t best_dot = SUPPORT_FACE_THRESHOLD;
	for (int i = 0; i < faces.size(); i++) {
		const real_t dot = faces[i].plane.normal.dot(p_normal);
		// A face must contain the support corner, because a facing normal alone doesn't make it
		// the face that is farthest out. Starting best_dot at the threshold makes one test do for
		// both threshold and best.
		if (!(dot > best_dot) || faces[i].indices.find(vtx) < 0) {
			continue;
		}
		best_dot = dot;
		best_face = i;
	}
	if (best_face >= 0) {
		const int ic = faces[best_face].indices.size();
		const int *ind = faces[best_face].indices.ptr();
		// The face may have more corners than the caller's array holds, so it is cut to the first
		// p_max.
		const int m = MIN(p_max, ic);
		if (m <= 0) {
			r_amount = m;
			return;
		}
		for (int j = 0; j < m; j++) {
			r_supports[j] = vertices[ind[j]];
		}
		r_amount = m;
		return;
	}

	for (int i = 0; i < edges.size(); i++) {
		const Vector3 a = vertices[edges[i].a];
		const Vector3 b = vertices[edges[i].b];
		// The cosine between edge and direction, near 0 when they are perpendicular. An edge whose
		// ends coincide counts as 0 and avoids a division by zero.
		const real_t dot = a == b ? 0 : Math::abs(p_normal.dot(a - b)) / (a - b).length();
		if (dot < SUPPORT_EDGE_THRESHOLD && (edges[i].a == vtx || edges[i].b == vtx)) {
			r_amount = 2;
			// Each end is extended away from the other. With corners 0, 1, 2 in a line and the
			// edge 0-1 at hand, one call stays at 0 and the other goes on to 2, so the supports
			// are 0 and 2.
			r_supports[0] = vertices[_collinear_edge_end(edges[i].b, edges[i].a)];
			r_supports[1] = vertices[_collinear_edge_end(edges[i].a, edges[i].b)];
			return;
		}
	}

	r_supports[0] = vertices[vtx];
	r_amount = 1;
}

// Splits each face turned towards the segment's start into triangles and keeps the earliest hit.
// Since faces pointing along the segment are skipped, one that starts inside the hull and only
// leaves it reports no hit.
bool ConvexPolygonShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	const Vector<Geometry::MeshData::Face> &faces = mesh.faces;
	const Vector<Vector3> &vertices = mesh.vertices;
	const Vector3 n = p_end - p_begin;
	real_t min = 1e20;
	bool col = false;

	for (int i = 0; i < faces.size(); i++) {
		if (faces[i].plane.normal.dot(n) > 0) {
			continue; // faces away from the segment's start side
		}
		const int ic = faces[i].indices.size();
		const int *ind = faces[i].indices.ptr();
		// A fan around the first corner: 5 corners make the triangles 0-1-2, 0-2-3 and 0-3-4.
		for (int j = 1; j < ic - 1; j++) {
			const Face3 f(vertices[ind[0]], vertices[ind[j]], vertices[ind[j + 1]]);
			Vector3 result;
			if (f.intersects_segment(p_begin, p_end, &result)) {
				// n isn't unit length, but each hit is scaled by the same factor, so their order
				// along the segment holds.
				const real_t d = n.dot(result);
				if (d < min) {
					min = d;
					r_point = result;
					r_normal = faces[i].plane.normal;
					col = true;
				}
				// A flat face is crossed at one point, so the rest of its fan has nothing to add.
				break;
			}
		}
	}
	return col;
}

bool ConvexPolygonShapeSW::intersect_point(const Vector3 &p_point) const {
	const Vector<Geometry::MeshData::Face> &faces = mesh.faces;
	for (int i = 0; i < faces.size(); i++) {
		if (faces[i].plane.distance_to(p_point) >= 0) {
			return false;
		}
	}
	return true;
}

// Looks first for a face the point stands straight above, then falls back to the nearest edge.
// Corners need no case of their own, being the ends of edges.
Vector3 ConvexPolygonShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	const Vector<Geometry::MeshData::Face> &faces = mesh.faces;
	const Vector<Vector3> &vertices = mesh.vertices;

	bool all_inside = true;
	for (int i = 0; i < faces.size(); i++) {
		if (!faces[i].plane.is_point_over(p_point)) {
			continue;
		}
		all_inside = false;
		bool is_inside = true;
		const int ic = faces[i].indices.size();
		const int *indices = faces[i].indices.ptr();
		for (int j = 0; j < ic; j++) {
			const Vector3 a = vertices[indices[j]];
			const Vector3 b = vertices[indices[(j + 1) % ic]];
			// The normal of a side wall standing on this edge. With the corners clockwise seen
			// from outside it points away from the face, so a point over any wall isn't above the
			// face.
			const Vector3 n = (a - b).cross(faces[i].plane.normal).normalized();
			if (Plane(a, n).is_point_over(p_point)) {
				is_inside = false;
				break;
			}
		}
		if (is_inside) {
			// The hull lies wholly behind this face's plane, so a foot that falls within the face
			// can't be beaten and the search ends.
			return faces[i].plane.project(p_point);
		}
	}
	if (all_inside) {
		return p_point;
	}

	real_t min_distance = 1e20;
	Vector3 min_point;
	const Vector<Geometry::MeshData::Edge> &edges = mesh.edges;
	for (int i = 0; i < edges.size(); i++) {
		const Vector3 s[2] = { vertices[edges[i].a], vertices[edges[i].b] };
		const Vector3 closest = Geometry::get_closest_point_to_segment(p_point, s);
		const real_t d = closest.distance_to(p_point);
		if (d < min_distance) {
			min_distance = d;
			min_point = closest;
		}
	}
	return min_point;
}

Vector3 ConvexPolygonShapeSW::get_moment_of_inertia(real_t p_mass) const {
	return _box_inertia(get_aabb(), p_mass);
}

void ConvexPolygonShapeSW::set_data(const Variant &p_data) {
	const Vector<Vector3> points = p_data;
	// Checked in full before _setup, so one bad point refuses the whole set and keeps the old
	// hull.
	for (int i = 0; i < points.size(); i++) {
		FAIL_IF(!is_finite_sw(points[i]));
	}
	_setup(points);
}

Variant ConvexPolygonShapeSW::get_data() const {
	// These are the hull's corners after clean-up, not the points given: interior points don't
	// come back, and after a failed build the list is empty.
	return mesh.vertices;
}

// FaceShapeSW

FaceShapeSW::FaceShapeSW() {
	// Marks the shape as configured with zero bounds. The vertices are written directly by cull,
	// so the bounds don't follow them.
	configure(AABB());
}

void FaceShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		const real_t d = p_normal.dot(p_transform.xform(vertex[i]));
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

Vector3 FaceShapeSW::get_support(const Vector3 &p_normal) const {
	int vert_support_idx = 0;
	real_t support_max = p_normal.dot(vertex[0]);
	for (int i = 1; i < 3; i++) {
		const real_t d = p_normal.dot(vertex[i]);
		if (d > support_max) {
			support_max = d;
			vert_support_idx = i;
		}
	}
	return vertex[vert_support_idx];
}

void FaceShapeSW::get_supports(const Vector3 &p_normal, int p_max, Vector3 *r_supports, int &r_amount) const {
	// Only a direction along the normal gives the whole triangle; one against it goes on to the
	// edge test.
	if (normal.dot(p_normal) > SUPPORT_FACE_THRESHOLD) {
		r_amount = 3;
		for (int i = 0; i < 3; i++) {
			r_supports[i] = vertex[i];
		}
		return;
	}
	int vert_support_idx = 0;
	real_t support_max = p_normal.dot(vertex[0]);
	for (int i = 1; i < 3; i++) {
		const real_t d = p_normal.dot(vertex[i]);
		if (d > support_max) {
			support_max = d;
			vert_support_idx = i;
		}
	}
	for (int i = 0; i < 3; i++) {
		const int nx = (i + 1) % 3;
		// Only the two edges that meet at the support vertex can be part of the support.
		if (i != vert_support_idx && nx != vert_support_idx) {
			continue;
		}
		const Vector3 edge = vertex[i] - vertex[nx];
		const real_t l = edge.length();
		const real_t dot = l == 0 ? 0 : Math::abs(p_normal.dot(edge / l));
		if (dot < SUPPORT_EDGE_THRESHOLD) {
			r_amount = 2;
			r_supports[0] = vertex[i];
			r_supports[1] = vertex[nx];
			return;
		}
	}
	r_amount = 1;
	r_supports[0] = vertex[vert_support_idx];
}

Vector3 FaceShapeSW::get_closest_point_to(const Vector3 &p_point) const {
	return Face3(vertex[0], vertex[1], vertex[2]).get_closest_point_to(p_point);
}

bool FaceShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	Vector3 point;
	if (!Geometry::segment_intersects_triangle(p_begin, p_end, vertex[0], vertex[1], vertex[2], &point)) {
		return false;
	}
	Vector3 n = _normalized_or_zero((vertex[0] - vertex[2]).cross(vertex[0] - vertex[1]));
	// Turned against the segment, so the triangle is hit from either side with a normal that faces
	// where the segment came from.
	if (n.dot(p_end - p_begin) > 0) {
		n = -n;
	}
	r_point = point;
	r_normal = n;
	return true;
}

// MotionShapeSW

MotionShapeSW::MotionShapeSW() {
	configure(AABB());
}

// Covers the shape at its start and at the end of its motion, and thereby all places between. A
// range of 0 to 1 moved by 5 along the axis becomes 0 to 6. The shape pointer must be set before
// any query.
void MotionShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	Transform moved = p_transform;
	// The motion is held in the shape's own space, so only the basis applies to it.
	moved.origin += p_transform.basis.xform(motion);
	real_t min_a, max_a, min_b, max_b;
	shape->project_range(p_normal, p_transform, min_a, max_a);
	shape->project_range(p_normal, moved, min_b, max_b);
	r_min = MIN(min_a, min_b);
	r_max = MAX(max_a, max_b);
}

Vector3 MotionShapeSW::get_support(const Vector3 &p_normal) const {
	Vector3 support = shape->get_support(p_normal);
	// The farthest point of the sweep belongs to the moved copy when the motion leans along the
	// direction, otherwise to the copy at the start.
	if (p_normal.dot(motion) > 0) {
		support += motion;
	}
	return support;
}

// ConcavePolygonShapeSW

namespace {

// One triangle while the tree is being built. Sorting moves these around, so face_index keeps the
// link to the triangle's place in the faces list.
struct BVHElement {
	AABB aabb;
	Vector3 center;
	int face_index;
};

struct BVHElementCompare {
	int axis;
	bool operator()(const BVHElement &p_a, const BVHElement &p_b) const { return p_a.center[axis] < p_b.center[axis]; }
};

// Builds the flat tree of elements [p_from, p_to) in pre-order at r_bvh's
// end; returns the node's index. Recursion depth is the tree's, about
// log2 of the triangle count, since every split halves the range.
int _build_bvh(BVHElement *p_elements, int p_from, int p_to, Vector<ConcavePolygonShapeSW::BVH> &r_bvh) {
	// The range must hold at least one element: an empty one would split into empty halves without
	// end. Three elements make 5 nodes: root 0, leaf 1, inner node 2 and its leaves 3 and 4.
	const int index = r_bvh.size();
	ConcavePolygonShapeSW::BVH node;
	node.left = -1;
	node.right = -1;
	if (p_to - p_from == 1) {
		node.aabb = p_elements[p_from].aabb;
		node.face_index = p_elements[p_from].face_index;
		r_bvh.push_back(node);
		return index;
	}
	node.face_index = -1;
	node.aabb = p_elements[p_from].aabb;
	for (int i = p_from + 1; i < p_to; i++) {
		node.aabb.merge_with(p_elements[i].aabb);
	}
	// Pushed before the children are built so that it takes the place index promised. Its links
	// are filled in afterwards through that index, because the list may have moved while it grew.
	r_bvh.push_back(node);

	SortArray<BVHElement, BVHElementCompare> sorter;
	// Sorting the centres along the longest side and cutting in the middle keeps the two child
	// boxes apart where there is most room.
	sorter.compare.axis = node.aabb.get_longest_axis_index();
	sorter.sort(&p_elements[p_from], p_to - p_from);

	const int half = (p_to - p_from) / 2;
	const int left = _build_bvh(p_elements, p_from, p_from + half, r_bvh);
	const int right = _build_bvh(p_elements, p_from + half, p_to, r_bvh);
	r_bvh.write_proxy[index].left = left;
	r_bvh.write_proxy[index].right = right;
	return index;
}

// Points to the side from which the corners run clockwise: (0,0,0), (0,1,0), (1,0,0) give (0, 0,
// 1). A degenerate triangle gets a zero normal, not NaN.
Vector3 _clockwise_normal(const Vector3 &p_0, const Vector3 &p_1, const Vector3 &p_2) {
	return _normalized_or_zero((p_0 - p_2).cross(p_0 - p_1));
}

} // namespace

void ConcavePolygonShapeSW::_setup(const PoolVector<Vector3> &p_faces) {
	const int src_face_count = p_faces.size();
	if (src_face_count == 0) {
		// Bounds, faces and hierarchy go together: an empty mesh keeps no
		// faces that its all-zero bounds would hide from the broad phase.
		faces.clear();
		vertices.clear();
		bvh.clear();
		configure(AABB());
		return;
	}
	// Three points make a triangle: a count of 7 is refused and the previous mesh stays.
	FAIL_IF(src_face_count % 3);
	const int face_count = src_face_count / 3;

	{
		PoolVector<Vector3>::Read r = p_faces.read();
		for (int i = 0; i < src_face_count; i++) {
			FAIL_IF(!is_finite_sw(r[i]));
		}
	}

	// Everything is built in locals, so a failed allocation returns with the members still
	// describing the old mesh.
	Vector<Face> new_faces;
	Vector<Vector3> new_vertices;
	Vector<BVHElement> elements;
	FAIL_IF(new_faces.resize(face_count) != OK);
	FAIL_IF(new_vertices.resize(src_face_count) != OK);
	FAIL_IF(elements.resize(face_count) != OK);

	AABB bounds;
	PoolVector<Vector3>::Read r = p_faces.read();
	for (int i = 0; i < face_count; i++) {
		const Vector3 p0 = r[i * 3 + 0];
		const Vector3 p1 = r[i * 3 + 1];
		const Vector3 p2 = r[i * 3 + 2];
		AABB box(p0, Vector3());
		box.expand_to(p1);
		box.expand_to(p2);
		elements.write_proxy[i] = { box, box.position + box.size * 0.5, i };
		Face &f = new_faces.write_proxy[i];
		// Corners aren't shared between triangles: triangle 2 owns vertices 6, 7 and 8, and
		// get_faces returns them in the order they were given.
		f.indices[0] = i * 3 + 0;
		f.indices[1] = i * 3 + 1;
		f.indices[2] = i * 3 + 2;
		f.normal = _clockwise_normal(p0, p1, p2);
		new_vertices.write_proxy[i * 3 + 0] = p0;
		new_vertices.write_proxy[i * 3 + 1] = p1;
		new_vertices.write_proxy[i * 3 + 2] = p2;
		if (i == 0) {
			bounds = box;
		} else {
			bounds.merge_with(box);
		}
	}

	Vector<BVH> new_bvh;
	_build_bvh(elements.ptrw(), 0, face_count, new_bvh);

	// The three lists refer to each other by index and have to be replaced together. Only then
	// does configure run, so owners never see new bounds over old faces.
	faces = new_faces;
	vertices = new_vertices;
	bvh = new_bvh;
	configure(bounds);
}

PoolVector<Vector3> ConcavePolygonShapeSW::get_faces() const {
	PoolVector<Vector3> rfaces;
	FAIL_IF_V(rfaces.resize(faces.size() * 3) != OK, PoolVector<Vector3>());
	PoolVector<Vector3>::Write w = rfaces.write();
	for (int i = 0; i < faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = vertices[faces[i].indices[j]];
		}
	}
	return rfaces;
}

void ConcavePolygonShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	r_min = 0;
	r_max = 0;
	for (int i = 0; i < vertices.size(); i++) {
		const real_t d = p_normal.dot(p_transform.xform(vertices[i]));
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

Vector3 ConcavePolygonShapeSW::get_support(const Vector3 &p_normal) const {
	int best = -1;
	real_t max = 0;
	for (int i = 0; i < vertices.size(); i++) {
		const real_t d = p_normal.dot(vertices[i]);
		if (i == 0 || d > max) {
			max = d;
			best = i;
		}
	}
	return best < 0 ? Vector3() : vertices[best];
}

// Walks the tree from the root, skips boxes the segment misses and keeps the hit nearest to
// p_begin. Later boxes are still visited after a hit, since a nearer triangle may lie in any of
// them.
bool ConcavePolygonShapeSW::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	if (faces.empty()) {
		return false;
	}
	const Vector3 dir = _normalized_or_zero(p_end - p_begin);
	real_t best = 1e20;
	int hits = 0;
	Vector3 result, normal;

	// An explicit stack: the tree's depth is about log2 of the faces, far
	// below this for any mesh that fits in memory.
	static const int STACK_MAX = 128;
	int stack[STACK_MAX];
	int top = 0;
	stack[top++] = 0;
	while (top > 0) {
		const BVH &node = bvh[stack[--top]];
		if (!node.aabb.intersects_segment(p_begin, p_end)) {
			continue;
		}
		if (node.face_index >= 0) {
			const Face &f = faces[node.face_index];
			const Vector3 &v0 = vertices[f.indices[0]];
			const Vector3 &v1 = vertices[f.indices[1]];
			const Vector3 &v2 = vertices[f.indices[2]];
			Vector3 hit;
			if (Geometry::segment_intersects_triangle(p_begin, p_end, v0, v1, v2, &hit)) {
				const real_t t = dir.dot(hit) - dir.dot(p_begin);
				// A hit exactly at the start doesn't count. A zero-length segment has a zero
				// direction, so t stays 0 and it never hits.
				if (t > 0 && t < best) {
					best = t;
					result = hit;
					// Follows the corner order and isn't turned towards the segment, unlike
					// FaceShapeSW's.
					normal = _clockwise_normal(v0, v1, v2);
					hits++;
				}
			}
			continue;
		}
		// Right first so that the left is walked first.
		if (node.right >= 0 && top < STACK_MAX) {
			stack[top++] = node.right;
		}
		if (node.left >= 0 && top < STACK_MAX) {
			stack[top++] = node.left;
		}
	}
	if (hits == 0) {
		return false;
	}
	r_point = result;
	r_normal = normal;
	return true;
}

// Calls back for each triangle whose bounding box meets the given one, in the mesh's own space.
// The triangle itself may still miss the box, so the callback has to do the exact test.
void ConcavePolygonShapeSW::cull(const AABB &p_local_aabb, Callback p_callback, void *p_userdata) const {
	if (faces.empty()) {
		return;
	}
	FaceShapeSW face;
	static const int STACK_MAX = 128;
	int stack[STACK_MAX];
	int top = 0;
	stack[top++] = 0;
	while (top > 0) {
		const BVH &node = bvh[stack[--top]];
		if (!p_local_aabb.intersects(node.aabb)) {
			continue;
		}
		if (node.face_index >= 0) {
			const Face &f = faces[node.face_index];
			face.normal = f.normal;
			face.vertex[0] = vertices[f.indices[0]];
			face.vertex[1] = vertices[f.indices[1]];
			face.vertex[2] = vertices[f.indices[2]];
			// One FaceShapeSW is refilled for each triangle and dies with this call, so the
			// callback must copy what it wants to keep.
			p_callback(p_userdata, &face);
			continue;
		}
		if (node.right >= 0 && top < STACK_MAX) {
			stack[top++] = node.right;
		}
		if (node.left >= 0 && top < STACK_MAX) {
			stack[top++] = node.left;
		}
	}
}

Vector3 ConcavePolygonShapeSW::get_moment_of_inertia(real_t p_mass) const {
	return _box_inertia(get_aabb(), p_mass);
}

void ConcavePolygonShapeSW::set_data(const Variant &p_data) {
	_setup(p_data);
}

Variant ConcavePolygonShapeSW::get_data() const {
	return get_faces();
}

// HeightMapShapeSW

void HeightMapShapeSW::_setup(const PoolVector<real_t> &p_heights, int p_width, int p_depth, real_t p_cell_size) {
	heights = p_heights;
	width = p_width;
	depth = p_depth;
	cell_size = p_cell_size;

	AABB bounds;
	PoolVector<real_t>::Read r = heights.read();
	for (int i = 0; i < depth; i++) {
		for (int j = 0; j < width; j++) {
			// Heights are stored row by row, with x along a row and z across rows, starting at the
			// origin. With width 3, depth 2 and cell size 2, entry 4 is row 1, column 1, at x 2
			// and z 2, and the bounds span 4 by 2.
			const Vector3 pos(j * cell_size, r[i * width + j], i * cell_size);
			if (i == 0 && j == 0) {
				bounds.position = pos;
			} else {
				bounds.expand_to(pos);
			}
		}
	}
	configure(bounds);
}

void HeightMapShapeSW::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	// Conservative: the range of the placed bounds.
	const AABB w = p_transform.xform(get_aabb());
	const Vector3 half = w.size * 0.5;
	const real_t c = p_normal.dot(w.position + half);
	// Half the box's reach along the axis: half sizes (1, 2, 3) on the axis (0.6, 0.8, 0) give 0.6
	// + 1.6 = 2.2 on either side of the centre.
	const real_t length = p_normal.abs().dot(half);
	r_min = c - length;
	r_max = c + length;
}

Vector3 HeightMapShapeSW::get_support(const Vector3 &p_normal) const {
	const AABB &box = get_aabb();
	const Vector3 end = box.position + box.size;
	return Vector3(p_normal.x > 0 ? box.position.x : end.x, p_normal.y > 0 ? box.position.y : end.y, p_normal.z > 0 ? box.position.z : end.z);
}

Vector3 HeightMapShapeSW::get_moment_of_inertia(real_t p_mass) const {
	return _box_inertia(get_aabb(), p_mass);
}

void HeightMapShapeSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::DICTIONARY);
	const Dictionary d = p_data;
	FAIL_IF(!d.has("width"));
	FAIL_IF(!d.has("depth"));
	FAIL_IF(!d.has("cell_size"));
	FAIL_IF(!d.has("heights"));

	const int width = d["width"];
	const int depth = d["depth"];
	const real_t cell_size = d["cell_size"];
	const PoolVector<real_t> heights = d["heights"];

	FAIL_IF(width <= 0);
	FAIL_IF(depth <= 0);
	FAIL_IF(cell_size <= 0.00001);
	FAIL_IF(!is_finite_sw(cell_size)); // a NaN passes the test above
	// Two large sides would overflow the product below.
	FAIL_IF((int64_t)width * depth > std::numeric_limits<int>::max());
	// One height per grid point, exactly: 3 by 2 needs 6. _setup indexes by width and depth
	// without further checks.
	FAIL_IF(heights.size() != (width * depth));
	{
		PoolVector<real_t>::Read r = heights.read();
		for (int i = 0; i < heights.size(); i++) {
			FAIL_IF(!is_finite_sw(r[i]));
		}
	}
	_setup(heights, width, depth, cell_size);
}

Variant HeightMapShapeSW::get_data() const {
	FAIL_NOW_V(Variant());
}

// Tells whether the given data equals what the shape already holds, going from cheap tests to the
// full comparison. Malformed data answers false without a report, unlike set_data.
bool HeightMapShapeSW::holds_data(const Variant &p_data) const {
	if (!is_configured() || p_data.get_type() != Variant::DICTIONARY) {
		return false;
	}
	const Dictionary d = p_data;
	if (!d.has("width") || !d.has("depth") || !d.has("cell_size") || !d.has("heights")) {
		return false;
	}
	// Converted to the same types as in set_data, so a cell size that was rounded on storing still
	// compares equal to its source.
	if ((int)d["width"] != width || (int)d["depth"] != depth || (real_t)d["cell_size"] != cell_size) {
		return false;
	}
	const PoolVector<real_t> given = d["heights"];
	if (given.size() != heights.size()) {
		return false;
	}
	PoolVector<real_t>::Read a = given.read();
	PoolVector<real_t>::Read b = heights.read();
	for (int i = 0; i < given.size(); i++) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}
