// Two 3D physics shapes of any kind made from a byte stream through their
// set_data: planes, rays, spheres, boxes, capsules, convex clouds of 0 to 48
// points, face lists whose length is no multiple of three, height maps with
// missing keys, wrong or huge sizes and short height lists, with values that
// are zero, negative, tiny, huge, infinite or NaN; placed by rotated,
// mirrored, zero-scale or far-off (1e30) transforms with a remembered axis
// and margins; into the separating-axis solver both ways round, GJK, and the
// shapes' own queries. Everything must return; the solver must answer the
// same with and without a contact callback and for (A, B) and (B, A), both
// with the remembered axis and without it (the two may differ: a remembered
// axis that separates is a true separation, which the solver's own axes can
// miss under a non-uniform scale), unless the touch has no depth; for
// inputs of sane magnitude contacts and closest points must be finite.
//
// Layout: per shape a kind byte, a form byte and its values; per shape a
// transform (a mode byte and values); the remembered axis; two margins. A
// value is two bytes: 0x7FFF NaN, 0x7FFE infinity, 0x7FFD 1e30, 0x7FFC
// 1e-30, 0x7FFB 1e12, otherwise the signed number / 64.
#include "fuzz_target.h"

#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/gjk_epa.h"
#include "servers/physics/shape_sw.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The most points a cloud or face list of the stream holds: enough for every
// edge case, few enough to keep a run quick (hulls cost more than n log n).
constexpr int COLLISION_3D_MAX_POINTS = 48;
// The support points a solver may ask for.
constexpr int COLLISION_3D_MAX_SUPPORTS = 16;

struct Collision3DReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
	// Whether every value read so far is of a magnitude the solver is meant
	// for; only then must the results be finite.
	bool sane = true;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }

	real_t value() {
		const int v = int16_t(byte() | (byte() << 8));
		real_t r;
		switch (v) {
			case 0x7FFF: r = NAN; break;
			case 0x7FFE: r = INFINITY; break;
			case 0x7FFD: r = 1e30f; break;
			case 0x7FFC: r = 1e-30f; break;
			case 0x7FFB: r = 1e12f; break;
			default: r = real_t(v) / 64; break;
		}
		if (!(std::abs(r) <= 1e4f) || (r != 0 && std::abs(r) < 1e-4f)) {
			sane = false;
		}
		return r;
	}

	Vector3 vector() {
		const real_t x = value();
		const real_t y = value();
		return Vector3(x, y, value());
	}
};

ShapeSW *collision_3d_make_shape(Collision3DReader &r) {
	const int kind = r.byte() % 8;
	const uint8_t form = r.byte();
	ShapeSW *shape = nullptr;
	Variant data;
	switch (kind) {
		case 0: {
			shape = new PlaneShapeSW;
			const Vector3 n = r.vector();
			data = Plane(n, r.value());
		} break;
		case 1: {
			shape = new RayShapeSW;
			Dictionary d;
			if (!(form & 2)) {
				d["length"] = r.value();
			}
			d["slips_on_slope"] = bool(form & 4);
			data = d;
		} break;
		case 2: {
			shape = new SphereShapeSW;
			data = r.value();
		} break;
		case 3: {
			shape = new BoxShapeSW;
			data = r.vector();
		} break;
		case 4: {
			shape = new CapsuleShapeSW;
			Dictionary d;
			if (!(form & 2)) {
				d["radius"] = r.value();
			}
			if (!(form & 4)) {
				d["height"] = r.value();
			}
			data = d;
		} break;
		case 5: {
			shape = new ConvexPolygonShapeSW;
			PoolVector<Vector3> points;
			const int count = r.byte() % (COLLISION_3D_MAX_POINTS + 1);
			for (int i = 0; i < count; i++) {
				points.push_back(r.vector());
			}
			data = points;
		} break;
		case 6: {
			shape = new ConcavePolygonShapeSW;
			PoolVector<Vector3> faces;
			// Any count: a remainder that is no whole face must be refused.
			const int count = r.byte() % (COLLISION_3D_MAX_POINTS + 1);
			for (int i = 0; i < count; i++) {
				faces.push_back(r.vector());
			}
			data = faces;
		} break;
		default: {
			shape = new HeightMapShapeSW;
			Dictionary d;
			static const int sizes[8] = { 0, 1, 2, 3, 4, -1, 65536, 1 << 30 };
			const int width = sizes[form % 8];
			const int depth = sizes[(form >> 3) % 8];
			if (!(form & 0x40)) {
				d["width"] = width;
			}
			d["depth"] = depth;
			d["cell_size"] = r.value();
			PoolVector<real_t> heights;
			const int count = r.byte() % 33;
			for (int i = 0; i < count; i++) {
				heights.push_back(r.value());
			}
			if (!(form & 0x80)) {
				d["heights"] = heights;
			}
			data = d;
		} break;
	}
	// Now and then a value of the wrong type, which must be refused.
	if (form & 1) {
		shape->set_data(form & 8 ? Variant() : Variant(Vector3(1, 1, 1)));
	}
	shape->set_data(data);
	shape->get_data();
	return shape;
}

Transform collision_3d_transform(Collision3DReader &r) {
	const uint8_t mode = r.byte() % 5;
	const Vector3 axis = r.vector();
	const real_t angle = r.value();
	const Vector3 origin = r.vector();
	Basis b;
	if (axis.length() > 0.001f && std::isfinite(axis.length())) {
		b = Basis(axis.normalized(), angle);
	}
	Transform t(b, origin);
	switch (mode) {
		case 1: // Mirrored.
			t.basis.set_axis(0, -t.basis.get_axis(0));
			break;
		case 2: // Far from the origin.
			t.origin += Vector3(1e30f, -1e30f, 1e30f);
			r.sane = false;
			break;
		case 3: // Scaled, possibly to nothing along an axis.
			t.basis.scale(r.vector());
			break;
		case 4: // Any nine numbers.
			for (int i = 0; i < 3; i++) {
				t.basis.set_axis(i, r.vector());
			}
			break;
		default:
			break;
	}
	return t;
}

struct Collision3DContacts {
	std::vector<Vector3> points;

	static void add(const Vector3 &p_a, const Vector3 &p_b, void *p_userdata) {
		Collision3DContacts *c = static_cast<Collision3DContacts *>(p_userdata);
		c->points.push_back(p_a);
		c->points.push_back(p_b);
	}
};

// A transform the solver is meant for: no zero or far-off basis.
bool collision_3d_regular(const Transform &p_t) {
	const real_t det = p_t.basis.determinant();
	return std::isfinite(det) && std::abs(det) > 1e-3f && std::abs(det) < 1e6f;
}

// Whether every contact of the pair (the order given) is a touch of no
// depth. The solver's separation test rounds differently with the shapes
// swapped, so such a touch (a shared corner or edge) may count one way round
// and not the other; a contact of any depth must be seen both ways.
bool collision_3d_grazing(const ShapeSW *p_a, const Transform &p_xform_a, const ShapeSW *p_b, const Transform &p_xform_b, const Vector3 *p_axis, real_t p_margin_a, real_t p_margin_b) {
	Vector3 axis = p_axis ? *p_axis : Vector3();
	Collision3DContacts contacts;
	CollisionSolverSW::solve_static(p_a, p_xform_a, p_b, p_xform_b, Collision3DContacts::add, &contacts, p_axis ? &axis : nullptr, p_margin_a, p_margin_b);
	for (size_t i = 0; i + 1 < contacts.points.size(); i += 2) {
		const real_t depth = (contacts.points[i] - contacts.points[i + 1]).length();
		if (!(depth <= 1e-4f * (1 + contacts.points[i].length()))) {
			return false;
		}
	}
	return true;
}

void collision_3d_query_shape(const ShapeSW *p_shape, Collision3DReader &r) {
	const Vector3 dir = r.vector();
	Vector3 supports[COLLISION_3D_MAX_SUPPORTS];
	int count = 0;
	if (is_finite(dir) && dir.length() > 0.001f) {
		p_shape->get_supports(dir.normalized(), COLLISION_3D_MAX_SUPPORTS, supports, count);
		if (count < 0 || count > COLLISION_3D_MAX_SUPPORTS) {
			abort();
		}
		real_t lo = 0, hi = 0;
		p_shape->project_range(dir.normalized(), Transform(), lo, hi);
	}
	Vector3 point, normal;
	const Vector3 from = r.vector();
	p_shape->intersect_segment(from, r.vector(), point, normal);
	p_shape->intersect_point(from);
	p_shape->get_closest_point_to(from);
	p_shape->get_moment_of_inertia(1);
}

} // namespace

TANDU_FUZZ_TARGET(collision_3d) {
	Collision3DReader r{ data, size };
	std::unique_ptr<ShapeSW> a(collision_3d_make_shape(r));
	std::unique_ptr<ShapeSW> b(collision_3d_make_shape(r));
	const Transform xform_a = collision_3d_transform(r);
	const Transform xform_b = collision_3d_transform(r);
	const Vector3 axis = r.vector();
	const real_t margin_a = r.value();
	const real_t margin_b = r.value();
	const bool regular = collision_3d_regular(xform_a) && collision_3d_regular(xform_b);

	Vector3 axis_with = axis;
	Collision3DContacts contacts;
	const bool with = CollisionSolverSW::solve_static(a.get(), xform_a, b.get(), xform_b, Collision3DContacts::add, &contacts, &axis_with, margin_a, margin_b);
	Vector3 axis_without = axis;
	const bool without = CollisionSolverSW::solve_static(a.get(), xform_a, b.get(), xform_b, nullptr, nullptr, &axis_without, margin_a, margin_b);
	if (with != without) {
		abort();
	}
	if (!with && !contacts.points.empty()) {
		abort();
	}
	Collision3DContacts reversed;
	const bool swapped = CollisionSolverSW::solve_static(b.get(), xform_b, a.get(), xform_a, Collision3DContacts::add, &reversed, nullptr, margin_b, margin_a);
	const bool unhinted = CollisionSolverSW::solve_static(a.get(), xform_a, b.get(), xform_b, nullptr, nullptr, nullptr, margin_a, margin_b);
	Vector3 axis_swapped = axis;
	const bool swapped_hinted = CollisionSolverSW::solve_static(b.get(), xform_b, a.get(), xform_a, nullptr, nullptr, &axis_swapped, margin_b, margin_a);
	if (r.sane && regular) {
		if (swapped != unhinted && !(unhinted ? collision_3d_grazing(a.get(), xform_a, b.get(), xform_b, nullptr, margin_a, margin_b) : collision_3d_grazing(b.get(), xform_b, a.get(), xform_a, nullptr, margin_b, margin_a))) {
			abort();
		}
		if (swapped_hinted != with && !(with ? collision_3d_grazing(a.get(), xform_a, b.get(), xform_b, &axis, margin_a, margin_b) : collision_3d_grazing(b.get(), xform_b, a.get(), xform_a, &axis, margin_b, margin_a))) {
			abort();
		}
		for (const Vector3 &p : contacts.points) {
			if (!is_finite(p)) {
				abort();
			}
		}
	}

	Vector3 closest_a, closest_b;
	const AABB hint = AABB(xform_a.origin, Vector3()).merge(AABB(xform_b.origin, Vector3()));
	if (CollisionSolverSW::solve_distance(a.get(), xform_a, b.get(), xform_b, closest_a, closest_b, hint, nullptr)) {
		if (r.sane && regular && !a->is_concave() && !b->is_concave() && (!is_finite(closest_a) || !is_finite(closest_b))) {
			abort();
		}
	}

	collision_3d_query_shape(a.get(), r);
	collision_3d_query_shape(b.get(), r);
	return 0;
}
