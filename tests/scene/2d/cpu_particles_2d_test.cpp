/*
 * Checks a particle emitter that is simulated on the CPU, from the random generator up to the
 * buffer the rendering server receives. Most tests leave the node outside the tree and call step()
 * and fill_buffer() themselves, so the times are exact; the others add it to the tree, where idle
 * frames step it and the frame_pre_draw signal hands the buffer over. A recording server stands
 * behind the node and keeps the last buffer and the allocated instance count. An instance takes 13
 * floats: eight for the transform, one slot holding four colour bytes, and four custom values.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/os/mutex.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/2d/cpu_particles_2d.h"
#include "support/pool_records_scope.h"
#include "support/wait_deadline.h"

#include <cmath>
#include <cstring>
#include <thread>

using namespace tandu_test;

namespace {

// Keeps the last buffer the node pushed and the instance count it allocated.
class ParticleRecordingServer : public CanvasRecordingServer {
public:
	// Guards the copy below, which the drawing thread may write while the test thread reads it.
	std::mutex data_mutex;
	std::vector<float> pushed;
	int allocated = 0;

	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override {
		// The recording base must see the call too, or it would be absent from the calls the tests
		// can count.
		CanvasRecordingServer::multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_custom_data_format);
		allocated = p_instances;
	}
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override {
		CanvasRecordingServer::multimesh_set_as_bulk_array(p_multimesh, p_data);
		std::lock_guard<std::mutex> lock(data_mutex);
		PoolVector<float>::Read r = p_data.read();
		// Copies the values, so the record stays as it was pushed when the node later refills its
		// own buffer.
		pushed.assign(r.ptr(), r.ptr() + p_data.size());
	}
};

class CPUParticles2DTest : public CanvasTreeTest {
protected:
	// The same object as the inherited server pointer, kept under its own type to reach the fields
	// added above.
	ParticleRecordingServer *particle_server = nullptr;
	CPUParticles2D *node = nullptr;

	// Builds the scene itself instead of calling CanvasTreeTest::SetUp(), because the server has
	// to be the particle recorder. The server comes first, as the tree and the node talk to it as
	// soon as they are made.
	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		particle_server = memnew(ParticleRecordingServer);
		server = particle_server;
		tree = memnew(SceneTree);
		tree->init();
		// Runs the deferred calls left by the tree's start before the trace is cleared, so they do
		// not turn up in a test's record.
		MessageQueue::get_singleton()->flush();
		trace().clear();
		node = memnew(CPUParticles2D);
	}
	void TearDown() override {
		// A node outside the tree has no other owner. Inside the tree it goes with the tree, and
		// deleting it here as well would free it twice.
		if (!node->is_inside_tree()) {
			memdelete(node);
		}
		CanvasTreeTest::TearDown();
	}

	// A still emitter: no spread, no gravity, a steady initial speed.
	void straight(float p_speed) {
		// With no spread or gravity a particle runs along +x, so its x is the speed times its age,
		// which the tests below use as a clock.
		node->set_spread(0);
		node->set_gravity(Vector2());
		node->set_param(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY, p_speed);
	}
	CPUParticles2D::Particle particle(int p_index) { return node->get_particles()[p_index]; }
	// One digit per particle, in index order and not in draw order: "10000000" means that only
	// particle 0 is alive.
	std::string active() {
		std::string s;
		for (int i = 0; i < node->get_amount(); i++) {
			s += particle(i).active ? "1" : "0";
		}
		return s;
	}
};

// The state is multiplied by 16807 modulo 2^31 - 1. From 1 it goes to 16807, then to 16807
// squared, which still fits below the modulus; the third value is the first one that is reduced.
// The argument is passed by reference and holds the new state afterwards.
TEST_F(CPUParticles2DTest, RandFromSeedIsTheMinimalStandardGenerator) {
	uint32_t seed = 1;
	const uint32_t expected[] = { 16807, 282475249, 1622650073 };
	for (uint32_t e : expected) {
		const float r = CPUParticles2D::rand_from_seed(seed);
		EXPECT_EQ(seed, e);
		// The result uses only the low 16 bits of the state: 16807 / 65535 is about 0.256.
		EXPECT_FLOAT_EQ(r, float(e & 0xFFFF) / 65535.0f);
	}
	// Zero would stay zero under multiplication, so it has to be replaced before the step. The low
	// 16 bits of 719435623 are 46951, and 46951 / 65535 gives the expected 0.71643.
	seed = 0;
	EXPECT_NEAR(CPUParticles2D::rand_from_seed(seed), 0.7164263f, 1e-6);
	EXPECT_EQ(seed, 719435623u);
}

TEST_F(CPUParticles2DTest, SettersRefuseBadValues) {
	// The server's instances are allocated on construction, before the node enters any tree.
	EXPECT_EQ(node->get_amount(), 8);
	EXPECT_EQ(particle_server->allocated, 8);
	EXPECT_REPORT(node->set_amount(0), "Condition ' p_amount < 1 ' is true.");
	EXPECT_REPORT(node->set_amount(-3), "Condition ' p_amount < 1 ' is true.");
	// Far past the hint: refused before any 32-bit size could wrap.
	EXPECT_REPORT(node->set_amount(int64_t(1) << 40), "Condition ' p_amount > MAX_AMOUNT ' is true.");
	// The property goes through the same check. At 13 floats each, 400 million particles would
	// need 5.2 billion floats, more than 32 bits can count.
	EXPECT_REPORT(node->set("amount", 400000000), "Condition ' p_amount > MAX_AMOUNT ' is true.");
	EXPECT_EQ(node->get_amount(), 8);
	EXPECT_EQ(node->get_particle_data().size(), 8 * 13);
	EXPECT_EQ(particle_server->allocated, 8);
	node->set_amount(3);
	EXPECT_EQ(node->get_particle_data().size(), 39);
	EXPECT_EQ(particle_server->allocated, 3);

	EXPECT_REPORT(node->set_lifetime(0), "Condition ' p_lifetime <= 0 ' is true.");
	// NaN compares false with everything, so the test for <= 0 alone would let it in.
	EXPECT_REPORT(node->set_lifetime(NAN), "Condition ' !std::isfinite(p_lifetime) ' is true.");
	EXPECT_REPORT(node->set_lifetime(INFINITY), "Condition ' !std::isfinite(p_lifetime) ' is true.");
	EXPECT_REPORT(node->set_pre_process_time(INFINITY), "Condition ' !std::isfinite(p_time) ' is true.");
	EXPECT_FLOAT_EQ(node->get_lifetime(), 1.0f);
	EXPECT_FLOAT_EQ(node->get_pre_process_time(), 0.0f);
	EXPECT_REPORT(node->set_speed_scale(NAN), "Condition ' !std::isfinite(p_scale) ' is true.");
	EXPECT_REPORT(node->set_gravity(Vector2(0, NAN)), "Condition ' !std::isfinite(p_gravity.x) || !std::isfinite(p_gravity.y) ' is true.");
	EXPECT_FLOAT_EQ(node->get_speed_scale(), 1.0f);
	EXPECT_EQ(node->get_gravity(), Vector2(0, 98.8f));

	// 12 equals PARAM_MAX, the first index past the arrays. The getters below need the same check
	// and fall back to 0 or a null curve.
	EXPECT_REPORT(node->set_param(CPUParticles2D::Parameter(12), 1), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(EXPECT_EQ(node->get_param(CPUParticles2D::Parameter(12)), 0.0f), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(EXPECT_TRUE(node->get_param_curve(CPUParticles2D::Parameter(12)).is_null()), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(node->set_particle_flag(CPUParticles2D::Flags(1), true), "Index p_flag=1 out of size (FLAG_MAX=1)");
	// An order or shape outside its list is stored as given, silently,
	// whether a call, a script or a file gives it.
	const struct {
		const char *property;
		int value;
	} stored[] = {
		{ "draw_order", 2 },
		{ "draw_order", -1 },
		{ "emission_shape", 5 },
		{ "emission_shape", -1 },
	};
	for (const auto &row : stored) {
		EXPECT_NO_REPORT(node->set(row.property, row.value));
		EXPECT_EQ(node->get(row.property), Variant(row.value)) << row.property;
	}
	EXPECT_NO_REPORT(node->set_draw_order(CPUParticles2D::DrawOrder(2)));
	EXPECT_EQ(int(node->get_draw_order()), 2);
	// After all the refused calls the neighbouring parameters still have their defaults, so no
	// write went past its slot.
	EXPECT_FLOAT_EQ(node->get_param(CPUParticles2D::PARAM_SCALE), 1.0f);
	EXPECT_FLOAT_EQ(node->get_param(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY), 1.0f);
}

TEST_F(CPUParticles2DTest, FreshCurvesGetTheirParameterRange) {
	Ref<Curve> fresh;
	fresh.instance();
	// A curve without points is filled in by the node: the parameter's range, and a flat line at 1
	// from 0 to 1.
	node->set("angular_velocity_curve", fresh);
	ASSERT_EQ(fresh->get_point_count(), 2);
	EXPECT_EQ(fresh->get_point_position(0), Vector2(0, 1));
	EXPECT_EQ(fresh->get_point_position(1), Vector2(1, 1));
	EXPECT_FLOAT_EQ(fresh->get_min_value(), -360);
	EXPECT_FLOAT_EQ(fresh->get_max_value(), 360);

	Ref<Curve> scale;
	scale.instance();
	node->set_param_curve(CPUParticles2D::PARAM_SCALE, scale);
	// The scale parameter prepares nothing; an empty curve stays empty.
	EXPECT_EQ(scale->get_point_count(), 0);

	Ref<Curve> kept;
	kept.instance();
	kept->add_point(Vector2(0.5, 0.25));
	node->set_param_curve(CPUParticles2D::PARAM_DAMPING, kept);
	// A curve that already has a point is left alone, range included. Changing it would spoil a
	// curve somebody has drawn.
	EXPECT_EQ(kept->get_point_count(), 1);
	EXPECT_FLOAT_EQ(kept->get_max_value(), 1);
}

TEST_F(CPUParticles2DTest, HiddenPropertiesFollowTheShape) {
	// Hidden properties stay in the list with usage 0, so the lookup returns the flags; -1 stands
	// for a name that is not listed.
	auto usage = [&](const char *p_name) {
		List<PropertyInfo> list;
		node->get_property_list(&list);
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return int(E->get().usage);
			}
		}
		return -1;
	};
	struct Case {
		int shape;
		bool ramp;
		const char *visible;
	};
	const char *names[] = { "color", "emission_sphere_radius", "emission_rect_extents", "emission_points", "emission_normals", "emission_colors" };
	// The digits follow the order of the names. Shape 4, for example, is "100111": the plain
	// colour, then points, normals and colours. A ramp takes over from the plain colour and hides
	// it, whatever the shape.
	const Case cases[] = {
		{ 0, false, "100000" },
		{ 1, true, "010000" },
		{ 2, false, "101000" },
		{ 3, false, "100101" },
		{ 4, false, "100111" },
		{ 5, false, "100000" },
		{ 0, true, "000000" },
	};
	for (const Case &c : cases) {
		node->set_emission_shape(CPUParticles2D::EmissionShape(c.shape));
		node->set_color_ramp(c.ramp ? Ref<Gradient>(memnew(Gradient)) : Ref<Gradient>());
		std::string seen;
		for (const char *n : names) {
			seen += usage(n) == 0 ? "0" : "1";
		}
		EXPECT_EQ(seen, c.visible) << "shape " << c.shape;
	}
}

TEST_F(CPUParticles2DTest, AnimationWarning) {
	EXPECT_EQ(utf8(node->get_configuration_warning()), "");
	// The warning takes two things together: an animation parameter in use, and no material with
	// particle animation switched on. Having no material at all counts the same as having one with
	// the switch off.
	node->set_param(CPUParticles2D::PARAM_ANIM_SPEED, 1);
	EXPECT_EQ(utf8(node->get_configuration_warning()), "- ");
	Ref<CanvasItemMaterial> mat;
	mat.instance();
	node->set_material(mat);
	EXPECT_EQ(utf8(node->get_configuration_warning()), "- ");
	mat->set_particles_animation(true);
	EXPECT_EQ(utf8(node->get_configuration_warning()), "");
}

// Eight particles over a lifetime of 1 s come due at 0, 0.125, 0.25 and so on. After seven steps
// the time is about 0.117, after the eighth about 0.133, and that is when particle 1 appears.
TEST_F(CPUParticles2DTest, SpawnTimesSpreadOverTheCycle) {
	straight(0);
	node->step(1.0f / 60);
	EXPECT_EQ(active(), "10000000");
	for (int i = 0; i < 6; i++) {
		node->step(1.0f / 60);
	}
	EXPECT_EQ(active(), "10000000"); // 7/60 is short of 0.125
	node->step(1.0f / 60);
	EXPECT_EQ(active(), "11000000");

	node->restart();
	EXPECT_EQ(active(), "00000000");
	// Full explosiveness moves all the spawn moments to the start of the cycle, so one step emits
	// the lot.
	node->set_explosiveness_ratio(1);
	node->step(1.0f / 60);
	EXPECT_EQ(active(), "11111111");

	// Stopped: each particle goes when it comes due.
	node->set_explosiveness_ratio(0);
	node->restart();
	// Runs about one whole cycle, so that all eight are alive before the emitter stops.
	for (int i = 0; i < 60; i++) {
		node->step(1.0f / 60);
	}
	EXPECT_EQ(active(), "11111111");
	node->set_emitting(false);
	node->step(0.2f);
	// The 0.2 s step passes the moments 0 and 0.125 but not 0.25, so particles 0 and 1 end and the
	// other six live on.
	EXPECT_EQ(active(), "00111111");
}

TEST_F(CPUParticles2DTest, WrappingStepRestartsWithFractionalDeltas) {
	node->set_amount(200);
	straight(100);
	node->step(0.99f);
	// Particle 2 spawned at 2 / 200 = 0.01 s and has moved for 0.98 s at speed 100, hence 98. Both
	// values are taken before the wrapping step, which adds to them.
	const float before[2] = { particle(2).transform[2].x, particle(100).transform[2].x };
	EXPECT_NEAR(before[0], 98, 2e-3);
	node->step(0.016f);
	struct Case {
		int index;
		float x;
	};
	// Spawn times 0.99 and 0.995 before the wrap, 0 and 0.005 after it;
	// each moves by its share of the step. The others run the whole step.
	const Case cases[] = { { 198, 1.6f }, { 199, 1.1f }, { 0, 0.6f }, { 1, 0.1f }, { 2, before[0] + 1.6f }, { 100, before[1] + 1.6f } };
	for (const Case &c : cases) {
		EXPECT_NEAR(particle(c.index).transform[2].x, c.x, 2e-3) << c.index;
	}
	EXPECT_TRUE(particle(199).active);

	// Without fractional deltas every spawn moves by the whole step.
	node->set_fractional_delta(false);
	node->restart();
	node->step(0.99f);
	node->step(0.016f);
	// The same particle as the 0.1 above, now moved by the full 0.016 s times 100.
	EXPECT_NEAR(particle(1).transform[2].x, 1.6f, 2e-3);
}

TEST_F(CPUParticles2DTest, GravityFollowsTheSemiImplicitEulerSum) {
	node->set_amount(1);
	// Long enough that the single particle is not emitted again during the 91 steps.
	node->set_lifetime(100);
	straight(0);
	node->set_gravity(Vector2(3, 98.8f));
	const float dt = 1.0f / 60;
	node->step(dt); // spawns at rest
	const int steps = 90;
	for (int n = 1; n <= steps; n++) {
		node->step(dt);
	}
	// v_n = g n dt; x_n = sum of v_k dt = g dt^2 n (n + 1) / 2.
	const double factor = double(dt) * dt * steps * (steps + 1) / 2;
	const Vector2 pos = particle(0).transform[2];
	EXPECT_NEAR(pos.x, 3 * factor, 1e-3);
	EXPECT_NEAR(pos.y, 98.8 * factor, 1e-2);
	EXPECT_NEAR(particle(0).velocity.y, 98.8 * dt * steps, 1e-3);
}

// The hue rotation against the YIQ rotation derived from its matrices.
TEST_F(CPUParticles2DTest, HueRotationMatchesYiq) {
	// The last two rows each sum to zero, so grey has no chroma to rotate and comes out unchanged.
	const double yiq[3][3] = { { 0.299, 0.587, 0.114 }, { 0.596, -0.274, -0.322 }, { 0.211, -0.523, 0.312 } };
	const double rgb[3][3] = { { 1, 0.956, 0.621 }, { 1, -0.272, -0.647 }, { 1, -1.106, 1.703 } };
	const float hues[] = { 0.1f, 0.25f, -0.4f };
	// Grey must stay grey whatever the hue.
	const Color colors[] = { Color(1, 0, 0, 0.5), Color(0.2, 0.7, 0.4, 1), Color(0.6, 0.6, 0.6, 1) };
	for (float hue : hues) {
		for (const Color &col : colors) {
			// Puts the particle back, so that the next step emits it anew with this round's hue
			// and colour.
			node->restart();
			node->set_param(CPUParticles2D::PARAM_HUE_VARIATION, hue);
			node->set_color(col);
			node->step(0.01f);
			// A hue of 1 is a full turn; 0.25 is a quarter turn, and negative values turn the
			// other way.
			const double h = hue * 2 * Math_PI;
			const double in[3] = { col.r, col.g, col.b };
			double q[3] = { 0, 0, 0 };
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					q[i] += yiq[i][j] * in[j];
				}
			}
			// Brightness stays in the first component; only the two chroma components are rotated.
			const double turned[3] = { q[0], q[1] * cos(h) - q[2] * sin(h), q[1] * sin(h) + q[2] * cos(h) };
			const Color out = particle(0).color;
			const float got[3] = { out.r, out.g, out.b };
			for (int i = 0; i < 3; i++) {
				double e = 0;
				for (int j = 0; j < 3; j++) {
					e += rgb[i][j] * turned[j];
				}
				// The matrices are rounded to three decimals and are not exact inverses, which the
				// wide tolerance allows for.
				EXPECT_NEAR(got[i], e, 0.01) << "hue " << hue << " channel " << i;
			}
			EXPECT_FLOAT_EQ(out.a, col.a);
		}
	}
}

TEST_F(CPUParticles2DTest, BufferLayoutAndColourBytes) {
	node->set_amount(2);
	straight(0);
	node->set_color(Color(1.2, 0.5, -0.1, 1));
	node->set_param(CPUParticles2D::PARAM_SCALE, 2);
	node->step(0.1f);
	node->fill_buffer();
	const PoolVector<float> data = node->get_particle_data();
	PoolVector<float>::Read r = data.read();
	// The first particle: scale 2 on both axes, at the origin.
	const float rows[8] = { 2, 0, 0, 0, 0, 2, 0, 0 };
	for (int i = 0; i < 8; i++) {
		EXPECT_FLOAT_EQ(r[i], rows[i]) << i;
	}
	uint8_t bytes[4];
	// The slot holds raw bytes and is copied as such; read as a float it would be a meaningless
	// number.
	memcpy(bytes, &r[8], 4);
	// Channels are clamped and then cut, not rounded: 1.2 gives 255, -0.1 gives 0, and 0.5 * 255 =
	// 127.5 gives 127.
	EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{ 255, 127, 0, 255 }));
	// The second has not spawned: eight zeros.
	for (int i = 13; i < 21; i++) {
		EXPECT_EQ(r[i], 0.0f) << i;
	}

	// A NaN channel packs as 0.
	node->set_color(Color(1, 0.5, 0, NAN));
	node->step(0.01f);
	node->fill_buffer();
	const PoolVector<float> again = node->get_particle_data();
	memcpy(bytes, &again.read()[8], 4);
	EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{ 255, 127, 0, 0 }));
}

TEST_F(CPUParticles2DTest, LifetimeOrderPutsTheYoungestFirst) {
	node->set_amount(3);
	// With three particles the spawn moments are 0, 0.333 and 0.667. The steps end at 0.3, 0.4 and
	// 0.7, so each of them emits exactly one, and a particle's age is 0 in the step that emits it.
	straight(0);
	node->set_draw_order(CPUParticles2D::DRAW_ORDER_LIFETIME);
	node->step(0.3f); // 0 spawns
	node->step(0.1f); // 1 spawns, 0 is 0.1 old
	node->step(0.3f); // 2 spawns; ages 0.4, 0.3, 0
	node->fill_buffer();
	const PoolVector<float> data = node->get_particle_data();
	const float expected_ages[3] = { 0, 0.3f, 0.4f };
	for (int k = 0; k < 3; k++) {
		// The custom values start at float 9 of an instance, so the age of the third one in draw
		// order is at 2 * 13 + 10 = 36.
		EXPECT_NEAR(data[k * 13 + 10], expected_ages[k], 1e-5) << k; // custom[1], the age over the lifetime
	}
	// The index order, and any order outside the list, leave them unsorted.
	for (int order : { int(CPUParticles2D::DRAW_ORDER_INDEX), 2, -1 }) {
		node->set_draw_order(CPUParticles2D::DrawOrder(order));
		// No step is taken in between: the order is applied when the buffer is filled, and the
		// particles themselves stay where they are.
		node->fill_buffer();
		const PoolVector<float> unsorted = node->get_particle_data();
		EXPECT_NEAR(unsorted[10], 0.4f, 1e-5) << order;
		EXPECT_NEAR(unsorted[13 + 10], 0.3f, 1e-5) << order;
	}
}

TEST_F(CPUParticles2DTest, StoppedAlignedParticleKeepsItsScale) {
	node->set_amount(1);
	node->set_lifetime(10);
	straight(0);
	node->set_particle_flag(CPUParticles2D::FLAG_ALIGN_Y_TO_VELOCITY, true);
	node->set_param(CPUParticles2D::PARAM_SCALE, 2);
	// Without a velocity there is no direction to align to, and the axes are carried over from the
	// step before. If they were scaled again without being normalised, their length would go 2, 4,
	// 8, which several steps reveal.
	for (int i = 0; i < 5; i++) {
		node->step(0.1f);
		EXPECT_NEAR(particle(0).transform[0].length(), 2, 1e-5) << i;
		EXPECT_NEAR(particle(0).transform[1].length(), 2, 1e-5) << i;
	}
	// Zero scale never gives a degenerate transform.
	node->set_param(CPUParticles2D::PARAM_SCALE, 0);
	node->step(0.1f);
	// The scale is lifted to a small positive value, because an axis of length zero would leave no
	// direction to carry into the next step.
	EXPECT_GT(particle(0).transform[0].length(), 0);
}

TEST_F(CPUParticles2DTest, EmissionShapes) {
	// With one particle and full explosiveness, restart() followed by a step emits particle 0
	// afresh each time.
	node->set_amount(1);
	node->set_explosiveness_ratio(1);
	straight(10);
	PoolVector<Vector2> points;
	points.push_back(Vector2(5, 6));
	points.push_back(Vector2(5, 6));
	points.push_back(Vector2(5, 6));
	PoolVector<Vector2> normals;
	normals.push_back(Vector2(0, -7));
	normals.push_back(Vector2(0, -7));
	node->set_emission_points(points);
	node->set_emission_normals(normals);
	node->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_DIRECTED_POINTS);
	node->step(0.01f);
	// Two normals for three points: the cone velocity stays.
	EXPECT_NEAR(particle(0).velocity.x, 10, 1e-4);
	// The node has to be given the array again: this push changes only the test's copy.
	normals.push_back(Vector2(0, -7));
	node->set_emission_normals(normals);
	node->restart();
	node->step(0.01f);
	// With matching counts the normal becomes the velocity as it stands, length 7 included, and
	// the speed of 10 is not used.
	EXPECT_EQ(particle(0).velocity, Vector2(0, -7));
	// The first step already moves the particle: 7 * 0.01 = 0.07 up from y = 6.
	EXPECT_TRUE(particle(0).transform[2].distance_to(Vector2(5, 6 - 0.07f)) < 1e-4);

	node->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_CIRCLE);
	node->set_emission_sphere_radius(4);
	straight(0);
	// The position is random, so it is drawn ten times. The circle emits from its rim, always at
	// distance 4, and not from the disc within.
	for (int i = 0; i < 10; i++) {
		node->restart();
		node->step(0.01f);
		EXPECT_NEAR(particle(0).transform[2].length(), 4, 1e-4);
	}
	node->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_RECTANGLE);
	node->set_emission_rect_extents(Vector2(3, 1));
	for (int i = 0; i < 10; i++) {
		node->restart();
		node->step(0.01f);
		const Vector2 o = particle(0).transform[2];
		// The extents reach out from the centre, so 3 and 1 describe a rectangle of 6 by 2.
		EXPECT_TRUE(std::abs(o.x) <= 3 && std::abs(o.y) <= 1) << utf8(String(o));
	}
	// A shape outside the list is stored and emits from the origin, as a point.
	for (int shape : { 5, -1 }) {
		node->set_emission_shape(CPUParticles2D::EmissionShape(shape));
		node->restart();
		node->step(0.01f);
		EXPECT_EQ(particle(0).transform[2], Vector2()) << shape;
	}
}

TEST_F(CPUParticles2DTest, DriverWindsDownAndBoundsPreprocessing) {
	root()->add_child(node);
	EXPECT_EQ(particle_server->count_calls("canvas_item_set_update_when_visible"), 1u);
	// 600 s at 1000 steps a second would be 600,000 steps in one frame.
	node->set_fixed_fps(1000);
	node->set_pre_process_time(600);
	// The first frame does the pre-processing, cut to a bounded number of steps; it still has to
	// be enough to emit all eight particles.
	tree->idle(0.016f);
	EXPECT_EQ(active(), "11111111");

	node->set_emitting(false);
	// A stopped emitter goes on processing until its last particles have ended. Ten frames of 0.2
	// s are twice the lifetime, and the limit keeps a failure from looping for ever.
	for (int i = 0; i < 10 && node->is_processing_internal(); i++) {
		tree->idle(0.2f);
	}
	EXPECT_FALSE(node->is_processing_internal());
	// One call on starting and one on stopping; the frames between add none.
	EXPECT_EQ(particle_server->count_calls("canvas_item_set_update_when_visible"), 2u);
	node->set_emitting(true);
	EXPECT_TRUE(node->is_processing_internal());
}

TEST_F(CPUParticles2DTest, BufferReachesTheServerBeforeItsFrame) {
	root()->add_child(node);
	straight(0);
	node->set_explosiveness_ratio(1);
	tree->idle(0.016f);
	// Emitted by hand, since nothing is drawn in the test. Without the signal the filled buffer
	// would stay with the node.
	particle_server->emit_signal("frame_pre_draw");
	std::lock_guard<std::mutex> lock(particle_server->data_mutex);
	ASSERT_EQ(particle_server->pushed.size(), 8u * 13);
	EXPECT_FLOAT_EQ(particle_server->pushed[0], 1.0f);
}

// The three arrays change size together or not at all. While another
// holder keeps one of them (the renderer the buffer it was handed, a caller
// the particles) and no record is left for a private copy, a new amount is
// refused with one line naming the node, which keeps its particles and goes
// on stepping and handing over buffers that fit; with memory back the
// amount is taken.
TEST_F(CPUParticles2DTest, AnAmountWithoutMemoryLeavesTheArraysAsTheyWere) {
	node->set_name("Sparks");
	root()->add_child(node);
	tree->idle(0.016f);
	const std::string refused = "CPUParticles2D \"/root/Sparks\": there is no memory for 20 particles; it keeps 8.";
	const int floats = CPUParticles2D::INSTANCE_FLOATS;
	// The two rounds make different arrays fail, so a resize that had already changed one array
	// before the other failed would show in one of them.
	for (bool hold_particles : { false, true }) {
		SCOPED_TRACE(hold_particles ? "the particles held" : "the buffer held");
		PoolVector<CPUParticles2D::Particle> held_particles;
		PoolVector<float> held_data;
		// A second holder makes the pool vector shared, so the node can only resize it by first
		// taking a private copy, and that needs a record.
		if (hold_particles) {
			held_particles = node->get_particles();
		} else {
			held_data = node->get_particle_data();
		}
		{
			PoolRecordsScope no_records;
			ReportCapture capture;
			node->set_amount(20);
			ASSERT_FALSE(capture.messages().empty());
			EXPECT_EQ(capture.messages().back(), refused);
			EXPECT_EQ(node->get_amount(), 8);
			EXPECT_EQ(node->get_particle_data().size(), 8 * floats);
			// The server must not be asked for 20 instances before the arrays are certain, or
			// buffers for 8 would no longer fit it.
			EXPECT_EQ(particle_server->allocated, 8);
			// Stepping and resetting also write to the shared arrays, so they too have to cope
			// while no copy can be made.
			for (int frame = 0; frame < 3; frame++) {
				tree->idle(0.016f);
				particle_server->emit_signal("frame_pre_draw");
			}
			node->restart();
		}
		tree->idle(0.016f);
		particle_server->emit_signal("frame_pre_draw");
		EXPECT_EQ(particle_server->pushed.size(), size_t(8 * floats));
		// The other holder is still there, but its copy can be made again, so the same call now
		// succeeds.
		EXPECT_NO_REPORT(node->set_amount(20));
		EXPECT_EQ(node->get_amount(), 20);
		EXPECT_EQ(node->get_particle_data().size(), 20 * floats);
		EXPECT_EQ(particle_server->allocated, 20);
		// Back to the starting amount, which the next round's expectations count on.
		node->set_amount(8);
	}
}

// The drawing thread pushes while the main thread resizes and resets.
TEST_F(CPUParticles2DTest, WritersHoldTheBufferLock) {
	// Where no real mutex can be made, the node's lock protects nothing and the race below would
	// prove nothing either.
	Mutex *probe = Mutex::create(true);
	if (!probe) {
		GTEST_SKIP() << "no mutex factory";
	}
	memdelete(probe);
	root()->add_child(node);
	std::atomic<bool> done(false);
	std::thread drawer([&]() {
		while (!done) {
			particle_server->emit_signal("frame_pre_draw");
		}
	});
	for (int i = 0; i < 200; i++) {
		// Jumps between 1 and 300, up and down: 1, 38, 75 and on to 297, then 34. Both growing and
		// shrinking meet the drawing thread.
		node->set_amount(1 + (i * 37) % 300);
		node->restart();
		tree->idle(0.016f);
	}
	// Has to come before the join, as the thread's loop ends on nothing else.
	done = true;
	WITHIN_DEADLINE(drawer.join());
	std::lock_guard<std::mutex> lock(particle_server->data_mutex);
	// A buffer pushed in the middle of a resize could end inside an instance; whole instances are
	// multiples of 13.
	EXPECT_EQ(particle_server->pushed.size() % 13, 0u);
}

TEST_F(CPUParticles2DTest, AFrameTakesAtMostTheParticleStepBudget) {
	root()->add_child(node);
	node->set_amount(100000);
	node->set_fixed_fps(1000);
	node->set_pre_process_time(600);
	// 10,000 steps of 100,000 particles would be a billion particle steps.
	EXPECT_REPORT(tree->idle(0.016f), "Pre-processing was cut short: the time asks for more steps than one frame may take.");
	// 200 pre-processing steps of 1 ms, then the frame's 16: the moments
	// before 0.216 s have come.
	const std::string on = active();
	const size_t emitted = std::count(on.begin(), on.end(), '1');
	// 0.216 s of a 1 s cycle over 100,000 particles is about 21,600. The margin leaves room for
	// rounding in the step times.
	EXPECT_GE(emitted, 21000u);
	EXPECT_LE(emitted, 22000u);

	// A frame of 0.1 s at a million steps a second takes 200 of them.
	node->set_pre_process_time(0);
	node->set_fixed_fps(1000000);
	node->set_explosiveness_ratio(1);
	node->set_lifetime(100);
	straight(1000);
	node->restart();
	tree->idle(0.1f);
	// 200 steps of a microsecond are 0.0002 s, and at speed 1000 that is 0.2. All 100,000 steps
	// would have carried the particle to about 100.
	EXPECT_NEAR(particle(0).transform.get_origin().x, 0.2f, 0.01f);
}

} // namespace

// Values a game can set by mistake: the node keeps running and nothing
// non-finite reaches the instance buffer.
TEST_F(CPUParticles2DTest, HostileValuesKeepTheBufferFinite) {
	struct Case {
		const char *name;
		// Runs on a new node per row, so a bad value cannot leak into the next case.
		std::function<void(CPUParticles2D *)> apply;
		// Rows that leave this out expect particles. The exceptions are the speeds 0 and -1, where
		// the cycle time stands still or runs backwards.
		bool emits = true;
	};
	const Case cases[] = {
		{ "speed_scale nan", [](CPUParticles2D *n) { n->set_speed_scale(NAN); } },
		{ "speed_scale inf", [](CPUParticles2D *n) { n->set_speed_scale(INFINITY); } },
		{ "speed_scale 0", [](CPUParticles2D *n) { n->set_speed_scale(0); }, false },
		// Backwards the cycle time never wraps: nothing spawns.
		{ "speed_scale -1", [](CPUParticles2D *n) { n->set_speed_scale(-1); }, false },
		{ "explosiveness nan", [](CPUParticles2D *n) { n->set_explosiveness_ratio(NAN); } },
		{ "explosiveness 2", [](CPUParticles2D *n) { n->set_explosiveness_ratio(2); } },
		{ "explosiveness -1", [](CPUParticles2D *n) { n->set_explosiveness_ratio(-1); } },
		{ "randomness nan", [](CPUParticles2D *n) { n->set_randomness_ratio(NAN); } },
		{ "randomness 5", [](CPUParticles2D *n) { n->set_randomness_ratio(5); } },
		{ "randomness -5", [](CPUParticles2D *n) { n->set_randomness_ratio(-5); } },
		{ "fixed_fps -5", [](CPUParticles2D *n) { n->set_fixed_fps(-5); } },
		{ "fixed_fps 0", [](CPUParticles2D *n) { n->set_fixed_fps(0); } },
		{ "fixed_fps huge", [](CPUParticles2D *n) { n->set_fixed_fps(1000000000); } },
		{ "circle radius nan", [](CPUParticles2D *n) { n->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_CIRCLE); n->set_emission_sphere_radius(NAN); } },
		{ "rect extents nan", [](CPUParticles2D *n) { n->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_RECTANGLE); n->set_emission_rect_extents(Vector2(NAN, 1)); } },
		{ "points empty", [](CPUParticles2D *n) { n->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_POINTS); } },
		{ "directed points empty", [](CPUParticles2D *n) { n->set_emission_shape(CPUParticles2D::EMISSION_SHAPE_DIRECTED_POINTS); } },
		{ "spread nan", [](CPUParticles2D *n) { n->set_spread(NAN); } },
		{ "gravity nan", [](CPUParticles2D *n) { n->set_gravity(Vector2(NAN, 0)); } },
		{ "param nan", [](CPUParticles2D *n) { n->set_param(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY, NAN); } },
		{ "scale nan", [](CPUParticles2D *n) { n->set_param(CPUParticles2D::PARAM_SCALE, NAN); } },
		{ "damping nan", [](CPUParticles2D *n) { n->set_param(CPUParticles2D::PARAM_DAMPING, NAN); } },
		{ "randomness param nan", [](CPUParticles2D *n) { n->set_param_randomness(CPUParticles2D::PARAM_ANGLE, NAN); } },
		{ "color nan", [](CPUParticles2D *n) { n->set_color(Color(NAN, 1, 1, 1)); } },
		{ "preprocess -1", [](CPUParticles2D *n) { n->set_pre_process_time(-1); } },
		{ "preprocess nan", [](CPUParticles2D *n) { n->set_pre_process_time(NAN); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CPUParticles2D *n = memnew(CPUParticles2D);
		root()->add_child(n);
		{
			// Some of these values are refused with a report and others are stored. The capture
			// takes in either, since only the result counts here.
			ReportCapture capture;
			c.apply(n);
		}
		// 20 frames of 0.05 s make 1 s, a full default lifetime, so the spawn moments of a cycle
		// get their turn and a bad value has time to spread.
		for (int i = 0; i < 20; i++) {
			tree->idle(0.05f);
		}
		n->set_lifetime(1);
		const PoolVector<float> data = n->get_particle_data();
		PoolVector<float>::Read r = data.read();
		int bad = 0;
		for (int i = 0; i < data.size(); i++) {
			// Float 8 of each instance holds colour bytes, not a number.
			bad += (i % 13 == 8 || std::isfinite(r[i])) ? 0 : 1;
		}
		EXPECT_EQ(bad, 0);
		int alive = 0;
		for (int i = 0; i < n->get_amount(); i++) {
			alive += n->get_particles()[i].active ? 1 : 0;
		}
		// Finite numbers alone would also come from a node that has stopped emitting, so the
		// particles are counted as well.
		EXPECT_EQ(alive > 0, c.emits) << alive;
		// Taken out before the next row; otherwise it would go on being stepped along with the
		// later nodes.
		memdelete(n);
	}
}
