#pragma once

// A small 2D physics world for the engine tests: a space with its default
// area (gravity along +y, no damping), the step, and bodies and areas made
// with handles in creation order, each taken out of the space and freed in
// order at the end.

#include "core/checked_rid_owner.h"
#include "core/object.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

#include <memory>
#include <string>
#include <vector>

namespace tandu_test {

class PhysicsWorld {
public:
	CheckedRIDOwner<CollisionObject2DSW> handles;
	Space2DSW space;
	Area2DSW default_area;
	Step2DSW stepper;
	std::unique_ptr<Physics2DDirectBodyStateSW> direct_state;
	std::vector<std::unique_ptr<Shape2DSW>> shapes;
	// Owned objects, in creation order; the storage may be given by a test.
	std::vector<CollisionObject2DSW *> objects;
	std::vector<std::unique_ptr<Body2DSW>> own_bodies;
	std::vector<std::unique_ptr<Area2DSW>> own_areas;

	real_t dt = 1.0 / 60.0;
	int iterations = 8;

	explicit PhysicsWorld(real_t p_gravity = 98, const Vector2 &p_gravity_vector = Vector2(0, 1)) {
		if (!Physics2DDirectBodyStateSW::singleton) {
			direct_state.reset(new Physics2DDirectBodyStateSW);
		}
		default_area.set_self(handles.make_rid(&default_area));
		default_area.set_param(Physics2DServer::AREA_PARAM_GRAVITY, p_gravity);
		default_area.set_param(Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, p_gravity_vector);
		default_area.set_param(Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0);
		default_area.set_param(Physics2DServer::AREA_PARAM_ANGULAR_DAMP, 0);
		default_area.set_param(Physics2DServer::AREA_PARAM_PRIORITY, -1);
		default_area.set_space(&space);
		space.set_default_area(&default_area);
	}

	~PhysicsWorld() {
		for (CollisionObject2DSW *object : objects) {
			object->set_space(nullptr);
			while (object->get_shape_count()) {
				object->remove_shape(object->get_shape_count() - 1);
			}
			handles.free(object->get_self());
		}
		default_area.set_space(nullptr);
		handles.free(default_area.get_self());
	}

	Shape2DSW *shape(std::unique_ptr<Shape2DSW> p_shape) {
		shapes.push_back(std::move(p_shape));
		return shapes.back().get();
	}

	// A body placed at p_xform; p_storage, when given, is where it lives.
	Body2DSW *body(Shape2DSW *p_shape, const Transform2D &p_xform, Physics2DServer::BodyMode p_mode = Physics2DServer::BODY_MODE_RIGID, Body2DSW *p_storage = nullptr) {
		Body2DSW *b = p_storage;
		if (!b) {
			own_bodies.emplace_back(new Body2DSW);
			b = own_bodies.back().get();
		}
		b->set_self(handles.make_rid(b));
		if (p_shape) {
			b->add_shape(p_shape);
		}
		b->set_mode(p_mode);
		b->set_state(Physics2DServer::BODY_STATE_TRANSFORM, p_xform);
		b->set_space(&space);
		objects.push_back(b);
		return b;
	}

	Area2DSW *area(Shape2DSW *p_shape, const Transform2D &p_xform) {
		own_areas.emplace_back(new Area2DSW);
		Area2DSW *a = own_areas.back().get();
		a->set_self(handles.make_rid(a));
		if (p_shape) {
			a->add_shape(p_shape);
		}
		a->set_transform(p_xform);
		a->set_space(&space);
		objects.push_back(a);
		return a;
	}

	void run(int p_steps) {
		for (int i = 0; i < p_steps; i++) {
			stepper.step(&space, dt, iterations);
			space.call_queries();
		}
	}
};

// Records every call made on it: the method and its arguments as text.
class CallRecorder : public Object {
public:
	struct Call {
		std::string method;
		std::vector<Variant> args;
	};
	std::vector<Call> calls;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		Call c;
		c.method = String(p_method).utf8().get_data();
		for (int i = 0; i < p_argcount; i++) {
			c.args.push_back(*p_args[i]);
		}
		calls.push_back(c);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}
};

} // namespace tandu_test
