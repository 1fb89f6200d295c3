// Operation sequences on the 2D physics engine: bodies of every mode and
// areas made on a few shapes, moved, re-moded, given parameters, states,
// forces and impulses (NaN, infinite, huge and zero among them), taken out of
// their space and put back, freed while joints and pairs hold them; pin,
// groove and spring joints made and freed; area callbacks set and cleared;
// steps of zero, negative, NaN and ordinary lengths with the query flush
// after each. Nothing may crash, leak or read freed memory.
//
// Input: one byte per operation kind, then its operands. A value is one
// byte: 0xFF NaN, 0xFE infinity, 0xFD -infinity, 0xFC 1e30, 0xFB 0,
// otherwise (byte - 128) / 4.
#include "fuzz_target.h"

#include "core/checked_rid_owner.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Keeps each input quick: a step costs at most this many bodies squared.
constexpr int ENGINE_OPS_MAX_OPERATIONS = 160;
constexpr int ENGINE_OPS_MAX_OBJECTS = 24;
constexpr int ENGINE_OPS_MAX_JOINTS = 12;

struct EngineOpsReader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	real_t value() {
		const uint8_t b = byte();
		switch (b) {
			case 0xFF:
				return NAN;
			case 0xFE:
				return INFINITY;
			case 0xFD:
				return -INFINITY;
			case 0xFC:
				return 1e30f;
			case 0xFB:
				return 0;
			default:
				return (real_t(b) - 128) / 4;
		}
	}
	Vector2 vector() {
		const real_t x = value();
		return Vector2(x, value());
	}
};

struct EngineOpsWorld {
	CheckedRIDOwner<CollisionObject2DSW> handles;
	Space2DSW space;
	Area2DSW default_area;
	Step2DSW stepper;
	std::vector<std::unique_ptr<Shape2DSW>> shapes;
	std::vector<CollisionObject2DSW *> objects;
	std::vector<Joint2DSW *> joints;

	EngineOpsWorld() {
		default_area.set_self(handles.make_rid(&default_area));
		default_area.set_param(Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		default_area.set_space(&space);
		space.set_default_area(&default_area);

		shapes.emplace_back(new CircleShape2DSW);
		shapes.back()->set_data(4);
		shapes.emplace_back(new RectangleShape2DSW);
		shapes.back()->set_data(Vector2(6, 3));
		shapes.emplace_back(new SegmentShape2DSW);
		shapes.back()->set_data(Rect2(Vector2(-40, 0), Vector2(40, 0)));
		shapes.emplace_back(new CapsuleShape2DSW);
		shapes.back()->set_data(Vector2(3, 10));
	}

	// As the server frees: out of the space, shapes removed, then deleted;
	// a freed body lets go of its joints.
	void free_object(int p_index) {
		CollisionObject2DSW *object = objects[p_index];
		object->set_space(nullptr);
		while (object->get_shape_count()) {
			object->remove_shape(object->get_shape_count() - 1);
		}
		handles.free(object->get_self());
		if (object->get_type() == CollisionObject2DSW::TYPE_BODY) {
			delete static_cast<Body2DSW *>(object);
		} else {
			delete static_cast<Area2DSW *>(object);
		}
		objects.erase(objects.begin() + p_index);
	}

	~EngineOpsWorld() {
		while (!objects.empty()) {
			free_object(int(objects.size()) - 1);
		}
		for (Joint2DSW *joint : joints) {
			delete joint;
		}
		default_area.set_space(nullptr);
		handles.free(default_area.get_self());
	}

	// The first object of the kind from p_index on, round the list.
	CollisionObject2DSW *object_at(uint8_t p_index, CollisionObject2DSW::Type p_type) {
		for (size_t i = 0; i < objects.size(); i++) {
			CollisionObject2DSW *object = objects[(p_index + i) % objects.size()];
			if (object->get_type() == p_type) {
				return object;
			}
		}
		return nullptr;
	}
	Body2DSW *body_at(uint8_t p_index) { return static_cast<Body2DSW *>(object_at(p_index, CollisionObject2DSW::TYPE_BODY)); }
	Area2DSW *area_at(uint8_t p_index) { return static_cast<Area2DSW *>(object_at(p_index, CollisionObject2DSW::TYPE_AREA)); }
};

void engine_ops_run(EngineOpsReader &r, EngineOpsWorld &w) {
	for (int op = 0; op < ENGINE_OPS_MAX_OPERATIONS && !r.empty(); op++) {
		const uint8_t kind = r.byte() % 16;
		const uint8_t index = r.byte();
		Body2DSW *body = w.body_at(index);
		Area2DSW *area = w.area_at(index);
		switch (kind) {
			case 0:
			case 1: {
				if (w.objects.size() >= size_t(ENGINE_OPS_MAX_OBJECTS)) {
					break;
				}
				CollisionObject2DSW *object = nullptr;
				if (kind == 0) {
					Body2DSW *b = new Body2DSW;
					b->set_mode(Physics2DServer::BodyMode(r.byte() % 4));
					object = b;
				} else {
					Area2DSW *a = new Area2DSW;
					a->set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode(r.byte() % 5));
					object = a;
				}
				object->set_self(w.handles.make_rid(object));
				object->add_shape(w.shapes[index % w.shapes.size()].get(), Transform2D(r.value(), r.vector()));
				w.objects.push_back(object);
				object->set_space(&w.space);
			} break;
			case 2: {
				if (!w.objects.empty()) {
					w.free_object(index % w.objects.size());
				}
			} break;
			case 3: {
				if (!w.objects.empty()) {
					CollisionObject2DSW *object = w.objects[index % w.objects.size()];
					// As the server moves an object between spaces.
					if (object->get_type() == CollisionObject2DSW::TYPE_BODY) {
						static_cast<Body2DSW *>(object)->clear_constraint_map();
					} else {
						static_cast<Area2DSW *>(object)->clear_constraints();
					}
					object->set_space(object->get_space() ? nullptr : &w.space);
				}
			} break;
			case 4: {
				if (body) {
					body->set_param(Physics2DServer::BodyParameter(r.byte() % 8), r.value());
				}
			} break;
			case 5: {
				if (body) {
					const uint8_t state = r.byte() % 5;
					Variant value;
					if (state == Physics2DServer::BODY_STATE_TRANSFORM) {
						value = Transform2D(r.value(), r.vector());
					} else if (state == Physics2DServer::BODY_STATE_LINEAR_VELOCITY) {
						value = r.vector();
					} else if (state == Physics2DServer::BODY_STATE_ANGULAR_VELOCITY) {
						value = r.value();
					} else {
						value = bool(r.byte() & 1);
					}
					body->set_state(Physics2DServer::BodyState(state), value);
				}
			} break;
			case 6: {
				if (body) {
					body->set_mode(Physics2DServer::BodyMode(r.byte() % 4));
				}
			} break;
			case 7: {
				Body2DSW *other = w.body_at(r.byte());
				if (!body || w.joints.size() >= size_t(ENGINE_OPS_MAX_JOINTS)) {
					break;
				}
				const uint8_t joint = r.byte() % 3;
				if (joint == 0) {
					w.joints.push_back(new PinJoint2DSW(r.vector(), body, other != body ? other : nullptr));
				} else if (other && other != body) {
					const Vector2 a = r.vector(), b = r.vector();
					if (joint == 1) {
						w.joints.push_back(new GrooveJoint2DSW(a, b, r.vector(), body, other));
					} else {
						w.joints.push_back(new DampedSpringJoint2DSW(a, b, body, other));
					}
				}
			} break;
			case 8: {
				if (!w.joints.empty()) {
					const size_t at = index % w.joints.size();
					delete w.joints[at];
					w.joints.erase(w.joints.begin() + at);
				}
			} break;
			case 9:
			case 10: {
				w.stepper.step(&w.space, kind == 9 ? 1.0f / 60 : r.value(), r.byte() % 10);
				w.space.call_queries();
			} break;
			case 11: {
				if (area) {
					area->set_param(Physics2DServer::AreaParameter(r.byte() % 9), r.value());
					area->set_monitorable(r.byte() & 1);
					area->set_transform(Transform2D(r.value(), r.vector()));
				}
			} break;
			case 12: {
				if (!w.objects.empty()) {
					CollisionObject2DSW *object = w.objects[index % w.objects.size()];
					const uint8_t flags = r.byte();
					object->set_shape_as_disabled(0, flags & 1);
					object->set_shape_as_one_way_collision(0, flags & 2, 0);
					object->set_collision_layer(flags >> 2);
					object->set_shape_transform(0, Transform2D(r.value(), r.vector()));
				}
			} break;
			case 13: {
				if (body) {
					body->apply_impulse(r.vector(), r.vector());
					body->add_force(r.vector(), r.vector());
					body->apply_torque_impulse(r.value());
				}
			} break;
			case 14: {
				if (body) {
					body->set_continuous_collision_detection_mode(Physics2DServer::CCDMode(r.byte() % 3));
					body->set_max_contacts_reported(r.byte() % 5);
					body->add_exception(w.objects[r.byte() % w.objects.size()]->get_self());
				}
			} break;
			case 15: {
				Joint2DSW *joint = w.joints.empty() ? nullptr : w.joints[index % w.joints.size()];
				if (joint) {
					joint->set_bias(r.value());
					joint->set_max_bias(r.value());
					joint->set_max_force(r.value());
				}
			} break;
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(physics_2d_engine_ops) {
	EngineOpsReader r{ data, size };
	std::unique_ptr<Physics2DDirectBodyStateSW> direct_state;
	if (!Physics2DDirectBodyStateSW::singleton) {
		direct_state.reset(new Physics2DDirectBodyStateSW);
	}
	EngineOpsWorld world;
	engine_ops_run(r, world);
	return 0;
}
