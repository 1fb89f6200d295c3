// Sequences of 2D physics server calls made from a byte stream: every kind
// of object made and freed (freed twice, used after freeing, handles of the
// wrong kind), shapes, spaces, bodies, areas and joints wired to each other
// and to freed ones, values that are zero, negative, tiny, huge, infinite or
// NaN, objects moved between spaces, steps of any length (0, negative, NaN)
// between syncs and flushes, queries and motion tests. The server must
// return from every call, and while every value given was of sane magnitude
// every body's transform and velocity must stay finite.
//
// Layout: a sequence of calls of 22 bytes each: the operation, three object
// picks (an index into the handles made so far, live or freed; 0xFF the
// empty handle), a choice byte and a flags byte, and eight values of two
// bytes: 0x7FFF NaN, 0x7FFE infinity, 0x7FFD 1e30, 0x7FFC 1e-30, otherwise
// the signed number / 16. A short last call reads zeros.
#include "fuzz_target.h"

#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d_direct_space_state.h"

#include <cmath>
#include <vector>

namespace {

// Calls in one input: enough for long chains of dependent calls, few enough
// to keep a run quick.
constexpr int PHYSICS_2D_FUZZ_MAX_CALLS = 256;
constexpr int PHYSICS_2D_FUZZ_VALUES = 8;

// One call's arguments, read in order before the call.
struct Physics2DFuzzCall {
	uint8_t op = 0;
	uint8_t picks[3] = {};
	uint8_t choice = 0;
	uint8_t flags = 0;
	real_t f[PHYSICS_2D_FUZZ_VALUES] = {};

	Vector2 vec(int p_at) const { return Vector2(f[p_at], f[p_at + 1]); }
	Transform2D xform(int p_at) const { return Transform2D(f[p_at], vec(p_at + 1)); }
	bool flag(int p_bit) const { return (flags >> p_bit) & 1; }
};

struct Physics2DFuzzReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
	// Whether every value read so far is one a game would hand in, where the
	// engine promises finite results.
	bool sane = true;

	bool more() const { return pos < size; }
	uint8_t byte() { return pos < size ? data[pos++] : 0; }

	real_t value() {
		const int v = int16_t(byte() | (byte() << 8));
		real_t r;
		switch (v) {
			case 0x7FFF: r = NAN; break;
			case 0x7FFE: r = INFINITY; break;
			case 0x7FFD: r = 1e30f; break;
			case 0x7FFC: r = 1e-30f; break;
			default: r = real_t(v) / 16; break;
		}
		if (!(std::abs(r) <= 1000) || (r != 0 && std::abs(r) < 0.05f)) {
			sane = false;
		}
		return r;
	}

	Physics2DFuzzCall call() {
		Physics2DFuzzCall c;
		c.op = byte();
		for (uint8_t &p : c.picks) {
			p = byte();
		}
		c.choice = byte();
		c.flags = byte();
		for (real_t &v : c.f) {
			v = value();
		}
		return c;
	}
};

} // namespace

TANDU_FUZZ_TARGET(physics_2d_server) {
	Physics2DFuzzReader r{ data, size };
	Physics2DServerSW *server = memnew(Physics2DServerSW);
	Physics2DServer *ps = server;
	ps->init();
	std::vector<RID> handles;
	std::vector<RID> bodies;

	for (int n = 0; n < PHYSICS_2D_FUZZ_MAX_CALLS && r.more(); n++) {
		const Physics2DFuzzCall c = r.call();
		RID h[3];
		for (int i = 0; i < 3; i++) {
			h[i] = (c.picks[i] == 0xFF || handles.empty()) ? RID() : handles[c.picks[i] % handles.size()];
		}
		switch (c.op % 24) {
			case 0: { // A shape of any kind with its data.
				RID s;
				Variant d;
				switch (c.choice % 6) {
					case 0: s = ps->circle_shape_create(); d = c.f[0]; break;
					case 1: s = ps->rectangle_shape_create(); d = c.vec(0); break;
					case 2: s = ps->segment_shape_create(); d = Rect2(c.vec(0), c.vec(2)); break;
					case 3: s = ps->capsule_shape_create(); d = c.vec(0); break;
					case 4: {
						s = ps->ray_shape_create();
						Dictionary dict;
						dict["length"] = c.f[0];
						d = dict;
					} break;
					default: {
						s = ps->convex_polygon_shape_create();
						PoolVector<Vector2> points;
						for (int i = 0; i < (c.flags % 5) * 2; i += 2) {
							points.push_back(c.vec(i));
						}
						d = points;
					} break;
				}
				ps->shape_set_data(s, d);
				handles.push_back(s);
			} break;
			case 1: {
				const RID space = ps->space_create();
				ps->space_set_active(space, true);
				ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, c.f[0]);
				handles.push_back(space);
			} break;
			case 2: {
				const RID body = ps->body_create();
				ps->body_set_mode(body, Physics2DServer::BodyMode(c.choice % 4));
				handles.push_back(body);
				bodies.push_back(body);
			} break;
			case 3:
				handles.push_back(ps->area_create());
				break;
			case 4:
				ps->body_add_shape(h[0], h[1], c.xform(0));
				break;
			case 5:
				ps->area_add_shape(h[0], h[1], c.xform(0));
				break;
			case 6:
				ps->body_set_space(h[0], h[1]);
				break;
			case 7:
				ps->area_set_space(h[0], h[1]);
				break;
			case 8:
				ps->body_set_state(h[0], Physics2DServer::BODY_STATE_TRANSFORM, c.xform(0));
				break;
			case 9:
				ps->body_set_state(h[0], Physics2DServer::BodyState(1 + c.choice % 4), c.flag(0) ? Variant(c.vec(0)) : Variant(c.f[0]));
				break;
			case 10:
				ps->body_set_param(h[0], Physics2DServer::BodyParameter(c.choice % 8), c.f[0]);
				break;
			case 11:
				ps->body_apply_impulse(h[0], c.vec(0), c.vec(2));
				ps->body_add_force(h[0], c.vec(4), c.vec(6));
				break;
			case 12: {
				const Physics2DServer::AreaParameter param = Physics2DServer::AreaParameter(c.choice % 8);
				ps->area_set_param(h[0], param, param == Physics2DServer::AREA_PARAM_GRAVITY_VECTOR ? Variant(c.vec(0)) : Variant(c.f[0]));
				ps->area_set_space_override_mode(h[0], Physics2DServer::AreaSpaceOverrideMode(c.flags % 5));
			} break;
			case 13: {
				RID joint;
				switch (c.choice % 3) {
					case 0: joint = ps->pin_joint_create(c.vec(0), h[0], h[1]); break;
					case 1: joint = ps->groove_joint_create(c.vec(0), c.vec(2), c.vec(4), h[0], h[1]); break;
					default: joint = ps->damped_spring_joint_create(c.vec(0), c.vec(2), h[0], h[1]); break;
				}
				if (joint.is_valid()) {
					ps->joint_set_param(joint, Physics2DServer::JointParam(c.flags % 3), c.f[6]);
					ps->joint_disable_collisions_between_bodies(joint, c.flag(2));
					handles.push_back(joint);
				}
			} break;
			case 14: // Any handle, live, freed already or empty.
				ps->free(h[0]);
				break;
			case 15:
				ps->sync();
				ps->flush_queries();
				ps->end_sync();
				ps->step(c.f[0]);
				break;
			case 16: {
				Physics2DDirectSpaceState *dss = server->get_space(h[0]) ? ps->space_get_direct_state(h[0]) : nullptr;
				if (!dss) {
					break;
				}
				Physics2DDirectSpaceState::RayResult ray;
				dss->intersect_ray(c.vec(0), c.vec(2), ray);
				Physics2DDirectSpaceState::ShapeResult results[4];
				dss->intersect_point(c.vec(4), results, c.choice % 5);
				dss->intersect_shape(h[1], c.xform(0), c.vec(3), c.f[5], results, 4);
				real_t safe, unsafe;
				dss->cast_motion(h[1], c.xform(0), c.vec(3), c.f[5], safe, unsafe);
				Physics2DDirectSpaceState::ShapeRestInfo rest;
				dss->rest_info(h[1], c.xform(0), c.vec(3), c.f[5], &rest);
				Vector2 points[8];
				int count = 0;
				dss->collide_shape(h[1], c.xform(0), c.vec(3), c.f[5], points, c.choice % 5, count);
			} break;
			case 17: {
				Physics2DServer::MotionResult result;
				ps->body_test_motion(h[0], c.xform(0), c.vec(3), c.flag(0), c.f[5], &result, c.flag(1));
			} break;
			case 18: {
				Physics2DServer::SeparationResult results[4];
				Vector2 recover;
				ps->body_test_ray_separation(h[0], c.xform(0), c.flag(0), recover, results, c.choice % 5, c.f[3]);
			} break;
			case 19: {
				Vector2 points[8];
				int count = 0;
				ps->body_collide_shape(h[0], c.choice % 3, h[1], c.xform(0), c.vec(3), points, 4, count);
				ps->shape_collide(h[1], c.xform(0), c.vec(3), h[2], Transform2D(), c.vec(5), points, c.flags % 5, count);
			} break;
			case 20:
				ps->body_set_shape_disabled(h[0], c.choice % 3, c.flag(0));
				ps->body_set_shape_as_one_way_collision(h[0], c.choice % 3, c.flag(1), c.f[0]);
				if (c.flag(2)) {
					ps->body_remove_shape(h[0], c.choice % 3);
				}
				break;
			case 21:
				ps->body_set_continuous_collision_detection_mode(h[0], Physics2DServer::CCDMode(c.choice % 3));
				ps->body_add_collision_exception(h[0], h[1]);
				ps->body_set_max_contacts_reported(h[0], int(c.flags % 8) - 2);
				break;
			case 22:
				ps->space_set_param(h[0], Physics2DServer::SpaceParameter(c.choice % 8), c.f[0]);
				ps->space_set_active(h[0], c.flag(0));
				break;
			default:
				ps->set_active(c.flag(0));
				break;
		}
		if (!r.sane) {
			continue;
		}
		for (const RID &body : bodies) {
			if (!server->get_body(body)) {
				continue;
			}
			const Transform2D t = ps->body_get_state(body, Physics2DServer::BODY_STATE_TRANSFORM);
			const Vector2 v = ps->body_get_state(body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
			if (!is_finite(t.columns[0]) || !is_finite(t.columns[1]) || !is_finite(t.columns[2]) || !is_finite(v)) {
				abort();
			}
		}
	}
	ps->finish();
	memdelete(server);
	return 0;
}
