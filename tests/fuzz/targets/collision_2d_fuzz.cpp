// Two 2D physics shapes of any kind made from a byte stream, with parameters
// that are zero, negative, tiny, huge, infinite or NaN, polygons of 0 to 64
// points (repeated, collinear, clockwise, not convex) and odd concave lists,
// placed by mirrored, skewed, zero-scale or far-off transforms, with motions,
// margins and a remembered axis, into set_data and then the collision solver.
// The solver must return, answer the same with and without a contact
// callback, and, for inputs of sane magnitude, hand over only finite
// contacts.
//
// Layout: per shape a kind byte, a form byte and its values; then per shape
// a transform (a mode byte and values), a motion and a margin; then the
// remembered axis. A value is two bytes: 0x7FFF NaN, 0x7FFE infinity,
// 0x7FFD 1e30, 0x7FFC 1e-30, 0x7FFB 1e12, otherwise the signed number / 64.
#include "fuzz_target.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The most points a polygon of the stream holds: enough for every edge
// case, few enough to keep a run quick (pairs of polygons cost n times m).
constexpr int COLLISION_2D_MAX_POINTS = 64;

struct Collision2DReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
	// Whether every value read so far is of a magnitude the solver is meant
	// for; only then must the contacts be finite.
	bool sane = true;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }

	real_t value() {
		int v = int16_t(byte() | (byte() << 8));
		real_t r;
		switch (v) {
			case 0x7FFF: r = NAN; break;
			case 0x7FFE: r = INFINITY; break;
			case 0x7FFD: r = 1e30f; break;
			case 0x7FFC: r = 1e-30f; break;
			case 0x7FFB: r = 1e12f; break;
			default: r = real_t(v) / 64; break;
		}
		if (!(std::abs(r) <= 1e6f) || (r != 0 && std::abs(r) < 1e-6f)) {
			sane = false;
		}
		return r;
	}

	Vector2 vector() {
		real_t x = value();
		return Vector2(x, value());
	}
};

Shape2DSW *collision_2d_make_shape(Collision2DReader &r) {
	int kind = r.byte() % 8;
	uint8_t form = r.byte();
	Shape2DSW *shape = nullptr;
	Variant data;
	switch (kind) {
		case 0: {
			shape = new LineShape2DSW;
			Array a;
			a.push_back(r.vector());
			a.push_back(r.value());
			data = a;
		} break;
		case 1: {
			shape = new RayShape2DSW;
			Dictionary d;
			d["length"] = r.value();
			d["slips_on_slope"] = bool(form & 2);
			data = d;
		} break;
		case 2: {
			shape = new SegmentShape2DSW;
			Vector2 a = r.vector();
			data = Rect2(a, r.vector());
		} break;
		case 3: {
			shape = new CircleShape2DSW;
			data = r.value();
		} break;
		case 4: {
			shape = new RectangleShape2DSW;
			data = r.vector();
		} break;
		case 5: {
			shape = new CapsuleShape2DSW;
			data = r.vector();
		} break;
		default: {
			shape = kind == 6 ? static_cast<Shape2DSW *>(new ConvexPolygonShape2DSW) : new ConcavePolygonShape2DSW;
			int count = r.byte() % (COLLISION_2D_MAX_POINTS + 1);
			if (form & 2) {
				// Positions with their normals, as reals (a count that is no
				// multiple of four leaves a remainder).
				PoolVector<real_t> reals;
				for (int i = 0; i < count * 4 + (form >> 6); i++) {
					reals.push_back(r.value());
				}
				data = reals;
			} else {
				PoolVector<Vector2> points;
				for (int i = 0; i < count; i++) {
					points.push_back(r.vector());
				}
				data = points;
			}
		} break;
	}
	// Now and then a value of the wrong type, which must be refused.
	if (form & 1) {
		shape->set_data(form & 4 ? Variant() : Variant(Vector2(1, 1)));
	}
	shape->set_data(data);
	return shape;
}

Transform2D collision_2d_transform(Collision2DReader &r) {
	switch (r.byte() % 5) {
		case 0:
			return Transform2D(r.value(), r.vector());
		case 1: {
			// Mirrored and skewed.
			Transform2D t(r.value(), r.vector());
			t.columns[0] = -t.columns[0];
			t.columns[1] += t.columns[0] * r.value();
			return t;
		}
		case 2: {
			// Far from the origin.
			Transform2D t(r.value(), r.vector());
			t.columns[2] += Vector2(1e12f, -1e12f);
			r.sane = false;
			return t;
		}
		case 3: {
			// Scaled, possibly to nothing.
			Transform2D t(r.value(), r.vector());
			t.scale_basis(r.vector());
			return t;
		}
		default: {
			Transform2D t;
			for (int i = 0; i < 3; i++) {
				t.columns[i] = r.vector();
			}
			return t;
		}
	}
}

struct Collision2DContacts {
	std::vector<Vector2> points;

	static void add(const Vector2 &p_a, const Vector2 &p_b, void *p_userdata) {
		Collision2DContacts *c = static_cast<Collision2DContacts *>(p_userdata);
		c->points.push_back(p_a);
		c->points.push_back(p_b);
	}
};

} // namespace

TANDU_FUZZ_TARGET(collision_2d) {
	Collision2DReader r{ data, size };
	std::unique_ptr<Shape2DSW> a(collision_2d_make_shape(r));
	std::unique_ptr<Shape2DSW> b(collision_2d_make_shape(r));
	Transform2D xform_a = collision_2d_transform(r);
	Transform2D xform_b = collision_2d_transform(r);
	Vector2 motion_a = r.vector();
	Vector2 motion_b = r.vector();
	real_t margin_a = r.value();
	real_t margin_b = r.value();
	Vector2 axis = r.vector();

	Vector2 axis_with = axis;
	Collision2DContacts contacts;
	bool with = CollisionSolver2DSW::solve(a.get(), xform_a, motion_a, b.get(), xform_b, motion_b, Collision2DContacts::add, &contacts, &axis_with, margin_a, margin_b);
	Vector2 axis_without = axis;
	bool without = CollisionSolver2DSW::solve(a.get(), xform_a, motion_a, b.get(), xform_b, motion_b, nullptr, nullptr, &axis_without, margin_a, margin_b);
	if (with != without) {
		abort();
	}
	if (!with && !contacts.points.empty()) {
		abort();
	}
	if (r.sane) {
		for (const Vector2 &p : contacts.points) {
			if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
				abort();
			}
		}
	}
	return 0;
}
