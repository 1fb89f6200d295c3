/*
 * Answers geometric questions about 2D collision shapes (containment, support points along a
 * direction, segment hits, moment of inertia) in the shape's own local space. Data enters as a
 * Variant through set_data, which checks it before storing the geometry and then passes the local
 * bounds to configure, and configure notifies the owners. Contact generation reads the supports,
 * at most two points for a direction, and the swept variant builds on the same query. The concave
 * shape also keeps a bounding-box tree over its segments, which segment queries and culling walk
 * without recursion, so its lists and its tree have to be rebuilt together.
 */
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/math/geometry.h"
#include "core/pool_vector.h"
#include "core/sort_array.h"
#include "core/variant.h"

std::atomic<uint64_t> ShapeOwner2DSW::creation_counter(0);

// How far past its end a segment may stop short of a line or a circle and
// still hit it, and how flat a segment may run along a line before it counts
// as parallel (double precision).
static const double SHAPE_2D_SEGMENT_TOLERANCE = 1e-5;

// A line's bounds: the broad phase needs a finite box, and a half-plane this
// wide covers any level the engine is meant for.
static const real_t LINE_SHAPE_2D_EXTENT = 1e4;

// A segment or ray box of no width is given this one, so that the broad phase
// never sees an empty box for a shape that has a length.
static const real_t SHAPE_2D_THIN_BOX = 0.001;

// The set_data methods run this and the vector form on new values before assigning them, so a NaN
// or an infinity leaves the old geometry and bounds in place.
static bool _shape_2d_is_finite(real_t p_value) {
	return is_finite(p_value);
}

static bool _shape_2d_is_finite_vector(const Vector2 &p_value) {
	return is_finite(p_value);
}

// Shape2DSW

void Shape2DSW::configure(const Rect2 &p_aabb) {
	// The new bounds are stored before anyone is told, so an owner that reads them from
	// _shape_changed gets the new ones.
	aabb = p_aabb;
	configured = true;
	// The keys are copied out first, so the loop does not depend on the owner map staying
	// unchanged while _shape_changed runs. An owner that uses the shape several times is one key
	// and is told once.
	const Vector<ShapeOwner2DSW *> told = owners.get_keys();
	for (int i = 0; i < told.size(); i++) {
		told[i]->_shape_changed();
	}
}

// When the direction faces an edge this gives the first of its two ends, not its middle.
Vector2 Shape2DSW::get_support(const Vector2 &p_normal) const {
	Vector2 res[2];
	int amnt = 0;
	get_supports(p_normal, res, amnt);
	return res[0];
}

// Supports of the area the shape sweeps along p_cast, in world space. The direction goes to local
// space through the transposed basis and is normalized again, because scale changes its length and
// get_supports compares dot products against limits meant for unit vectors.
void Shape2DSW::get_supports_transformed_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_xform, Vector2 *r_supports, int &r_amount) const {
	get_supports(p_xform.basis_xform_inv(p_normal).normalized(), r_supports, r_amount);
	for (int i = 0; i < r_amount; i++) {
		r_supports[i] = p_xform.xform(r_supports[i]);
	}

	// Motion nearly perpendicular to the normal draws an edge that itself faces the normal. With
	// one support at (0, 5), a cast of (10, 0) and a normal of (0, 1), the dot product is 0 and
	// the supports become (0, 5) and (10, 5).
	bool across = Math::abs(p_normal.dot(p_cast.normalized())) < SHAPE_2D_EDGE_SUPPORT_SINE;
	if (r_amount == 1) {
		if (across) {
			r_amount = 2;
			r_supports[1] = r_supports[0] + p_cast;
		} else if (p_cast.dot(p_normal) > 0) {
			// Motion with a part along the normal puts the far end of the sweep in front, so the
			// support moves there. Motion against the normal leaves the start position as the
			// extreme.
			r_supports[0] += p_cast;
		}
	} else if (r_amount == 2) {
		if (across) {
			// Lengthen the edge at the end that leads the motion.
			if ((r_supports[1] - r_supports[0]).dot(p_cast) > 0) {
				// Only one end moves, because the edge already lies along the motion: moving both
				// would shift the edge instead of covering the whole sweep.
				r_supports[1] += p_cast;
			} else {
				r_supports[0] += p_cast;
			}
		} else if (p_cast.dot(p_normal) > 0) {
			// The edge keeps its length here and is carried whole to the end of the motion.
			r_supports[0] += p_cast;
			r_supports[1] += p_cast;
		}
	}
}

// Owners are counted by use, since one owner may hold the same shape more than once. Each call
// needs its own remove_owner.
void Shape2DSW::add_owner(ShapeOwner2DSW *p_owner) {
	if (int *uses = owners.getptr(p_owner)) {
		(*uses)++;
	} else {
		owners.set(p_owner, 1);
	}
}

void Shape2DSW::remove_owner(ShapeOwner2DSW *p_owner) {
	int *E = owners.getptr(p_owner);
	FAIL_IF(!E);
	// The entry goes only with the last use, so configure keeps telling an owner that dropped one
	// of several.
	if (--(*E) == 0) {
		owners.erase(p_owner);
	}
}

bool Shape2DSW::is_owner(ShapeOwner2DSW *p_owner) const {
	return owners.has(p_owner);
}

int Shape2DSW::get_owner_uses(ShapeOwner2DSW *p_owner) const {
	const int *uses = owners.getptr(p_owner);
	return uses ? *uses : 0;
}

Shape2DSW::~Shape2DSW() {
	// Owners must have let go before the shape dies. This reports those that remain and does not
	// detach them.
	REPORT_IF(owners.size());
}

// LineShape2DSW

bool LineShape2DSW::contains_point(const Vector2 &p_point) const {
	// The solid side is where the projection on the normal is below d; a point exactly on the line
	// is outside.
	return normal.dot(p_point) < d;
}

void LineShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// A half-plane has no finite extreme point. The count of 0 tells callers to read nothing from
	// r_supports, and the swept variant passes it on unchanged.
	r_amount = 0;
}

bool LineShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	// Taken from end to begin, so den is positive when the segment runs against the normal. With
	// normal (0, -1), d = 0, begin (0, -10) and end (0, 10), den is 20, dist is 10 / 20 = 0.5 and
	// the hit is (0, 0).
	Vector2 segment = p_begin - p_end;
	real_t den = normal.dot(segment);
	if (Math::abs(den) <= SHAPE_2D_SEGMENT_TOLERANCE) {
		return false;
	}
	real_t dist = (normal.dot(p_begin) - d) / den;
	if (dist < -SHAPE_2D_SEGMENT_TOLERANCE || dist > (1.0 + SHAPE_2D_SEGMENT_TOLERANCE)) {
		return false;
	}
	r_point = p_begin - segment * dist;
	// The line's own normal is returned from whichever side the segment comes; it is not turned
	// towards p_begin.
	r_normal = normal;
	return true;
}

void LineShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::ARRAY);
	Array arr = p_data;
	FAIL_IF(arr.size() != 2);
	Vector2 new_normal = arr[0];
	real_t new_d = arr[1];
	FAIL_IF(!_shape_2d_is_finite_vector(new_normal) || !_shape_2d_is_finite(new_d));
	normal = new_normal;
	d = new_d;
	configure(Rect2(Vector2(-LINE_SHAPE_2D_EXTENT, -LINE_SHAPE_2D_EXTENT), Vector2(LINE_SHAPE_2D_EXTENT * 2, LINE_SHAPE_2D_EXTENT * 2)));
}

Variant LineShape2DSW::get_data() const {
	Array arr;
	FAIL_IF_V(arr.resize(2) != OK, Variant());
	arr[0] = normal;
	arr[1] = d;
	return arr;
}

// RayShape2DSW

void RayShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	r_amount = 1;
	// The ray runs from the local origin along +y, so the extreme is either its tip or its origin.
	// A direction with y = 0 gives the origin.
	r_supports[0] = p_normal.y > 0 ? Vector2(0, length) : Vector2();
}

void RayShape2DSW::set_data(const Variant &p_data) {
	// Anything but a Dictionary reads as an empty one: a ray of no length.
	// Looked up without inserting, so the caller's dictionary is not changed.
	Dictionary d = p_data;
	real_t new_length = d.get("length", Variant());
	FAIL_IF(!_shape_2d_is_finite(new_length));
	length = new_length;
	slips_on_slope = d.get("slips_on_slope", Variant());
	configure(Rect2(Vector2(), Vector2(SHAPE_2D_THIN_BOX, length)));
}

Variant RayShape2DSW::get_data() const {
	Dictionary d;
	d["length"] = length;
	d["slips_on_slope"] = slips_on_slope;
	return d;
}

// SegmentShape2DSW

void SegmentShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// The absolute value lets either side of the segment count as facing. Both ends are then
	// returned, so contacts can be spread along the edge; any other direction gives the farther
	// end, and a tie gives a.
	if (Math::abs(p_normal.dot(n)) > SHAPE_2D_EDGE_SUPPORT_COSINE) {
		r_supports[0] = a;
		r_supports[1] = b;
		r_amount = 2;
		return;
	}
	r_supports[0] = p_normal.dot(b - a) > 0 ? b : a;
	r_amount = 1;
}

bool SegmentShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	if (!Geometry::segment_intersects_segment_2d(p_begin, p_end, a, b, &r_point)) {
		return false;
	}
	// The normal is turned to the side p_begin lies on, with a standing for the whole segment
	// because its points share one projection on n.
	r_normal = n.dot(p_begin) > n.dot(a) ? n : -n;
	return true;
}

// A thin rod about its own middle, plus the shift of that middle from the local origin. For a =
// (0, 0), b = (6, 0), mass 2 and scale 1: 2 * (36 / 12 + 9) = 24.
real_t SegmentShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	Vector2 s[2] = { a * p_scale, b * p_scale };
	real_t l = s[1].distance_to(s[0]);
	Vector2 ofs = (s[0] + s[1]) * 0.5;
	return p_mass * (l * l * (1.0 / 12.0) + ofs.dot(ofs));
}

void SegmentShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::RECT2);
	// The Rect2 is only a carrier for two points: its size holds the second end itself, not an
	// offset from the first. get_data packs them the same way.
	Rect2 r = p_data;
	FAIL_IF(!_shape_2d_is_finite_vector(r.position) || !_shape_2d_is_finite_vector(r.size));
	a = r.position;
	b = r.size;
	n = (b - a).tangent().normalized();

	Rect2 aabb;
	// The box starts at the first end before it grows; started at the origin, it would stretch to
	// include the origin as well.
	aabb.position = a;
	aabb.expand_to(b);
	if (aabb.size.x == 0) {
		aabb.size.x = SHAPE_2D_THIN_BOX;
	}
	if (aabb.size.y == 0) {
		aabb.size.y = SHAPE_2D_THIN_BOX;
	}
	configure(aabb);
}

Variant SegmentShape2DSW::get_data() const {
	Rect2 r;
	r.position = a;
	r.size = b;
	return r;
}

// CircleShape2DSW

bool CircleShape2DSW::contains_point(const Vector2 &p_point) const {
	return p_point.length_squared() < radius * radius;
}

void CircleShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	r_amount = 1;
	*r_supports = p_normal * radius;
}

// The first root of |p_begin + t (p_end - p_begin)| = p_radius for t in
// [0, 1] (a little past 1 allowed), or false. A segment that starts inside
// and one of no length hit nothing.
static bool _shape_2d_segment_enters_circle(const Vector2 &p_begin, const Vector2 &p_end, real_t p_radius, Vector2 &r_local) {
	Vector2 line_vec = p_end - p_begin;
	real_t a = line_vec.dot(line_vec);
	// A zero length would make the division by 2 * a below a division by zero.
	if (a == 0) {
		return false;
	}
	real_t b = 2 * p_begin.dot(line_vec);
	real_t c = p_begin.dot(p_begin) - p_radius * p_radius;
	// A negative value means that even the endless line through the segment misses the circle.
	real_t sqrtterm = b * b - 4 * a * c;
	if (sqrtterm < 0) {
		return false;
	}
	sqrtterm = Math::sqrt(sqrtterm);
	// The smaller root is where the line enters. From (-10, 0) to (10, 0) with radius 5: a = 400,
	// b = -400, c = 75, the root term is 200 and res = 200 / 800 = 0.25, which gives (-5, 0). A
	// start inside the circle makes this root negative, and the range check then rejects it.
	real_t res = (-b - sqrtterm) / (2 * a);
	if (res < 0 || res > 1 + SHAPE_2D_SEGMENT_TOLERANCE) {
		return false;
	}
	r_local = p_begin + line_vec * res;
	return true;
}

bool CircleShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	Vector2 hit;
	if (!_shape_2d_segment_enters_circle(p_begin, p_end, radius, hit)) {
		return false;
	}
	r_point = hit;
	// The circle is centred on the local origin, so the hit point already points along the outward
	// normal.
	r_normal = hit.normalized();
	return true;
}

real_t CircleShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	return p_mass * radius * radius * (p_scale.x + p_scale.y) / 2;
}

void CircleShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(!p_data.is_num());
	real_t new_radius = p_data;
	FAIL_IF(!_shape_2d_is_finite(new_radius));
	radius = new_radius;
	configure(Rect2(-radius, -radius, radius * 2, radius * 2));
}

Variant CircleShape2DSW::get_data() const {
	return radius;
}

// RectangleShape2DSW

bool RectangleShape2DSW::contains_point(const Vector2 &p_point) const {
	real_t x = p_point.x;
	real_t y = p_point.y;
	// The ranges are half open: the sides at the negative extents belong to the rectangle, those
	// at the positive extents do not.
	return (x >= -half_extents.x) && (x < half_extents.x) && (y >= -half_extents.y) && (y < half_extents.y);
}

void RectangleShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	// The x axis is tried before the y axis.
	for (int i = 0; i < 2; i++) {
		// i ^ 1 is the other axis. With half extents (4, 2) and normal (0, 1), x is skipped, and y
		// gives sgn = 1 and the supports (4, 2) and (-4, 2), the two ends of that side.
		real_t dp = p_normal[i];
		if (Math::abs(dp) < SHAPE_2D_EDGE_SUPPORT_COSINE) {
			continue;
		}
		real_t sgn = dp > 0 ? 1.0 : -1.0;
		r_amount = 2;
		r_supports[0][i] = half_extents[i] * sgn;
		r_supports[0][i ^ 1] = half_extents[i ^ 1];
		r_supports[1][i] = half_extents[i] * sgn;
		r_supports[1][i ^ 1] = -half_extents[i ^ 1];
		return;
	}
	r_amount = 1;
	r_supports[0] = _quadrant_corner(p_normal);
}

bool RectangleShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	// In local space the bounds are the rectangle itself, so this needs set_data to have
	// configured them.
	return get_aabb().intersects_segment(p_begin, p_end, &r_point, &r_normal);
}

real_t RectangleShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	// Doubling the half extents gives the full size, for the solid rectangle formula m * (w * w +
	// h * h) / 12. Half extents (3, 2) with mass 12 and scale 1 give 36 + 16 = 52.
	Vector2 he2 = half_extents * 2 * p_scale;
	return p_mass * he2.dot(he2) / 12.0;
}

void RectangleShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::VECTOR2);
	Vector2 new_half_extents = p_data;
	FAIL_IF(!_shape_2d_is_finite_vector(new_half_extents));
	half_extents = new_half_extents;
	configure(Rect2(-half_extents, half_extents * 2.0));
}

Variant RectangleShape2DSW::get_data() const {
	return half_extents;
}

// CapsuleShape2DSW

bool CapsuleShape2DSW::contains_point(const Vector2 &p_point) const {
	// Measures the distance to the middle segment: the point is folded into the half with positive
	// y, the half height is taken off, and anything beside the segment is clamped to 0. With
	// radius 5 and height 20, (3, -12) becomes (3, 2), and 13 < 25 puts it inside.
	Vector2 p = p_point;
	p.y = Math::abs(p.y);
	p.y -= height * 0.5;
	if (p.y < 0) {
		p.y = 0;
	}
	return p.length_squared() < radius * radius;
}

void CapsuleShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	Vector2 n = p_normal;
	real_t d = n.y;
	if (Math::abs(d) < SHAPE_2D_EDGE_SUPPORT_SINE) {
		// Across the segment: the straight side facing the direction.
		n.y = 0;
		// With y dropped the vector is shorter than 1; normalizing it again keeps the side exactly
		// one radius from the middle line.
		n.normalize();
		n *= radius;
		r_amount = 2;
		r_supports[0] = n;
		r_supports[0].y += height * 0.5;
		r_supports[1] = n;
		r_supports[1].y -= height * 0.5;
	} else {
		// Picks the end circle on the direction's side, then goes one radius out from its centre.
		// With radius 5 and height 20, the direction (0, 1) gives (0, 15).
		real_t h = (d > 0) ? height : -height;
		n *= radius;
		n.y += h * 0.5;
		r_amount = 1;
		*r_supports = n;
	}
}

bool CapsuleShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	// The nearest of the two end circles and the middle strip, measured
	// along the segment; the earlier candidate keeps a tie.
	real_t best = 1e10;
	Vector2 dir = (p_end - p_begin).normalized();
	bool collided = false;

	for (int i = 0; i < 2; i++) {
		// The segment is moved so that this circle's centre becomes the origin, as the helper
		// expects; the hit is moved back by the same centre afterwards.
		Vector2 centre(0, i == 0 ? height * 0.5 : -height * 0.5);
		Vector2 local;
		if (!_shape_2d_segment_enters_circle(p_begin - centre, p_end - centre, radius, local)) {
			continue;
		}
		Vector2 point = local + centre;
		// The projection differs from the distance travelled by the same constant for all
		// candidates, so comparing projections finds the earliest hit without subtracting p_begin.
		real_t pd = dir.dot(point);
		if (pd < best) {
			best = pd;
			r_point = point;
			r_normal = local.normalized();
			collided = true;
		}
	}

	Vector2 rpos, rnorm;
	// The strip spans only the straight part, since the circles cover the ends. It is the last
	// candidate, so best need not be updated after it.
	if (Rect2(Point2(-radius, -height * 0.5), Size2(radius * 2.0, height)).intersects_segment(p_begin, p_end, &rpos, &rnorm)) {
		real_t pd = dir.dot(rpos);
		if (pd < best) {
			r_point = rpos;
			r_normal = rnorm;
			collided = true;
		}
	}

	return collided;
}

real_t CapsuleShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	// The rectangle's formula over the capsule's bounding box.
	Vector2 he2 = Vector2(radius * 2, height + radius * 2) * p_scale;
	return p_mass * he2.dot(he2) / 12.0;
}

void CapsuleShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::ARRAY && p_data.get_type() != Variant::VECTOR2);

	real_t new_radius;
	real_t new_height;
	if (p_data.get_type() == Variant::ARRAY) {
		// The two forms differ in order: an Array holds the height first, a vector holds the
		// radius first.
		Array arr = p_data;
		FAIL_IF(arr.size() != 2);
		new_height = arr[0];
		new_radius = arr[1];
	} else {
		Point2 p = p_data;
		new_radius = p.x;
		new_height = p.y;
	}
	FAIL_IF(!_shape_2d_is_finite(new_radius) || !_shape_2d_is_finite(new_height));
	radius = new_radius;
	height = new_height;

	// The height counts only the straight part between the circle centres, so a radius is added at
	// each end. Radius 5 and height 20 give a box of 10 by 30.
	Point2 he(radius, height * 0.5 + radius);
	configure(Rect2(-he, he * 2));
}

Variant CapsuleShape2DSW::get_data() const {
	return Point2(height, radius);
}

// ConvexPolygonShape2DSW

void ConvexPolygonShape2DSW::_clear_points() {
	if (point_array) {
		memdelete_arr(point_array);
	}
	// Pointer and count are reset together, because the loops over the points trust the count
	// alone.
	point_array = nullptr;
	point_count = 0;
}

bool ConvexPolygonShape2DSW::contains_point(const Vector2 &p_point) const {
	// Inside when the point is on the same side of every edge, so either
	// winding contains its interior.
	bool out = false;
	bool in = false;
	for (int i = 0; i < point_count; i++) {
		// The signed distance to the edge's line along its normal. A zero counts as in, so a point
		// on the outline is contained when the normals face outward and not when they face inward.
		real_t d = point_array[i].edge_normal.dot(p_point) - point_array[i].edge_normal.dot(point_array[i].vertex);
		if (d > 0) {
			out = true;
		} else {
			in = true;
		}
	}
	// A polygon without points leaves both flags false and contains nothing.
	return in != out;
}

void ConvexPolygonShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	int support_idx = -1;
	real_t d = -1e10;

	for (int i = 0; i < point_count; i++) {
		// Test the vertex first, then the edge it starts.
		real_t ld = p_normal.dot(point_array[i].vertex);
		if (ld > d) {
			support_idx = i;
			d = ld;
		}
		// The first edge facing the direction ends the search before the later vertices are seen.
		// That holds only for a convex outline, where no vertex lies beyond such an edge.
		if (point_array[i].edge_normal.dot(p_normal) > SHAPE_2D_EDGE_SUPPORT_COSINE) {
			r_amount = 2;
			r_supports[0] = point_array[i].vertex;
			r_supports[1] = point_array[(i + 1) % point_count].vertex;
			return;
		}
	}

	// Reached without a vertex when there are no points, or when no projection exceeds -1e10.
	// r_amount is not written then, so callers set it to 0 beforehand.
	FAIL_IF(support_idx == -1);
	r_amount = 1;
	r_supports[0] = point_array[support_idx].vertex;
}

bool ConvexPolygonShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	// Hits are ranked by their projection on this direction, which keeps the one nearest p_begin;
	// on a tie the earlier edge stays.
	Vector2 n = (p_end - p_begin).normalized();
	real_t best = 1e10;
	bool inters = false;

	for (int i = 0; i < point_count; i++) {
		Vector2 res;
		if (!Geometry::segment_intersects_segment_2d(p_begin, p_end, point_array[i].vertex, point_array[(i + 1) % point_count].vertex, &res)) {
			continue;
		}
		real_t nd = n.dot(res);
		if (nd < best) {
			best = nd;
			r_point = res;
			r_normal = point_array[i].edge_normal;
			inters = true;
		}
	}

	// The normal is made to face against the segment, so the result does not depend on the
	// winding.
	if (inters && n.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

// Approximates the polygon by its scaled bounding box and adds the offset of the box's centre from
// the local origin. A box from (0, 0) to (6, 6) with mass 1 gives 72 / 12 + 18 = 24.
real_t ConvexPolygonShape2DSW::get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const {
	if (point_count == 0) {
		return 0;
	}
	Rect2 aabb;
	aabb.position = point_array[0].vertex * p_scale;
	for (int i = 0; i < point_count; i++) {
		aabb.expand_to(point_array[i].vertex * p_scale);
	}
	Vector2 centre = aabb.position + aabb.size * 0.5;
	return p_mass * aabb.size.dot(aabb.size) * (1.0 / 12.0) + p_mass * centre.dot(centre);
}

void ConvexPolygonShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY);

	if (p_data.get_type() == Variant::POOL_VECTOR2_ARRAY) {
		PoolVector<Vector2> arr = p_data;
		int len = arr.size();
		PoolVector<Vector2>::Read r = arr.read();
		// Checked before _clear_points, so a refused array leaves the old polygon whole.
		const bool points_finite = is_finite(arr);
		FAIL_IF(!points_finite);

		_clear_points();
		// A polygon left without points collides with nothing; its bounds
		// are emptied too, so no owner keeps the old ones.
		if (REPORT_IF(arr.size() == 0)) {
			// A shape that never had bounds is not configured by an empty polygon, and its owners
			// are not told.
			if (is_configured()) {
				configure(Rect2());
			}
			return;
		}
		Point *new_points = memnew_arr(Point, len);
		FAIL_NULL(new_points);
		point_array = new_points;
		point_count = len;
		for (int i = 0; i < len; i++) {
			point_array[i].vertex = r[i];
		}
		// A second pass, because an edge normal needs the next vertex, which must already be
		// stored. The modulo closes the outline from the last vertex to the first.
		for (int i = 0; i < len; i++) {
			Vector2 p = point_array[i].vertex;
			Vector2 pn = point_array[(i + 1) % len].vertex;
			point_array[i].edge_normal = (pn - p).tangent().normalized();
		}
	} else {
		PoolVector<real_t> dvr = p_data;
		// Four reals make a point: the vertex, then its edge normal. These normals are taken as
		// given, neither computed nor normalized.
		int len = dvr.size() / 4;
		PoolVector<real_t>::Read r = dvr.read();
		// A tail short of a whole point is not read.
		const bool points_finite = is_finite(r.ptr(), len * 4);
		FAIL_IF(!points_finite);

		_clear_points();
		point_count = len;
		if (REPORT_IF(point_count == 0)) {
			if (is_configured()) {
				configure(Rect2());
			}
			return;
		}
		Point *new_points = memnew_arr(Point, len);
		if (!new_points) {
			// The count was set before the allocation and must return to 0, or later loops would
			// index a null array.
			point_count = 0;
			return;
		}
		point_array = new_points;
		for (int i = 0; i < len; i++) {
			int idx = i << 2;
			point_array[i].vertex = Vector2(r[idx + 0], r[idx + 1]);
			point_array[i].edge_normal = Vector2(r[idx + 2], r[idx + 3]);
		}
	}

	Rect2 aabb;
	aabb.position = point_array[0].vertex;
	for (int i = 1; i < point_count; i++) {
		aabb.expand_to(point_array[i].vertex);
	}
	configure(aabb);
}

// Returns the vertices alone. Normals supplied through a real array are not included, and setting
// this result again computes them from the vertices.
Variant ConvexPolygonShape2DSW::get_data() const {
	PoolVector<Vector2> dvr;
	FAIL_IF_V(dvr.resize(point_count) != OK, Variant());
	{
		PoolVector<Vector2>::Write w = dvr.write();
		for (int i = 0; i < point_count; i++) {
			w[i] = point_array[i].vertex;
		}
	}
	return dvr;
}

ConvexPolygonShape2DSW::~ConvexPolygonShape2DSW() {
	_clear_points();
}

// ConcavePolygonShape2DSW

// A tree walk's stack entry: the node index in the low bits, the step in the
// two bits above them.
enum {
	// Zero, so a bare node index is already a stack entry waiting for its bounds test.
	CONCAVE_WALK_TEST = 0,
	CONCAVE_WALK_LEFT = 1,
	CONCAVE_WALK_RIGHT = 2,
	CONCAVE_WALK_DONE = 3,
	CONCAVE_WALK_STEP_SHIFT = 29,
	CONCAVE_WALK_NODE_MASK = (1 << CONCAVE_WALK_STEP_SHIFT) - 1,
	// The tree splits every range at its middle, so it has at most
	// ceil(log2(MAX_SEGMENTS)) + 1 levels; the stack holds that many.
	CONCAVE_WALK_STACK_SIZE = 32,
};

// Visits the tree depth first, left before right, and calls p_leaf for each segment whose boxes
// pass p_test all the way down. A node's entry stays on the stack and records its next step. For a
// root with two leaves: the root passes, the left leaf is pushed, handled and popped, the right
// one likewise, and the finished root at level 0 ends the walk. A leaf call cannot stop it early.
template <class Test, class Leaf>
void ConcavePolygonShape2DSW::_walk(const Test &p_test, const Leaf &p_leaf) const {
	if (segment_list.size() == 0 || point_list.size() == 0 || bvh_nodes.size() == 0) {
		return;
	}
	// The stack below has a fixed size and the loop does not check level, so the depth is checked
	// here.
	FAIL_IF(tree_depth > CONCAVE_WALK_STACK_SIZE);

	uint32_t stack[CONCAVE_WALK_STACK_SIZE];
	const BVH *nodes = bvh_nodes.ptr();
	int level = 0;
	stack[0] = 0;

	while (true) {
		uint32_t node = stack[level] & CONCAVE_WALK_NODE_MASK;
		const BVH &b = nodes[node];
		switch (stack[level] >> CONCAVE_WALK_STEP_SHIFT) {
			case CONCAVE_WALK_TEST: {
				if (p_test(b.bounds)) {
					// A negative left_child marks a leaf, whose right_child is then an index into
					// segment_list rather than a node.
					if (b.left_child < 0) {
						p_leaf(segment_list[b.right_child]);
						stack[level] = (CONCAVE_WALK_DONE << CONCAVE_WALK_STEP_SHIFT) | node;
					} else {
						stack[level] = (CONCAVE_WALK_LEFT << CONCAVE_WALK_STEP_SHIFT) | node;
					}
				} else {
					stack[level] = (CONCAVE_WALK_DONE << CONCAVE_WALK_STEP_SHIFT) | node;
				}
				continue;
			}
			case CONCAVE_WALK_LEFT: {
				// The parent's next step is written before the child is pushed, so that popping
				// back resumes with the right side.
				stack[level] = (CONCAVE_WALK_RIGHT << CONCAVE_WALK_STEP_SHIFT) | node;
				stack[level + 1] = b.left_child | CONCAVE_WALK_TEST;
				level++;
				continue;
			}
			case CONCAVE_WALK_RIGHT: {
				stack[level] = (CONCAVE_WALK_DONE << CONCAVE_WALK_STEP_SHIFT) | node;
				stack[level + 1] = b.right_child | CONCAVE_WALK_TEST;
				level++;
				continue;
			}
			case CONCAVE_WALK_DONE: {
				if (level == 0) {
					return;
				}
				level--;
				continue;
			}
		}
	}
}

void ConcavePolygonShape2DSW::project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
	int count = point_list.size();
	if (count == 0) {
		// Without points the range shrinks to the shape's origin, so both outputs are still set.
		r_min = r_max = p_normal.dot(p_transform.get_origin());
		return;
	}
	const Vector2 *pts = point_list.ptr();
	r_min = r_max = p_normal.dot(p_transform.xform(pts[0]));
	for (int i = 1; i < count; i++) {
		real_t d = p_normal.dot(p_transform.xform(pts[i]));
		if (d > r_max) {
			r_max = d;
		}
		if (d < r_min) {
			r_min = d;
		}
	}
}

// Gives one vertex even when an edge faces the direction, unlike the convex polygon, and scans the
// points without using the tree.
void ConcavePolygonShape2DSW::get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const {
	int count = point_list.size();
	const Vector2 *pts = point_list.ptr();
	int idx = -1;
	real_t d = -1e10;
	for (int i = 0; i < count; i++) {
		real_t ld = p_normal.dot(pts[i]);
		if (ld > d) {
			d = ld;
			idx = i;
		}
	}
	FAIL_IF(idx == -1);
	r_amount = 1;
	r_supports[0] = pts[idx];
}

bool ConcavePolygonShape2DSW::intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const {
	Vector2 dir = (p_end - p_begin).normalized();
	real_t best = 1e10;
	bool inters = false;
	const Vector2 *pts = point_list.ptr();

	// The leaves arrive in tree order, not by distance, so the nearest hit is kept across the
	// whole walk.
	_walk([&](const Rect2 &p_bounds) { return p_bounds.intersects_segment(p_begin, p_end); },
			[&](const Segment &p_segment) {
				Vector2 a = pts[p_segment.end_index[0]];
				Vector2 b = pts[p_segment.end_index[1]];
				Vector2 res;
				if (!Geometry::segment_intersects_segment_2d(p_begin, p_end, a, b, &res)) {
					return;
				}
				real_t nd = dir.dot(res);
				if (nd < best) {
					best = nd;
					r_point = res;
					r_normal = (b - a).tangent().normalized();
					inters = true;
				}
			});

	if (inters && dir.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

void ConcavePolygonShape2DSW::cull(const Rect2 &p_local_aabb, Callback p_callback, void *p_userdata) const {
	const Vector2 *pts = point_list.ptr();
	_walk([&](const Rect2 &p_bounds) { return p_local_aabb.intersects(p_bounds); },
			[&](const Segment &p_segment) {
				Vector2 a = pts[p_segment.end_index[0]];
				Vector2 b = pts[p_segment.end_index[1]];
				// The segment shape lives on the stack for one callback, so the callback must not
				// keep the pointer.
				SegmentShape2DSW ss(a, b, (b - a).tangent().normalized());
				p_callback(p_userdata, &ss);
			});
}

// Orders boxes by their centres along x; its twin below does so along y. The split picks one of
// them by the longer side.
struct ConcaveBVHCompareX {
	_FORCE_INLINE_ bool operator()(const ConcavePolygonShape2DSW::BVH &a, const ConcavePolygonShape2DSW::BVH &b) const {
		return (a.bounds.position.x + a.bounds.size.x * 0.5) < (b.bounds.position.x + b.bounds.size.x * 0.5);
	}
};

struct ConcaveBVHCompareY {
	_FORCE_INLINE_ bool operator()(const ConcavePolygonShape2DSW::BVH &a, const ConcavePolygonShape2DSW::BVH &b) const {
		return (a.bounds.position.y + a.bounds.size.y * 0.5) < (b.bounds.position.y + b.bounds.size.y * 0.5);
	}
};

// Builds the subtree over p_len leaves and returns its node index. p_len must be at least 1, which
// set_data ensures by returning early on no segments. The leaves are reordered in place, which
// loses nothing because each carries its segment index. A parent is appended before its children,
// so the root is node 0, where _walk starts.
int ConcavePolygonShape2DSW::_generate_bvh(BVH *p_bvh, int p_len, int p_depth) {
	if (p_len == 1) {
		tree_depth = MAX(p_depth, tree_depth);
		bvh_nodes.push_back(*p_bvh);
		return bvh_nodes.size() - 1;
	}

	// Split at the middle after sorting along the longer side, so the tree
	// stays balanced whatever the input order.
	Rect2 global_aabb = p_bvh[0].bounds;
	for (int i = 1; i < p_len; i++) {
		global_aabb = global_aabb.merge(p_bvh[i].bounds);
	}
	if (global_aabb.size.x > global_aabb.size.y) {
		SortArray<BVH, ConcaveBVHCompareX> sort;
		sort.sort(p_bvh, p_len);
	} else {
		SortArray<BVH, ConcaveBVHCompareY> sort;
		sort.sort(p_bvh, p_len);
	}

	// From two leaves up both halves are non-empty, so the recursion ends. Five leaves split into
	// 2 and 3, and the 3 into 1 and 2, for 4 levels and 9 nodes.
	int median = p_len / 2;

	BVH node;
	node.bounds = global_aabb;
	int node_idx = bvh_nodes.size();
	bvh_nodes.push_back(node);

	int l = _generate_bvh(p_bvh, median, p_depth + 1);
	int r = _generate_bvh(&p_bvh[median], p_len - median, p_depth + 1);
	// The children are linked by index after both calls, since their push_back may move the array
	// and leave a reference to this node stale.
	bvh_nodes.write_proxy[node_idx].left_child = l;
	bvh_nodes.write_proxy[node_idx].right_child = r;

	return node_idx;
}

void ConcavePolygonShape2DSW::_clear() {
	segment_list.clear();
	point_list.clear();
	bvh_nodes.clear();
	// _generate_bvh only raises the depth, so it has to start again from 1.
	tree_depth = 1;
}

void ConcavePolygonShape2DSW::set_data(const Variant &p_data) {
	FAIL_IF(p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY);

	if (p_data.get_type() == Variant::POOL_REAL_ARRAY) {
		// A real array names no segments: it leaves an empty shape, so the
		// bounds and the tree agree.
		_clear();
		configure(Rect2());
		return;
	}

	PoolVector<Vector2> p2arr = p_data;
	int len = p2arr.size();
	FAIL_IF(len % 2);
	// The limit keeps the tree within the depth that _walk's stack can hold.
	FAIL_IF(len / 2 > MAX_SEGMENTS);
	PoolVector<Vector2>::Read arr = p2arr.read();
	const bool points_finite = is_finite(p2arr);
	// A NaN would also upset the ordering of the point map below.
	FAIL_IF(!points_finite);

	_clear();
	if (len == 0) {
		configure(Rect2());
		return;
	}

	// Only exactly equal end points are shared.
	Map<Point2, int> pointmap;
	for (int i = 0; i < len; i += 2) {
		Point2 p1 = arr[i];
		Point2 p2 = arr[i + 1];
		int idx_p1, idx_p2;

		if (pointmap.has(p1)) {
			idx_p1 = pointmap[p1];
		} else {
			// The size is read before the insertion, which would raise it by one. The segments (0,
			// 0)-(1, 0) and (1, 0)-(1, 1) become the index pairs 0, 1 and 1, 2 over three points.
			idx_p1 = pointmap.size();
			pointmap[p1] = idx_p1;
		}

		if (pointmap.has(p2)) {
			idx_p2 = pointmap[p2];
		} else {
			idx_p2 = pointmap.size();
			pointmap[p2] = idx_p2;
		}

		Segment s;
		s.end_index[0] = idx_p1;
		s.end_index[1] = idx_p2;
		segment_list.push_back(s);
	}

	FAIL_IF(point_list.resize(pointmap.size()) != OK);
	Rect2 aabb;
	aabb.position = pointmap.front()->key();
	for (Map<Point2, int>::Element *E = pointmap.front(); E; E = E->next()) {
		aabb.expand_to(E->key());
		// The map runs in key order, while the segments refer to points in order of first
		// appearance, so each point is written to its stored index.
		point_list.write_proxy[E->get()] = E->key();
	}

	int segment_count = segment_list.size();
	// The leaves are a working copy for the builder to sort; segment_list keeps its order.
	Vector<BVH> main_vbh;
	FAIL_IF(main_vbh.resize(segment_count) != OK);
	for (int i = 0; i < segment_count; i++) {
		BVH &leaf = main_vbh.write_proxy[i];
		leaf.bounds.position = point_list[segment_list[i].end_index[0]];
		leaf.bounds.size = Vector2();
		leaf.bounds.expand_to(point_list[segment_list[i].end_index[1]]);
		leaf.left_child = -1;
		leaf.right_child = i;
	}

	_generate_bvh(main_vbh.ptrw(), segment_count, 1);

	// Called last, so owners reacting to the change find the points, segments and tree complete.
	configure(aabb);
}

// Writes shared points out again as two end points per segment, in the order set_data received
// them.
Variant ConcavePolygonShape2DSW::get_data() const {
	PoolVector<Vector2> rsegments;
	int len = segment_list.size();
	FAIL_IF_V(rsegments.resize(len * 2) != OK, Variant());
	{
		PoolVector<Vector2>::Write w = rsegments.write();
		for (int i = 0; i < len; i++) {
			w[(i << 1) + 0] = point_list[segment_list[i].end_index[0]];
			w[(i << 1) + 1] = point_list[segment_list[i].end_index[1]];
		}
	}
	return rsegments;
}
