// Random scenes of 3D joint nodes, vehicles and soft bodies on the built-in
// 3D physics server: joints of every kind between any two nodes, their
// parameters and switches set by any index (inside and outside the tables)
// with every float class, through the setters and the degree properties;
// vehicles with wheels given any radius, rest length, travel, stiffness,
// damping and slip, driven, braked and steered; soft bodies given meshes
// and "pinned_points" / "attachments/i/..." properties of any index and
// value; the visual handler written at any index with and without normals;
// nodes taken out of the tree, put back and freed between physics steps.
// Nothing may crash, and no value refused as not finite may be stored.
//
// Layout: a sequence of operations, each an operation byte and the bytes it
// reads. A short input reads zeros.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_joint.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/soft_body.h"
#include "scene/3d/vehicle_body.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/mesh.h"
#include "servers/physics/physics_server_sw.h"
#include "support/canvas_recording_server.h"
#include "support/engine_frame_stepper.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Caps the work of one input. Every operation takes at least its own byte, so the loop ends at
// this count or when the bytes run out, whichever is first.
constexpr int JOINT_VEHICLE_SOFT_MAX_OPERATIONS = 96;

// Cursor over the fuzz input. The pointer and the remaining size move together, one byte at a
// time, so the pointer stays within the input or just past its end.
struct JointVehicleSoftReader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	// Past the end this returns 0 without moving, so an operation cut off half way still
	// completes: the missing picks, indices and table values all become 0.
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	// The byte is taken as signed: 5 gives 5, 255 gives -1 and 128 gives -128.
	int index() { return int(int8_t(byte())); } // -128 to 127: both sides of every table.
	real_t real() {
		// The modulus in the return line must equal the number of entries, which is twenty. Byte 5
		// gives 45, and byte 37 gives 37 % 20 = 17, the NaN. A zero byte gives 0, so an exhausted
		// input yields a finite value.
		static const real_t values[] = { 0, 1, -1, 0.5f, 2, 45, -90, 0.25f, 8, 180, -50, 1000,
			1e-30f, 1e30f, -1e30f, INFINITY, -INFINITY, NAN, -0.0f, 1e-45f };
		return values[byte() % 20];
	}
	Vector3 vector() { return Vector3(real(), real(), real()); }
};

// Remembers nodes by instance id instead of by pointer, because operation 7 may free a node, and
// its children with it, while their entries stay here. Ids are added and not removed.
struct JointVehicleSoftPool {
	std::vector<ObjectID> ids;

	// Wraps the byte round the list: with 3 ids, byte 7 picks entry 1. The result is null when the
	// list is empty or the picked node has been freed, so callers test it before use.
	Node *pick(uint8_t p_at) const {
		if (ids.empty()) {
			return nullptr;
		}
		return Object::cast_to<Node>(ObjectDB::get_instance(ids[p_at % ids.size()]));
	}
};

// Builds one surface of one to three separate triangles. The first byte sets the size (byte 5
// gives 3 * (1 + 2) = 9 vertices), and bit 0 of the second decides whether normals are present.
// Slots not assigned stay nil. A failed resize returns a null mesh.
Ref<ArrayMesh> joint_vehicle_soft_mesh(JointVehicleSoftReader &r_in) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	const int count = 3 * (1 + r_in.byte() % 3);
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	PoolVector<Vector3> positions;
	PoolVector<Vector3> normals;
	for (int i = 0; i < count; i++) {
		positions.push_back(Vector3(i, i % 2, i % 3));
		normals.push_back(Vector3(0, 1, 0));
	}
	arrays[Mesh::ARRAY_VERTEX] = positions;
	if (r_in.byte() & 1) {
		arrays[Mesh::ARRAY_NORMAL] = normals;
	}
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

// Makes a node that has no parent yet; the caller must add it to one. Two of the ten values give a
// rigid body, so joints more often find a moving body to hold.
Node *joint_vehicle_soft_node(JointVehicleSoftReader &r_in) {
	switch (r_in.byte() % 10) {
		case 0:
			return memnew(PinJoint);
		case 1:
			return memnew(HingeJoint);
		case 2:
			return memnew(SliderJoint);
		case 3:
			return memnew(ConeTwistJoint);
		case 4:
			return memnew(Generic6DOFJoint);
		case 5:
		case 6: {
			RigidBody *body = memnew(RigidBody);
			Ref<BoxShape> box = memnew(BoxShape);
			box->set_extents(Vector3(0.5, 0.5, 0.5));
			CollisionShape *cs = memnew(CollisionShape);
			cs->set_shape(box);
			body->add_child(cs);
			return body;
		}
		case 7:
			return memnew(StaticBody);
		case 8: {
			VehicleBody *car = memnew(VehicleBody);
			// Zero to four wheels, so a vehicle with none is covered too. Wheels 0 and 1 sit at z
			// = 1, wheels 2 and 3 at z = -1, and x alternates between -1 and 1.
			const int wheels = r_in.byte() % 5;
			for (int i = 0; i < wheels; i++) {
				VehicleWheel *wheel = memnew(VehicleWheel);
				wheel->set_translation(Vector3(i % 2 ? 1 : -1, 0, i < 2 ? 1 : -1));
				car->add_child(wheel);
			}
			return car;
		}
		default: {
			SoftBody *soft = memnew(SoftBody);
			if (r_in.byte() & 1) {
				soft->set_mesh(joint_vehicle_soft_mesh(r_in));
			}
			return soft;
		}
	}
}

// Walks the node and its descendants and reads values back through the getters, stopping at the
// first bad one. Types without a branch here count as fine, but their children are still visited.
bool joint_vehicle_soft_finite(Node *p_node) {
	bool ok = true;
	if (PinJoint *pin = Object::cast_to<PinJoint>(p_node)) {
		for (int i = 0; i < 3; i++) {
			ok = ok && std::isfinite(pin->get_param(PinJoint::Param(i)));
		}
	} else if (HingeJoint *hinge = Object::cast_to<HingeJoint>(p_node)) {
		for (int i = 0; i < int(HingeJoint::PARAM_MAX); i++) {
			ok = ok && std::isfinite(hinge->get_param(HingeJoint::Param(i)));
		}
	} else if (Generic6DOFJoint *six = Object::cast_to<Generic6DOFJoint>(p_node)) {
		for (int i = 0; i < int(Generic6DOFJoint::PARAM_MAX); i++) {
			ok = ok && std::isfinite(six->get_param_x(Generic6DOFJoint::Param(i))) && std::isfinite(six->get_param_z(Generic6DOFJoint::Param(i)));
		}
	} else if (VehicleWheel *wheel = Object::cast_to<VehicleWheel>(p_node)) {
		// The comparisons also catch NaN, since NaN > 0 and NaN >= 0 are both false. The radius
		// needs its own finite check because infinity is greater than 0.
		ok = wheel->get_radius() > 0 && std::isfinite(wheel->get_radius()) && wheel->get_friction_slip() >= 0 && std::isfinite(wheel->get_suspension_rest_length());
	}
	for (int i = 0; ok && i < p_node->get_child_count(); i++) {
		ok = joint_vehicle_soft_finite(p_node->get_child(i));
	}
	return ok;
}

} // namespace

TANDU_FUZZ_TARGET(joint_vehicle_soft) {
	tandu_fuzz::ensure_scene_types();
	JointVehicleSoftReader in = { data, size };
	// The engine is created, and later deleted, here only if the process has none. An existing one
	// is borrowed, so its frame counters are saved below and put back at the end.
	Engine *own_engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	Engine &engine = *Engine::get_singleton();
	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	PhysicsServerSW *physics = memnew(PhysicsServerSW);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	JointVehicleSoftPool pool;
	uint64_t frames = 0;
	const uint64_t saved_physics_frames = engine.get_physics_frames();
	const uint64_t saved_idle_frames = engine.get_idle_frames();

	// Runs whole frames by hand. Server results are synced and queries flushed before the nodes'
	// physics iteration, and the server steps after it, so it works on what the nodes have just
	// set. The flag passed to the stepper is true only around the tree iteration. Deferred calls
	// run before the draw signal is emitted.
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
			server->emit_signal("frame_pre_draw");
		}
	};
	// Names from several joint types, applied to whatever node is picked, so a node also receives
	// names that belong to another type. The list length must match the modulus used in operation
	// 3.
	static const char *const joint_properties[] = { "params/bias", "angular_limit/upper", "angular_limit/lower", "angular_limit/enable",
		"angular_limit/upper_angle", "linear_limit/lower_distance", "swing_span", "twist_span", "linear_limit_y/softness",
		"angular_limit_z/lower_angle", "angular_spring_x/enabled", "precision", "solver/priority", "collision/exclude_nodes" };

	for (int op = 0; op < JOINT_VEHICLE_SOFT_MAX_OPERATIONS && !in.empty(); op++) {
		switch (in.byte() % 10) {
			case 0:
			case 1: { // A node under the root or a node made before.
				// The parent may itself be outside the tree, in which case the new node stays
				// outside with it. An empty pool or a freed pick falls back to the root.
				Node *parent = (in.byte() & 1) ? pool.pick(in.byte()) : nullptr;
				if (!parent) {
					parent = tree->get_root();
				}
				Node *node = joint_vehicle_soft_node(in);
				if (Spatial *s3 = Object::cast_to<Spatial>(node)) {
					s3->set_translation(Vector3(in.byte() % 5, in.byte() % 5, 0));
				}
				parent->add_child(node);
				pool.ids.push_back(node->get_instance_id());
				// Wheels and collision shapes are listed as well, so later operations can pick,
				// detach or free them separately from their body.
				for (int i = 0; i < node->get_child_count(); i++) {
					pool.ids.push_back(node->get_child(i)->get_instance_id());
				}
			} break;
			case 2: { // Joint paths to any two nodes.
				Joint *joint = Object::cast_to<Joint>(pool.pick(in.byte()));
				Node *a = pool.pick(in.byte());
				Node *b = pool.pick(in.byte());
				// A relative path needs both ends in the tree, so a node outside it gives an empty
				// path. The two picks may be the same node, or the joint itself.
				if (joint && joint->is_inside_tree()) {
					joint->set_node_a(a && a->is_inside_tree() ? joint->get_path_to(a) : NodePath());
					joint->set_node_b(b && b->is_inside_tree() && (in.byte() & 1) ? joint->get_path_to(b) : NodePath());
				}
			} break;
			case 3: { // Joint values by index and by property.
				// The index is cast to the enum unchecked on purpose of the test: bytes 3, 0, 255,
				// 37 call set_param on the first node, if it is a joint, with parameter -1 and
				// NaN.
				Node *node = pool.pick(in.byte());
				const int at = in.index();
				const real_t value = in.real();
				if (PinJoint *pin = Object::cast_to<PinJoint>(node)) {
					pin->set_param(PinJoint::Param(at), value);
				} else if (HingeJoint *hinge = Object::cast_to<HingeJoint>(node)) {
					hinge->set_param(HingeJoint::Param(at), value);
					hinge->set_flag(HingeJoint::Flag(in.index()), in.byte() & 1);
				} else if (SliderJoint *slider = Object::cast_to<SliderJoint>(node)) {
					slider->set_param(SliderJoint::Param(at), value);
				} else if (ConeTwistJoint *cone = Object::cast_to<ConeTwistJoint>(node)) {
					cone->set_param(ConeTwistJoint::Param(at), value);
				} else if (Generic6DOFJoint *six = Object::cast_to<Generic6DOFJoint>(node)) {
					six->set_param_y(Generic6DOFJoint::Param(at), value);
					six->set_flag_z(Generic6DOFJoint::Flag(in.index()), in.byte() & 1);
					six->set_precision(in.index());
				}
				if (node) {
					node->set(joint_properties[in.byte() % 14], value);
				}
			} break;
			case 4: { // Wheel settings.
				VehicleWheel *wheel = Object::cast_to<VehicleWheel>(pool.pick(in.byte()));
				// The values are read only when the pick is a wheel. Otherwise the bytes stay in
				// the input and are taken as the next operations.
				if (wheel) {
					wheel->set_radius(in.real());
					wheel->set_suspension_rest_length(in.real());
					wheel->set_suspension_travel(in.real());
					wheel->set_suspension_stiffness(in.real());
					wheel->set_damping_compression(in.real());
					wheel->set_damping_relaxation(in.real());
					wheel->set_friction_slip(in.real());
					wheel->set_roll_influence(in.real());
					wheel->set_suspension_max_force(in.real());
					wheel->set_use_as_steering(in.byte() & 1);
				}
			} break;
			case 5: { // Driving.
				VehicleBody *car = Object::cast_to<VehicleBody>(pool.pick(in.byte()));
				if (car) {
					car->set_engine_force(in.real());
					car->set_brake(in.real());
					car->set_steering(in.real());
				}
			} break;
			case 6: { // Pinned points of any index and value.
				SoftBody *soft = Object::cast_to<SoftBody>(pool.pick(in.byte()));
				if (soft) {
					// Up to four indices, which may be negative or repeated. They are read
					// whichever case follows, so the bytes used before the choice depend on the
					// count alone.
					Array indices;
					const int n = in.byte() % 5;
					for (int i = 0; i < n; i++) {
						indices.push_back(in.index());
					}
					const String item = "attachments/" + itos(in.index()) + "/";
					switch (in.byte() % 5) {
						case 0:
							soft->set("pinned_points", indices);
							break;
						case 1:
							// The path is relative to the soft body: ".." is its parent, and
							// "../.." is one level higher, which does not exist for a body
							// directly under the root.
							soft->set(item + "spatial_attachment_path", NodePath(in.byte() & 1 ? "../.." : ".."));
							break;
						case 2:
							soft->set(item + "offset", in.vector());
							break;
						case 3:
							soft->pin_point_toggle(in.index());
							break;
						default:
							soft->reset_softbody_pin();
							break;
					}
				}
			} break;
			case 7: { // Out of the tree (kept), or freed.
				Node *node = pool.pick(in.byte());
				if (node) {
					// A detached node has no owner but the pool, until operation 8 adds it back or
					// the cleanup frees it. A node that already has no parent is freed even when
					// the bit asks for removal.
					if ((in.byte() & 1) && node->get_parent()) {
						node->get_parent()->remove_child(node);
					} else {
						memdelete(node);
					}
				}
			} break;
			case 8: { // Back into the tree.
				Node *node = pool.pick(in.byte());
				if (node && !node->get_parent()) {
					tree->get_root()->add_child(node);
				}
			} break;
			default: {
				step(1 + in.byte() % 4);
			} break;
		}
	}
	// Gives the last operations two full frames to take effect before the values are checked.
	step(2);

	// The visual handler at any index, with and without normals.
	{
		SoftBodyDodazoRuzuduHandler handler;
		// Four vertices of six floats, position then normal, 24 bytes apart. Index 3 writes its
		// position at byte 72 and its normal at byte 84, ending exactly at the buffer's 96 bytes;
		// index 4 or -1 would fall outside.
		float floats[4 * 6] = {};
		const float xyz[3] = { 1, 2, 3 };
		// Written before open and, at the end, after close, when the handler has no buffer to
		// write to. Bytes remain here only if the operation limit ended the loop; otherwise the
		// index reads as 0.
		handler.set_vertex(in.index(), xyz);
		handler.open(RID(), reinterpret_cast<uint8_t *>(floats), 4, 6 * sizeof(float), 0, 3 * sizeof(float));
		for (int i = 0; i < 8 && !in.empty(); i++) {
			handler.set_vertex(in.index(), xyz);
			handler.set_normal(in.index(), xyz);
		}
		handler.close();
		handler.set_normal(in.index(), xyz);
	}

	// Must come before the cleanup, while the nodes still exist. It covers what is under the root,
	// not detached nodes.
	if (!joint_vehicle_soft_finite(tree->get_root())) {
		abort();
	}

	MessageQueue::get_singleton()->flush();
	// Frees detached nodes, which deleting the tree would not reach. Each id is looked up again
	// because freeing a parent also frees its children, whose ids may come later in the list.
	// Nodes with a parent are left to that parent.
	for (const ObjectID id : pool.ids) {
		Node *node = Object::cast_to<Node>(ObjectDB::get_instance(id));
		if (node && !node->get_parent()) {
			memdelete(node);
		}
	}
	MessageQueue::get_singleton()->flush();
	// Teardown runs in reverse order of creation: nodes go first, while the physics and visual
	// servers they use still exist, and the engine goes last because its counters are still
	// written just before.
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	physics->finish();
	memdelete(physics);
	memdelete(server);
	EngineFrameStepper::set(engine, saved_physics_frames, saved_idle_frames, false);
	if (own_engine) {
		memdelete(own_engine);
	}
	return 0;
}
