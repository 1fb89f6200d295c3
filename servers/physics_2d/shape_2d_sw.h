#pragma once

#include "core/map.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/rid.h"
#include "core/vector.h"
#include "core/pointer_table.h"
#include "servers/physics_2d/shape_owner_2d_sw.h"
#include "servers/physics_2d_server.h"

// The shapes of the software 2D physics server: the object behind a shape RID,
// with the geometric queries the collision solver, the bodies and the space
// queries ask of it. Everything here runs on the thread that steps the
// server; nothing locks.
//
// Every kind answers supports, range projections, segment tests, containment
// and inertia through the virtual operations. The separating-axis pair tests
// are templates over the concrete kinds and call each kind's inline
// project_range and project_range_cast directly, without the virtual call.

// A direction within this cosine of an edge normal is answered with the whole
// edge (two supports) rather than one point: two supports make a face contact,
// which keeps a resting box from rocking on one corner. Compared in double
// precision against float dot products.
constexpr double SHAPE_2D_EDGE_SUPPORT_COSINE = 0.99998;
// The same bound as a sine: a motion this close to perpendicular to a
// direction stretches a swept shape's support into an edge along the motion.
constexpr double SHAPE_2D_EDGE_SUPPORT_SINE = 1.0 - SHAPE_2D_EDGE_SUPPORT_COSINE;

class Shape2DSW : public RID_Data {
	RID self;
	Rect2 aabb;
	bool configured = false;
	real_t custom_bias = 0;
	// Each owner's count of uses: a level's crates share one shape by the
	// thousand.
	PointerTable<ShapeOwner2DSW, int, ShapeOwner2DSWCreationOrder> owners;

protected:
	// Called by each kind's set_data once it accepted its argument: stores the
	// local bounds, marks the shape configured and tells every owner, the
	// first made first.
	void configure(const Rect2 &p_aabb);

public:
	// The range of a shape swept by p_cast: the union of its ranges at the
	// transform and at the transform moved by the cast. T is the concrete
	// kind, so its own inline project_range is used.
	template <class T>
	static _FORCE_INLINE_ void project_range_cast_of(const T *p_shape, const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) {
		real_t mina, maxa;
		real_t minb, maxb;
		Transform2D ofsb = p_transform;
		ofsb.columns[2] += p_cast;
		p_shape->project_range(p_normal, p_transform, mina, maxa);
		p_shape->project_range(p_normal, ofsb, minb, maxb);
		r_min = MIN(mina, minb);
		r_max = MAX(maxa, maxb);
	}

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	virtual Physics2DServer::ShapeType get_type() const = 0;
	virtual bool is_concave() const { return false; }

	// p_point is in the shape's local frame.
	virtual bool contains_point(const Vector2 &p_point) const = 0;

	// Range of the shape placed by p_transform along the world direction
	// p_normal (not normalised here: lengths scale the range).
	virtual void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const = 0;
	virtual void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const = 0;
	// The first point get_supports gives, (0, 0) when it gives none.
	virtual Vector2 get_support(const Vector2 &p_normal) const;
	// The points farthest along the local direction p_normal: one, or two for
	// an edge facing it. r_supports has room for two; r_amount is left
	// untouched when the shape has no point to give.
	virtual void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const = 0;
	// All in the local frame; the outputs are written only on a hit.
	virtual bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const = 0;
	// About the local origin, for a shape placed with the given scale.
	virtual real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const = 0;
	// Replaces the geometry; a refused value reports and changes nothing
	// unless the kind says otherwise.
	virtual void set_data(const Variant &p_data) = 0;
	virtual Variant get_data() const = 0;
	// set_data, unless the shape already holds p_data: the owners are told
	// of a change only, so setting a shape's size again each frame wakes
	// none of the bodies that rest on them.
	void change_data(const Variant &p_data) {
		if (configured && get_data() == p_data) {
			return;
		}
		set_data(p_data);
	}

	// The support set in world space of the shape moving by p_cast along the
	// world direction p_normal: a support the motion runs across becomes an
	// edge along it, and one the motion runs towards moves with it.
	void get_supports_transformed_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_xform, Vector2 *r_supports, int &r_amount) const;

	_FORCE_INLINE_ const Rect2 &get_aabb() const { return aabb; }
	_FORCE_INLINE_ bool is_configured() const { return configured; }

	void set_custom_bias(real_t p_bias) { custom_bias = p_bias; }
	real_t get_custom_bias() const { return custom_bias; }

	// One use more or less; an owner is in the table while it holds a use.
	void add_owner(ShapeOwner2DSW *p_owner);
	void remove_owner(ShapeOwner2DSW *p_owner);
	bool is_owner(ShapeOwner2DSW *p_owner) const;
	// The owner's uses, 0 for one that holds none.
	int get_owner_uses(ShapeOwner2DSW *p_owner) const;
	int get_owner_count() const { return owners.size(); }
	// In the order the owners were made.
	Vector<ShapeOwner2DSW *> get_owners() const { return owners.get_keys(); }

	Shape2DSW() {}
	// The server asks every owner to drop the shape first; a shape destroyed
	// with owners left reports it.
	virtual ~Shape2DSW();
};

// A half-plane: the points p with normal . p < d are solid. Handled by the
// collision solver's own line routine, never by the separating-axis tests.
class LineShape2DSW final : public Shape2DSW {
	Vector2 normal;
	real_t d = 0;

public:
	_FORCE_INLINE_ Vector2 get_normal() const { return normal; }
	_FORCE_INLINE_ real_t get_d() const { return d; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_LINE; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override;
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override { return 0; }

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	// Unbounded: the widest range whatever the direction.
	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_min = -1e10;
		r_max = 1e10;
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range(p_normal, p_transform, r_min, r_max);
	}
};

// A ray from the local origin along local +y. Handled by the collision
// solver's ray routine.
class RayShape2DSW final : public Shape2DSW {
	real_t length = 0;
	bool slips_on_slope = false;

public:
	_FORCE_INLINE_ real_t get_length() const { return length; }
	_FORCE_INLINE_ bool get_slips_on_slope() const { return slips_on_slope; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_RAY; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override { return false; }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override { return false; }
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override { return 0; }

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_max = p_normal.dot(p_transform.get_origin());
		r_min = p_normal.dot(p_transform.xform(Vector2(0, length)));
		if (r_max < r_min) {
			SWAP(r_max, r_min);
		}
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max);
	}
};

class SegmentShape2DSW final : public Shape2DSW {
	Vector2 a;
	Vector2 b;
	Vector2 n;

public:
	_FORCE_INLINE_ const Vector2 &get_a() const { return a; }
	_FORCE_INLINE_ const Vector2 &get_b() const { return b; }
	_FORCE_INLINE_ const Vector2 &get_normal() const { return n; }

	// The world normal, from the transformed ends (the stored one is not
	// used, so skew and mirroring keep it perpendicular); (0, 0) for a
	// segment of no length.
	_FORCE_INLINE_ Vector2 get_xformed_normal(const Transform2D &p_xform) const {
		return (p_xform.xform(b) - p_xform.xform(a)).normalized().tangent();
	}

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_SEGMENT; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override { return false; }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		r_max = p_normal.dot(p_transform.xform(a));
		r_min = p_normal.dot(p_transform.xform(b));
		if (r_max < r_min) {
			SWAP(r_max, r_min);
		}
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max);
	}

	SegmentShape2DSW() {}
	// The pieces a concave shape hands out: never configured, never owned.
	SegmentShape2DSW(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_n) :
			a(p_a), b(p_b), n(p_n) {}
};

class CircleShape2DSW final : public Shape2DSW {
	real_t radius = 0;

public:
	_FORCE_INLINE_ real_t get_radius() const { return radius; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CIRCLE; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override;
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	// Exact also under scale and shear: the half width along the axis is the
	// radius times the length of the axis carried into the local frame.
	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		real_t d = p_normal.dot(p_transform.get_origin());
		Vector2 local_normal = p_transform.basis_xform_inv(p_normal);
		real_t scaled_radius = radius * local_normal.length();
		r_min = d - scaled_radius;
		r_max = d + scaled_radius;
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max);
	}
};

class RectangleShape2DSW final : public Shape2DSW {
	Vector2 half_extents;

	// The corner in the quadrant of a local point; a coordinate of exactly 0
	// takes the positive side.
	_FORCE_INLINE_ Vector2 _quadrant_corner(const Vector2 &p_local) const {
		return Vector2(p_local.x < 0 ? -half_extents.x : half_extents.x, p_local.y < 0 ? -half_extents.y : half_extents.y);
	}

public:
	_FORCE_INLINE_ const Vector2 &get_half_extents() const { return half_extents; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_RECTANGLE; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override;
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		// The corners' projections are the centre's plus or minus the two
		// half extents projected: their extremes are the centre's plus and
		// minus the sum of the magnitudes, without a branch per corner.
		real_t centre = p_normal.dot(p_transform.get_origin());
		real_t reach = Math::abs(p_normal.dot(p_transform.columns[0]) * half_extents.x) + Math::abs(p_normal.dot(p_transform.columns[1]) * half_extents.y);
		r_min = centre - reach;
		r_max = centre + reach;
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max);
	}

	// The unit axis from a world point towards the corner in its quadrant of
	// the rectangle's frame; (0, 0) for a point on that corner.
	_FORCE_INLINE_ Vector2 get_circle_axis(const Transform2D &p_xform, const Transform2D &p_xform_inv, const Vector2 &p_circle) const {
		Vector2 local = p_xform_inv.xform(p_circle);
		return (p_xform.xform(_quadrant_corner(local)) - p_circle).normalized();
	}

	// The unit axis from the other rectangle's corner facing this one's centre
	// to this one's corner facing the other's centre.
	_FORCE_INLINE_ Vector2 get_box_axis(const Transform2D &p_xform, const Transform2D &p_xform_inv, const RectangleShape2DSW *p_B, const Transform2D &p_B_xform, const Transform2D &p_B_xform_inv) const {
		Vector2 a = p_xform.xform(_quadrant_corner(p_xform_inv.xform(p_B_xform.get_origin())));
		Vector2 b = p_B_xform.xform(p_B->_quadrant_corner(p_B_xform_inv.xform(p_xform.get_origin())));
		return (a - b).normalized();
	}
};

// A segment from (0, -height/2) to (0, height/2) swept by a disc of radius.
class CapsuleShape2DSW final : public Shape2DSW {
	real_t radius = 0;
	real_t height = 0;

public:
	_FORCE_INLINE_ real_t get_radius() const { return radius; }
	_FORCE_INLINE_ real_t get_height() const { return height; }

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CAPSULE; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override;
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	// The farthest local point along the direction carried into the local
	// frame, and its mirror through the centre.
	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		Vector2 n = p_transform.basis_xform_inv(p_normal).normalized();
		real_t h = (n.y > 0) ? height : -height;
		n *= radius;
		n.y += h * 0.5;
		r_max = p_normal.dot(p_transform.xform(n));
		r_min = p_normal.dot(p_transform.xform(-n));
		if (r_max < r_min) {
			SWAP(r_max, r_min);
		}
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max);
	}
};

// Vertices with the outward normal of the edge each starts (outward for a
// counter-clockwise list; neither winding nor convexity is checked).
class ConvexPolygonShape2DSW final : public Shape2DSW {
public:
	struct Point {
		Vector2 vertex;
		Vector2 edge_normal; // Of the edge from this vertex to the next.
	};

private:
	Point *point_array = nullptr; // Owned; null exactly when point_count is 0.
	int point_count = 0;

	void _clear_points();

public:
	_FORCE_INLINE_ int get_point_count() const { return point_count; }
	// No range check: 0 <= p_idx < get_point_count().
	_FORCE_INLINE_ const Vector2 &get_point(int p_idx) const { return point_array[p_idx].vertex; }
	_FORCE_INLINE_ const Vector2 &get_segment_normal(int p_idx) const { return point_array[p_idx].edge_normal; }
	// The world normal of edge p_idx from the transformed vertices (the
	// stored normals are not used, so skew and mirroring are followed).
	_FORCE_INLINE_ Vector2 get_xformed_segment_normal(const Transform2D &p_xform, int p_idx) const {
		Vector2 a = point_array[p_idx].vertex;
		p_idx++;
		Vector2 b = point_array[p_idx == point_count ? 0 : p_idx].vertex;
		return (p_xform.xform(b) - p_xform.xform(a)).normalized().tangent();
	}

	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CONVEX_POLYGON; }

	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast(p_cast, p_normal, p_transform, r_min, r_max); }
	bool contains_point(const Vector2 &p_point) const override;
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override;

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	// A polygon without points has no range; it projects as its local origin
	// so that no caller reads a vertex it does not have (the pair tests never
	// collide it at all).
	_FORCE_INLINE_ void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		if (unlikely(point_count == 0)) {
			r_min = r_max = p_normal.dot(p_transform.get_origin());
			return;
		}
		// Projected through the basis once: each vertex then costs two
		// products instead of a transform and a dot product.
		real_t base = p_normal.dot(p_transform.get_origin());
		Vector2 local_normal = p_transform.basis_xform_inv(p_normal);
		r_min = r_max = local_normal.dot(point_array[0].vertex);
		for (int i = 1; i < point_count; i++) {
			real_t d = local_normal.dot(point_array[i].vertex);
			if (d > r_max) {
				r_max = d;
			}
			if (d < r_min) {
				r_min = d;
			}
		}
		r_min += base;
		r_max += base;
	}
	_FORCE_INLINE_ void project_range_cast(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const {
		project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max);
	}

	ConvexPolygonShape2DSW() {}
	~ConvexPolygonShape2DSW();
};

// A shape the collision solver splits into convex pieces near the other shape.
class ConcaveShape2DSW : public Shape2DSW {
public:
	// Receives each piece; the piece lives only during the call.
	typedef void (*Callback)(void *p_userdata, Shape2DSW *p_convex);

	bool is_concave() const override { return true; }
	// Hands every piece that may touch p_local_aabb (the shape's frame).
	virtual void cull(const Rect2 &p_local_aabb, Callback p_callback, void *p_userdata) const = 0;
};

// A soup of segments with shared end points and a bounding-volume tree over
// the segments.
class ConcavePolygonShape2DSW final : public ConcaveShape2DSW {
public:
	struct Segment {
		int end_index[2]; // Into point_list.
	};

	// A node of the tree. A leaf has left -1 and right its segment's index.
	// Each subtree is one run of nodes: the node, its whole left subtree,
	// then its whole right subtree.
	struct BVH {
		Rect2 bounds;
		int left_child = -1;
		int right_child = -1;
	};

	// The walk packs a node index and a step into one 32-bit stack entry; the
	// node index takes the low 29 bits, so a shape holds at most half that
	// many segments (a tree of n leaves has 2n - 1 nodes).
	static const int MAX_SEGMENTS = 1 << 28;

private:
	Vector<Segment> segment_list;
	Vector<Point2> point_list; // Distinct end points, in order of first use.
	Vector<BVH> bvh_nodes; // Node 0 is the root.
	int tree_depth = 1; // Levels on the longest path, the root's counted.

	int _generate_bvh(BVH *p_bvh, int p_len, int p_depth);
	void _clear();

	// The shared tree walk of cull and intersect_segment: p_test decides
	// whether a node passes, p_leaf handles a passing leaf's segment.
	template <class Test, class Leaf>
	void _walk(const Test &p_test, const Leaf &p_leaf) const;

public:
	Physics2DServer::ShapeType get_type() const override { return Physics2DServer::SHAPE_CONCAVE_POLYGON; }

	// The range over the end points (a shape without any projects as its
	// local origin).
	virtual void project_range(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const;
	void project_rangev(const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range(p_normal, p_transform, r_min, r_max); }
	void project_range_castv(const Vector2 &p_cast, const Vector2 &p_normal, const Transform2D &p_transform, real_t &r_min, real_t &r_max) const override { project_range_cast_of(this, p_cast, p_normal, p_transform, r_min, r_max); }

	bool contains_point(const Vector2 &p_point) const override { return false; }
	void get_supports(const Vector2 &p_normal, Vector2 *r_supports, int &r_amount) const override;
	bool intersect_segment(const Vector2 &p_begin, const Vector2 &p_end, Vector2 &r_point, Vector2 &r_normal) const override;
	real_t get_moment_of_inertia(real_t p_mass, const Size2 &p_scale) const override { return 0; }

	void set_data(const Variant &p_data) override;
	Variant get_data() const override;

	void cull(const Rect2 &p_local_aabb, Callback p_callback, void *p_userdata) const override;

	// For tests of the tree's layout.
	const Vector<Segment> &get_segments() const { return segment_list; }
	const Vector<Point2> &get_points() const { return point_list; }
	const Vector<BVH> &get_bvh() const { return bvh_nodes; }
	int get_tree_depth() const { return tree_depth; }
};
