// The ray-cast vehicle on the built-in server: ride height at rest, engine
// force, brake and steering against the analytic values, the wheels'
// registration with their body, and the refusals of values that would
// divide by zero or flip the friction.

#include "physics_nodes_3d_test_util.h"

#include "core/project_settings.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/vehicle_body.h"
#include "support/test_os.h"

#include <cmath>

using namespace tandu_test;

namespace vehicle_body_test {

class VehicleTest : public PhysicsTree3DTest {
protected:
	VehicleBody *car = nullptr;
	VehicleWheel *wheels[4] = {};

	static constexpr float STIFFNESS = 50;
	static constexpr float REST = 0.5;
	static constexpr float RADIUS = 0.3;

	// A floor whose top is y = 0 and a four-wheeled car above it; the
	// front wheels (at +z) steer.
	void build(float p_height = 1.0f) {
		StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3(0, -1, 0));
		add_box(floor, Vector3(100, 1, 100));
		car = memnew(VehicleBody);
		car->set_name("Car");
		car->set_translation(Vector3(0, p_height, 0));
		add_box(car, Vector3(1, 0.2, 2));
		const Vector3 places[4] = { Vector3(-1, 0, 1.5), Vector3(1, 0, 1.5), Vector3(-1, 0, -1.5), Vector3(1, 0, -1.5) };
		for (int i = 0; i < 4; i++) {
			VehicleWheel *wheel = memnew(VehicleWheel);
			wheel->set_translation(places[i]);
			wheel->set_radius(RADIUS);
			wheel->set_suspension_rest_length(REST);
			wheel->set_suspension_stiffness(STIFFNESS);
			wheel->set_damping_compression(10);
			wheel->set_damping_relaxation(10);
			wheel->set_use_as_steering(i < 2);
			car->add_child(wheel);
			wheels[i] = wheel;
		}
		root()->add_child(car);
	}
	static float gravity() { return float(ProjectSettings::get_singleton()->get("physics/3d/default_gravity")); }
};

TEST_F(VehicleTest, AtRestTheSuspensionCarriesTheCarAtTheAnalyticLength) {
	build();
	ASSERT_EQ(car->get_wheel_count(), 4);
	// Before any step: gripping and at rest.
	EXPECT_EQ(wheels[0]->get_skidinfo(), 1);
	EXPECT_EQ(wheels[0]->get_suspension_length(), REST);
	EXPECT_FALSE(wheels[0]->is_in_contact());
	steps(300);
	// Each wheel carries a quarter: mass * k * (rest - length) = mass * g / 4.
	const float expected = REST - gravity() / (STIFFNESS * 4);
	for (VehicleWheel *wheel : wheels) {
		EXPECT_TRUE(wheel->is_in_contact());
		EXPECT_NEAR(wheel->get_suspension_length(), expected, 0.02 * expected);
		EXPECT_EQ(wheel->get_skidinfo(), 1);
	}
	// The chassis sits that high plus a radius above the floor.
	EXPECT_NEAR(car->get_global_transform().origin.y, expected + RADIUS, 0.02);
	EXPECT_NEAR(car->get_linear_velocity().length(), 0, 0.01);
	// The wheel node shows the suspension: its local origin is below the
	// connection point by the suspension length.
	EXPECT_NEAR(wheels[0]->get_transform().origin.y, -expected, 0.02);
}

TEST_F(VehicleTest, EngineForceDrivesAlongPlusZBrakeStopsSteeringTurns) {
	build();
	steps(240);
	// Every wheel in contact pushes: a = 4 F / m.
	car->set_engine_force(20);
	steps(60);
	const Vector3 v = car->get_linear_velocity();
	EXPECT_NEAR(v.z, 4 * 20 / 40.0f, 0.2);
	EXPECT_NEAR(v.x, 0, 0.02);
	EXPECT_GT(car->get_global_transform().origin.z, 0.8);
	// A driven wheel spins about its axle.
	EXPECT_GT(std::abs(wheels[2]->get_transform().basis.get_axis(1).z), 0.01);

	// The brake is the largest rolling impulse per wheel and step.
	car->set_engine_force(0);
	car->set_brake(1);
	steps(60);
	EXPECT_NEAR(car->get_linear_velocity().length(), 0, 0.05);

	// Steering in radians turns the steered wheels' axle about up, from +X
	// toward -Z; the others stay.
	car->set_brake(0);
	car->set_steering(0.3);
	step();
	const Vector3 front_axle = wheels[0]->get_transform().basis.get_axis(0);
	EXPECT_NEAR(front_axle.x, std::cos(0.3f), 0.01);
	EXPECT_NEAR(front_axle.z, -std::sin(0.3f), 0.01);
	EXPECT_NEAR(wheels[3]->get_transform().basis.get_axis(0).x, 1, 0.01);
	// Driving with the wheels turned heads toward +X.
	car->set_engine_force(20);
	steps(60);
	EXPECT_GT(car->get_linear_velocity().x, 0.1);
}

TEST_F(VehicleTest, WheelsInTheAirHangAtTheRestLength) {
	build(20); // Far above the floor: the rays (0.8 m) find nothing.
	steps(2);
	for (VehicleWheel *wheel : wheels) {
		EXPECT_FALSE(wheel->is_in_contact());
		EXPECT_EQ(wheel->get_suspension_length(), REST);
	}
	EXPECT_NEAR(wheels[0]->get_transform().origin.y, -REST, 1e-4);
}

TEST_F(VehicleTest, WheelsListThemselvesOnlyUnderAVehicle) {
	build();
	EXPECT_EQ(car->get_mass(), 40);
	VehicleWheel *stray = add<VehicleWheel>(root(), "Stray");
	RigidBody *rigid = add<RigidBody>(root(), "Rigid");
	VehicleWheel *under_rigid = add<VehicleWheel>(rigid, "Wheel");
	steps(3);
	EXPECT_FALSE(stray->is_in_contact());
	EXPECT_FALSE(under_rigid->is_in_contact());
	EXPECT_EQ(car->get_wheel_count(), 4);
	car->remove_child(wheels[1]);
	EXPECT_EQ(car->get_wheel_count(), 3);
	EXPECT_NO_REPORT(steps(2));
	car->add_child(wheels[1]);
	EXPECT_EQ(car->get_wheel_count(), 4);
	memdelete(wheels[1]);
	EXPECT_EQ(car->get_wheel_count(), 3);
	EXPECT_NO_REPORT(steps(2));
	EXPECT_EQ(wheels[0]->get_configuration_warning(), "");
}

TEST_F(VehicleTest, ValuesThatWouldDivideByZeroOrFlipFrictionAreRefused) {
	VehicleWheel *wheel = add<VehicleWheel>(root(), "Wheel");
	EXPECT_REPORT(wheel->set_radius(0), "Condition ' !(p_radius > 0) ' is true.");
	EXPECT_REPORT(wheel->set_radius(-1), "Condition ' !(p_radius > 0) ' is true.");
	EXPECT_REPORT(wheel->set_radius(NAN), "Condition ' !(p_radius > 0) ' is true.");
	EXPECT_REPORT(wheel->set_radius(INFINITY), "Condition ' !std::isfinite(p_radius) ' is true.");
	EXPECT_EQ(wheel->get_radius(), 0.5f);
	EXPECT_REPORT(wheel->set_friction_slip(-1), "Condition ' p_value < 0 ' is true.");
	EXPECT_EQ(wheel->get_friction_slip(), 10.5f);
	EXPECT_REPORT(wheel->set_suspension_stiffness(NAN), "Condition ' !std::isfinite(p_value) ' is true.");
	EXPECT_EQ(wheel->get_suspension_stiffness(), 5.88f);
	EXPECT_REPORT(wheel->set("wheel_rest_length", INFINITY), "Condition ' !std::isfinite(p_length) ' is true.");
	EXPECT_EQ(wheel->get_suspension_rest_length(), 0.15f);
	wheel->set_suspension_travel(0.3);
	EXPECT_FLOAT_EQ(wheel->get_suspension_travel(), 0.3f);
	EXPECT_EQ(float(wheel->get("suspension_max_force")), 6000);
	EXPECT_EQ(float(wheel->get("damping_relaxation")), 0.88f);

	VehicleBody *car = add<VehicleBody>(root(), "Car");
	EXPECT_REPORT(car->set_engine_force(NAN), "Condition ' !std::isfinite(p_engine_force) ' is true.");
	EXPECT_REPORT(car->set_steering(INFINITY), "Condition ' !std::isfinite(p_steering) ' is true.");
	EXPECT_EQ(car->get_engine_force(), 0);
	EXPECT_EQ(car->get_steering(), 0);
	car->set("steering", 0.5);
	EXPECT_EQ(car->get_steering(), 0.5f);
	EXPECT_FALSE(car->is_using_continuous_collision_detection());
}

TEST_F(VehicleTest, ASuspensionCapBelowZeroIsRefusedAndTheCarStaysUp) {
	// The cap bounds a spring that only ever pushes: one below zero would
	// turn every wheel's push into a pull that drags the car through the
	// floor.
	build();
	steps(60);
	for (VehicleWheel *wheel : wheels) {
		EXPECT_REPORT(wheel->set_suspension_max_force(-1e6), "Condition ' p_value < 0 ' is true.");
		EXPECT_REPORT(wheel->set("suspension_max_force", -1), "Condition ' p_value < 0 ' is true.");
		EXPECT_EQ(wheel->get_suspension_max_force(), 6000);
	}
	steps(120);
	EXPECT_GT(car->get_global_transform().origin.y, RADIUS);
	// A cap of 0 carries nothing: the chassis drops onto the floor, not
	// through it.
	for (VehicleWheel *wheel : wheels) {
		EXPECT_NO_REPORT(wheel->set_suspension_max_force(0));
	}
	steps(60);
	EXPECT_GT(car->get_global_transform().origin.y, -1.0f);
}

TEST_F(VehicleTest, AWheelTooLargeToMeasureItsRayTouchesNothing) {
	// Past about 1e19 m the ray's length squared overflows a float: such a
	// wheel hangs at its rest length, where its suspension length and node
	// became NaN.
	const float radii[] = { 1e20f, 1e38f };
	for (float radius : radii) {
		SCOPED_TRACE(radius);
		build();
		steps(60);
		for (VehicleWheel *wheel : wheels) {
			wheel->set_radius(radius);
		}
		steps(3);
		for (VehicleWheel *wheel : wheels) {
			EXPECT_FALSE(wheel->is_in_contact());
			EXPECT_EQ(wheel->get_suspension_length(), REST);
			const Transform t = wheel->get_transform();
			EXPECT_TRUE(std::isfinite(t.origin.y) && std::isfinite(t.basis[1][1])) << t.origin.y;
		}
		EXPECT_TRUE(std::isfinite(car->get_global_transform().origin.y));
		car->queue_delete();
		root()->get_node(NodePath("Floor"))->queue_delete();
		step();
	}
}

} // namespace vehicle_body_test
