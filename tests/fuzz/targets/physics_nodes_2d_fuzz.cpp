// Random trees of 2D physics nodes on a real 2D physics server, stepped at
// fixed physics frames: bodies of every kind, areas, ray casts and joints
// made under any node; shape and polygon nodes added, changed and removed,
// with radii, extents and points that are zero, negative, NaN or huge,
// polygons of 0 to 64 points and odd segment lists; nodes reparented, taken
// out of the tree, put back and freed, also from inside their own contact
// and area signals; kinematic bodies slid with any velocity and slide count;
// settings poked through the class registry as scripts do. Nothing may
// crash, and while every number given was one a game would hand in, every
// body's position must stay finite.
//
// Layout: a sequence of operations, each an operation byte and the bytes it
// reads (node picks, choices, values from a fixed table). A short input
// reads zeros.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/joints_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/line_shape_2d.h"
#include "scene/resources/ray_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/canvas_recording_server.h"
#include "support/engine_frame_stepper.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Keeps each run quick.
constexpr int PHYSICS_NODES_MAX_OPERATIONS = 96;
constexpr int PHYSICS_NODES_MAX_POINTS = 64;

struct PhysicsNodesReader {
	const uint8_t *data;
	size_t size;
	// Whether every number read so far is one a game would hand in.
	bool sane = true;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	real_t real() {
		// The first twelve are sane: zero and negative sizes included.
		static const real_t values[] = { 0, 1, -1, 0.5f, 4, 10, -10, 30, 64, 200, -500, 1000,
			1e-30f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN };
		const int at = byte() % 18;
		if (at >= 12) {
			sane = false;
		}
		return values[at];
	}
	Vector2 vector() { return Vector2(real(), real()); }
};

// Acts from inside the signals it listens to: frees, takes out of the tree
// or switches off the node it was told of, or its emitter.
class PhysicsNodesFuzzHandler : public Object {
	TDCLASS(PhysicsNodesFuzzHandler, Object);

public:
	static void act(Object *p_emitter, Object *p_other, int p_action) {
		Node *node = Object::cast_to<Node>((p_action & 1) ? p_other : p_emitter);
		if (!node) {
			return;
		}
		switch ((p_action >> 1) % 5) {
			case 0:
				memdelete(node);
				break;
			case 1:
				node->queue_delete();
				break;
			case 2:
				if (node->get_parent()) {
					node->get_parent()->remove_child(node);
				}
				break;
			case 3:
				if (Object::cast_to<Area2D>(node)) {
					node->call("set_monitoring", false);
				} else if (Object::cast_to<RigidBody2D>(node)) {
					node->call("set_contact_monitor", false);
				}
				break;
			default:
				node->call("set_position", Vector2(40, 40));
				break;
		}
	}
	void on_body(Object *p_other, int64_t p_emitter, int p_action) {
		act(ObjectDB::get_instance(p_emitter), p_other, p_action);
	}
	void on_shape(int64_t p_id, Object *p_other, int p_other_shape, int p_self_shape, int64_t p_emitter, int p_action) {
		act(ObjectDB::get_instance(p_emitter), p_other, p_action);
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_body", &PhysicsNodesFuzzHandler::on_body);
		ClassDB::bind_method("on_shape", &PhysicsNodesFuzzHandler::on_shape);
	}
};

// The nodes made so far, by instance id: freed ones read null.
struct PhysicsNodesPool {
	std::vector<ObjectID> ids;

	Node *pick(uint8_t p_at) const {
		if (ids.empty()) {
			return nullptr;
		}
		return Object::cast_to<Node>(ObjectDB::get_instance(ids[p_at % ids.size()]));
	}
	template <class T>
	T *pick_as(uint8_t p_at) const { return Object::cast_to<T>(pick(p_at)); }
};

Ref<Shape2D> make_shape(PhysicsNodesReader &r_in) {
	switch (r_in.byte() % 8) {
		case 0: {
			Ref<CircleShape2D> s = memnew(CircleShape2D);
			s->set_radius(r_in.real());
			return s;
		}
		case 1: {
			Ref<RectangleShape2D> s = memnew(RectangleShape2D);
			s->set_extents(r_in.vector());
			return s;
		}
		case 2: {
			Ref<CapsuleShape2D> s = memnew(CapsuleShape2D);
			s->set_radius(r_in.real());
			s->set_height(r_in.real());
			return s;
		}
		case 3: {
			Ref<SegmentShape2D> s = memnew(SegmentShape2D);
			s->set_a(r_in.vector());
			s->set_b(r_in.vector());
			return s;
		}
		case 4: {
			Ref<RayShape2D> s = memnew(RayShape2D);
			s->set_length(r_in.real());
			s->set_slips_on_slope(r_in.byte() & 1);
			return s;
		}
		case 5: {
			Ref<LineShape2D> s = memnew(LineShape2D);
			s->set_normal(r_in.vector());
			s->set_d(r_in.real());
			return s;
		}
		case 6: {
			Ref<ConvexPolygonShape2D> s = memnew(ConvexPolygonShape2D);
			Vector<Vector2> points;
			const int n = r_in.byte() % (PHYSICS_NODES_MAX_POINTS + 1);
			for (int i = 0; i < n; i++) {
				points.push_back(r_in.vector());
			}
			if (r_in.byte() & 1) {
				s->set_point_cloud(points);
			} else {
				s->set_points(points);
			}
			return s;
		}
		default: {
			// Odd lengths included: the last point has no partner.
			Ref<ConcavePolygonShape2D> s = memnew(ConcavePolygonShape2D);
			PoolVector<Vector2> segments;
			const int n = r_in.byte() % (PHYSICS_NODES_MAX_POINTS + 1);
			for (int i = 0; i < n; i++) {
				segments.push_back(r_in.vector());
			}
			s->set_segments(segments);
			return s;
		}
	}
}

Node *make_node(PhysicsNodesReader &r_in) {
	switch (r_in.byte() % 10) {
		case 0: return memnew(StaticBody2D);
		case 1: return memnew(KinematicBody2D);
		case 2: {
			RigidBody2D *b = memnew(RigidBody2D);
			b->set_mode(RigidBody2D::Mode(r_in.byte() % 4));
			return b;
		}
		case 3: return memnew(Area2D);
		case 4: return memnew(Node2D);
		case 5: {
			RayCast2D *r = memnew(RayCast2D);
			r->set_enabled(true);
			r->set_cast_to(r_in.vector());
			return r;
		}
		case 6: return memnew(PinJoint2D);
		case 7: return memnew(GrooveJoint2D);
		case 8: return memnew(DampedSpringJoint2D);
		default: {
			CollisionShape2D *s = memnew(CollisionShape2D);
			s->set_shape(make_shape(r_in));
			return s;
		}
	}
}

// Settings reached through the class registry, as scripts reach them.
struct PhysicsNodesSetter {
	const char *method;
	char kind; // 'r' real, 'v' vector, 'b' bool, 'i' small integer, 'u' layer bits
};

const PhysicsNodesSetter PHYSICS_NODES_SETTERS[] = {
	{ "set_position", 'v' }, { "set_rotation", 'r' }, { "set_scale", 'v' },
	{ "set_collision_layer", 'u' }, { "set_collision_mask", 'u' }, { "set_collision_layer_bit", 'i' },
	{ "set_mass", 'r' }, { "set_weight", 'r' }, { "set_inertia", 'r' }, { "set_gravity_scale", 'r' },
	{ "set_linear_damp", 'r' }, { "set_angular_damp", 'r' }, { "set_linear_velocity", 'v' },
	{ "set_angular_velocity", 'r' }, { "apply_central_impulse", 'v' }, { "add_central_force", 'v' },
	{ "apply_torque_impulse", 'r' }, { "set_applied_torque", 'r' }, { "set_mode", 'i' },
	{ "set_use_custom_integrator", 'b' }, { "set_sleeping", 'b' }, { "set_can_sleep", 'b' },
	{ "set_contact_monitor", 'b' }, { "set_max_contacts_reported", 'i' },
	{ "set_continuous_collision_detection_mode", 'i' }, { "set_friction", 'r' }, { "set_bounce", 'r' },
	{ "set_constant_linear_velocity", 'v' }, { "set_constant_angular_velocity", 'r' },
	{ "set_safe_margin", 'r' }, { "set_sync_to_physics", 'b' },
	{ "set_monitoring", 'b' }, { "set_monitorable", 'b' }, { "set_space_override_mode", 'i' },
	{ "set_gravity", 'r' }, { "set_gravity_vector", 'v' }, { "set_gravity_is_point", 'b' },
	{ "set_gravity_distance_scale", 'r' }, { "set_priority", 'r' },
	{ "set_disabled", 'b' }, { "set_one_way_collision", 'b' }, { "set_one_way_collision_margin", 'r' },
	{ "set_build_mode", 'i' }, { "set_cast_to", 'v' }, { "set_exclude_parent_body", 'b' },
	{ "set_collide_with_areas", 'b' }, { "set_softness", 'r' }, { "set_length", 'r' },
	{ "set_initial_offset", 'r' }, { "set_rest_length", 'r' }, { "set_stiffness", 'r' },
	{ "set_damping", 'r' }, { "set_bias", 'r' }, { "set_exclude_nodes_from_collision", 'b' },
	{ "set_pickable", 'b' },
};

void poke(PhysicsNodesReader &r_in, Node *p_node) {
	const PhysicsNodesSetter &s = PHYSICS_NODES_SETTERS[r_in.byte() % (sizeof(PHYSICS_NODES_SETTERS) / sizeof(PHYSICS_NODES_SETTERS[0]))];
	if (!p_node || !p_node->has_method(s.method)) {
		return;
	}
	switch (s.kind) {
		case 'r': p_node->call(s.method, r_in.real()); break;
		case 'v': p_node->call(s.method, r_in.vector()); break;
		case 'b': p_node->call(s.method, bool(r_in.byte() & 1)); break;
		case 'u': p_node->call(s.method, int64_t(r_in.byte()) * 0x01010101); break;
		default: {
			// Layer bit methods take a bit and a value; the rest one number.
			const int64_t n = int64_t(int8_t(r_in.byte()));
			if (String(s.method).ends_with("_bit")) {
				p_node->call(s.method, n, bool(r_in.byte() & 1));
			} else {
				p_node->call(s.method, n);
			}
		} break;
	}
}

void watch(PhysicsNodesReader &r_in, Node *p_node, PhysicsNodesFuzzHandler *p_handler) {
	static const char *const signals[] = { "body_entered", "body_exited", "area_entered", "area_exited" };
	const char *name = signals[r_in.byte() % 4];
	if (!p_node || !ClassDB::has_signal(p_node->get_class_name(), name)) {
		return;
	}
	const int action = r_in.byte();
	const int64_t emitter = p_node->get_instance_id();
	if (!p_node->is_connected(name, p_handler, "on_body")) {
		p_node->connect(name, p_handler, "on_body", varray(emitter, action));
	}
	const String shape_signal = String(name).replace("_ent", "_shape_ent").replace("_exi", "_shape_exi");
	if (!p_node->is_connected(shape_signal, p_handler, "on_shape")) {
		p_node->connect(shape_signal, p_handler, "on_shape", varray(emitter, action >> 4));
	}
}

bool positions_finite(Node *p_node) {
	Node2D *n = Object::cast_to<Node2D>(p_node);
	if (n && Object::cast_to<CollisionObject2D>(n)) {
		const Vector2 p = n->get_global_position();
		if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
			return false;
		}
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		if (!positions_finite(p_node->get_child(i))) {
			return false;
		}
	}
	return true;
}

} // namespace

TANDU_FUZZ_TARGET(physics_nodes_2d) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<PhysicsNodesFuzzHandler>();
		registered = true;
	}
	PhysicsNodesReader in = { data, size };
	Engine *own_engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	Engine &engine = *Engine::get_singleton();
	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	Physics2DServerSW *physics = memnew(Physics2DServerSW);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	PhysicsNodesFuzzHandler *handler = memnew(PhysicsNodesFuzzHandler);
	PhysicsNodesPool pool;
	uint64_t frames = 0;
	const uint64_t saved_physics_frames = engine.get_physics_frames();
	const uint64_t saved_idle_frames = engine.get_idle_frames();

	auto step = [&](int p_count) {
		for (int i = 0; i < p_count; i++) {
			physics->sync();
			physics->flush_queries();
			frames++;
			EngineFrameStepper::set(engine, frames, frames, true);
			tree->iteration(1.0f / 60);
			EngineFrameStepper::set(engine, frames, frames, false);
			physics->end_sync();
			physics->step(1.0f / 60);
			MessageQueue::get_singleton()->flush();
		}
	};

	for (int op = 0; op < PHYSICS_NODES_MAX_OPERATIONS && !in.empty(); op++) {
		switch (in.byte() % 12) {
			case 0:
			case 1: { // A node under the root or under any node made before.
				Node *parent = (in.byte() & 1) ? pool.pick(in.byte()) : nullptr;
				if (!parent) {
					parent = tree->get_root();
				}
				Node *node = make_node(in);
				if (Node2D *n2 = Object::cast_to<Node2D>(node)) {
					n2->set_position(in.vector());
				}
				parent->add_child(node);
				pool.ids.push_back(node->get_instance_id());
			} break;
			case 2: { // A polygon node.
				Node *parent = pool.pick(in.byte());
				if (!parent) {
					parent = tree->get_root();
				}
				CollisionPolygon2D *p = memnew(CollisionPolygon2D);
				p->set_build_mode(CollisionPolygon2D::BuildMode(in.byte() % 2));
				Vector<Vector2> points;
				const int n = in.byte() % (PHYSICS_NODES_MAX_POINTS + 1);
				for (int i = 0; i < n; i++) {
					points.push_back(in.vector());
				}
				p->set_polygon(points);
				parent->add_child(p);
				pool.ids.push_back(p->get_instance_id());
			} break;
			case 3: { // A shape node's shape replaced, changed or dropped.
				CollisionShape2D *s = pool.pick_as<CollisionShape2D>(in.byte());
				if (s) {
					const uint8_t how = in.byte();
					if (how % 4 == 0) {
						s->set_shape(Ref<Shape2D>());
					} else if (how % 4 == 1 && s->get_shape().is_valid()) {
						// Parameters changed on the resource in place.
						Ref<Shape2D> shape = s->get_shape();
						shape->call("set_radius", in.real());
						shape->call("set_extents", in.vector());
						shape->call("set_b", in.vector());
					} else {
						s->set_shape(make_shape(in));
					}
				}
			} break;
			case 4: { // Reparenting, never under itself.
				Node *node = pool.pick(in.byte());
				Node *to = (in.byte() & 1) ? pool.pick(in.byte()) : tree->get_root();
				if (node && to && node != to && !node->is_a_parent_of(to)) {
					if (node->get_parent()) {
						node->get_parent()->remove_child(node);
					}
					to->add_child(node);
				}
			} break;
			case 5: { // Out of the tree (kept), or freed.
				Node *node = pool.pick(in.byte());
				if (node) {
					const uint8_t how = in.byte() % 3;
					if (how == 0 && node->get_parent()) {
						node->get_parent()->remove_child(node);
					} else if (how == 1) {
						memdelete(node);
					} else {
						node->queue_delete();
					}
				}
			} break;
			case 6:
			case 7:
				poke(in, pool.pick(in.byte()));
				break;
			case 8: { // A kinematic move.
				KinematicBody2D *k = pool.pick_as<KinematicBody2D>(in.byte());
				if (k && k->is_inside_tree()) {
					const Vector2 v = in.vector();
					const int slides = int(int8_t(in.byte())) % 8;
					EngineFrameStepper::set(engine, frames, frames, true);
					switch (in.byte() % 3) {
						case 0: k->move_and_slide(v, Vector2(0, -1), in.byte() & 1, slides, in.real()); break;
						case 1: k->move_and_slide_with_snap(v, in.vector(), Vector2(0, -1), in.byte() & 1, slides); break;
						default: k->call("move_and_collide", v); break;
					}
					EngineFrameStepper::set(engine, frames, frames, false);
				}
			} break;
			case 9: { // A joint's ends, which may be any node or none.
				Joint2D *j = pool.pick_as<Joint2D>(in.byte());
				Node *a = pool.pick(in.byte());
				Node *b = pool.pick(in.byte());
				if (j && j->is_inside_tree()) {
					j->set_node_a(a && a->is_inside_tree() ? j->get_path_to(a) : NodePath());
					j->set_node_b(b && b->is_inside_tree() ? j->get_path_to(b) : NodePath());
				}
			} break;
			case 10:
				watch(in, pool.pick(in.byte()), handler);
				break;
			default:
				step(1 + in.byte() % 8);
				if (in.sane && !positions_finite(tree->get_root())) {
					abort();
				}
				break;
		}
	}
	step(2);
	if (in.sane && !positions_finite(tree->get_root())) {
		abort();
	}

	// Nodes left out of the tree are the input's to free.
	MessageQueue::get_singleton()->flush();
	for (const ObjectID id : pool.ids) {
		Node *node = Object::cast_to<Node>(ObjectDB::get_instance(id));
		if (node && !node->get_parent()) {
			memdelete(node);
		}
	}
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	memdelete(handler);
	physics->finish();
	memdelete(physics);
	memdelete(server);
	EngineFrameStepper::set(engine, saved_physics_frames, saved_idle_frames, false);
	if (own_engine) {
		memdelete(own_engine);
	}
	return 0;
}
