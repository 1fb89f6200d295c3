// Two scenes of the 3D joint and vehicle nodes on the built-in server, each
// beside the same scene in Bullet, stepped at 60 Hz:
// - a four-wheeled car (VehicleBody with four VehicleWheel nodes) driving a
//   circle on a floor, one physics step per iteration, against Bullet's
//   ray-cast vehicle on the same chassis, springs and friction (its world
//   step, which runs updateVehicle). Aim: within 2x.
// - a chain of 100 boxes hanging from a static anchor by HingeJoint nodes,
//   against the same chain of btHingeConstraints. Aim: within 2x. Both
//   report how many boxes sleep at the end.
// Both rows take the same steps on both sides and print as their quality
// what the steps left: the car's speed, height and distance from its start;
// the chain's lowest link and the widest gap at a hinge.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/physics_joint.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/vehicle_body.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/support/canvas_recording_server.h"
#include "tests/support/engine_frame_stepper.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr float VJ_DT = 1.0f / 60;
constexpr int VJ_CHAIN = 100;
// The engine's default linear and angular damping of a world's bodies.
constexpr float VJ_DEFAULT_DAMP = 0.1f;
const Vector3 VJ_WHEELS[4] = { Vector3(-1, 0, 1.5), Vector3(1, 0, 1.5), Vector3(-1, 0, -1.5), Vector3(1, 0, -1.5) };
// Timed steps: 5 s of driving; 5 s of the chain swinging down.
constexpr int VJ_VEHICLE_STEPS = 300;
constexpr int VJ_CHAIN_STEPS = 300;
const Vector3 VJ_CAR_START(0, 1, 0);

// The car's speed within a tenth and its ride height within a twentieth of
// Bullet's, as the tests hold the vehicle to beside Bullet's.
void vj_vehicle_quality(benchmark::State &p_state, real_t p_speed, const Vector3 &p_at) {
	tandu_bench_quality(p_state, "speed_m_s", p_speed, 0.4);
	tandu_bench_quality(p_state, "height_m", p_at.y, 0.04);
}

// p_links' places in chain order. The chain swings down from level; where
// each link is after 5 s follows each solver's rounding, so the quality is
// where the chain as a whole went: its mean and lowest height, within a
// twentieth of its 60 m, and the links still awake (none may have slept on
// one side only). The widest gap at a hinge (its pivot as each of its two
// boxes holds it) is printed for reading: neither solver holds a chain of
// 100 hanging level at 10 iterations.
void vj_chain_quality(benchmark::State &p_state, const std::vector<Transform> &p_links, int p_awake) {
	real_t gap = 0;
	real_t lowest = 0;
	real_t height_sum = 0;
	Vector3 previous_pivot(0.3f, 0, 0);
	for (const Transform &link : p_links) {
		gap = MAX(gap, previous_pivot.distance_to(link.xform(Vector3(-0.3f, 0, 0))));
		previous_pivot = link.xform(Vector3(0.3f, 0, 0));
		lowest = MIN(lowest, link.origin.y);
		height_sum += link.origin.y;
	}
	const real_t length = 0.6f * VJ_CHAIN;
	tandu_bench_quality(p_state, "mean_link_height_m", height_sum / p_links.size(), 0.05 * length);
	tandu_bench_quality(p_state, "lowest_link_m", lowest, 0.05 * length);
	tandu_bench_quality(p_state, "links_awake", p_awake, 0);
	p_state.counters["widest_hinge_gap_m"] = gap;
}

Engine &vj_engine() {
	if (!Engine::get_singleton()) {
		memnew(Engine);
	}
	return *Engine::get_singleton();
}

CollisionShape *vj_box(const Vector3 &p_extents) {
	Ref<BoxShape> box = memnew(BoxShape);
	box->set_extents(p_extents);
	CollisionShape *cs = memnew(CollisionShape);
	cs->set_shape(box);
	return cs;
}

// The scene tree on the built-in server, stepped as the frame loop does.
struct VjTree {
	tandu_test::CanvasRecordingServer *canvas = nullptr;
	PhysicsServerSW *physics = nullptr;
	SceneTree *tree = nullptr;
	uint64_t frames = 0;

	VjTree() {
		bench_ensure_core();
		bench_ensure_os(Size2(64, 64), false);
		bench_ensure_scene_types();
		canvas = memnew(tandu_test::CanvasRecordingServer);
		physics = memnew(PhysicsServerSW);
		physics->init();
		tree = memnew(SceneTree);
		tree->init();
	}
	void step() {
		Engine &engine = vj_engine();
		physics->sync();
		physics->flush_queries();
		frames++;
		EngineFrameStepper::set(engine, frames, frames, true);
		tree->iteration(VJ_DT);
		EngineFrameStepper::set(engine, frames, frames, false);
		physics->step(VJ_DT);
		MessageQueue::get_singleton()->flush();
	}
	~VjTree() {
		bench_finish_physics_tree(tree, physics, canvas);
		EngineFrameStepper::set(vj_engine(), 0, 0, false);
	}
};

void BM_VehicleStep_Engine(benchmark::State &state) {
	VjTree t;
	Node *root = t.tree->get_root();
	StaticBody *floor = memnew(StaticBody);
	floor->add_child(vj_box(Vector3(500, 1, 500)));
	floor->set_translation(Vector3(0, -1, 0));
	root->add_child(floor);
	VehicleBody *car = memnew(VehicleBody);
	car->add_child(vj_box(Vector3(1, 0.2, 2)));
	car->set_translation(VJ_CAR_START);
	for (int i = 0; i < 4; i++) {
		VehicleWheel *wheel = memnew(VehicleWheel);
		wheel->set_translation(VJ_WHEELS[i]);
		wheel->set_radius(0.3);
		wheel->set_suspension_rest_length(0.5);
		wheel->set_suspension_stiffness(50);
		wheel->set_damping_compression(10);
		wheel->set_damping_relaxation(10);
		wheel->set_use_as_steering(i < 2);
		car->add_child(wheel);
	}
	root->add_child(car);
	for (int i = 0; i < 120; i++) {
		t.step();
	}
	car->set_engine_force(10);
	car->set_steering(0.2);
	for (auto _ : state) {
		t.step();
	}
	state.counters["speed"] = car->get_linear_velocity().length();
	vj_vehicle_quality(state, car->get_linear_velocity().length(), car->get_global_transform().origin);
}

struct VjBulletWorld {
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher{ &config };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &config };
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btMotionState>> motions;
	std::vector<std::unique_ptr<btRigidBody>> bodies;
	std::vector<std::unique_ptr<btTypedConstraint>> constraints;

	VjBulletWorld() { world.setGravity(btVector3(0, -9.8f, 0)); }
	btRigidBody *add(btCollisionShape *p_shape, float p_mass, const btVector3 &p_at) {
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		motions.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), p_at)));
		bodies.emplace_back(new btRigidBody(p_mass, motions.back().get(), p_shape, inertia));
		world.addRigidBody(bodies.back().get());
		return bodies.back().get();
	}
	~VjBulletWorld() {
		for (auto &c : constraints) {
			world.removeConstraint(c.get());
		}
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}
};

void BM_VehicleStep_Bullet(benchmark::State &state) {
	VjBulletWorld w;
	w.shapes.emplace_back(new btBoxShape(btVector3(500, 1, 500)));
	w.add(w.shapes.back().get(), 0, btVector3(0, -1, 0));
	w.shapes.emplace_back(new btBoxShape(btVector3(1, 0.2, 2)));
	btRigidBody *chassis = w.add(w.shapes.back().get(), 40, btVector3(VJ_CAR_START.x, VJ_CAR_START.y, VJ_CAR_START.z));
	chassis->setActivationState(DISABLE_DEACTIVATION);
	btRaycastVehicle::btVehicleTuning tuning;
	tuning.m_suspensionStiffness = 50;
	tuning.m_suspensionCompression = 10;
	tuning.m_suspensionDamping = 10;
	tuning.m_maxSuspensionTravelCm = 500;
	tuning.m_frictionSlip = 10.5;
	tuning.m_maxSuspensionForce = 6000;
	btDefaultVehicleRaycaster raycaster(&w.world);
	btRaycastVehicle vehicle(tuning, chassis, &raycaster);
	vehicle.setCoordinateSystem(0, 1, 2);
	w.world.addAction(&vehicle);
	for (int i = 0; i < 4; i++) {
		const Vector3 &at = VJ_WHEELS[i];
		btWheelInfo &wheel = vehicle.addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(1, 0, 0), 0.5f, 0.3f, tuning, i < 2);
		wheel.m_rollInfluence = 0.1f;
	}
	for (int i = 0; i < 120; i++) {
		w.world.stepSimulation(VJ_DT, 0, VJ_DT);
	}
	for (int i = 0; i < 4; i++) {
		vehicle.applyEngineForce(10, i);
	}
	vehicle.setSteeringValue(0.2f, 0);
	vehicle.setSteeringValue(0.2f, 1);
	for (auto _ : state) {
		w.world.stepSimulation(VJ_DT, 0, VJ_DT);
	}
	state.counters["speed"] = chassis->getLinearVelocity().length();
	const btVector3 &at = chassis->getWorldTransform().getOrigin();
	vj_vehicle_quality(state, chassis->getLinearVelocity().length(), Vector3(at.x(), at.y(), at.z()));
	w.world.removeAction(&vehicle);
}

void BM_HingeChain_Engine(benchmark::State &state) {
	VjTree t;
	Node *root = t.tree->get_root();
	StaticBody *anchor = memnew(StaticBody);
	anchor->set_name("Anchor");
	anchor->add_child(vj_box(Vector3(0.25, 0.25, 0.25)));
	root->add_child(anchor);
	std::vector<RigidBody *> links;
	String previous = "Anchor";
	for (int i = 0; i < VJ_CHAIN; i++) {
		RigidBody *link = memnew(RigidBody);
		link->set_name("Link" + itos(i));
		link->add_child(vj_box(Vector3(0.25, 0.25, 0.25)));
		link->set_translation(Vector3(0.6f * (i + 1), 0, 0));
		root->add_child(link);
		links.push_back(link);
		HingeJoint *hinge = memnew(HingeJoint);
		hinge->set_translation(Vector3(0.6f * i + 0.3f, 0, 0));
		hinge->set_node_a(NodePath("../" + previous));
		hinge->set_node_b(NodePath("../" + link->get_name()));
		root->add_child(hinge);
		previous = link->get_name();
	}
	for (auto _ : state) {
		t.step();
	}
	int sleeping = 0;
	std::vector<Transform> places;
	for (RigidBody *link : links) {
		sleeping += link->is_sleeping();
		places.push_back(Transform(t.physics->body_get_state(link->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM)));
	}
	state.counters["sleeping"] = sleeping;
	vj_chain_quality(state, places, VJ_CHAIN - sleeping);
}

void BM_HingeChain_Bullet(benchmark::State &state) {
	VjBulletWorld w;
	w.shapes.emplace_back(new btBoxShape(btVector3(0.25, 0.25, 0.25)));
	btRigidBody *previous = w.add(w.shapes.back().get(), 0, btVector3(0, 0, 0));
	std::vector<btRigidBody *> links;
	for (int i = 0; i < VJ_CHAIN; i++) {
		btRigidBody *link = w.add(w.shapes.back().get(), 1, btVector3(0.6f * (i + 1), 0, 0));
		// The damping a project's world gives the engine's links by default.
		link->setDamping(VJ_DEFAULT_DAMP, VJ_DEFAULT_DAMP);
		links.push_back(link);
		const btVector3 pivot(0.6f * i + 0.3f, 0, 0);
		const btVector3 axis(0, 0, 1);
		w.constraints.emplace_back(new btHingeConstraint(*previous, *link,
				pivot - previous->getCenterOfMassPosition(), pivot - link->getCenterOfMassPosition(), axis, axis));
		w.world.addConstraint(w.constraints.back().get(), true);
		previous = link;
	}
	for (auto _ : state) {
		w.world.stepSimulation(VJ_DT, 0, VJ_DT);
	}
	int sleeping = 0;
	std::vector<Transform> places;
	for (btRigidBody *link : links) {
		sleeping += link->getActivationState() == ISLAND_SLEEPING;
		const btTransform &t = link->getWorldTransform();
		const btMatrix3x3 &b = t.getBasis();
		places.push_back(Transform(Basis(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]), Vector3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z())));
	}
	state.counters["sleeping"] = sleeping;
	vj_chain_quality(state, places, VJ_CHAIN - sleeping);
}

} // namespace

BENCHMARK(BM_VehicleStep_Engine)->Name("vehicle_step_four_wheels/engine")->Iterations(VJ_VEHICLE_STEPS);
BENCHMARK(BM_VehicleStep_Bullet)->Name("vehicle_step_four_wheels/peer")->Iterations(VJ_VEHICLE_STEPS);
BENCHMARK(BM_HingeChain_Engine)->Name("hinge_chain_100/engine")->Iterations(VJ_CHAIN_STEPS);
BENCHMARK(BM_HingeChain_Bullet)->Name("hinge_chain_100/peer")->Iterations(VJ_CHAIN_STEPS);
