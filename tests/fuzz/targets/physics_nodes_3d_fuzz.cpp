// Random trees of 3D physics nodes on the built-in 3D physics server,
// stepped at fixed physics frames with idle frames between: bodies of every
// kind, areas, ray casts, spring arms, skeletons with physical bones, made
// under any node; shape and polygon nodes added, changed and removed, with
// sizes that are zero, negative, NaN or huge and polygon outlines of 0 to 64
// points at any depth; physical bones given joints of every kind and
// "joint_constraints/..." properties of any name and value; nodes
// reparented, taken out of the tree, put back and freed, also from inside
// their own contact and area signals; kinematic bodies slid with any
// velocity and slide count; settings poked through the class registry as
// scripts do. Nothing may crash, and while every number given was one a game
// would hand in, every body's position must stay finite.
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
#include "scene/3d/area.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physical_bone.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/ray_cast.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/spring_arm.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/sphere_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/canvas_recording_server.h"
#include "support/engine_frame_stepper.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Keeps each run quick.
constexpr int PHYSICS_NODES_3D_MAX_OPERATIONS = 96;
constexpr int PHYSICS_NODES_3D_MAX_POINTS = 64;

struct PhysicsNodes3DReader {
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
		static const real_t values[] = { 0, 1, -1, 0.5f, 2, 4, -4, 0.25f, 8, 20, -50, 100,
			1e-30f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN };
		const int at = byte() % 18;
		if (at >= 12) {
			sane = false;
		}
		return values[at];
	}
	Vector3 vector() {
		const real_t x = real();
		const real_t y = real();
		return Vector3(x, y, real());
	}
	Vector2 vector2() {
		const real_t x = real();
		return Vector2(x, real());
	}
};


// Acts from inside the signals it listens to: frees, takes out of the tree
// or switches off the node it was told of, or its emitter.
class PhysicsNodes3DFuzzHandler : public Object {
	TDCLASS(PhysicsNodes3DFuzzHandler, Object);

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
				if (Object::cast_to<Area>(node)) {
					node->call("set_monitoring", false);
				} else if (Object::cast_to<RigidBody>(node)) {
					node->call("set_contact_monitor", false);
				}
				break;
			default:
				node->call("set_translation", Vector3(4, 4, 4));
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
		ClassDB::bind_method("on_body", &PhysicsNodes3DFuzzHandler::on_body);
		ClassDB::bind_method("on_shape", &PhysicsNodes3DFuzzHandler::on_shape);
	}
};


// The nodes made so far, by instance id: freed ones read null.
struct PhysicsNodes3DPool {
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


Ref<Shape> make_shape_3d(PhysicsNodes3DReader &r_in) {
	switch (r_in.byte() % 7) {
		case 0: {
			Ref<SphereShape> s = memnew(SphereShape);
			s->set_radius(r_in.real());
			return s;
		}
		case 1: {
			Ref<BoxShape> s = memnew(BoxShape);
			s->set_extents(r_in.vector());
			return s;
		}
		case 2: {
			Ref<CapsuleShape> s = memnew(CapsuleShape);
			s->set_radius(r_in.real());
			s->set_height(r_in.real());
			return s;
		}
		case 3: {
			Ref<RayShape> s = memnew(RayShape);
			s->set_length(r_in.real());
			s->set_slips_on_slope(r_in.byte() & 1);
			return s;
		}
		case 4: {
			Ref<PlaneShape> s = memnew(PlaneShape);
			const Vector3 n = r_in.vector();
			s->set_plane(Plane(n, r_in.real()));
			return s;
		}
		case 5: {
			Ref<ConvexPolygonShape> s = memnew(ConvexPolygonShape);
			PoolVector<Vector3> points;
			const int n = r_in.byte() % (PHYSICS_NODES_3D_MAX_POINTS + 1);
			for (int i = 0; i < n; i++) {
				points.push_back(r_in.vector());
			}
			s->set_points(points);
			return s;
		}
		default: {
			// Any count: a remainder that is no whole face.
			Ref<ConcavePolygonShape> s = memnew(ConcavePolygonShape);
			PoolVector<Vector3> faces;
			const int n = r_in.byte() % (PHYSICS_NODES_3D_MAX_POINTS + 1);
			for (int i = 0; i < n; i++) {
				faces.push_back(r_in.vector());
			}
			s->set_faces(faces);
			return s;
		}
	}
}

Node *make_node_3d(PhysicsNodes3DReader &r_in) {
	switch (r_in.byte() % 11) {
		case 0: return memnew(StaticBody);
		case 1: return memnew(KinematicBody);
		case 2: {
			RigidBody *b = memnew(RigidBody);
			b->set_mode(RigidBody::Mode(r_in.byte() % 4));
			return b;
		}
		case 3: return memnew(Area);
		case 4: return memnew(Spatial);
		case 5: {
			RayCast *r = memnew(RayCast);
			r->set_enabled(true);
			r->set_cast_to(r_in.vector());
			return r;
		}
		case 6: {
			SpringArm *a = memnew(SpringArm);
			a->set_length(r_in.real());
			if (r_in.byte() & 1) {
				a->set_shape(make_shape_3d(r_in));
			}
			return a;
		}
		case 7: {
			Skeleton *s = memnew(Skeleton);
			for (int i = 0; i < 4; i++) {
				s->add_bone("b" + itos(i));
				s->set_bone_parent(i, i - 1);
				s->set_bone_rest(i, Transform(Basis(), Vector3(0, r_in.real(), 0)));
			}
			return s;
		}
		case 8: {
			PhysicalBone *pb = memnew(PhysicalBone);
			pb->set(StringName("bone_name"), "b" + itos(r_in.byte() % 5));
			pb->set_joint_type(PhysicalBone::JointType(r_in.byte() % 7));
			return pb;
		}
		default: {
			CollisionShape *s = memnew(CollisionShape);
			s->set_shape(make_shape_3d(r_in));
			return s;
		}
	}
}

// A joint property name: a known one, one with another axis or first part,
// or one cut short.
String joint_property_3d(PhysicsNodes3DReader &r_in) {
	static const char *const names[] = { "bias", "damping", "impulse_clamp", "swing_span", "twist_span", "softness", "relaxation",
		"angular_limit_enabled", "angular_limit_upper", "angular_limit_lower", "linear_limit_upper", "linear_limit_damping",
		"linear_spring_enabled", "erp", "angular_equilibrium_point", "nothing" };
	static const char *const axes[] = { "x/", "y/", "z/", "w/", "", "x" };
	const uint8_t how = r_in.byte();
	String name = (how & 0x80) ? "joint_constraints/" : "other/";
	if (how & 0x40) {
		name += axes[r_in.byte() % 6];
	}
	return name + names[how % 16];
}

// Settings reached through the class registry, as scripts reach them.
struct PhysicsNodes3DSetter {
	const char *method;
	char kind; // 'r' real, 'v' vector, 'b' bool, 'i' small integer, 'u' layer bits
};

const PhysicsNodes3DSetter PHYSICS_NODES_3D_SETTERS[] = {
	{ "set_translation", 'v' }, { "set_rotation", 'v' }, { "set_scale", 'v' },
	{ "set_collision_layer", 'u' }, { "set_collision_mask", 'u' }, { "set_collision_layer_bit", 'i' },
	{ "set_mass", 'r' }, { "set_weight", 'r' }, { "set_gravity_scale", 'r' },
	{ "set_linear_damp", 'r' }, { "set_angular_damp", 'r' }, { "set_linear_velocity", 'v' },
	{ "set_angular_velocity", 'v' }, { "apply_central_impulse", 'v' }, { "add_central_force", 'v' },
	{ "apply_torque_impulse", 'v' }, { "set_axis_velocity", 'v' }, { "set_mode", 'i' },
	{ "set_use_custom_integrator", 'b' }, { "set_sleeping", 'b' }, { "set_can_sleep", 'b' },
	{ "set_contact_monitor", 'b' }, { "set_max_contacts_reported", 'i' },
	{ "set_use_continuous_collision_detection", 'b' }, { "set_friction", 'r' }, { "set_bounce", 'r' },
	{ "set_constant_linear_velocity", 'v' }, { "set_constant_angular_velocity", 'v' },
	{ "set_safe_margin", 'r' }, { "set_axis_lock", 'i' },
	{ "set_monitoring", 'b' }, { "set_monitorable", 'b' }, { "set_space_override_mode", 'i' },
	{ "set_gravity", 'r' }, { "set_gravity_vector", 'v' }, { "set_gravity_is_point", 'b' },
	{ "set_gravity_distance_scale", 'r' }, { "set_priority", 'r' },
	{ "set_disabled", 'b' }, { "set_depth", 'r' }, { "set_cast_to", 'v' }, { "set_exclude_parent_body", 'b' },
	{ "set_collide_with_areas", 'b' }, { "set_length", 'r' }, { "set_margin", 'r' },
	{ "set_ray_pickable", 'b' }, { "set_joint_offset", 'v' }, { "set_body_offset", 'v' },
};

void poke_3d(PhysicsNodes3DReader &r_in, Node *p_node) {
	const PhysicsNodes3DSetter &s = PHYSICS_NODES_3D_SETTERS[r_in.byte() % (sizeof(PHYSICS_NODES_3D_SETTERS) / sizeof(PHYSICS_NODES_3D_SETTERS[0]))];
	if (!p_node || !p_node->has_method(s.method)) {
		return;
	}
	switch (s.kind) {
		case 'r': p_node->call(s.method, r_in.real()); break;
		case 'v': {
			const Vector3 v = r_in.vector();
			// The offsets take transforms.
			if (String(s.method).ends_with("_offset")) {
				p_node->call(s.method, Transform(Basis(), v));
			} else {
				p_node->call(s.method, v);
			}
		} break;
		case 'b': p_node->call(s.method, bool(r_in.byte() & 1)); break;
		case 'u': p_node->call(s.method, int64_t(r_in.byte()) * 0x01010101); break;
		default: {
			// Bit and lock methods take a number and a value; the rest one number.
			const int64_t n = int64_t(int8_t(r_in.byte()));
			if (String(s.method).ends_with("_bit") || String(s.method) == "set_axis_lock") {
				p_node->call(s.method, n, bool(r_in.byte() & 1));
			} else {
				p_node->call(s.method, n);
			}
		} break;
	}
}

void watch_3d(PhysicsNodes3DReader &r_in, Node *p_node, PhysicsNodes3DFuzzHandler *p_handler) {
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

bool positions_finite_3d(Node *p_node) {
	Spatial *n = Object::cast_to<Spatial>(p_node);
	if (n && Object::cast_to<CollisionObject>(n) && n->is_inside_tree()) {
		const Vector3 p = n->get_global_transform().origin;
		if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
			return false;
		}
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		if (!positions_finite_3d(p_node->get_child(i))) {
			return false;
		}
	}
	return true;
}

} // namespace

TANDU_FUZZ_TARGET(physics_nodes_3d) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<PhysicsNodes3DFuzzHandler>();
		registered = true;
	}
	PhysicsNodes3DReader in = { data, size };
	Engine *own_engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	Engine &engine = *Engine::get_singleton();
	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	PhysicsServerSW *physics = memnew(PhysicsServerSW);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	PhysicsNodes3DFuzzHandler *handler = memnew(PhysicsNodes3DFuzzHandler);
	PhysicsNodes3DPool pool;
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
			physics->step(1.0f / 60);
			MessageQueue::get_singleton()->flush();
		}
	};

	for (int op = 0; op < PHYSICS_NODES_3D_MAX_OPERATIONS && !in.empty(); op++) {
		switch (in.byte() % 12) {
			case 0:
			case 1: { // A node under the root or under any node made before.
				Node *parent = (in.byte() & 1) ? pool.pick(in.byte()) : nullptr;
				if (!parent) {
					parent = tree->get_root();
				}
				Node *node = make_node_3d(in);
				if (Spatial *s3 = Object::cast_to<Spatial>(node)) {
					s3->set_translation(in.vector());
				}
				parent->add_child(node);
				pool.ids.push_back(node->get_instance_id());
			} break;
			case 2: { // A polygon node.
				Node *parent = pool.pick(in.byte());
				if (!parent) {
					parent = tree->get_root();
				}
				CollisionPolygon *p = memnew(CollisionPolygon);
				p->set_depth(in.real());
				Vector<Vector2> points;
				const int n = in.byte() % (PHYSICS_NODES_3D_MAX_POINTS + 1);
				for (int i = 0; i < n; i++) {
					points.push_back(in.vector2());
				}
				p->set_polygon(points);
				parent->add_child(p);
				pool.ids.push_back(p->get_instance_id());
			} break;
			case 3: { // A shape node's shape replaced, changed or dropped.
				CollisionShape *s = pool.pick_as<CollisionShape>(in.byte());
				if (s) {
					const uint8_t how = in.byte();
					if (how % 4 == 0) {
						s->set_shape(Ref<Shape>());
					} else if (how % 4 == 1 && s->get_shape().is_valid()) {
						// Parameters changed on the resource in place.
						Ref<Shape> shape = s->get_shape();
						shape->call("set_radius", in.real());
						shape->call("set_extents", in.vector());
						shape->call("set_height", in.real());
					} else {
						s->set_shape(make_shape_3d(in));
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
				poke_3d(in, pool.pick(in.byte()));
				break;
			case 8: { // A kinematic move.
				KinematicBody *k = pool.pick_as<KinematicBody>(in.byte());
				if (k && k->is_inside_tree()) {
					const Vector3 v = in.vector();
					const int slides = int(int8_t(in.byte())) % 8;
					EngineFrameStepper::set(engine, frames, frames, true);
					switch (in.byte() % 3) {
						case 0: k->move_and_slide(v, Vector3(0, 1, 0), in.byte() & 1, slides, in.real()); break;
						case 1: k->move_and_slide_with_snap(v, in.vector(), Vector3(0, 1, 0), in.byte() & 1, slides); break;
						default: k->call("move_and_collide", v); break;
					}
					EngineFrameStepper::set(engine, frames, frames, false);
				}
			} break;
			case 9: { // A physical bone's settings, joint constraints among them.
				Node *node = pool.pick(in.byte());
				if (PhysicalBone *pb = Object::cast_to<PhysicalBone>(node)) {
					pb->set_joint_type(PhysicalBone::JointType(in.byte() % 7));
					pb->set(StringName(joint_property_3d(in)), in.byte() & 1 ? Variant(in.real()) : Variant(bool(in.byte() & 1)));
					bool valid = false;
					pb->get(StringName(joint_property_3d(in)), &valid);
					List<PropertyInfo> props;
					pb->get_property_list(&props);
				} else if (Skeleton *sk = Object::cast_to<Skeleton>(node)) {
					switch (in.byte() % 4) {
						case 0: sk->physical_bones_start_simulation_on(Array()); break;
						case 1: {
							Array names;
							names.push_back("b" + itos(in.byte() % 4));
							names.push_back(in.real());
							sk->physical_bones_start_simulation_on(names);
						} break;
						case 2: sk->physical_bones_stop_simulation(); break;
						default: sk->set_bone_parent(in.byte() % 4, int(in.byte() % 5) - 1); break;
					}
				}
			} break;
			case 10:
				watch_3d(in, pool.pick(in.byte()), handler);
				break;
			default:
				step(1 + in.byte() % 8);
				if (in.sane && !positions_finite_3d(tree->get_root())) {
					abort();
				}
				// Idle processing: spring arms place their children at the
				// length their physics step measured.
				tree->idle(1.0f / 60);
				break;
		}
	}
	step(2);
	if (in.sane && !positions_finite_3d(tree->get_root())) {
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
