/*
 * Tests the base classes of the 3D physics server and of its body state through plain subclasses.
 * The server subclass records the arguments of creations and frees, so a call made by name, as a
 * script makes it, shows which defaults the binding supplied. The registry is then read for the
 * methods and constants scripts can see, and a body state with settable inputs is put through the
 * default force integration. The process has one server singleton, so a case deletes its server
 * before the next case makes one.
 */
#include "servers/physics_server.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "support/recording_physics_server.h"
#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace physics_server_test {

using tandu_test::u8;

// Keeps what body creations and frees were given, and plays a body's state
// for the default force integration.
class ArgsServer : public tandu_test::LoggingPhysicsServer {
	TDCLASS(ArgsServer, tandu_test::LoggingPhysicsServer);

public:
	// Entry i of modes and entry i of sleeping belong to the same call of body_create.
	std::vector<int> modes;
	std::vector<bool> sleeping;
	std::vector<RID> freed;

	RID body_create(BodyMode p_mode, bool p_init_sleeping) override {
		modes.push_back(p_mode);
		sleeping.push_back(p_init_sleeping);
		return RID();
	}
	void free(RID p_rid) override { freed.push_back(p_rid); }
};

// A server made as the engine makes one (memnew), which sets its class up in
// the registry, where scripts' calls and the method lists find its methods:
// one made on the stack finds them only when an earlier case made one.
struct MadeServer {
	ArgsServer *server = memnew(ArgsServer);
	MadeServer() {}
	~MadeServer() { memdelete(server); }
	// A copy would hold the same pointer, and both destructors would delete the one server.
	MadeServer(const MadeServer &) = delete;
	MadeServer &operator=(const MadeServer &) = delete;
};

TEST(PhysicsServer, TheFirstServerMadeServesTheProcessUntilItGoes) {
	// Holds only if whatever ran earlier in the process deleted its server; a leftover one would
	// fail this line and make the first memnew report.
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
	ArgsServer *first = memnew(ArgsServer);
	EXPECT_EQ(PhysicsServer::get_singleton(), first);
	ArgsServer *second = nullptr;
	// The report does not stop the construction: memnew still returns a second server, which the
	// test owns and has to delete.
	EXPECT_REPORT(second = memnew(ArgsServer), "Condition ' singleton != __null ' is true.");
	EXPECT_EQ(PhysicsServer::get_singleton(), first);
	// Deleting the stray second one leaves the first reachable.
	memdelete(second);
	EXPECT_EQ(PhysicsServer::get_singleton(), first);
	memdelete(first);
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
}

TEST(PhysicsServer, ScriptsCreateAwakeRigidBodiesAndFreeThroughFreeRid) {
	MadeServer made;
	ArgsServer &server = *made.server;
	// Called with no arguments, so the mode and the sleep flag come from the binding's defaults:
	// the first entries checked below show a rigid body that starts awake. The second call passes
	// both and shows that they are forwarded.
	server.call("body_create");
	server.call("body_create", PhysicsServer::BODY_MODE_KINEMATIC, true);
	EXPECT_EQ(server.modes, (std::vector<int>{ PhysicsServer::BODY_MODE_RIGID, PhysicsServer::BODY_MODE_KINEMATIC }));
	EXPECT_EQ(server.sleeping, (std::vector<bool>{ false, true }));

	const RID shape = server.shape_create(PhysicsServer::SHAPE_BOX);
	// free_rid is bound to free, so the override above records the handle; the name free itself
	// finds no bound method.
	server.call("free_rid", shape);
	EXPECT_EQ(server.freed, std::vector<RID>{ shape });
	EXPECT_EQ(ClassDB::get_method("PhysicsServer", "free"), nullptr);
}

TEST(PhysicsServer, ScriptsSeeTheMethodsAndConstantsTheInterfacePublishes) {
	MadeServer made;
	ArgsServer &server = *made.server;
	List<MethodInfo> methods;
	ClassDB::get_method_list("PhysicsServer", &methods, true);
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.insert(u8(E->get().name));
	}
	// The set drops repeats and the list keeps them, so the two equal counts also show that no
	// name is listed twice. Publishing or hiding a method changes both numbers.
	EXPECT_EQ(names.size(), 111u);
	EXPECT_EQ(methods.size(), 111);
	// A sample of each family published, and of each kept away.
	for (const char *published : { "shape_create", "shape_get_data", "space_get_direct_state", "area_set_monitor_callback", "area_is_ray_pickable", "body_create",
	                               "body_set_force_integration_callback", "body_get_direct_state", "joint_create_pin", "generic_6dof_joint_get_flag", "free_rid", "set_active",
	                               "get_process_info" }) {
		EXPECT_EQ(names.count(published), 1u) << published;
	}
	for (const char *hidden : { "shape_set_margin", "shape_get_custom_solver_bias", "space_get_contacts", "area_set_shape_disabled", "body_set_user_flags",
	                            "body_test_motion", "body_test_ray_separation", "soft_body_create", "joint_create_hinge_simple", "generic_6dof_joint_set_precision", "init", "step",
	                            "flush_queries", "is_flushing_queries", "free" }) {
		EXPECT_EQ(names.count(hidden), 0u) << hidden;
	}

	List<String> constants;
	ClassDB::get_integer_constant_list("PhysicsServer", &constants, true);
	std::set<std::string> constant_names;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		constant_names.insert(u8(E->get()));
	}
	EXPECT_EQ(constant_names.size(), 125u);
	// The spring parameters and flags of the six-degree-of-freedom joint stay
	// unpublished; the counts are published.
	for (const char *hidden : { "G6DOF_JOINT_LINEAR_SPRING_STIFFNESS", "G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT", "G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING" }) {
		EXPECT_EQ(constant_names.count(hidden), 0u) << hidden;
	}
	struct Case {
		const char *name;
		int value;
	};
	const Case cases[] = {
		{ "SHAPE_HEIGHTMAP", 8 },
		{ "SHAPE_CUSTOM", 9 },
		{ "SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH", 8 },
		{ "BODY_PARAM_MAX", 6 },
		{ "SLIDER_JOINT_MAX", 22 },
		{ "G6DOF_JOINT_ANGULAR_LOWER_LIMIT", 10 },
		{ "G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT", 18 },
		{ "G6DOF_JOINT_FLAG_ENABLE_MOTOR", 4 },
		{ "BODY_AXIS_ANGULAR_X", 8 },
		{ "BODY_AXIS_ANGULAR_Z", 32 },
		{ "AREA_BODY_REMOVED", 1 },
	};
	// The expected values are literals rather than the enumerators themselves, so a renumbered
	// enum fails here instead of passing along with the change. A script may hold the bare number.
	for (const Case &c : cases) {
		EXPECT_EQ(ClassDB::get_integer_constant("PhysicsServer", c.name), c.value) << c.name;
	}
}

// A body's state as the default force integration sees it.
class PlainBodyState : public PhysicsDirectBodyState {
	TDCLASS(PlainBodyState, PhysicsDirectBodyState);

public:
	Vector3 gravity, lv, av;
	real_t linear_damp = 0, angular_damp = 0, step = 0;
	// Names of the setters in the order they were called, so a second write or a swapped order
	// shows.
	std::vector<std::string> order;

	Vector3 get_total_gravity() const override { return gravity; }
	real_t get_total_angular_damp() const override { return angular_damp; }
	real_t get_total_linear_damp() const override { return linear_damp; }
	Vector3 get_center_of_mass() const override { return Vector3(); }
	Basis get_principal_inertia_axes() const override { return Basis(); }
	// The mass, the inertia and the getters after them that no case sets return fixed plain
	// values; the expected velocities follow from gravity, damping, step and starting velocity
	// alone.
	real_t get_inverse_mass() const override { return 1; }
	Vector3 get_inverse_inertia() const override { return Vector3(); }
	Basis get_inverse_inertia_tensor() const override { return Basis(); }
	void set_linear_velocity(const Vector3 &p_velocity) override {
		order.push_back("set_linear");
		lv = p_velocity;
	}
	Vector3 get_linear_velocity() const override { return lv; }
	void set_angular_velocity(const Vector3 &p_velocity) override {
		order.push_back("set_angular");
		av = p_velocity;
	}
	Vector3 get_angular_velocity() const override { return av; }
	void set_transform(const Transform &p_transform) override {}
	Transform get_transform() const override { return Transform(); }
	void add_central_force(const Vector3 &p_force) override {}
	void add_force(const Vector3 &p_force, const Vector3 &p_pos) override {}
	void add_torque(const Vector3 &p_torque) override {}
	void apply_central_impulse(const Vector3 &p_impulse) override {}
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) override {}
	void apply_torque_impulse(const Vector3 &p_impulse) override {}
	void set_sleep_state(bool p_sleep) override {}
	bool is_sleeping() const override { return false; }
	int get_contact_count() const override { return 0; }
	Vector3 get_contact_local_position(int p_contact_idx) const override { return Vector3(); }
	Vector3 get_contact_local_normal(int p_contact_idx) const override { return Vector3(); }
	real_t get_contact_impulse(int p_contact_idx) const override { return 0; }
	int get_contact_local_shape(int p_contact_idx) const override { return 0; }
	RID get_contact_collider(int p_contact_idx) const override { return RID(); }
	Vector3 get_contact_collider_position(int p_contact_idx) const override { return Vector3(); }
	ObjectID get_contact_collider_id(int p_contact_idx) const override { return 0; }
	int get_contact_collider_shape(int p_contact_idx) const override { return 0; }
	Vector3 get_contact_collider_velocity_at_position(int p_contact_idx) const override { return Vector3(); }
	real_t get_step() const override { return step; }
	PhysicsDirectSpaceState *get_space_state() override { return nullptr; }
};

TEST(PhysicsDirectBodyState, DefaultIntegrationAddsGravityThenDampsAndClampsAtZero) {
	struct Case {
		real_t step, linear_damp, angular_damp;
		Vector3 lv, av, expected_lv, expected_av;
	};
	const Case cases[] = {
		// No damping: only gravity times the step.
		{ 0.1, 0, 0, Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(1, -0.98, 0), Vector3(0, 2, 0) },
		// Damping of a whole step or more stops the body, gravity and all.
		{ 0.5, 3, 3, Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(), Vector3() },
		// Half a step of damping halves the damped velocity.
		{ 0.1, 5, 5, Vector3(0, 0, 0), Vector3(0, 2, 0), Vector3(0, -0.49, 0), Vector3(0, 1, 0) },
	};
	for (const Case &c : cases) {
		// A fresh state for each row, so order starts empty. It can live on the stack because
		// integrate_forces is called directly and not by name through the registry.
		PlainBodyState state;
		state.gravity = Vector3(0, -9.8, 0);
		state.step = c.step;
		state.linear_damp = c.linear_damp;
		state.angular_damp = c.angular_damp;
		state.lv = c.lv;
		state.av = c.av;
		// The linear velocity becomes (lv + gravity * step) * max(0, 1 - step * damp), and the
		// angular one the same without gravity. Third row: -0.98 * (1 - 0.1 * 5) = -0.49, and 2 *
		// 0.5 = 1. Second row: 1 - 0.5 * 3 = -0.5 is raised to 0, without which the body would
		// turn back. Damping before gravity would give -0.98 in the third row.
		state.integrate_forces();
		EXPECT_NEAR(state.lv.distance_to(c.expected_lv), 0, 1e-5);
		EXPECT_NEAR(state.av.distance_to(c.expected_av), 0, 1e-5);
		// Both setters are called once even when a value does not change, as with the angular
		// velocity of the first row.
		EXPECT_EQ(state.order, (std::vector<std::string>{ "set_linear", "set_angular" }));
	}
}

} // namespace physics_server_test
