/*
 * Checks what a particles node sends to the visual server, and how a CPU particles node takes over
 * its settings. A recording server turns the particle calls into lines of text, and the tests
 * compare those lines, in order, with what a setter, a pause or a move should cause. The log is
 * shared state: take() empties it, so a test sees just the calls made since the last take(). The
 * conversion tests compare the getters of the CPU node instead, including the values it keeps when
 * a source value is refused.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/image.h"
#include "scene/2d/cpu_particles_2d.h"
#include "scene/2d/particles_2d.h"
#include "scene/resources/particles_material.h"

using namespace tandu_test;

namespace {

// Keeps the particle calls with their values, and answers "emitting" as told.
class ParticlesLogServer : public CanvasRecordingServer {
public:
	// One line per recorded call in call order, so the tests check the sequence as well as the
	// values.
	std::vector<std::string> log;
	// Written by particles_set_emitting() and read back by particles_get_emitting(), so a node
	// that asks the server gets the state it last sent.
	bool emitting = false;

	// Formats through Variant, which sets the spelling the expected lines must use: a bool reads
	// "True" and a float of 1 reads "1".
	template <class T>
	static std::string text(const T &p_value) { return utf8(String(Variant(p_value))); }

	// Takes its RID from canvas_item_create(), so the node holds a real handle from the base
	// server; the other particle calls ignore the RID, and the log does not tell two nodes apart.
	RID particles_create() override {
		log.push_back("create");
		return canvas_item_create();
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
	void particles_set_fixed_fps(RID, int p_fps) override { log.push_back("fixed_fps " + text(p_fps)); }
	void particles_set_fractional_delta(RID, bool p_enable) override { log.push_back("fract " + text(p_enable)); }
	void particles_restart(RID) override { log.push_back("restart"); }
	// The cast to int lets an order outside the enum be logged as its plain number, as in
	// "draw_order -1".
	void particles_set_draw_order(RID, ParticlesDrawOrder p_order) override { log.push_back("draw_order " + text(int(p_order))); }
	// Only the origin is logged; a change of rotation or scale alone would give the same text.
	void particles_set_emission_transform(RID, const Transform &p_transform) override { log.push_back("emission " + text(p_transform.origin)); }
};

class Particles2DTest : public CanvasTreeTest {
protected:
	// The same object as the fixture's server member, kept under its own type so that the log can
	// be reached.
	ParticlesLogServer *particles_server = nullptr;

	// Calls SceneTest::SetUp() rather than CanvasTreeTest::SetUp(), because the steps here must
	// use a ParticlesLogServer. The server is made before the tree, so it is there when init()
	// runs, and the flush runs the messages queued so far before a test begins.
	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		particles_server = memnew(ParticlesLogServer);
		server = particles_server;
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	// Returns a copy and clears the log, so a call is reported to one expectation only. Calling it
	// without using the result drops the lines gathered so far.
	std::vector<std::string> take() {
		std::vector<std::string> l = particles_server->log;
		particles_server->log.clear();
		return l;
	}
};

TEST_F(Particles2DTest, NewNodeSendsItsDefaultsInOrder) {
	Particles2D *p = memnew(Particles2D);
	// The whole list comes from the constructor, so a default that changes, or a setter called in
	// another order, fails here. The 2D visibility rectangle goes out as a box with no depth: z 0
	// and size 200, 200, 0.
	EXPECT_EQ(take(), (std::vector<std::string>{ "create", "emitting True", "one_shot False", "restart", "amount 8", "lifetime 1", "fixed_fps 0", "fract True", "preprocess 0", "explosiveness 0", "randomness 0", "aabb -100, -100, 0 - 200, 200, 0", "local True", "draw_order 0", "speed 1" }));
	EXPECT_REPORT(p->set_amount(0), "Condition ' p_amount < 1 ' is true.");
	EXPECT_REPORT(p->set_lifetime(0), "Condition ' p_lifetime <= 0 ' is true.");
	// The refused amount and lifetime must not reach the server, so the log is still empty.
	EXPECT_TRUE(take().empty());
	// An order outside the list is stored and sent unchanged.
	EXPECT_NO_REPORT(p->set_draw_order(Particles2D::DrawOrder(2)));
	EXPECT_EQ(int(p->get_draw_order()), 2);
	EXPECT_NO_REPORT(p->set("draw_order", -1));
	EXPECT_EQ(p->get("draw_order"), Variant(-1));
	EXPECT_EQ(take(), (std::vector<std::string>{ "draw_order 2", "draw_order -1" }));
	p->set_one_shot(true);
	EXPECT_EQ(take(), (std::vector<std::string>{ "one_shot True" }));
	// Emission goes off before one-shot does. In the constructor's list "one_shot False" is
	// followed by a restart while emitting; with emission off none is expected.
	p->set_emitting(false);
	p->set_one_shot(false);
	EXPECT_EQ(take(), (std::vector<std::string>{ "emitting False", "one_shot False" }));
	EXPECT_EQ(p->capture_rect(), Rect2());
	// The node was never added to the tree, so the test has to free it itself.
	memdelete(p);
}

TEST_F(Particles2DTest, PauseAndGlobalCoordinates) {
	Particles2D *p = memnew(Particles2D);
	p->set_position(Vector2(5, 6));
	root()->add_child(p);
	// Drops the lines from the constructor and from entering the tree; the lists below hold only
	// what pausing and moving send.
	take();
	// Pausing is sent as a speed of 0, and resuming sends the node's own speed scale again, here
	// the default 1.
	tree->set_pause(true);
	EXPECT_EQ(take(), (std::vector<std::string>{ "speed 0" }));
	tree->set_pause(false);
	EXPECT_EQ(take(), (std::vector<std::string>{ "speed 1" }));

	// Leaving local coordinates sends the node's place at once, without waiting for a move: (5, 6)
	// becomes the origin (5, 6, 0).
	p->set_use_local_coordinates(false);
	EXPECT_EQ(take(), (std::vector<std::string>{ "local False", "emission (5, 6, 0)" }));
	p->set_position(Vector2(7, 8));
	// A move reaches the server only after a step, so the log is read after it.
	step();
	EXPECT_EQ(take(), (std::vector<std::string>{ "emission (7, 8, 0)" }));
	p->set_use_local_coordinates(true);
	// Back in local coordinates a move sends no emission transform, so "local True" stands alone
	// even after a step.
	p->set_position(Vector2(9, 9));
	step();
	EXPECT_EQ(take(), (std::vector<std::string>{ "local True" }));
}

TEST_F(Particles2DTest, CpuParticlesConvertTheNodeSettings) {
	Particles2D *p = memnew(Particles2D);
	p->set_amount(20);
	p->set_lifetime(3);
	p->set_one_shot(true);
	p->set_explosiveness_ratio(0.5);
	p->set_fixed_fps(30);
	p->set_use_local_coordinates(false);
	p->set_draw_order(Particles2D::DRAW_ORDER_LIFETIME);
	Ref<Image> image;
	image.instance();
	image->create(64, 32, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image);
	p->set_texture(texture);
	p->set_emitting(false);

	CPUParticles2D *c = memnew(CPUParticles2D);
	// Differs from the default spread of 45, so the last check can tell a kept value from a reset
	// one.
	c->set_spread(12);
	// A null source is refused before anything is copied: the amount stays at its default 8.
	EXPECT_REPORT(c->convert_from_particles(nullptr), "Condition ' !particles ' is true.");
	EXPECT_EQ(c->get_amount(), 8);
	c->convert_from_particles(p);
	EXPECT_EQ(c->get_amount(), 20);
	EXPECT_FLOAT_EQ(c->get_lifetime(), 3);
	EXPECT_TRUE(c->get_one_shot());
	EXPECT_FLOAT_EQ(c->get_explosiveness_ratio(), 0.5);
	EXPECT_EQ(c->get_fixed_fps(), 30);
	EXPECT_FALSE(c->get_use_local_coordinates());
	EXPECT_EQ(c->get_draw_order(), CPUParticles2D::DRAW_ORDER_LIFETIME);
	EXPECT_EQ(c->get_texture(), Ref<Texture>(texture));
	EXPECT_FALSE(c->is_emitting());
	// No particles material: this node's own particle settings stay.
	EXPECT_FLOAT_EQ(c->get_spread(), 12);
	memdelete(c);
	memdelete(p);
}

// A particles material's settings reach the CPU node: spread, flatness,
// colour and ramp, the alignment flag, the shape with its sizes in the
// plane, the gravity in the plane, and the twelve parameters with their
// randomness and curves (the very same curve resources).
TEST_F(Particles2DTest, CpuParticlesConvertTheProcessMaterial) {
	Particles2D *p = memnew(Particles2D);
	Ref<ParticlesMaterial> pm;
	pm.instance();
	p->set_process_material(pm);
	// A fresh material is laid into the plane: 2D mode, gravity down the
	// screen.
	EXPECT_TRUE(pm->get_flag(ParticlesMaterial::FLAG_DISABLE_Z));
	EXPECT_EQ(pm->get_gravity(), Vector3(0, 98, 0));

	// These values are set after the material is given to the node, because that assignment itself
	// writes the Z flag and the gravity.
	pm->set_spread(33);
	pm->set_flatness(0.25);
	pm->set_color(Color(0.5, 0.25, 1, 0.75));
	Ref<Gradient> gradient;
	gradient.instance();
	Ref<GradientTexture> ramp;
	ramp.instance();
	ramp->set_gradient(gradient);
	pm->set_color_ramp(ramp);
	pm->set_flag(ParticlesMaterial::FLAG_ALIGN_Y_TO_VELOCITY, true);
	pm->set_emission_shape(ParticlesMaterial::EMISSION_SHAPE_BOX);
	pm->set_emission_sphere_radius(4);
	pm->set_emission_box_extents(Vector3(5, 6, 7));
	pm->set_gravity(Vector3(1, 2, 3));
	// Every parameter gets its own value, so two mixed up in the conversion would show: index 3
	// holds 103 with randomness 0.15. The check below uses the same indices on the CPU node's
	// enum, so both enums must keep the same order.
	for (int i = 0; i < int(ParticlesMaterial::PARAM_MAX); i++) {
		pm->set_param(ParticlesMaterial::Parameter(i), 100 + i);
		pm->set_param_randomness(ParticlesMaterial::Parameter(i), 0.05f * i);
	}
	Ref<Curve> damping;
	damping.instance();
	Ref<CurveTexture> damping_texture;
	damping_texture.instance();
	damping_texture->set_curve(damping);
	// The material holds the curve inside a texture, while the CPU node stores the curve itself;
	// the conversion has to unwrap it.
	pm->set_param_texture(ParticlesMaterial::PARAM_DAMPING, damping_texture);

	CPUParticles2D *c = memnew(CPUParticles2D);
	Ref<Curve> kept;
	kept.instance();
	// The material has no texture for the angle, so this curve must survive the conversion.
	c->set_param_curve(CPUParticles2D::PARAM_ANGLE, kept);
	c->convert_from_particles(p);
	EXPECT_FLOAT_EQ(c->get_spread(), 33);
	EXPECT_FLOAT_EQ(c->get_flatness(), 0.25);
	EXPECT_EQ(c->get_color(), Color(0.5, 0.25, 1, 0.75));
	EXPECT_EQ(c->get_color_ramp(), gradient);
	EXPECT_TRUE(c->get_particle_flag(CPUParticles2D::FLAG_ALIGN_Y_TO_VELOCITY));
	// The box becomes a rectangle and z is dropped: extents (5, 6, 7) give (5, 6) and gravity (1,
	// 2, 3) gives (1, 2).
	EXPECT_EQ(c->get_emission_shape(), CPUParticles2D::EMISSION_SHAPE_RECTANGLE);
	EXPECT_FLOAT_EQ(c->get_emission_sphere_radius(), 4);
	EXPECT_EQ(c->get_emission_rect_extents(), Vector2(5, 6));
	EXPECT_EQ(c->get_gravity(), Vector2(1, 2));
	for (int i = 0; i < int(CPUParticles2D::PARAM_MAX); i++) {
		EXPECT_FLOAT_EQ(c->get_param(CPUParticles2D::Parameter(i)), 100 + i) << i;
		EXPECT_FLOAT_EQ(c->get_param_randomness(CPUParticles2D::Parameter(i)), 0.05f * i) << i;
	}
	EXPECT_EQ(c->get_param_curve(CPUParticles2D::PARAM_DAMPING), damping);
	// The node prepared the shared curve as its own.
	EXPECT_EQ(damping->get_point_count(), 2);
	EXPECT_FLOAT_EQ(damping->get_max_value(), 100);
	EXPECT_EQ(c->get_param_curve(CPUParticles2D::PARAM_ANGLE), kept) << "no curve texture there";

	// A ramp that is not a gradient texture keeps the node's ramp.
	pm->set_color_ramp(damping_texture);
	// The first conversion left the material's gradient on the node. A new ramp is set so that
	// keeping it can be told from still having the old one.
	Ref<Gradient> own;
	own.instance();
	c->set_color_ramp(own);
	c->convert_from_particles(p);
	EXPECT_EQ(c->get_color_ramp(), own);

	// The animation warning reads the material's animation settings.
	pm->set_param(ParticlesMaterial::PARAM_ANIM_SPEED, 0);
	pm->set_param(ParticlesMaterial::PARAM_ANIM_OFFSET, 0);
	EXPECT_EQ(p->get_configuration_warning(), String());
	pm->set_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET, damping_texture);
	EXPECT_EQ(p->get_configuration_warning(), String("- "));
	memdelete(c);
	memdelete(p);
}

// The source node and its material store values the CPU node refuses:
// the conversion refuses them the same way and keeps the node's own.
TEST_F(Particles2DTest, CpuParticlesRefuseWhatTheirSettersRefuseWhenConverting) {
	// One refused value: spoil puts it on the source, get reads the matching setting of the CPU
	// node, kept is that node's default, and report is the message expected from the CPU node's
	// setter.
	struct Case {
		const char *what;
		std::function<void(Particles2D *, ParticlesMaterial *)> spoil;
		std::function<float(CPUParticles2D *)> get;
		float kept;
		const char *report;
	};
	// The first four cases spoil the node, the other six its material. The gravity default 98.8
	// differs from the 98 that a fresh material is given, so the check also shows which side the
	// kept value came from.
	const Case cases[] = {
		{ "speed scale NaN", [](Particles2D *p, ParticlesMaterial *) { p->set_speed_scale(NAN); }, [](CPUParticles2D *c) { return c->get_speed_scale(); }, 1, "Condition ' !std::isfinite(p_scale) ' is true." },
		{ "pre-process inf", [](Particles2D *p, ParticlesMaterial *) { p->set_pre_process_time(INFINITY); }, [](CPUParticles2D *c) { return c->get_pre_process_time(); }, 0, "Condition ' !std::isfinite(p_time) ' is true." },
		{ "explosiveness NaN", [](Particles2D *p, ParticlesMaterial *) { p->set_explosiveness_ratio(NAN); }, [](CPUParticles2D *c) { return c->get_explosiveness_ratio(); }, 0, "Condition ' !std::isfinite(p_ratio) ' is true." },
		{ "randomness NaN", [](Particles2D *p, ParticlesMaterial *) { p->set_randomness_ratio(NAN); }, [](CPUParticles2D *c) { return c->get_randomness_ratio(); }, 0, "Condition ' !std::isfinite(p_ratio) ' is true." },
		{ "spread NaN", [](Particles2D *, ParticlesMaterial *m) { m->set_spread(NAN); }, [](CPUParticles2D *c) { return c->get_spread(); }, 45, "Condition ' !std::isfinite(p_spread) ' is true." },
		{ "radius NaN", [](Particles2D *, ParticlesMaterial *m) { m->set_emission_sphere_radius(NAN); }, [](CPUParticles2D *c) { return c->get_emission_sphere_radius(); }, 1, "Condition ' !std::isfinite(p_radius) ' is true." },
		{ "extents inf", [](Particles2D *, ParticlesMaterial *m) { m->set_emission_box_extents(Vector3(INFINITY, 1, 1)); }, [](CPUParticles2D *c) { return c->get_emission_rect_extents().x; }, 1, "Condition ' !std::isfinite(p_extents.x) || !std::isfinite(p_extents.y) ' is true." },
		{ "gravity NaN", [](Particles2D *, ParticlesMaterial *m) { m->set_gravity(Vector3(0, NAN, 0)); }, [](CPUParticles2D *c) { return c->get_gravity().y; }, 98.8f, "Condition ' !std::isfinite(p_gravity.x) || !std::isfinite(p_gravity.y) ' is true." },
		{ "damping NaN", [](Particles2D *, ParticlesMaterial *m) { m->set_param(ParticlesMaterial::PARAM_DAMPING, NAN); }, [](CPUParticles2D *c) { return c->get_param(CPUParticles2D::PARAM_DAMPING); }, 0, "Condition ' !std::isfinite(p_value) ' is true." },
		{ "scale randomness inf", [](Particles2D *, ParticlesMaterial *m) { m->set_param_randomness(ParticlesMaterial::PARAM_SCALE, INFINITY); }, [](CPUParticles2D *c) { return c->get_param_randomness(CPUParticles2D::PARAM_SCALE); }, 0, "Condition ' !std::isfinite(p_value) ' is true." },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		// New nodes and a new material for each case, so one bad value cannot carry over into the
		// next.
		Particles2D *p = memnew(Particles2D);
		Ref<ParticlesMaterial> pm;
		pm.instance();
		p->set_process_material(pm);
		k.spoil(p, pm.ptr());
		CPUParticles2D *c = memnew(CPUParticles2D);
		// Checked before converting as well, so that the same check afterwards means unchanged.
		EXPECT_FLOAT_EQ(k.get(c), k.kept) << "the node's own value";
		EXPECT_REPORT(c->convert_from_particles(p), k.report);
		EXPECT_FLOAT_EQ(k.get(c), k.kept);
		memdelete(c);
		memdelete(p);
	}
}

} // namespace
