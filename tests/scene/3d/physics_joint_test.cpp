// The 3D joint nodes: what they tell the server and when (ready, a path or
// the exclusion switch changing, a body leaving or being deleted, the node
// leaving), their stored parameters in radians and degrees, and limits
// holding on the built-in server.

#include "physics_nodes_3d_test_util.h"

#include "scene/3d/physics_joint.h"
#include "scene/3d/rigid_body.h"
#include "support/recording_physics_server.h"
#include "support/test_os.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tandu_test;

namespace physics_joint_test {

// Writes the joint traffic as text lines; bodies are named by the order of
// their creation (1, 2, ...; 0 for none). Joint creations refuse the same
// body given twice, as the real servers do.
class JointCallServer : public LoggingPhysicsServer {
	TDCLASS(JointCallServer, LoggingPhysicsServer);

	// Live bodies only. An entry goes when its body is freed, after which the body prints as 0, so
	// a line that still shows its number was logged while the body existed.
	std::map<RID, int> bodies;
	// Live joints with the kind they were created as; free() takes the name from here to write
	// lines such as "free_hinge".
	std::map<RID, std::string> joints;

	// An RID that is not a live body, the empty one included, gives 0, so "create_hinge:2,0" reads
	// as body 2 joined to the world.
	std::string _body(RID p_rid) const {
		auto it = bodies.find(p_rid);
		return std::to_string(it == bodies.end() ? 0 : it->second);
	}
	// %g keeps six significant digits, which hides float rounding: 0.3f prints as 0.3 and half of
	// pi as 1.5708. Expected lines must use that short form.
	static std::string _num(double p_value) {
		char buf[32];
		snprintf(buf, sizeof(buf), "%g", p_value);
		return buf;
	}
	// Shared end of the joint creations. A refusal logs one line, returns an invalid RID and adds
	// nothing to joints or where, so a node that goes on to configure a refused joint would show
	// up as extra log lines.
	RID _create(const char *p_kind, RID p_a, RID p_b, const Vector3 &p_where) {
		if (!p_a.is_valid() || p_a == p_b) {
			log.push_back(std::string("refuse_") + p_kind);
			return RID();
		}
		RID j = _make_rid();
		joints[j] = p_kind;
		log.push_back(std::string("create_") + p_kind + ":" + _body(p_a) + "," + _body(p_b));
		where.push_back(p_where);
		return j;
	}

public:
	std::vector<std::string> log;
	// The anchor (pin) or frame A origin of each creation.
	std::vector<Vector3> where;
	// Frame B of each creation request. The callers fill it before _create decides, so an index
	// here matches the same index in where only as long as no creation was refused.
	std::vector<Transform> frames_b;

	// Nothing is simulated: the step and sync hooks are empty, so bodies stay where a test puts
	// them.
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }

	// The number comes from the count of live bodies. The tests here create their bodies before
	// freeing one, which keeps the numbers distinct.
	RID body_create(BodyMode p_mode, bool p_init_sleeping) override {
		RID rid = _make_rid();
		bodies[rid] = int(bodies.size()) + 1;
		return rid;
	}
	// Freeing a joint is logged, freeing a body is not. Other RIDs are ignored, since nodes may
	// hand back resources that this class does not track.
	void free(RID p_rid) override {
		auto it = joints.find(p_rid);
		if (it != joints.end()) {
			log.push_back("free_" + it->second);
			joints.erase(it);
		} else if (bodies.count(p_rid)) {
			bodies.erase(p_rid);
		}
	}
	// A pin has anchor points instead of frames. The anchor on B is wrapped in a transform without
	// rotation, so tests can read frames_b[i].origin for each kind of joint.
	RID joint_create_pin(RID p_a, const Vector3 &p_local_a, RID p_b, const Vector3 &p_local_b) override {
		frames_b.push_back(Transform(Basis(), p_local_b));
		return _create("pin", p_a, p_b, p_local_a);
	}
	RID joint_create_hinge(RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) override {
		frames_b.push_back(p_fb);
		return _create("hinge", p_a, p_b, p_fa.origin);
	}
	RID joint_create_slider(RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) override {
		frames_b.push_back(p_fb);
		return _create("slider", p_a, p_b, p_fa.origin);
	}
	RID joint_create_cone_twist(RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) override {
		frames_b.push_back(p_fb);
		return _create("cone", p_a, p_b, p_fa.origin);
	}
	RID joint_create_generic_6dof(RID p_a, const Transform &p_fa, RID p_b, const Transform &p_fb) override {
		frames_b.push_back(p_fb);
		return _create("6dof", p_a, p_b, p_fa.origin);
	}
	// Parameter lines carry the enum's number, not its name, so a renumbered enum fails the tests.
	// The "_param:" and "_flag:" parts of these lines are also what take_lifecycle() filters on.
	void pin_joint_set_param(RID p_joint, PinJointParam p_param, real_t p_value) override {
		log.push_back("pin_param:" + std::to_string(int(p_param)) + "=" + _num(p_value));
	}
	void hinge_joint_set_param(RID p_joint, HingeJointParam p_param, real_t p_value) override {
		log.push_back("hinge_param:" + std::to_string(int(p_param)) + "=" + _num(p_value));
	}
	void hinge_joint_set_flag(RID p_joint, HingeJointFlag p_flag, bool p_value) override {
		log.push_back("hinge_flag:" + std::to_string(int(p_flag)) + "=" + (p_value ? "on" : "off"));
	}
	void slider_joint_set_param(RID p_joint, SliderJointParam p_param, real_t p_value) override {
		log.push_back("slider_param:" + std::to_string(int(p_param)) + "=" + _num(p_value));
	}
	void cone_twist_joint_set_param(RID p_joint, ConeTwistJointParam p_param, real_t p_value) override {
		log.push_back("cone_param:" + std::to_string(int(p_param)) + "=" + _num(p_value));
	}
	// The axis comes before the parameter index: "6dof_param:1:18=300" is parameter 18 on the y
	// axis.
	void generic_6dof_joint_set_param(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisParam p_param, real_t p_value) override {
		log.push_back("6dof_param:" + std::to_string(int(p_axis)) + ":" + std::to_string(int(p_param)) + "=" + _num(p_value));
	}
	void generic_6dof_joint_set_flag(RID p_joint, Vector3::Axis p_axis, G6DOFJointAxisFlag p_flag, bool p_value) override {
		log.push_back("6dof_flag:" + std::to_string(int(p_axis)) + ":" + std::to_string(int(p_flag)) + "=" + (p_value ? "on" : "off"));
	}
	// Precision, priority and exclusion lines contain neither filter marker, so they stay visible
	// in take_lifecycle().
	void generic_6dof_joint_set_precision(RID p_joint, int p_precision) override {
		log.push_back("precision:" + std::to_string(p_precision));
	}
	void joint_set_solver_priority(RID p_joint, int p_priority) override {
		log.push_back("priority:" + std::to_string(p_priority));
	}
	// "on" means the two bodies do not collide with each other.
	void joint_disable_collisions_between_bodies(RID p_joint, bool p_disable) override {
		log.push_back(std::string("exclude:") + (p_disable ? "on" : "off"));
	}
	// Logged once per direction, so lifting the exclusion of bodies 1 and 2 gives "unexcept:1,2"
	// and then "unexcept:2,1".
	void body_remove_collision_exception(RID p_body, RID p_excepted) override {
		log.push_back("unexcept:" + _body(p_body) + "," + _body(p_excepted));
	}

	bool owns_joint(RID p_joint) const { return joints.count(p_joint) > 0; }
	// Joints created and not yet freed; a test that ends at zero has shown that its nodes gave
	// back what they made.
	size_t live_joints() const { return joints.size(); }

	// The log without the parameter lines, which the creation tests
	// check on their own.
	std::vector<std::string> take_lifecycle() {
		std::vector<std::string> out;
		for (const std::string &line : log) {
			if (line.find("_param:") == std::string::npos && line.find("_flag:") == std::string::npos) {
				out.push_back(line);
			}
		}
		// The filtered lines are dropped too, not kept for a later take(). Both readers empty the
		// log, so an expectation covers just the calls since the previous read.
		log.clear();
		return out;
	}
	std::vector<std::string> take() {
		std::vector<std::string> t = log;
		log.clear();
		return t;
	}
};

// Runs real nodes in a real scene tree against the logging server, so a test can compare the exact
// calls a node makes.
class JointDoubleTest : public SceneTest {
protected:
	CanvasRecordingServer *server = nullptr;
	JointCallServer *physics = nullptr;
	SceneTree *tree = nullptr;

	Node *root() { return (Node *)tree->get_root(); }

	// The servers are created before the tree and deleted after it, because nodes entering or
	// leaving the tree call them.
	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CanvasRecordingServer);
		physics = memnew(JointCallServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		// Calls still queued run while the nodes they refer to exist. The second flush handles
		// what deleting the tree queued, before the servers go.
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}
	// Puts the node into the tree at once, and the parent owns it from then on. A joint made this
	// way enters with empty paths and builds nothing; tests that need a joint at ready set the
	// paths on a bare node first.
	template <class T>
	T *add(Node *p_parent, const char *p_name, const Vector3 &p_position = Vector3()) {
		T *node = memnew(T);
		node->set_name(p_name);
		node->set_translation(p_position);
		p_parent->add_child(node);
		return node;
	}
	using Lines = std::vector<std::string>;
};

TEST_F(JointDoubleTest, TheJointFollowsReadyPathsExclusionBodiesAndTheTree) {
	// Bodies 1 and 2 and a third body 3; the joint's paths are set before
	// it enters, so ready builds it once.
	RigidBody *a = add<RigidBody>(root(), "A");
	RigidBody *b = add<RigidBody>(root(), "B", Vector3(2, 0, 0));
	StaticBody *c = add<StaticBody>(root(), "C");
	HingeJoint *hinge = memnew(HingeJoint);
	hinge->set_name("Hinge");
	hinge->set_node_a(NodePath("../A"));
	hinge->set_node_b(NodePath("../B"));
	// Setting paths outside the tree only stores them; no call reaches the server.
	EXPECT_EQ(physics->take(), Lines{});
	root()->add_child(hinge);
	// Priority 1 and exclusion on are the node's defaults, sent after every creation.
	EXPECT_EQ(physics->take_lifecycle(), (Lines{ "create_hinge:1,2", "priority:1", "exclude:on" }));

	struct Case {
		const char *what;
		std::function<void()> act;
		Lines expected;
	};
	// The cases form one sequence on shared nodes: each starts from the state the one before left,
	// so adding or moving a case changes the expected lines after it. For example, once A (1) is
	// deleted, path A finds nothing, and pointing path B at B (2) gives "create_hinge:2,0".
	// Priority 20 and exclusion off, set early, are sent again with each later creation.
	const Case cases[] = {
		{ "same path again", [&] { hinge->set_node_b(NodePath("../B")); }, {} },
		{ "same exclusion again", [&] { hinge->set_exclude_nodes_from_collision(true); }, {} },
		{ "priority updates in place", [&] { hinge->set_solver_priority(20); }, { "priority:20" } },
		{ "a new path rebuilds", [&] { hinge->set_node_b(NodePath("../C")); }, { "unexcept:1,2", "unexcept:2,1", "free_hinge", "create_hinge:1,3", "priority:20", "exclude:on" } },
		{ "the exclusion switch rebuilds", [&] { hinge->set_exclude_nodes_from_collision(false); }, { "unexcept:1,3", "unexcept:3,1", "free_hinge", "create_hinge:1,3", "priority:20", "exclude:off" } },
		{ "body B leaving frees the joint", [&] { root()->remove_child(c); }, { "unexcept:1,3", "unexcept:3,1", "free_hinge" } },
		{ "body B coming back rebuilds it", [&] { root()->add_child(c); }, { "create_hinge:1,3", "priority:20", "exclude:off" } },
		{ "body A deleted: the joint goes first", [&] { memdelete(a); }, { "unexcept:1,3", "unexcept:3,1", "free_hinge" } },
		{ "only body B left: it becomes body A", [&] { hinge->set_node_b(NodePath("../B")); }, { "create_hinge:2,0", "priority:20", "exclude:off" } },
		{ "the node leaving frees it (no exception to lift)", [&] { root()->remove_child(hinge); }, { "free_hinge" } },
		{ "coming back without ready builds nothing", [&] { root()->add_child(hinge); }, {} },
		{ "body leaving while the node has no joint", [&] { root()->remove_child(b); root()->add_child(b); }, {} },
		{ "a path change builds it again", [&] { hinge->set_node_a(NodePath("../Nothing")); }, { "create_hinge:2,0", "priority:20", "exclude:off" } },
		{ "ready again builds it again", [&] { root()->remove_child(hinge); hinge->request_ready(); root()->add_child(hinge); }, { "free_hinge", "create_hinge:2,0", "priority:20", "exclude:off" } },
	};
	// In this loop c is the case and hides the body pointer c; the lambdas above still refer to
	// the body.
	for (const Case &c : cases) {
		c.act();
		EXPECT_EQ(physics->take_lifecycle(), c.expected) << c.what;
	}
	// The hinge still has a joint from the last case, so its deletion must free it for the count
	// to reach zero.
	memdelete(hinge);
	EXPECT_EQ(physics->live_joints(), 0u);
}

TEST_F(JointDoubleTest, PathsThatNameNoBodyOrTheSameBodyTwice) {
	RigidBody *body = add<RigidBody>(root(), "Body");
	Spatial *plain = add<Spatial>(root(), "Plain");
	struct Case {
		const char *a;
		const char *b;
		Lines expected;
	};
	// A path that leads to no physics body counts as empty, and a lone body takes the first place
	// whichever path named it: "../Plain" with "../Body" gives "create_pin:1,0".
	const Case cases[] = {
		{ "", "", {} },
		{ "../Plain", "", {} },
		{ "../Plain", "../Body", { "create_pin:1,0", "priority:1", "exclude:on" } },
		{ "", "../Body", { "create_pin:1,0", "priority:1", "exclude:on" } },
		{ "../Missing", "../Body", { "create_pin:1,0", "priority:1", "exclude:on" } },
		// The node asks; the server refuses; nothing else is sent.
		{ "../Body", "../Body", { "refuse_pin" } },
	};
	// Each case gets a new pin, so no joint or stored path carries over.
	for (const Case &c : cases) {
		PinJoint *pin = memnew(PinJoint);
		pin->set_node_a(NodePath(c.a));
		pin->set_node_b(NodePath(c.b));
		root()->add_child(pin);
		EXPECT_EQ(physics->take_lifecycle(), c.expected) << c.a << " " << c.b;
		memdelete(pin);
		// Throws away the lines from deleting the pin, which would otherwise appear at the start
		// of the next case.
		physics->take();
	}
	EXPECT_EQ(physics->live_joints(), 0u);
	(void)body;
	(void)plain;
}

TEST_F(JointDoubleTest, EachKindSendsAllItsValuesInIndexOrderAtCreation) {
	add<RigidBody>(root(), "A");
	add<RigidBody>(root(), "B");
	// Reads the log with take(), so parameter and flag lines are included. The joints stay in the
	// tree until the test ends, but their earlier lines were already consumed and do not mix with
	// the next kind's.
	auto make = [&](Joint *p_joint) {
		p_joint->set_node_a(NodePath("../A"));
		p_joint->set_node_b(NodePath("../B"));
		root()->add_child(p_joint);
		return physics->take();
	};

	PinJoint *pin = memnew(PinJoint);
	pin->set_param(PinJoint::PARAM_IMPULSE_CLAMP, 2); // Stored before the joint exists.
	// The order shared by the kinds: creation, parameters by index, flags where the kind has them,
	// then priority and exclusion.
	EXPECT_EQ(make(pin), (Lines{ "create_pin:1,2", "pin_param:0=0.3", "pin_param:1=1", "pin_param:2=2", "priority:1", "exclude:on" }));

	HingeJoint *hinge = memnew(HingeJoint);
	EXPECT_EQ(make(hinge), (Lines{ "create_hinge:1,2", "hinge_param:0=0.3", "hinge_param:1=1.5708", "hinge_param:2=-1.5708", "hinge_param:3=0.3", "hinge_param:4=0.9", "hinge_param:5=1", "hinge_param:6=1", "hinge_param:7=1", "hinge_flag:0=off", "hinge_flag:1=off", "priority:1", "exclude:on" }));
	// With the joint in place, a change sends its own line and does not rebuild.
	hinge->set("angular_limit/enable", true);
	EXPECT_EQ(physics->take(), (Lines{ "hinge_flag:0=on" }));

	SliderJoint *slider = memnew(SliderJoint);
	Lines slider_calls = make(slider);
	ASSERT_EQ(slider_calls.size(), 25u);
	EXPECT_EQ(slider_calls[1], "slider_param:0=1");
	EXPECT_EQ(slider_calls[2], "slider_param:1=-1");
	EXPECT_EQ(slider_calls[22], "slider_param:21=1");

	ConeTwistJoint *cone = memnew(ConeTwistJoint);
	// The spans go out in radians: 0.785398 is 45 degrees and 3.14159 is 180.
	EXPECT_EQ(make(cone), (Lines{ "create_cone:1,2", "cone_param:0=0.785398", "cone_param:1=3.14159", "cone_param:2=0.3", "cone_param:3=0.8", "cone_param:4=1", "priority:1", "exclude:on" }));

	// 66 parameters interleaved x, y, z per index, then 18 switches; the
	// precision is not part of a creation.
	Generic6DOFJoint *six = memnew(Generic6DOFJoint);
	// Set before the joint exists, so it is only stored; the count below has no room for a
	// precision line.
	six->set_precision(7);
	Lines six_calls = make(six);
	ASSERT_EQ(six_calls.size(), 1u + 66 + 18 + 2);
	EXPECT_EQ(six_calls[1], "6dof_param:0:0=0");
	EXPECT_EQ(six_calls[2], "6dof_param:1:0=0");
	EXPECT_EQ(six_calls[3], "6dof_param:2:0=0");
	EXPECT_EQ(six_calls[1 + 3 * 18 + 1], "6dof_param:1:18=300");
	EXPECT_EQ(six_calls[67], "6dof_flag:0:0=on");
	EXPECT_EQ(six_calls[67 + 3 * 2 + 2], "6dof_flag:2:2=off");
	six->set_precision(3);
	EXPECT_EQ(physics->take(), (Lines{ "precision:3" }));
	six->set("linear_spring_z/enabled", true);
	six->set("angular_spring_z/enabled", true);
	// The linear spring's switch is index 3 and the angular spring's is 2, so the pair does not
	// follow the linear-before-angular order.
	EXPECT_EQ(physics->take(), (Lines{ "6dof_flag:2:3=on", "6dof_flag:2:2=on" }));
}

TEST_F(JointDoubleTest, FramesAreTheNodeInEachBodysSpaceAndInTheWorldWithoutBodyB) {
	add<RigidBody>(root(), "A", Vector3(1, 0, 0));
	add<RigidBody>(root(), "B", Vector3(0, 3, 0));
	HingeJoint *hinge = memnew(HingeJoint);
	hinge->set_translation(Vector3(2, 2, 0));
	hinge->set_node_a(NodePath("../A"));
	hinge->set_node_b(NodePath("../B"));
	root()->add_child(hinge);
	// Stops the test here if no joint was created, since the next lines index the lists.
	ASSERT_EQ(physics->where.size(), 1u);
	// Nothing is rotated, so a frame's origin is the node's position minus the body's: (2, 2, 0) -
	// (1, 0, 0) for A and (2, 2, 0) - (0, 3, 0) = (2, -1, 0) for B.
	EXPECT_EQ(physics->where[0], Vector3(1, 2, 0));
	EXPECT_EQ(physics->frames_b[0].origin, Vector3(2, -1, 0));
	// Moving the node afterwards does not move the joint.
	hinge->set_translation(Vector3(9, 9, 9));
	// A rebuild would have added a second entry.
	EXPECT_EQ(physics->where.size(), 1u);

	PinJoint *pin = memnew(PinJoint);
	pin->set_translation(Vector3(4, 0, 0));
	pin->set_node_a(NodePath("../A"));
	root()->add_child(pin);
	ASSERT_EQ(physics->where.size(), 2u);
	EXPECT_EQ(physics->where[1], Vector3(3, 0, 0));
	EXPECT_EQ(physics->frames_b[1].origin, Vector3(4, 0, 0)); // World anchor.
}

TEST_F(JointDoubleTest, ParametersInRadiansPropertiesInDegreesAndRefusals) {
	// The joints in this test have no paths and so no server joint: the checks are about the
	// values stored in the nodes, and the final empty log confirms that nothing was sent.
	HingeJoint *hinge = add<HingeJoint>(root(), "Hinge");
	EXPECT_FLOAT_EQ(float(hinge->get("angular_limit/upper")), 90);
	EXPECT_FLOAT_EQ(float(hinge->get("angular_limit/lower")), -90);
	EXPECT_EQ(hinge->get_param(HingeJoint::PARAM_LIMIT_UPPER), float(Math_PI / 2));
	hinge->set("angular_limit/upper", 45);
	// The property converts when written: 45 degrees is stored as about 0.785398. The comparison
	// is exact, so it also fixes how the conversion rounds.
	EXPECT_EQ(hinge->get_param(HingeJoint::PARAM_LIMIT_UPPER), float(45 * 0.017453292519943295));
	EXPECT_FLOAT_EQ(float(hinge->get("angular_limit/upper")), 45);
	EXPECT_FALSE(hinge->get_flag(HingeJoint::FLAG_USE_LIMIT));

	SliderJoint *slider = add<SliderJoint>(root(), "Slider");
	EXPECT_EQ(float(slider->get("angular_limit/upper_angle")), 0);
	slider->set("angular_limit/lower_angle", -30);
	EXPECT_EQ(slider->get_param(SliderJoint::PARAM_ANGULAR_LIMIT_LOWER), float(-30 * 0.017453292519943295));

	ConeTwistJoint *cone = add<ConeTwistJoint>(root(), "Cone");
	EXPECT_FLOAT_EQ(float(cone->get("swing_span")), 45);
	EXPECT_FLOAT_EQ(float(cone->get("twist_span")), 180);
	// Large angles are neither clamped nor wrapped: 40000 degrees is kept as about 698.13 radians.
	cone->set("twist_span", 40000);
	EXPECT_EQ(cone->get_param(ConeTwistJoint::PARAM_TWIST_SPAN), float(40000 * 0.017453292519943295));

	Generic6DOFJoint *six = add<Generic6DOFJoint>(root(), "Six");
	six->set("angular_limit_y/upper_angle", 30);
	EXPECT_EQ(six->get_param_y(Generic6DOFJoint::PARAM_ANGULAR_UPPER_LIMIT), float(30 * 0.017453292519943295));
	// The axes are stored apart; writing y leaves x at its default.
	EXPECT_EQ(six->get_param_x(Generic6DOFJoint::PARAM_ANGULAR_UPPER_LIMIT), 0);
	// Index 7 is given as a number and read back through the property, which ties the spring
	// stiffness to that slot.
	six->set_param_x(Generic6DOFJoint::Param(7), 2.5);
	EXPECT_EQ(float(six->get("linear_spring_x/stiffness")), 2.5f);
	EXPECT_TRUE(six->get_flag_z(Generic6DOFJoint::FLAG_ENABLE_ANGULAR_LIMIT));
	EXPECT_EQ(six->get_precision(), 1);

	PinJoint *pin = add<PinJoint>(root(), "Pin");
	EXPECT_EQ(pin->get_solver_priority(), 1);
	pin->set_solver_priority(0);
	EXPECT_EQ(pin->get_solver_priority(), 0);

	// Index errors name the accessor's bound; non-finite values from
	// scripts are refused where they are stored. Nothing changes either way.
	EXPECT_REPORT(pin->set_param(PinJoint::Param(3), 1), "Index p_param=3 out of size (3=3)");
	EXPECT_REPORT(hinge->set_param(HingeJoint::Param(8), 1), "Index p_param=8 out of size (PARAM_MAX=8)");
	// A refused read still returns a value: false for a flag, 0 for a parameter.
	EXPECT_REPORT(EXPECT_FALSE(hinge->get_flag(HingeJoint::Flag(2))), "Index p_flag=2 out of size (FLAG_MAX=2)");
	EXPECT_REPORT(slider->set_param(SliderJoint::Param(22), 1), "Index p_param=22 out of size (PARAM_MAX=22)");
	EXPECT_REPORT(EXPECT_EQ(cone->get_param(ConeTwistJoint::Param(5)), 0), "Index p_param=5 out of size (PARAM_MAX=5)");
	EXPECT_REPORT(six->set_param_z(Generic6DOFJoint::Param(22), 1), "Index p_param=22 out of size (PARAM_MAX=22)");
	EXPECT_REPORT(six->set_flag_y(Generic6DOFJoint::Flag(6), true), "Index p_flag=6 out of size (FLAG_MAX=6)");
	const char *non_finite = "Condition ' !std::isfinite(p_value) ' is true.";
	// NaN passes through the degree conversion unchanged, so the check on the radian value still
	// catches it.
	EXPECT_REPORT(hinge->set("angular_limit/upper", NAN), non_finite);
	EXPECT_REPORT(hinge->set_param(HingeJoint::PARAM_BIAS, INFINITY), non_finite);
	EXPECT_REPORT(pin->set_param(PinJoint::PARAM_DAMPING, -INFINITY), non_finite);
	EXPECT_REPORT(cone->set("swing_span", NAN), non_finite);
	EXPECT_REPORT(slider->set_param(SliderJoint::PARAM_LINEAR_LIMIT_UPPER, NAN), non_finite);
	EXPECT_REPORT(six->set("angular_limit_x/lower_angle", INFINITY), non_finite);
	// Each target of a refused write keeps its earlier value: 45 set above for the hinge, the
	// defaults for the others.
	EXPECT_FLOAT_EQ(float(hinge->get("angular_limit/upper")), 45);
	EXPECT_EQ(hinge->get_param(HingeJoint::PARAM_BIAS), 0.3f);
	EXPECT_EQ(pin->get_param(PinJoint::PARAM_DAMPING), 1.0f);
	EXPECT_FLOAT_EQ(float(cone->get("swing_span")), 45);
	EXPECT_EQ(slider->get_param(SliderJoint::PARAM_LINEAR_LIMIT_UPPER), 1.0f);
	EXPECT_EQ(six->get_param_x(Generic6DOFJoint::PARAM_ANGULAR_LOWER_LIMIT), 0);
	EXPECT_EQ(physics->take(), Lines{});
}

TEST_F(JointDoubleTest, PropertyListsFollowTheBindingOrder) {
	// Collects the properties one class adds. The list holds a category entry per class; the entry
	// named p_after switches collecting on and the next category switches it off. "script" is left
	// out because it does not belong to the joint classes.
	auto names = [](Object *p_object, const char *p_after) {
		List<PropertyInfo> list;
		p_object->get_property_list(&list);
		std::vector<std::string> out;
		bool on = false;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			const PropertyInfo &info = E->get();
			if (info.usage & PROPERTY_USAGE_CATEGORY) {
				on = info.name == p_after;
				continue;
			}
			if (on && info.name != "script") {
				out.push_back(utf8(info.name));
			}
		}
		return out;
	};
	PinJoint *pin = add<PinJoint>(root(), "Pin");
	EXPECT_EQ(names(pin, "Joint"), (Lines{ "nodes/node_a", "nodes/node_b", "solver/priority", "collision/exclude_nodes" }));
	EXPECT_EQ(names(pin, "PinJoint"), (Lines{ "params/bias", "params/damping", "params/impulse_clamp" }));
	HingeJoint *hinge = add<HingeJoint>(root(), "Hinge");
	// Eight parameters and two flags.
	EXPECT_EQ(names(hinge, "HingeJoint").size(), 10u);
	Generic6DOFJoint *six = add<Generic6DOFJoint>(root(), "Six");
	Lines six_names = names(six, "Generic6DOFJoint");
	// Each axis has 22 parameters and 6 switches, 28 names, and the precision follows the three
	// axes at index 84. Index 28 + 27 is the last name of the y axis.
	ASSERT_EQ(six_names.size(), 3u * 28 + 1);
	EXPECT_EQ(six_names[0], "linear_limit_x/enabled");
	EXPECT_EQ(six_names[14], "angular_limit_x/upper_angle");
	EXPECT_EQ(six_names[28 + 27], "angular_spring_y/equilibrium_point");
	EXPECT_EQ(six_names[84], "precision");
	EXPECT_EQ(ClassDB::get_integer_constant("Generic6DOFJoint", "FLAG_ENABLE_LINEAR_SPRING"), 3);
	// Starts as true so that the lookup itself has to clear it.
	bool found = true;
	ClassDB::get_integer_constant("Generic6DOFJoint", "PARAM_LINEAR_SPRING_STIFFNESS", &found);
	EXPECT_FALSE(found);
	ClassDB::get_integer_constant("PinJoint", "PARAM_MAX", &found);
	EXPECT_FALSE(found);
	// The base class is registered but cannot be created; only the concrete joints can.
	EXPECT_FALSE(ClassDB::can_instance("Joint"));
	EXPECT_TRUE(ClassDB::can_instance("ConeTwistJoint"));
}

} // namespace physics_joint_test

namespace physics_joint_test {

// The same nodes on the built-in server: the limits hold.
class JointWorldTest : public PhysicsTree3DTest {
protected:
	RigidBody *body(const char *p_name, const Vector3 &p_position) {
		RigidBody *b = add<RigidBody>(root(), p_name, p_position);
		add_box(b, Vector3(0.2, 0.2, 0.2));
		return b;
	}
	// Sets path A only, which ties the body to the world. The joint is returned outside the tree
	// so the caller can set limits and position before adding it; the body must be a sibling with
	// that name.
	template <class T>
	T *joint_to_world(const char *p_body) {
		T *joint = memnew(T);
		joint->set_node_a(NodePath(String("../") + p_body));
		return joint;
	}
};

TEST_F(JointWorldTest, AHingedDoorFallsToItsLimitAndNoFurther) {
	// The hinge turns about the frame's z axis at the origin; gravity pulls
	// the door at (1, 0, 0) down. Limited at 30 degrees either side it
	// stops there; a free twin swings far past.
	RigidBody *limited = body("Limited", Vector3(1, 0, 0));
	HingeJoint *hinge = joint_to_world<HingeJoint>("Limited");
	// Flag and limits are stored before the node enters, so they go to the server with the
	// creation.
	hinge->set_flag(HingeJoint::FLAG_USE_LIMIT, true);
	hinge->set("angular_limit/upper", 30);
	hinge->set("angular_limit/lower", -30);
	root()->add_child(hinge);
	ASSERT_TRUE(hinge->get_joint().is_valid());

	// The twin hangs 50 units away along z so the two doors cannot touch. The path "../Free" is
	// resolved under Far, not under the root.
	Spatial *far = add<Spatial>(root(), "Far", Vector3(0, 0, 50));
	RigidBody *free_door = add<RigidBody>(far, "Free", Vector3(1, 0, 0));
	add_box(free_door, Vector3(0.2, 0.2, 0.2));
	HingeJoint *free_hinge = memnew(HingeJoint);
	free_hinge->set_node_a(NodePath("../Free"));
	far->add_child(free_hinge);
	ASSERT_TRUE(free_hinge->get_joint().is_valid());

	steps(90);
	const Vector3 p = limited->get_global_transform().origin;
	// The door starts at angle 0 and falls towards negative y, so it meets the lower limit, near
	// (0.866, -0.5).
	const float angle = std::atan2(p.y, p.x) * 180 / Math_PI;
	EXPECT_NEAR(angle, -30, 4);
	// The door keeps its distance of 1 from the hinge, so the anchor held as well as the limit.
	EXPECT_NEAR(p.length(), 1, 0.05);
	const Vector3 q = free_door->get_global_transform().origin - Vector3(0, 0, 50);
	// Well past the other door's limit, which shows that gravity alone would carry a door beyond
	// 30 degrees. atan2 jumps from -180 to 180, so this reading needs a door that has not swung
	// past the far side.
	EXPECT_LT(std::atan2(q.y, q.x) * 180 / Math_PI, -60);
}

TEST_F(JointWorldTest, ASliderStopsAtBothEndsAndASixDofAtPlusMinusOne) {
	struct Case {
		const char *what;
		float push;
		float end;
	};
	// end is both the expected coordinate and the sign that turns a position into a reach.
	const Case cases[] = {
		{ "upper end", 6, 1 },
		{ "lower end", -6, -1 },
	};
	for (const Case &c : cases) {
		// The slider runs along the frame's x axis, limits -1 to 1 by
		// default; the 6-DOF limits x to -1..1 and locks the rest.
		RigidBody *sliding = body("Sliding", Vector3(0, 0, 0));
		SliderJoint *slider = joint_to_world<SliderJoint>("Sliding");
		root()->add_child(slider);
		ASSERT_TRUE(slider->get_joint().is_valid());

		// Placed 10 units away along z so the two bodies do not collide.
		RigidBody *boxed = body("Boxed", Vector3(0, 0, 10));
		Generic6DOFJoint *six = joint_to_world<Generic6DOFJoint>("Boxed");
		// The joint sits at the body's start, so the body begins in the middle of its -1 to 1
		// range.
		six->set_translation(Vector3(0, 0, 10));
		six->set_param_x(Generic6DOFJoint::PARAM_LINEAR_LOWER_LIMIT, -1);
		six->set_param_x(Generic6DOFJoint::PARAM_LINEAR_UPPER_LIMIT, 1);
		root()->add_child(six);
		ASSERT_TRUE(six->get_joint().is_valid());

		sliding->set_linear_velocity(Vector3(c.push, 0, 0));
		boxed->set_linear_velocity(Vector3(c.push, 0, 0));
		// Each may bounce off its end (restitution): the reach towards the
		// push is what must hold, and neither leaves its line.
		float slide_reach = 0, box_reach = 0;
		for (int i = 0; i < 90; i++) {
			step();
			const Vector3 s = sliding->get_global_transform().origin;
			const Vector3 b = boxed->get_global_transform().origin - Vector3(0, 0, 10);
			// Multiplying by end makes both directions count upwards: at the lower end, -1 * -1 =
			// 1, so both cases compare with 1.
			slide_reach = MAX(slide_reach, s.x * c.end);
			box_reach = MAX(box_reach, b.x * c.end);
			// Gravity pulls on y throughout, so this also shows that the locked directions carry
			// the body's weight.
			EXPECT_NEAR(s.y, 0, 0.05) << c.what << " step " << i;
			EXPECT_NEAR(b.y, 0, 0.05) << c.what << " step " << i;
			EXPECT_NEAR(b.z, 0, 0.05) << c.what << " step " << i;
		}
		EXPECT_NEAR(slide_reach, 1, 0.1) << c.what;
		EXPECT_NEAR(box_reach, 1, 0.1) << c.what;

		// Everything from this pass is removed, joints first, so the next pass can reuse the names
		// "Sliding" and "Boxed" and its paths find the new bodies.
		memdelete(slider);
		memdelete(six);
		memdelete(sliding);
		memdelete(boxed);
		step();
	}
}

TEST_F(JointWorldTest, DeletingABodyFirstLeavesNoJointOnTheServer) {
	RigidBody *a = body("A", Vector3(0, 0, 0));
	RigidBody *b = body("B", Vector3(1, 0, 0));
	PinJoint *pin = memnew(PinJoint);
	pin->set_node_a(NodePath("../A"));
	pin->set_node_b(NodePath("../B"));
	root()->add_child(pin);
	const RID joint = pin->get_joint();
	ASSERT_TRUE(joint.is_valid());
	EXPECT_EQ(physics->joint_get_type(joint), PhysicsServer::JOINT_PIN);
	// The pair excepted each other; both directions are lifted when the
	// joint goes with body B.
	EXPECT_NO_REPORT(memdelete(b));
	// The node must drop its RID together with the joint, or its own deletion below would act on a
	// joint that no longer exists.
	EXPECT_FALSE(pin->get_joint().is_valid());
	List<RID> exceptions;
	// Asked of the server about the surviving body: an exception left here would still name the
	// deleted body B.
	physics->body_get_collision_exceptions(a->get_rid(), &exceptions);
	EXPECT_EQ(exceptions.size(), 0);
	// Steps the world after the deletion, so a leftover reference to body B would have a chance to
	// be reported.
	EXPECT_NO_REPORT(steps(2));
	EXPECT_NO_REPORT(memdelete(pin));
}

} // namespace physics_joint_test
