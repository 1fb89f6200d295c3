// The vehicle node on the built-in server beside the same car as Bullet's
// ray-cast vehicle (same mass, chassis, wheel places, springs, damping and
// friction): the ride height at rest within 5 %, the speed after a second
// of engine force within 10 %.

#include "physics_nodes_3d_test_util.h"

#include "core/project_settings.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/vehicle_body.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <iostream>
#include <memory>

using namespace tandu_test;

namespace vehicle_bullet_twin_test {

// Runs one car twice, as engine nodes stepped by the fixture and as a plain Bullet world stepped
// by BulletTwinCar, and compares the two. Both are built from the constants below and the same
// project gravity, so a changed constant reaches both sides. They settle for 300 steps and are
// compared in height, then get the engine force and are compared in speed after 60 more. Both
// sides must advance by equal step counts, and the speed run starts from the settled state.
constexpr float TWIN_MASS = 40;
constexpr float TWIN_STIFFNESS = 50;
constexpr float TWIN_DAMPING = 10;
constexpr float TWIN_REST = 0.5;
constexpr float TWIN_RADIUS = 0.3;
constexpr float TWIN_ENGINE = 20;
const Vector3 TWIN_WHEELS[4] = { Vector3(-1, 0, 1.5), Vector3(1, 0, 1.5), Vector3(-1, 0, -1.5), Vector3(1, 0, -1.5) };

// The plain-Bullet car: a box chassis over a ground plane at y = 0.
struct BulletTwinCar {
	// Declaration order matters: the world holds pointers to the four members above it, and
	// members are destroyed in reverse, so these outlive it. Likewise the bodies come after their
	// shapes and motion states, and the vehicle after its chassis and raycaster.
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher{ &config };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &config };
	btStaticPlaneShape ground_shape{ btVector3(0, 1, 0), 0 };
	btBoxShape chassis_shape{ btVector3(1, 0.2, 2) };
	std::unique_ptr<btDefaultMotionState> ground_motion, chassis_motion;
	std::unique_ptr<btRigidBody> ground, chassis;
	btRaycastVehicle::btVehicleTuning tuning;
	std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
	std::unique_ptr<btRaycastVehicle> vehicle;

	explicit BulletTwinCar(float p_gravity) {
		world.setGravity(btVector3(0, -p_gravity, 0));
		ground_motion.reset(new btDefaultMotionState());
		ground.reset(new btRigidBody(0, ground_motion.get(), &ground_shape));
		world.addRigidBody(ground.get());
		btVector3 inertia;
		chassis_shape.calculateLocalInertia(TWIN_MASS, inertia);
		chassis_motion.reset(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0))));
		chassis.reset(new btRigidBody(TWIN_MASS, chassis_motion.get(), &chassis_shape, inertia));
		// Without this the chassis could fall asleep while settling, and applyEngineForce does not
		// wake it.
		chassis->setActivationState(DISABLE_DEACTIVATION);
		world.addRigidBody(chassis.get());
		tuning.m_suspensionStiffness = TWIN_STIFFNESS;
		tuning.m_suspensionCompression = TWIN_DAMPING;
		tuning.m_suspensionDamping = TWIN_DAMPING;
		// In centimetres: 5 m around the 0.5 m rest length, far beyond what a ray of 0.5 + 0.3 =
		// 0.8 m can measure.
		tuning.m_maxSuspensionTravelCm = 500;
		// The test does not set friction slip or the force cap on the node's wheels, so these two
		// values have to equal the node's defaults.
		tuning.m_frictionSlip = 10.5;
		tuning.m_maxSuspensionForce = 6000;
		raycaster.reset(new btDefaultVehicleRaycaster(&world));
		vehicle.reset(new btRaycastVehicle(tuning, chassis.get(), raycaster.get()));
		// Right, up and forward as axis indices: X, Y and Z.
		vehicle->setCoordinateSystem(0, 1, 2);
		world.addAction(vehicle.get());
		for (const Vector3 &at : TWIN_WHEELS) {
			btWheelInfo &wheel = vehicle->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(1, 0, 0), TWIN_REST, TWIN_RADIUS, tuning, at.z > 0);
			wheel.m_rollInfluence = 0.1f;
		}
	}
	// The world is destroyed after the vehicle and the bodies, so it must let go of them here or
	// it would keep dangling pointers.
	~BulletTwinCar() {
		world.removeAction(vehicle.get());
		world.removeRigidBody(chassis.get());
		world.removeRigidBody(ground.get());
	}
	void steps(int p_count) {
		for (int i = 0; i < p_count; i++) {
			// With a maximum of 0 substeps Bullet advances once by exactly the time given, so 60
			// calls make one second and no remainder is carried over.
			world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
		}
	}
	float height() const { return chassis->getCenterOfMassPosition().y(); }
	float speed() const { return chassis->getLinearVelocity().length(); }
};

class VehicleTwinTest : public PhysicsTree3DTest {};

TEST_F(VehicleTwinTest, RideHeightAndSpeedBesideBulletsRaycastVehicle) {
	StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3(0, -1, 0));
	add_box(floor, Vector3(100, 1, 100));
	VehicleBody *car = memnew(VehicleBody);
	car->set_translation(Vector3(0, 1, 0));
	add_box(car, Vector3(1, 0.2, 2));
	for (const Vector3 &at : TWIN_WHEELS) {
		VehicleWheel *wheel = memnew(VehicleWheel);
		wheel->set_translation(at);
		wheel->set_radius(TWIN_RADIUS);
		wheel->set_suspension_rest_length(TWIN_REST);
		wheel->set_suspension_stiffness(TWIN_STIFFNESS);
		wheel->set_damping_compression(TWIN_DAMPING);
		wheel->set_damping_relaxation(TWIN_DAMPING);
		car->add_child(wheel);
	}
	root()->add_child(car);
	car->set_mass(TWIN_MASS);

	const float gravity = float(ProjectSettings::get_singleton()->get("physics/3d/default_gravity"));
	BulletTwinCar twin(gravity);
	steps(300);
	twin.steps(300);
	const float ours = car->get_global_transform().origin.y;
	const float theirs = twin.height();
	// For a gravity of 9.8 the springs settle at 0.5 - 9.8 / (4 * 50) = 0.451, which puts the
	// origin at 0.451 + 0.3 = 0.751 and the allowance at about 0.038.
	EXPECT_NEAR(ours, theirs, 0.05 * theirs) << "ours " << ours << " Bullet " << theirs;

	car->set_engine_force(TWIN_ENGINE);
	// Bullet takes the force wheel by wheel. Four wheels give 4 * 20 / 40 = 2 m/s², so about 2 m/s
	// after the 60 steps.
	for (int i = 0; i < 4; i++) {
		twin.vehicle->applyEngineForce(TWIN_ENGINE, i);
	}
	steps(60);
	twin.steps(60);
	const float our_speed = car->get_linear_velocity().length();
	const float their_speed = twin.speed();
	// Two cars standing still would agree with each other, so the twin must first be seen to move.
	EXPECT_GT(their_speed, 1);
	EXPECT_NEAR(our_speed, their_speed, 0.1 * their_speed) << "ours " << our_speed << " Bullet " << their_speed;
	std::cout << "ride height " << ours << " (Bullet " << theirs << "), speed after 1 s " << our_speed << " (Bullet " << their_speed << ")" << std::endl;
}

} // namespace vehicle_bullet_twin_test
