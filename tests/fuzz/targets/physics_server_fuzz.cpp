// Sequences of 3D physics server calls made from a byte stream: every kind
// of object made and freed (freed twice, used after freeing, handles of the
// wrong kind), shapes of every kind with any data, spaces, bodies and areas
// wired to each other and to freed ones, values that are zero, negative,
// tiny, huge, infinite or NaN, counts and indices that are negative or huge,
// objects moved between spaces, steps of any length (0, negative, NaN)
// between syncs and flushes, direct state use and motion tests. The server
// must return from every call, and while every value given was of sane
// magnitude every body's transform and velocity must stay finite. Script
// queries get query objects of any content, or none, and any counts.
//
// Layout: a sequence of calls of 30 bytes each: the operation, three object
// picks (an index into the handles made so far, live or freed; 0xFF the
// empty handle), a choice byte and a flags byte, and twelve values of two
// bytes: 0x7FFF NaN, 0x7FFE infinity, 0x7FFD 1e30, 0x7FFC 1e-30, otherwise
// the signed number / 16. A short last call reads zeros.
#include "fuzz_target.h"

#include "core/dictionary.h"
#include "core/math/finite.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_shape_query_parameters.h"

#include <cmath>
#include <vector>

namespace {

// Calls in one input: enough for long chains of dependent calls, few enough
// to keep a run quick.
constexpr int PHYSICS_FUZZ_MAX_CALLS = 256;
constexpr int PHYSICS_FUZZ_VALUES = 12;

struct PhysicsFuzzCall {
	uint8_t op = 0;
	uint8_t picks[3] = {};
	uint8_t choice = 0;
	uint8_t flags = 0;
	real_t f[PHYSICS_FUZZ_VALUES] = {};

	Vector3 vec(int p_at) const { return Vector3(f[p_at], f[p_at + 1], f[p_at + 2]); }
	Transform xform(int p_at) const {
		Basis b;
		if (flag(7)) {
			b = Basis(Vector3(f[p_at], f[p_at + 1], f[p_at + 2]), f[p_at + 3]);
		}
		return Transform(b, vec(p_at + 4));
	}
	bool flag(int p_bit) const { return (flags >> p_bit) & 1; }
};

struct PhysicsFuzzReader {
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

	PhysicsFuzzCall call() {
		PhysicsFuzzCall c;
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

// Big values for counts and indices a script may pass.
int physics_fuzz_count(uint8_t p_choice) {
	static const int counts[8] = { -1, 0, 1, 2, 5, -2147483647 - 1, 2147483647, 1 << 20 };
	return counts[p_choice % 8];
}

} // namespace

TANDU_FUZZ_TARGET(physics_server) {
	PhysicsFuzzReader r{ data, size };
	PhysicsServerSW *server = memnew(PhysicsServerSW);
	PhysicsServer *ps = server;
	ps->init();
	std::vector<RID> handles;
	std::vector<RID> bodies;

	for (int n = 0; n < PHYSICS_FUZZ_MAX_CALLS && r.more(); n++) {
		const PhysicsFuzzCall c = r.call();
		RID h[3];
		for (int i = 0; i < 3; i++) {
			h[i] = (c.picks[i] == 0xFF || handles.empty()) ? RID() : handles[c.picks[i] % handles.size()];
		}
		switch (c.op % 23) {
			case 0: { // A shape of any kind, known or not, with its data.
				const RID s = ps->shape_create(PhysicsServer::ShapeType(int(c.choice % 12) - 1));
				Variant d;
				switch (c.flags % 9) {
					case 0: d = Plane(c.vec(0), c.f[3]); break;
					case 1: d = c.f[0]; break;
					case 2: d = c.vec(0); break;
					case 3: {
						Dictionary dict;
						dict["radius"] = c.f[0];
						dict["height"] = c.f[1];
						dict["length"] = c.f[2];
						d = dict;
					} break;
					case 4:
					case 5: {
						PoolVector<Vector3> points;
						for (int i = 0; i + 2 < (c.choice % 5) * 3 && i + 2 < PHYSICS_FUZZ_VALUES; i += 3) {
							points.push_back(c.vec(i));
						}
						d = points;
					} break;
					case 6: {
						Dictionary dict;
						dict["width"] = physics_fuzz_count(c.choice);
						dict["depth"] = physics_fuzz_count(c.choice >> 3);
						dict["cell_size"] = c.f[0];
						PoolVector<real_t> heights;
						for (int i = 0; i < c.choice % 9; i++) {
							heights.push_back(c.f[1 + i % 8]);
						}
						dict["heights"] = heights;
						d = dict;
					} break;
					case 7: d = Array(); break;
					default: break;
				}
				ps->shape_set_data(s, d);
				ps->shape_get_data(s);
				handles.push_back(s);
			} break;
			case 1: {
				const RID space = ps->space_create();
				ps->space_set_active(space, !c.flag(0));
				ps->area_set_param(space, PhysicsServer::AreaParameter(c.choice % 10), c.f[0]);
				ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, c.vec(1));
				handles.push_back(space);
			} break;
			case 2: {
				const RID body = ps->body_create(PhysicsServer::BodyMode(c.choice % 5), c.flag(0));
				handles.push_back(body);
				bodies.push_back(body);
			} break;
			case 3:
				handles.push_back(ps->area_create());
				break;
			case 4:
				ps->free(h[0]);
				break;
			case 5:
				ps->body_set_space(h[0], h[1]);
				ps->area_set_space(h[0], h[1]);
				break;
			case 6:
				ps->body_add_shape(h[0], h[1], c.xform(0));
				ps->area_add_shape(h[0], h[1], c.xform(4));
				break;
			case 7:
				ps->body_set_shape(h[0], physics_fuzz_count(c.choice), h[1]);
				ps->body_set_shape_transform(h[0], physics_fuzz_count(c.choice), c.xform(0));
				ps->body_get_shape(h[0], physics_fuzz_count(c.flags));
				ps->body_get_shape_transform(h[0], physics_fuzz_count(c.flags));
				ps->area_get_shape(h[0], physics_fuzz_count(c.flags));
				ps->area_get_shape_transform(h[0], physics_fuzz_count(c.flags));
				ps->body_remove_shape(h[0], physics_fuzz_count(c.choice >> 3));
				ps->area_remove_shape(h[0], physics_fuzz_count(c.choice >> 3));
				break;
			case 8:
				ps->body_set_param(h[0], PhysicsServer::BodyParameter(c.choice % 8), c.f[0]);
				ps->body_get_param(h[0], PhysicsServer::BodyParameter(c.choice % 8));
				break;
			case 9:
				ps->body_set_state(h[0], PhysicsServer::BodyState(c.choice % 6), c.flag(0) ? Variant(c.xform(0)) : Variant(c.vec(0)));
				ps->body_get_state(h[0], PhysicsServer::BodyState(c.choice % 6));
				break;
			case 10:
				ps->body_apply_impulse(h[0], c.vec(0), c.vec(3));
				ps->body_apply_central_impulse(h[0], c.vec(6));
				ps->body_apply_torque_impulse(h[0], c.vec(9));
				break;
			case 11:
				ps->body_add_force(h[0], c.vec(0), c.vec(3));
				ps->body_add_central_force(h[0], c.vec(6));
				ps->body_add_torque(h[0], c.vec(9));
				ps->body_set_axis_velocity(h[0], c.vec(0));
				break;
			case 12:
				ps->area_set_param(h[0], PhysicsServer::AreaParameter(c.choice % 10), c.flag(0) ? Variant(c.vec(0)) : Variant(c.f[0]));
				ps->area_set_space_override_mode(h[0], PhysicsServer::AreaSpaceOverrideMode(c.flags % 5));
				ps->area_set_transform(h[0], c.xform(3));
				break;
			case 13:
				for (int i = 0; i < 1 + c.choice % 4; i++) {
					ps->sync();
					ps->flush_queries();
					ps->step(c.flag(0) ? c.f[0] : real_t(1.0 / 60));
				}
				break;
			case 14: {
				ps->flush_queries();
				PhysicsDirectBodyState *state = ps->body_get_direct_state(h[0]);
				if (state) {
					state->set_linear_velocity(c.vec(0));
					state->apply_impulse(c.vec(3), c.vec(6));
					state->get_contact_local_position(physics_fuzz_count(c.choice));
					state->get_contact_collider(physics_fuzz_count(c.choice >> 3));
					state->integrate_forces();
					if (c.flag(1)) {
						state->set_transform(c.xform(0));
					}
				}
			} break;
			case 15: {
				PhysicsServer::MotionResult result;
				ps->body_test_motion(h[0], c.xform(0), c.vec(3), c.flag(0), c.flag(1) ? &result : nullptr, c.flag(2));
				PhysicsServer::SeparationResult results[4];
				Vector3 recover;
				ps->body_test_ray_separation(h[0], c.xform(0), c.flag(0), recover, results, c.choice % 5, c.f[3]);
			} break;
			case 16:
				ps->body_set_shape_disabled(h[0], physics_fuzz_count(c.choice), c.flag(0));
				ps->area_set_shape_disabled(h[0], physics_fuzz_count(c.choice), c.flag(0));
				ps->body_clear_shapes(h[1]);
				break;
			case 17:
				ps->body_set_max_contacts_reported(h[0], physics_fuzz_count(c.choice));
				ps->body_add_collision_exception(h[0], h[1]);
				ps->body_remove_collision_exception(h[0], h[2]);
				ps->body_set_axis_lock(h[0], PhysicsServer::BodyAxis(1 << (c.choice % 6)), c.flag(0));
				ps->body_set_enable_continuous_collision_detection(h[0], c.flag(1));
				break;
			case 18:
				ps->space_set_param(h[0], PhysicsServer::SpaceParameter(c.choice % 10), c.f[0]);
				ps->space_set_active(h[0], c.flag(0));
				ps->space_set_debug_contacts(h[0], physics_fuzz_count(c.flags) % 4096);
				ps->space_get_direct_state(h[0]);
				break;
			case 19: { // A joint of any kind, configured with any numbers.
				RID joint;
				switch (c.choice % 6) {
					case 0: joint = ps->joint_create_pin(h[0], c.vec(0), h[1], c.vec(3)); break;
					case 1: joint = ps->joint_create_hinge(h[0], c.xform(0), h[1], c.xform(4)); break;
					case 2: joint = ps->joint_create_hinge_simple(h[0], c.vec(0), c.vec(3), h[1], c.vec(6), c.vec(9)); break;
					case 3: joint = ps->joint_create_slider(h[0], c.xform(0), h[1], c.xform(4)); break;
					case 4: joint = ps->joint_create_cone_twist(h[0], c.xform(0), h[1], c.xform(4)); break;
					default: joint = ps->joint_create_generic_6dof(h[0], c.xform(0), h[1], c.xform(4)); break;
				}
				if (joint.is_valid()) {
					handles.push_back(joint);
				}
				const RID j = h[2];
				ps->pin_joint_set_param(j, PhysicsServer::PinJointParam(c.flags % 4), c.f[0]);
				ps->hinge_joint_set_param(j, PhysicsServer::HingeJointParam(c.flags % 9), c.f[1]);
				ps->hinge_joint_set_flag(j, PhysicsServer::HingeJointFlag(c.flags % 3), c.flag(0));
				ps->slider_joint_set_param(j, PhysicsServer::SliderJointParam(c.flags % 23), c.f[2]);
				ps->cone_twist_joint_set_param(j, PhysicsServer::ConeTwistJointParam(c.flags % 6), c.f[3]);
				ps->generic_6dof_joint_set_param(j, Vector3::Axis(c.choice % 5), PhysicsServer::G6DOFJointAxisParam(c.flags % 23), c.f[4]);
				ps->generic_6dof_joint_set_flag(j, Vector3::Axis(c.choice % 5), PhysicsServer::G6DOFJointAxisFlag(c.flags % 7), c.flag(1));
				ps->joint_set_solver_priority(j, physics_fuzz_count(c.choice));
				ps->joint_disable_collisions_between_bodies(j, c.flag(2));
			} break;
			case 20:
				ps->body_set_mode(h[0], PhysicsServer::BodyMode(int(c.choice % 6) - 1));
				ps->body_set_omit_force_integration(h[0], c.flag(0));
				ps->body_set_kinematic_safe_margin(h[0], c.f[0]);
				break;
			case 21: { // Script queries with query objects of any content.
				ps->flush_queries();
				PhysicsDirectSpaceState *state = ps->space_get_direct_state(h[0]);
				if (!state) {
					break;
				}
				Ref<PhysicsShapeQueryParameters> q;
				if (!c.flag(0)) {
					q.instance();
					q->set_shape_rid(h[1]);
					q->set_transform(c.xform(0));
					q->set_margin(c.f[8]);
					q->set_collision_mask(int(c.flags) - 128);
					Vector<RID> exclude;
					exclude.push_back(h[2]);
					exclude.push_back(h[1]);
					q->set_exclude(exclude);
					q->set_collide_with_areas(c.flag(1));
				}
				state->call("intersect_shape", q, physics_fuzz_count(c.choice));
				state->call("collide_shape", q, physics_fuzz_count(c.choice >> 3));
				state->call("cast_motion", q, c.vec(9));
				state->call("get_rest_info", q);
				Array exclude_array;
				exclude_array.push_back(h[2]);
				const Variant ray_args[6] = { c.vec(0), c.vec(3), exclude_array, int(c.flags) - 128, c.flag(2), c.flag(3) };
				const Variant *ray_arg_ptrs[6] = { &ray_args[0], &ray_args[1], &ray_args[2], &ray_args[3], &ray_args[4], &ray_args[5] };
				Variant::CallError ray_error;
				state->call("intersect_ray", ray_arg_ptrs, 6, ray_error);
				PhysicsDirectSpaceState::ShapeResult results[4];
				state->intersect_point(c.vec(6), results, c.choice % 5);
				state->get_closest_point_to_object_volume(h[1], c.vec(9));
			} break;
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
			const Transform t = ps->body_get_state(body, PhysicsServer::BODY_STATE_TRANSFORM);
			const Vector3 v = ps->body_get_state(body, PhysicsServer::BODY_STATE_LINEAR_VELOCITY);
			const Vector3 w = ps->body_get_state(body, PhysicsServer::BODY_STATE_ANGULAR_VELOCITY);
			if (!is_finite(t.basis[0]) || !is_finite(t.basis[1]) || !is_finite(t.basis[2]) || !is_finite(t.origin) || !is_finite(v) || !is_finite(w)) {
				abort();
			}
		}
	}
	ps->finish();
	memdelete(server);
	return 0;
}
