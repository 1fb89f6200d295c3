/*
 * Runs a Particles node against a recording visual server and compares the calls that reach it, as
 * lines of text, with what is expected. The fixture builds a new server, scene tree and node for a
 * test, and building the node already fills the log. take() hands over the lines so far and
 * empties the log, so a comparison covers just the calls since the previous take(). The emitting
 * flag is shared state: the node's calls write it, the tests write it directly, and the node reads
 * it back from the server.
 */
#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/particles.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/primitive_meshes.h"

#include <climits>

using namespace tandu_test;

namespace {

// Keeps the particle calls with their values and answers "emitting" as
// told, as a back end that simulates particles would.
class GpuParticlesLogServer : public Scene3DRecordingServer {
public:
	std::vector<std::string> log;
	// Written by the node's call and by the tests, which change it behind the node's back to steer
	// later answers.
	bool emitting = false;
	RID made;

	// Values take the string form of Variant, and the expected lines are spelled to match: true is
	// "True", the float 1 is "1", and a box is "-4, -4, -4 - 8, 8, 8".
	template <class T>
	static std::string text(const T &p_value) { return utf8(String(Variant(p_value))); }

	// The base class still makes the RID; it is kept so that a test can compare it with the base
	// of the node's instance.
	RID particles_create() override {
		log.push_back("create");
		made = Scene3DRecordingServer::particles_create();
		return made;
	}
	void particles_set_emitting(RID, bool p_enable) override {
		emitting = p_enable;
		log.push_back("emitting " + text(p_enable));
	}
	bool particles_get_emitting(RID) override { return emitting; }
	void particles_set_amount(RID, int p_amount) override { log.push_back("amount " + text(p_amount)); }
	void particles_set_lifetime(RID, float p_seconds) override { log.push_back("lifetime " + text(p_seconds)); }
	void particles_set_one_shot(RID, bool p_enable) override { log.push_back("one_shot " + text(p_enable)); }
	void particles_set_pre_process_time(RID, float p_seconds) override { log.push_back("preprocess " + text(p_seconds)); }
	void particles_set_explosiveness_ratio(RID, float p_ratio) override { log.push_back("explosiveness " + text(p_ratio)); }
	void particles_set_randomness_ratio(RID, float p_ratio) override { log.push_back("randomness " + text(p_ratio)); }
	void particles_set_custom_aabb(RID, const AABB &p_bounds) override { log.push_back("aabb " + text(p_bounds)); }
	void particles_set_speed_scale(RID, float p_scale) override { log.push_back("speed " + text(p_scale)); }
	void particles_set_use_local_coordinates(RID, bool p_enable) override { log.push_back("local " + text(p_enable)); }
	// Logs only whether the RID is valid, since its value would differ between runs and could not
	// be written into an expected line.
	void particles_set_process_material(RID, RID p_material) override { log.push_back(std::string("material ") + (p_material.is_valid() ? "set" : "none")); }
	void particles_set_fixed_fps(RID, int p_fps) override { log.push_back("fixed_fps " + text(p_fps)); }
	void particles_set_fractional_delta(RID, bool p_enable) override { log.push_back("fract " + text(p_enable)); }
	void particles_restart(RID) override { log.push_back("restart"); }
	// Logged as a plain number, so an order outside the enum, such as 3 or -1, can still be read
	// from the log.
	void particles_set_draw_order(RID, ParticlesDrawOrder p_order) override { log.push_back("draw_order " + text(int(p_order))); }
	void particles_set_draw_passes(RID, int p_count) override { log.push_back("passes " + text(p_count)); }
	void particles_set_draw_pass_mesh(RID, int p_pass, RID p_mesh) override { log.push_back("pass_mesh " + text(p_pass) + (p_mesh.is_valid() ? " mesh" : " none")); }
	// A fixed box unlike the node's default visibility box, so a capture that returned the node's
	// own box would be noticed.
	AABB particles_get_current_aabb(RID) override { return AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)); }
};

// A platform that reports the GLES2 driver, on which no GPU particles draw.
class Gles2DriverOS : public TestOS {
public:
	int get_current_video_driver() const override { return 1; }
};

class ParticlesNodeTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	GpuParticlesLogServer *server = nullptr;
	SceneTree *tree = nullptr;
	Particles *node = nullptr;

	// The server must exist before the node, whose constructor already sends its settings. Those
	// lines are left in the log for the construction test; tests that compare later calls empty it
	// first. The node stays outside the tree until a test adds it.
	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(GpuParticlesLogServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		node = memnew(Particles);
	}
	void TearDown() override {
		// A node that a test put into the tree is freed with the tree; one still outside belongs
		// to the fixture. Deleting it in both cases would free it twice.
		if (!node->is_inside_tree()) {
			memdelete(node);
		}
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		// The server goes after the node, the tree and the flushed messages, as each of these may
		// still call it while being torn down.
		memdelete(server);
		SceneTest::TearDown();
	}
	std::vector<std::string> take() {
		std::vector<std::string> l = server->log;
		server->log.clear();
		return l;
	}
	// False means either that the property is not listed at all or that it is listed without the
	// storage flag; callers can't tell the two apart.
	bool stored(const char *p_name) {
		for (const PropertyInfo &p : properties_of(node)) {
			if (p.name == p_name) {
				return (p.usage & PROPERTY_USAGE_STORAGE) != 0;
			}
		}
		return false;
	}
};

TEST_F(ParticlesNodeTest, ConstructionSendsEverySettingInOrder) {
	// The "restart" follows from the order: "emitting True" makes the server answer true, and
	// "one_shot False" then restarts a system that is emitting. With the first two settings
	// swapped, the flag would still be false and the line would be gone.
	const std::vector<std::string> expected = {
		"create", "emitting True", "one_shot False", "restart", "amount 8", "lifetime 1", "fixed_fps 0", "fract True",
		"preprocess 0", "explosiveness 0", "randomness 0", "aabb -4, -4, -4 - 8, 8, 8", "local True", "passes 1",
		"draw_order 0", "speed 1"
	};
	EXPECT_EQ(take(), expected);
	EXPECT_EQ(server->instance_base[node->get_instance()], server->made);
	EXPECT_EQ(node->get_amount(), 8);
	EXPECT_EQ(node->get_lifetime(), 1);
	EXPECT_EQ(node->get_draw_passes(), 1);
	EXPECT_TRUE(node->get_draw_pass_mesh(0).is_null());
	EXPECT_EQ(node->get_visibility_aabb(), AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	EXPECT_TRUE(node->get_use_local_coordinates());
	EXPECT_TRUE(node->get_fractional_delta());
	// The node's own bounds are empty although its visibility box is 8 units wide; the two are
	// separate values.
	EXPECT_EQ(node->get_aabb(), AABB());
	EXPECT_EQ(node->get_faces(0).size(), 0);
	EXPECT_TRUE(node->is_emitting()) << "what the server holds";
	// Changing the flag only in the server shows that the node asks for it each time and holds no
	// copy.
	server->emitting = false;
	EXPECT_FALSE(node->is_emitting());
	EXPECT_EQ(node->capture_aabb(), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
}

TEST_F(ParticlesNodeTest, SettersForwardAndRefuseWhatThePartRefuses) {
	take();
	EXPECT_REPORT(node->set_amount(0), "Condition ' p_amount < 1 ' is true.");
	EXPECT_REPORT(node->set_lifetime(0), "Condition ' p_lifetime <= 0 ' is true.");
	EXPECT_REPORT(node->set_draw_passes(0), "Condition ' p_count < 1 ' is true.");
	// Goes through the property rather than the setter, so the upper limit also has to hold for
	// values set by name.
	EXPECT_REPORT(node->set("draw_passes", INT_MAX), "Condition ' p_count > DRAW_PASS_COUNT_LIMIT ' is true.");
	EXPECT_REPORT(node->set_draw_pass_mesh(1, Ref<Mesh>()), "Index p_pass=1 out of size (draw_passes.size()=1)");
	EXPECT_REPORT(EXPECT_TRUE(node->get_draw_pass_mesh(-1).is_null()), "Index p_pass=-1 out of size (draw_passes.size()=1)");
	// One check covers all the refused calls above: not one of them may leave a line in the log.
	EXPECT_TRUE(take().empty());
	// An order outside the list is stored and sent unchanged.
	EXPECT_NO_REPORT(node->set_draw_order(Particles::DrawOrder(3)));
	EXPECT_EQ(int(node->get_draw_order()), 3);
	EXPECT_NO_REPORT(node->set("draw_order", -1));
	EXPECT_EQ(node->get("draw_order"), Variant(-1));
	EXPECT_EQ(take(), (std::vector<std::string>{ "draw_order 3", "draw_order -1" }));
	EXPECT_EQ(node->get_amount(), 8);

	// Small but above zero, so it passes the "<= 0" check that refused 0 earlier.
	node->set_lifetime(0.001f);
	node->set_amount(20);
	node->set_draw_order(Particles::DRAW_ORDER_VIEW_DEPTH);
	node->set_fixed_fps(30);
	node->set_speed_scale(2);
	Ref<ParticlesMaterial> pm;
	pm.instance();
	node->set_process_material(pm);
	node->set_process_material(Ref<Material>());
	// The limit itself is allowed, because the check refuses only what is greater; it appears in
	// the log as "passes 1024".
	node->set_draw_passes(Particles::DRAW_PASS_COUNT_LIMIT);
	node->set_draw_passes(6);
	const std::vector<std::string> expected = { "lifetime 0.001", "amount 20", "draw_order 2", "fixed_fps 30", "speed 2", "material set", "material none", "passes 1024", "passes 6" };
	EXPECT_EQ(take(), expected);
	EXPECT_EQ(node->get_draw_passes(), 6) << "beyond the offered passes, as given";

	// One shot off restarts only an emitting system.
	node->set_one_shot(true);
	node->set_one_shot(false);
	server->emitting = false;
	node->set_one_shot(false);
	// The flag is still true from construction when one shot is first turned off, which gives
	// "restart". After the test clears it, the second turning off logs its own line and nothing
	// more.
	const std::vector<std::string> one_shot = { "one_shot True", "one_shot False", "restart", "one_shot False" };
	EXPECT_EQ(take(), one_shot);
}

// Times and rates that are no number are refused as the CPU particles
// refuse them: the node keeps its value and the server hears nothing (a NaN
// lifetime passed the "<= 0" test and was sent).
TEST_F(ParticlesNodeTest, TimesThatAreNoNumberAreRefused) {
	struct Case {
		std::function<void()> set;
		const char *report;
	};
	// Infinity has rows of its own because, like NaN, it is not caught by a "<= 0" comparison.
	const Case cases[] = {
		{ [&] { node->set_lifetime(NAN); }, "Condition ' !std::isfinite(p_lifetime) ' is true." },
		{ [&] { node->set_lifetime(INFINITY); }, "Condition ' !std::isfinite(p_lifetime) ' is true." },
		{ [&] { node->set_pre_process_time(NAN); }, "Condition ' !std::isfinite(p_time) ' is true." },
		{ [&] { node->set_speed_scale(NAN); }, "Condition ' !std::isfinite(p_scale) ' is true." },
		{ [&] { node->set_speed_scale(-INFINITY); }, "Condition ' !std::isfinite(p_scale) ' is true." },
	};
	take();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(i);
		EXPECT_REPORT(cases[i].set(), cases[i].report);
		EXPECT_TRUE(take().empty());
		// All three values are checked in each round, so a setter that wrote into the wrong one
		// would be caught as well.
		EXPECT_EQ(node->get_lifetime(), 1);
		EXPECT_EQ(node->get_pre_process_time(), 0);
		EXPECT_EQ(node->get_speed_scale(), 1);
	}
}

TEST_F(ParticlesNodeTest, PassPropertiesFollowThePassCount) {
	Ref<CubeMesh> a, b, c;
	a.instance();
	b.instance();
	c.instance();
	node->set_draw_passes(2);
	EXPECT_TRUE(stored("draw_pass_1"));
	EXPECT_TRUE(stored("draw_pass_2"));
	EXPECT_FALSE(stored("draw_pass_3"));
	EXPECT_FALSE(stored("draw_pass_4"));

	node->set_draw_passes(3);
	node->set("draw_pass_1", a);
	node->set("draw_pass_2", b);
	node->set("draw_pass_3", c);
	EXPECT_EQ(node->get_draw_pass_mesh(2), Ref<Mesh>(c));
	// Only the difference counts: the local handle c holds a reference too, so the absolute number
	// says little.
	const int refs_before = c->reference_get_count();
	take();
	node->set_draw_passes(1);
	EXPECT_EQ(c->reference_get_count(), refs_before - 1) << "dropped passes release their meshes";
	EXPECT_EQ(take(), std::vector<std::string>{ "passes 1" }) << "kept meshes are not sent again";
	// Growing again must give empty slots. Pass 1 held b before the count fell to 1 and now reads
	// null, while pass 0 was never dropped and still holds a.
	node->set_draw_passes(3);
	EXPECT_TRUE(node->get_draw_pass_mesh(1).is_null());
	EXPECT_EQ(node->get_draw_pass_mesh(0), Ref<Mesh>(a));
	node->set_draw_pass_mesh(0, Ref<Mesh>());
	// Only the last line is compared, since raising the count to 3 has logged lines before it.
	EXPECT_EQ(take().back(), "pass_mesh 0 none");
}

TEST_F(ParticlesNodeTest, PauseFreezesUnlessTheNodeProcessesWhilePaused) {
	tree->get_root()->add_child(node);
	take();
	node->set_speed_scale(3);
	tree->set_pause(true);
	tree->set_pause(false);
	// Pausing sends 0 without changing the stored speed, so resuming can send 3 again and not the
	// default 1.
	EXPECT_EQ(take(), (std::vector<std::string>{ "speed 3", "speed 0", "speed 3" }));
	node->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	take();
	tree->set_pause(true);
	// Pausing still sends a speed in this mode, but the node's own 3 instead of 0.
	EXPECT_EQ(take(), std::vector<std::string>{ "speed 3" });
	tree->set_pause(false);
}

TEST_F(ParticlesNodeTest, WarningsNameWhatIsMissing) {
	// Splits the warning at its line breaks. An empty text gives no lines at all, so empty() on
	// the result means that there is no warning.
	auto lines = [this]() {
		std::vector<std::string> out;
		const std::string w = utf8(node->get_configuration_warning());
		size_t start = 0;
		while (!w.empty() && start <= w.size()) {
			const size_t end = w.find('\n', start);
			out.push_back(w.substr(start, end == std::string::npos ? std::string::npos : end - start));
			if (end == std::string::npos) {
				break;
			}
			start = end + 1;
		}
		return out;
	};
	std::vector<std::string> w = lines();
	ASSERT_EQ(w.size(), 2u);
	EXPECT_NE(w[0].find("mesh"), std::string::npos) << "the no-mesh line comes first";
	// Searching backwards from position 0 can match only at the start, so this tests for the
	// prefix "- ".
	EXPECT_EQ(w[1].rfind("- ", 0), 0u);

	Ref<CubeMesh> mesh;
	mesh.instance();
	node->set_draw_pass_mesh(0, mesh);
	Ref<ParticlesMaterial> pm;
	pm.instance();
	node->set_process_material(pm);
	EXPECT_TRUE(lines().empty());
	pm->set_param(ParticlesMaterial::PARAM_ANIM_SPEED, 1);
	// The mesh and material lines are gone by now, so the one line left must come from the
	// animation speed.
	ASSERT_EQ(lines().size(), 1u);
	EXPECT_NE(lines()[0].find("animation"), std::string::npos);
	// A shader material as override can show the frames.
	Ref<ShaderMaterial> sm;
	sm.instance();
	node->set_material_override(sm);
	EXPECT_TRUE(lines().empty());

	// On GLES2 nothing is drawn anyway: no warning at all.
	Particles *bare = memnew(Particles);
	{
		ScopedOS<Gles2DriverOS> gles2;
		// This node has neither mesh nor material, the state that gave two lines at the top of the
		// test.
		EXPECT_EQ(bare->get_configuration_warning(), String());
	}
	memdelete(bare);
}

} // namespace
