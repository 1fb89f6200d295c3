#include "scene/3d/visual_3d_test_util.h"

#include "core/math/math_funcs.h"
#include "core/os/mutex.h"
#include "scene/3d/camera.h"
#include "scene/3d/cpu_particles.h"
#include "scene/3d/particles.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/spatial_material.h"
#include "servers/visual/visual_server_wrap_mt.h"
#include "support/pool_records_scope.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <atomic>
#include <set>
#include <cmath>
#include <cstring>
#include <thread>

using namespace tandu_test;

namespace {

typedef CPUParticles CP;

// Keeps every buffer handed to the multimesh and the instance count it was
// allocated with.
class CpuParticlesServer : public Scene3DRecordingServer {
public:
	std::mutex data_mutex;
	std::vector<float> pushed;
	int pushes = 0;
	int allocated = 0;

	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override {
		Scene3DRecordingServer::multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_custom_data_format);
		std::lock_guard<std::mutex> lock(data_mutex);
		allocated = p_instances;
		EXPECT_EQ(p_transform_format, MULTIMESH_TRANSFORM_3D);
		EXPECT_EQ(p_color_format, MULTIMESH_COLOR_8BIT);
		EXPECT_EQ(p_custom_data_format, MULTIMESH_CUSTOM_DATA_FLOAT);
	}
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override {
		Scene3DRecordingServer::multimesh_set_as_bulk_array(p_multimesh, p_data);
		std::lock_guard<std::mutex> lock(data_mutex);
		// A buffer that does not fit the multimesh would be read past.
		EXPECT_EQ(p_data.size(), allocated * CP::INSTANCE_FLOATS);
		PoolVector<float>::Read r = p_data.read();
		pushed.assign(r.ptr(), r.ptr() + p_data.size());
		pushes++;
	}
};

class CPUParticlesTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	CpuParticlesServer *server = nullptr;
	SceneTree *tree = nullptr;
	CP *node = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CpuParticlesServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		Math::seed(1234);
		node = memnew(CP);
	}
	void TearDown() override {
		if (!node->is_inside_tree()) {
			memdelete(node);
		}
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(server);
		SceneTest::TearDown();
	}

	// No spread, no gravity, a steady speed along +Z.
	void straight(float p_speed) {
		node->set_spread(0);
		node->set_gravity(Vector3());
		node->set_param(CP::PARAM_INITIAL_LINEAR_VELOCITY, p_speed);
	}
	CP::Particle particle(int p_index) { return node->get_particles()[p_index]; }
	std::string active() {
		std::string s;
		for (int i = 0; i < node->get_amount(); i++) {
			s += particle(i).active ? "1" : "0";
		}
		return s;
	}
	float buffer(int p_instance, int p_float) { return node->get_particle_data()[p_instance * CP::INSTANCE_FLOATS + p_float]; }
	Vector3 buffer_origin(int p_instance) { return Vector3(buffer(p_instance, 3), buffer(p_instance, 7), buffer(p_instance, 11)); }
	bool stored(const char *p_name) {
		for (const PropertyInfo &p : properties_of(node)) {
			if (p.name == p_name) {
				return (p.usage & PROPERTY_USAGE_STORAGE) != 0;
			}
		}
		return false;
	}
};

TEST_F(CPUParticlesTest, RandFromSeedIsTheMinimalStandardGenerator) {
	uint32_t seed = 1;
	const uint32_t expected[] = { 16807, 282475249, 1622650073 };
	for (uint32_t e : expected) {
		const float r = CP::rand_from_seed(seed);
		EXPECT_EQ(seed, e);
		EXPECT_FLOAT_EQ(r, float(e % 65536) / 65535.0f);
	}
	seed = 0;
	EXPECT_FLOAT_EQ(CP::rand_from_seed(seed), 46951.0f / 65535.0f);
	EXPECT_EQ(seed, 719435623u);
	// Seeds past the modulus read as negative, as Schrage's form has them.
	seed = 0xFFFFFFF0u;
	CP::rand_from_seed(seed);
	int32_t s = int32_t(0xFFFFFFF0u);
	const int32_t k = s / 127773;
	s = 16807 * (s - k * 127773) - 2836 * k;
	if (s < 0) {
		s += 2147483647;
	}
	EXPECT_EQ(seed, uint32_t(s));
}

TEST_F(CPUParticlesTest, NewNodeDefaultsAndRefusals) {
	EXPECT_TRUE(node->is_emitting());
	EXPECT_TRUE(node->is_processing_internal());
	EXPECT_EQ(node->get_amount(), 8);
	EXPECT_EQ(node->get_particle_data().size(), 136);
	EXPECT_EQ(server->allocated, 8);
	EXPECT_EQ(server->instance_base[node->get_instance()], node->get_multimesh());
	EXPECT_EQ(node->get_param(CP::PARAM_INITIAL_LINEAR_VELOCITY), 1);
	EXPECT_EQ(node->get_param(CP::PARAM_SCALE), 1);
	EXPECT_EQ(node->get_gravity(), Vector3(0, -9.8, 0));
	EXPECT_EQ(node->get_spread(), 45);
	EXPECT_EQ(node->get_aabb(), AABB());

	EXPECT_REPORT(node->set_amount(0), "Condition ' p_amount < 1 ' is true.");
	EXPECT_REPORT(node->set_amount(-5), "Condition ' p_amount < 1 ' is true.");
	EXPECT_REPORT(node->set_amount(CP::MAX_AMOUNT + 1), "Condition ' p_amount > MAX_AMOUNT ' is true.");
	EXPECT_REPORT(node->set_lifetime(0), "Condition ' p_lifetime <= 0 ' is true.");
	EXPECT_REPORT(node->set_lifetime(INFINITY), "Condition ' !std::isfinite(p_lifetime) ' is true.");
	EXPECT_REPORT(node->set_pre_process_time(NAN), "Condition ' !std::isfinite(p_time) ' is true.");
	EXPECT_REPORT(node->set_pre_process_time(INFINITY), "Condition ' !std::isfinite(p_time) ' is true.");
	EXPECT_REPORT(node->set_speed_scale(NAN), "Condition ' !std::isfinite(p_scale) ' is true.");
	EXPECT_REPORT(node->set_explosiveness_ratio(NAN), "Condition ' !std::isfinite(p_ratio) ' is true.");
	EXPECT_REPORT(node->set_randomness_ratio(INFINITY), "Condition ' !std::isfinite(p_ratio) ' is true.");
	EXPECT_REPORT(node->set_param(CP::PARAM_MAX, 1), "Index p_param=11 out of size (PARAM_MAX=11)");
	EXPECT_REPORT(EXPECT_EQ(node->get_param(CP::Parameter(11)), 0), "Index p_param=11 out of size (PARAM_MAX=11)");
	EXPECT_REPORT(node->set_particle_flag(CP::FLAG_MAX, true), "Index p_flag=3 out of size (FLAG_MAX=3)");
	EXPECT_EQ(node->get_amount(), 8);
	EXPECT_EQ(node->get_lifetime(), 1);
	EXPECT_EQ(node->get_pre_process_time(), 0);
	EXPECT_EQ(node->get_explosiveness_ratio(), 0);
	EXPECT_EQ(node->get_randomness_ratio(), 0);

	node->set_amount(20);
	EXPECT_EQ(active(), std::string(20, '0'));
	EXPECT_EQ(server->allocated, 20);
	EXPECT_EQ(node->get_particle_data().size(), 20 * 17);

	// The mesh is sent every time, also the same one again.
	Ref<CubeMesh> mesh;
	mesh.instance();
	server->clear_calls();
	node->set_mesh(mesh);
	node->set_mesh(mesh);
	node->set_mesh(Ref<Mesh>());
	EXPECT_EQ(server->count_calls("multimesh_set_mesh"), 3u);
}

// An order or shape outside its list is stored as given, from a call, a
// script or a scene file, and reads back as given.
TEST_F(CPUParticlesTest, OrderAndShapeOutsideTheirListsAreStored) {
	const struct {
		const char *property;
		int value;
	} rows[] = {
		{ "draw_order", 3 },
		{ "draw_order", -1 },
		{ "draw_order", 2 },
		{ "emission_shape", 5 },
		{ "emission_shape", -2147483647 - 1 },
		{ "emission_shape", 4 },
	};
	for (const auto &row : rows) {
		EXPECT_NO_REPORT(node->set(row.property, row.value));
		EXPECT_EQ(node->get(row.property), Variant(row.value)) << row.property;
	}
	EXPECT_NO_REPORT(node->set_emission_shape(CP::EmissionShape(7)));
	EXPECT_EQ(int(node->get_emission_shape()), 7);
}

TEST_F(CPUParticlesTest, CurvesGetTheirParameterRange) {
	struct Row {
		CP::Parameter param;
		bool set_up;
		float min, max;
	};
	const Row rows[] = {
		{ CP::PARAM_ANGULAR_VELOCITY, true, -360, 360 },
		{ CP::PARAM_ANGLE, true, -360, 360 },
		{ CP::PARAM_LINEAR_ACCEL, true, -200, 200 },
		{ CP::PARAM_TANGENTIAL_ACCEL, true, -200, 200 },
		{ CP::PARAM_DAMPING, true, 0, 100 },
		{ CP::PARAM_HUE_VARIATION, true, -1, 1 },
		{ CP::PARAM_ANIM_SPEED, true, 0, 200 },
		{ CP::PARAM_SCALE, false, 0, 1 },
		{ CP::PARAM_ANIM_OFFSET, false, 0, 1 },
		{ CP::PARAM_INITIAL_LINEAR_VELOCITY, false, 0, 1 },
	};
	for (const Row &row : rows) {
		Ref<Curve> c;
		c.instance();
		node->set_param_curve(row.param, c);
		EXPECT_EQ(c->get_point_count(), row.set_up ? 2 : 0) << row.param;
		EXPECT_EQ(c->get_min_value(), row.min) << row.param;
		EXPECT_EQ(c->get_max_value(), row.max) << row.param;
		EXPECT_EQ(node->get_param_curve(row.param), c);
	}
	Ref<Curve> shaped;
	shaped.instance();
	shaped->add_point(Vector2(0.5, 0.25));
	node->set_param_curve(CP::PARAM_ANGLE, shaped);
	EXPECT_EQ(shaped->get_point_count(), 1);
	EXPECT_EQ(shaped->get_max_value(), 1);
}

TEST_F(CPUParticlesTest, PropertiesShownFollowTheShapeAndRamp) {
	struct Row {
		CP::EmissionShape shape;
		bool radius, extents, points, normals, colors;
	};
	const Row rows[] = {
		{ CP::EMISSION_SHAPE_POINT, false, false, false, false, false },
		{ CP::EMISSION_SHAPE_SPHERE, true, false, false, false, false },
		{ CP::EMISSION_SHAPE_BOX, false, true, false, false, false },
		{ CP::EMISSION_SHAPE_POINTS, false, false, true, false, true },
		{ CP::EMISSION_SHAPE_DIRECTED_POINTS, false, false, true, true, true },
	};
	for (const Row &row : rows) {
		node->set_emission_shape(row.shape);
		EXPECT_EQ(stored("emission_sphere_radius"), row.radius) << row.shape;
		EXPECT_EQ(stored("emission_box_extents"), row.extents) << row.shape;
		EXPECT_EQ(stored("emission_points"), row.points) << row.shape;
		EXPECT_EQ(stored("emission_normals"), row.normals) << row.shape;
		EXPECT_EQ(stored("emission_colors"), row.colors) << row.shape;
	}
	EXPECT_TRUE(stored("color"));
	Ref<Gradient> ramp;
	ramp.instance();
	node->set_color_ramp(ramp);
	EXPECT_FALSE(stored("color"));
	EXPECT_TRUE(stored("scale_amount_curve"));
	EXPECT_FALSE(stored("initial_velocity_curve"));
}

TEST_F(CPUParticlesTest, WarningsCountWhatIsMissing) {
	auto line_count = [this]() {
		const std::string w = utf8(node->get_configuration_warning());
		return w.empty() ? 0 : int(std::count(w.begin(), w.end(), '\n')) + 1;
	};
	EXPECT_EQ(line_count(), 1);
	EXPECT_EQ(utf8(node->get_configuration_warning()).rfind("- ", 0), 0u);
	node->set_param(CP::PARAM_ANIM_SPEED, 1);
	EXPECT_EQ(line_count(), 2);
	Ref<CubeMesh> mesh;
	mesh.instance();
	node->set_mesh(mesh);
	EXPECT_EQ(line_count(), 1);
	Ref<ShaderMaterial> sm;
	sm.instance();
	node->set_material_override(sm);
	EXPECT_EQ(line_count(), 0);
	// A standard material shows the frames only with particle billboards.
	Ref<SpatialMaterial> standard;
	standard.instance();
	node->set_material_override(standard);
	EXPECT_EQ(line_count(), 1);
	standard->set_billboard_mode(SpatialMaterial::BILLBOARD_PARTICLES);
	EXPECT_EQ(line_count(), 0);
	node->set_material_override(Ref<Material>());
	node->set_param(CP::PARAM_ANIM_SPEED, 0);
	Ref<Curve> c;
	c.instance();
	node->set_param_curve(CP::PARAM_ANIM_OFFSET, c);
	EXPECT_EQ(line_count(), 1);
}

// Emission moments spread over the cycle: after one step of 1/60 s only
// particle 0 has been emitted, moved by its speed times the time since.
TEST_F(CPUParticlesTest, FirstStepEmitsTheFirstMomentOnly) {
	straight(2);
	node->step(1.0f / 60.0f);
	EXPECT_EQ(active(), "10000000");
	EXPECT_TRUE(approx(particle(0).transform.origin, Vector3(0, 0, 2.0f / 60.0f)));
	node->fill_buffer();
	EXPECT_FLOAT_EQ(buffer(0, 0), 1.0f);
	for (int i = 1; i < 8; i++) {
		for (int f = 0; f < 12; f++) {
			EXPECT_EQ(buffer(i, f), 0.0f) << i << " " << f;
		}
	}
	// The rest come at lifetime * i / 8: after half a second, four.
	node->step(0.5f - 1.0f / 60.0f);
	EXPECT_EQ(active(), "11110000");

	// Explosiveness 1 emits all together at each cycle start.
	node->restart();
	node->set_explosiveness_ratio(1);
	node->step(0.01f);
	EXPECT_EQ(active(), "11111111");
}

// The default emission: along +Z within the 45 degree spread at speed 1;
// a speed scale of 0 stops the clock; the randomness jitter of a moment is
// the same for the same cycle whatever Math::rand gives.
TEST_F(CPUParticlesTest, DefaultDirectionStillClockAndRepeatableJitter) {
	node->set_gravity(Vector3());
	node->set_explosiveness_ratio(1);
	node->step(0.01f);
	for (int i = 0; i < 8; i++) {
		const Vector3 v = particle(i).velocity;
		EXPECT_NEAR(v.length(), 1, 1e-5) << i;
		EXPECT_GE(v.normalized().dot(Vector3(0, 0, 1)), std::cos(Math::deg2rad(45.0f * std::sqrt(2.0f))) - 1e-4) << i;
		EXPECT_GT(v.z, 0) << i;
	}
	const CP::Particle before = particle(0);
	node->set_speed_scale(0);
	node->step(0.5f);
	EXPECT_EQ(particle(0).transform.origin, before.transform.origin);
	EXPECT_EQ(particle(0).custom[1], before.custom[1]);
	node->set_speed_scale(1);

	// Jitter: with randomness 1 the moments move, by the same amount in two
	// runs of differently seeded generators.
	auto moments = [this](uint64_t p_seed) {
		Math::seed(p_seed);
		node->restart();
		node->set_explosiveness_ratio(0);
		node->set_randomness_ratio(1);
		std::vector<std::string> active_after;
		for (int k = 0; k < 16; k++) {
			node->step(1.0f / 16);
			active_after.push_back(active());
		}
		return active_after;
	};
	const std::vector<std::string> a = moments(1);
	const std::vector<std::string> b = moments(99);
	EXPECT_EQ(a, b);
	// Not the even spread of randomness 0.
	node->set_randomness_ratio(0);
	Math::seed(1);
	node->restart();
	std::vector<std::string> even;
	for (int k = 0; k < 16; k++) {
		node->step(1.0f / 16);
		even.push_back(active());
	}
	EXPECT_NE(a, even);
}

TEST_F(CPUParticlesTest, FixedRateAndFractionalDelta) {
	straight(1);
	node->set_explosiveness_ratio(1);
	// A step of 0.3 s whose emission moment is 0: with fractional delta the
	// particle moves the whole 0.3 s; without it, the step's delta.
	node->step(0.3f);
	EXPECT_NEAR(particle(0).transform.origin.z, 0.3f, 1e-5);
	// Wrapping the cycle: 0.3 + 0.8 = 1.1 wraps to 0.1; the particle is
	// emitted again at 0 and has moved 0.1 s since.
	node->step(0.8f);
	EXPECT_NEAR(particle(0).transform.origin.z, 0.1f, 1e-5);
	node->set_fractional_delta(false);
	node->restart();
	node->step(0.3f);
	EXPECT_NEAR(particle(0).transform.origin.z, 0.3f, 1e-5);
	node->set_explosiveness_ratio(0.5);
	node->step(0.8f);
	// Emission moments now lie in [0, 0.5): particle 0 re-emitted at the
	// wrap, moving the step's whole delta.
	EXPECT_NEAR(particle(0).transform.origin.z, 0.8f, 1e-5);
}

// Gravity alone against the closed form of semi-implicit Euler: after the
// emitting step, n steps give v = n g dt and x = g dt^2 n (n + 1) / 2.
TEST_F(CPUParticlesTest, GravityFollowsTheSemiImplicitEulerSum) {
	node->set_amount(1);
	node->set_lifetime(10);
	straight(0);
	node->set_gravity(Vector3(0, -2, 0));
	const float dt = 0.05f;
	node->step(dt);
	for (int n = 1; n <= 20; n++) {
		node->step(dt);
		EXPECT_NEAR(particle(0).velocity.y, -2 * dt * n, 1e-4) << n;
		EXPECT_NEAR(particle(0).transform.origin.y, -2 * dt * dt * n * (n + 1) / 2, 1e-4) << n;
	}
}

// One integration step of each force, with no randomness, from a particle
// emitted at speed 1 along +Z that has moved 0.1.
TEST_F(CPUParticlesTest, ForcesOfOneStep) {
	struct Row {
		const char *name;
		CP::Parameter param;
		float value;
		Vector3 gravity;
		bool flat;
		Vector3 velocity; // after the second step
	};
	const float dt = 0.1f;
	const Row rows[] = {
		{ "linear accel along the velocity", CP::PARAM_LINEAR_ACCEL, 3, Vector3(), false, Vector3(0, 0, 1.3f) },
		{ "radial accel away from the origin", CP::PARAM_RADIAL_ACCEL, 2, Vector3(), false, Vector3(0, 0, 1.2f) },
		{ "tangential accel about the gravity axis", CP::PARAM_TANGENTIAL_ACCEL, 5, Vector3(0, -1e-6f, 0), false, Vector3(0.5f, 0, 1) },
		{ "no tangential push without gravity", CP::PARAM_TANGENTIAL_ACCEL, 5, Vector3(), false, Vector3(0, 0, 1) },
		{ "damping slows", CP::PARAM_DAMPING, 4, Vector3(), false, Vector3(0, 0, 0.6f) },
		{ "damping stops, never reverses", CP::PARAM_DAMPING, 40, Vector3(), false, Vector3() },
		{ "flat tangential turns in the plane", CP::PARAM_TANGENTIAL_ACCEL, 5, Vector3(), true, Vector3(1, 0.5f, 0) },
	};
	for (const Row &row : rows) {
		node->restart();
		node->set_amount(1);
		node->set_lifetime(10);
		straight(1);
		node->set_particle_flag(CP::FLAG_DISABLE_Z, row.flat);
		for (int p = 0; p < int(CP::PARAM_MAX); p++) {
			if (p != CP::PARAM_INITIAL_LINEAR_VELOCITY && p != CP::PARAM_SCALE) {
				node->set_param(CP::Parameter(p), 0);
			}
		}
		node->set_param(row.param, row.value);
		node->set_gravity(row.gravity);
		node->step(dt);
		node->step(dt);
		EXPECT_TRUE(approx(particle(0).velocity, row.velocity, 1e-4f)) << row.name << ": " << utf8(String(particle(0).velocity));
		if (row.flat) {
			EXPECT_EQ(particle(0).transform.origin.z, 0.0f) << row.name;
			EXPECT_EQ(particle(0).velocity.z, 0.0f) << row.name;
		}
	}
}

TEST_F(CPUParticlesTest, EmissionShapes) {
	node->set_amount(16);
	node->set_explosiveness_ratio(1);
	straight(0);
	PoolVector<Vector3> points;
	points.push_back(Vector3(1, 0, 0));
	points.push_back(Vector3(0, 2, 0));
	points.push_back(Vector3(0, 0, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(1, 0, 0));
	colors.push_back(Color(0, 1, 0));
	colors.push_back(Color(0, 0, 1));

	node->set_emission_shape(CP::EMISSION_SHAPE_SPHERE);
	node->set_emission_sphere_radius(2);
	node->step(0.01f);
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(particle(i).transform.origin.length(), 2, 1e-4) << i;
	}

	node->restart();
	node->set_emission_shape(CP::EMISSION_SHAPE_BOX);
	node->set_emission_box_extents(Vector3(1, 2, 0));
	node->step(0.01f);
	bool spread_out = false;
	for (int i = 0; i < 16; i++) {
		const Vector3 o = particle(i).transform.origin;
		EXPECT_LE(std::fabs(o.x), 1.0f);
		EXPECT_LE(std::fabs(o.y), 2.0f);
		EXPECT_EQ(o.z, 0.0f);
		spread_out = spread_out || std::fabs(o.y) > 1.0f;
	}
	EXPECT_TRUE(spread_out);

	node->restart();
	node->set_emission_shape(CP::EMISSION_SHAPE_POINTS);
	node->set_emission_points(points);
	node->set_emission_colors(colors);
	node->step(0.01f);
	for (int i = 0; i < 16; i++) {
		const CP::Particle p = particle(i);
		bool found = false;
		for (int k = 0; k < 3; k++) {
			if (p.transform.origin == points[k]) {
				found = true;
				EXPECT_EQ(p.base_color, colors[k]);
			}
		}
		EXPECT_TRUE(found) << i;
	}

	// Directed points turn the velocity so the normal is the emission's +Z.
	PoolVector<Vector3> normals;
	normals.push_back(Vector3(1, 0, 0));
	normals.push_back(Vector3(1, 0, 0));
	normals.push_back(Vector3(1, 0, 0));
	node->restart();
	straight(1);
	node->set_emission_shape(CP::EMISSION_SHAPE_DIRECTED_POINTS);
	node->set_emission_normals(normals);
	node->step(0.01f);
	EXPECT_TRUE(approx(particle(0).velocity, Vector3(1, 0, 0))) << utf8(String(particle(0).velocity));
	// Three points and two normals: not rotated.
	ASSERT_EQ(normals.resize(2), OK);
	node->set_emission_normals(normals);
	node->restart();
	node->step(0.01f);
	EXPECT_TRUE(approx(particle(0).velocity, Vector3(0, 0, 1)));
	// An empty point list emits from the origin.
	node->set_emission_points(PoolVector<Vector3>());
	node->restart();
	straight(0);
	node->step(0.01f);
	EXPECT_EQ(particle(3).transform.origin, Vector3());
}

TEST_F(CPUParticlesTest, AppearanceScaleHueAndOrientation) {
	node->set_amount(1);
	node->set_lifetime(10);
	straight(1);
	// Scale 0 with no randomness: never exactly singular.
	node->set_param(CP::PARAM_SCALE, 0);
	node->step(0.1f);
	EXPECT_FLOAT_EQ(particle(0).transform.basis.get_axis(0).length(), 0.000001f);
	node->set_param(CP::PARAM_SCALE, 1);

	// A scale curve multiplies; the basis keeps no scale from step to step.
	Ref<Curve> twice;
	twice.instance();
	twice->set_max_value(4);
	twice->add_point(Vector2(0, 2));
	node->set_param_curve(CP::PARAM_SCALE, twice);
	node->step(0.1f);
	node->step(0.1f);
	EXPECT_NEAR(particle(0).transform.basis.get_axis(1).length(), 2, 1e-4);
	node->set_param_curve(CP::PARAM_SCALE, Ref<Curve>());

	// The hue rotation's constants: at h = 0 blue leaks -0.001 into red and
	// green, as the constants always had it.
	node->set_color(Color(0, 0, 1, 0.5));
	node->step(0.1f);
	const Color c = particle(0).color;
	EXPECT_NEAR(c.r, -0.001f, 1e-6);
	EXPECT_NEAR(c.g, -0.001f, 1e-6);
	EXPECT_NEAR(c.b, 1.0f, 1e-6);
	EXPECT_FLOAT_EQ(c.a, 0.5f);
	// Half a turn of hue against the closed form.
	node->set_color(Color(1, 0, 0, 1));
	node->set_param(CP::PARAM_HUE_VARIATION, 0.5f);
	node->step(0.1f);
	const float hc = std::cos(float(Math_PI)), hs = std::sin(float(Math_PI));
	EXPECT_NEAR(particle(0).color.r, 0.299f + 0.701f * hc + 0.168f * hs, 1e-5);
	EXPECT_NEAR(particle(0).color.g, 0.587f - 0.587f * hc + 0.330f * hs, 1e-5);
	EXPECT_NEAR(particle(0).color.b, 0.114f - 0.114f * hc - 0.497f * hs, 1e-5);
	node->set_param(CP::PARAM_HUE_VARIATION, 0);

	// Aligned to the velocity: Y follows it; flattened and aligned, a
	// stopped particle keeps its axes' length.
	node->set_particle_flag(CP::FLAG_ALIGN_Y_TO_VELOCITY, true);
	node->step(0.1f);
	EXPECT_TRUE(approx(particle(0).transform.basis.get_axis(1), Vector3(0, 0, 1)));
	node->set_particle_flag(CP::FLAG_DISABLE_Z, true);
	node->set_param(CP::PARAM_SCALE, 2);
	node->set_param(CP::PARAM_DAMPING, 1000);
	for (int i = 0; i < 5; i++) {
		node->step(0.1f);
	}
	EXPECT_EQ(particle(0).velocity, Vector3());
	EXPECT_NEAR(particle(0).transform.basis.get_axis(1).length(), 2, 1e-4);
	EXPECT_EQ(particle(0).transform.basis.get_axis(2), Vector3(0, 0, 2));
}

// Curves sampled at the life fraction: the angle curve adds to the angle
// (degrees, turned to radians in custom data), the colour ramp times the
// colour gives the colour, the initial velocity's curve sets the speed.
TEST_F(CPUParticlesTest, CurvesAndRampFollowTheLifeFraction) {
	node->set_amount(1);
	node->set_lifetime(2);
	straight(1);
	node->set_param(CP::PARAM_ANGLE, 10);
	Ref<Curve> angle;
	angle.instance();
	angle->set_min_value(-360);
	angle->set_max_value(360);
	angle->add_point(Vector2(0, 0));
	angle->add_point(Vector2(1, 100));
	angle->set_point_right_mode(0, Curve::TANGENT_LINEAR);
	angle->set_point_left_mode(1, Curve::TANGENT_LINEAR);
	node->set_param_curve(CP::PARAM_ANGLE, angle);
	Ref<Gradient> ramp;
	ramp.instance();
	ramp->set_color(0, Color(1, 0, 0, 1));
	ramp->set_color(1, Color(0, 0, 1, 1));
	node->set_color_ramp(ramp);
	node->set_color(Color(1, 1, 1, 0.5));
	node->step(0.001f);
	node->step(0.999f);
	// The emitting step leaves the age at 0: 0.999 s of 2 have passed.
	const CP::Particle p = particle(0);
	const float f = 0.999f / 2;
	EXPECT_NEAR(p.custom[1], f, 1e-5);
	EXPECT_NEAR(p.custom[0], Math::deg2rad(10.0f + 100.0f * f), 1e-3);
	const Color expected = ramp->get_color_at_offset(f) * Color(1, 1, 1, 0.5);
	EXPECT_NEAR(p.color.a, expected.a, 1e-5);
	EXPECT_NEAR(p.color.r, expected.r - 0.001f * expected.b, 1e-4) << "the hue constants' leak of blue";
	EXPECT_NEAR(p.color.b, expected.b, 1e-4);

	Ref<Curve> speed;
	speed.instance();
	speed->set_max_value(10);
	speed->add_point(Vector2(0, 4));
	node->set_param_curve(CP::PARAM_INITIAL_LINEAR_VELOCITY, speed);
	node->step(0.1f);
	EXPECT_NEAR(particle(0).velocity.length(), 4, 1e-4);
}

TEST_F(CPUParticlesTest, OneShotEndsAndTheDriverWindsDown) {
	tree->get_root()->add_child(node);
	node->set_one_shot(true);
	straight(0);
	node->set_explosiveness_ratio(1);
	tree->idle(0.1f);
	EXPECT_EQ(active(), "11111111");
	tree->idle(0.95f);
	EXPECT_FALSE(node->is_emitting());
	tree->idle(0.5f);
	EXPECT_EQ(active(), "00000000");
	for (int i = 0; i < 10 && node->is_processing_internal(); i++) {
		tree->idle(0.5f);
	}
	EXPECT_FALSE(node->is_processing_internal());
	EXPECT_EQ(server->lines_of(node->get_instance()).back(), "instance_geometry_set_flag 1 false");
	// restart alone does not bring it back; emitting does.
	node->restart();
	EXPECT_FALSE(node->is_processing_internal());
	node->set_emitting(true);
	EXPECT_TRUE(node->is_processing_internal());
}

TEST_F(CPUParticlesTest, DriverFixedRateAndPreprocessing) {
	tree->get_root()->add_child(node);
	straight(1);
	node->set_explosiveness_ratio(1);
	node->set_fixed_fps(20);
	// A frame of 0.5 s counts as 0.1 s: two steps of 0.05 s.
	tree->idle(0.5f);
	EXPECT_NEAR(particle(0).transform.origin.z, 0.1f, 1e-5);
	server->emit_signal("frame_pre_draw");
	EXPECT_EQ(server->pushes, 1);
	// 0.01 s more: no step, no new buffer.
	tree->idle(0.01f);
	server->emit_signal("frame_pre_draw");
	EXPECT_EQ(server->pushes, 1);
	EXPECT_NEAR(particle(0).transform.origin.z, 0.1f, 1e-5);

	// Pre-processing one step's worth runs two steps, then the frame's.
	node->set_fixed_fps(0);
	node->set_pre_process_time(1.0f / 30.0f);
	node->restart();
	tree->idle(0.0f);
	EXPECT_NEAR(particle(0).transform.origin.z, 2.0f / 30.0f, 1e-5);
}

TEST_F(CPUParticlesTest, HugeTimesAndRatesStayBoundedInAFrame) {
	tree->get_root()->add_child(node);
	node->set_amount(100000);
	node->set_fixed_fps(1000);
	node->set_pre_process_time(600);
	// 600 s at 1000 steps a second would be 6e10 particle steps.
	EXPECT_REPORT(tree->idle(0.016f), "Pre-processing was cut short: the time asks for more steps than one frame may take.");
	// 200 pre-processing steps of 1 ms (the particle-step budget), then the
	// frame's 16: the moments before 0.216 s have come.
	const std::string on = active();
	const size_t emitted = std::count(on.begin(), on.end(), '1');
	EXPECT_GE(emitted, 21000u);
	EXPECT_LE(emitted, 22000u);
	// A rate of 1e9 runs as 1000: a frame of 0.1 s takes 100 steps.
	node->set_amount(1);
	node->set_pre_process_time(0);
	node->set_fixed_fps(1000000000);
	node->set_explosiveness_ratio(1);
	node->set_lifetime(100);
	straight(1);
	node->restart();
	tree->idle(0.1f);
	EXPECT_NEAR(particle(0).transform.origin.z, 0.1f, 1e-3);
}

TEST_F(CPUParticlesTest, NonFiniteEmissionDataNeverReachesTheBuffer) {
	tree->get_root()->add_child(node);
	node->set_emission_shape(CP::EMISSION_SHAPE_POINTS);
	PoolVector<Vector3> points;
	points.push_back(Vector3(NAN, 0, 0));
	node->set_emission_points(points);
	Ref<Curve> inf_scale;
	inf_scale.instance();
	inf_scale->set_max_value(INFINITY);
	node->set_explosiveness_ratio(1);
	EXPECT_REPORT(tree->idle(0.016f), "A particle's motion became NaN or infinite (check the emission points, curves and parameters); it restarts at the emitter's origin.");
	EXPECT_NO_REPORT(tree->idle(0.016f));
	node->set_emission_shape(CP::EMISSION_SHAPE_POINT);
	node->set_param(CP::PARAM_ANGLE, NAN);
	node->set_spread(INFINITY);
	tree->idle(0.016f);
	const PoolVector<float> data = node->get_particle_data();
	for (int i = 0; i < data.size(); i++) {
		if (i % CP::INSTANCE_FLOATS != 12) {
			EXPECT_TRUE(std::isfinite(data[i])) << i;
		}
	}
}

TEST_F(CPUParticlesTest, BufferLayoutAndColourBytes) {
	node->set_amount(1);
	straight(0);
	node->set_color(Color(1, 1, 0.5, 1));
	node->step(0.001f);
	node->fill_buffer();
	const float expected[] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
	for (int f = 0; f < 12; f++) {
		EXPECT_EQ(buffer(0, f), expected[f]) << f;
	}
	float packed = buffer(0, 12);
	uint8_t bytes[4];
	memcpy(bytes, &packed, 4);
	// The packed bytes are the particle's colour; at h = 0 blue leaks
	// -0.001 of itself into red and green (the hue constants), so they fall
	// just under 255.
	const Color pc = particle(0).color;
	EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{ int(pc.r * 255), int(pc.g * 255), int(pc.b * 255), 255 }));
	EXPECT_EQ(bytes[0], 254);
	EXPECT_EQ(bytes[2], 127);
	EXPECT_EQ(buffer(0, 13), 0.0f);
	EXPECT_EQ(buffer(0, 14), 0.0f);
	EXPECT_EQ(buffer(0, 15), 0.0f);
	EXPECT_EQ(buffer(0, 16), 0.0f);

	// Channels above 1 pack to 255, negative ones to 0, 0.5 to 127. The
	// colour at h = 0 is not quite the input (see the hue constants):
	// red 1.2 and green 0.5 with no blue stay as they are.
	node->set_color(Color(1.2, 0.5, -0.1, 1));
	node->step(0.001f);
	node->fill_buffer();
	packed = buffer(0, 12);
	memcpy(bytes, &packed, 4);
	EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{ 255, 127, 0, 255 }));
}

TEST_F(CPUParticlesTest, WorldCoordinatesAreWrittenInTheNodesSpace) {
	tree->get_root()->add_child(node);
	node->set_amount(1);
	straight(0);
	node->set_use_local_coordinates(false);
	node->set_transform(Transform(Basis(), Vector3(10, 0, 0)));
	node->step(0.001f);
	EXPECT_TRUE(approx(particle(0).transform.origin, Vector3(10, 0, 0)));
	node->fill_buffer();
	EXPECT_TRUE(approx(buffer_origin(0), Vector3()));
	// The emitter moves on; the particle stays where it is in the world.
	node->set_transform(Transform(Basis(), Vector3(0, 0, 0)));
	node->step(0.001f);
	node->fill_buffer();
	EXPECT_TRUE(approx(buffer_origin(0), Vector3(10, 0, 0)));
}

TEST_F(CPUParticlesTest, DrawOrders) {
	tree->get_root()->add_child(node);
	// Lifetime order: the youngest first.
	node->set_amount(3);
	straight(0);
	// Emitted at 0, 1/3 and 2/3 of the cycle, in three steps.
	node->step(0.2f);
	node->step(0.2f);
	node->step(0.3f);
	node->set_draw_order(CP::DRAW_ORDER_LIFETIME);
	node->fill_buffer();
	EXPECT_EQ(active(), "111");
	EXPECT_LT(buffer(0, 14), buffer(1, 14));
	EXPECT_LT(buffer(1, 14), buffer(2, 14));

	// View depth against a camera looking along -Z: the farthest first.
	node->restart();
	node->set_explosiveness_ratio(1);
	node->set_amount(12);
	node->set_emission_shape(CP::EMISSION_SHAPE_POINTS);
	PoolVector<Vector3> points;
	points.push_back(Vector3(0, 0, -1));
	points.push_back(Vector3(0, 0, -5));
	points.push_back(Vector3(0, 0, -3));
	node->set_emission_points(points);
	node->step(0.01f);
	node->set_draw_order(CP::DRAW_ORDER_VIEW_DEPTH);
	// Without a camera: the index order.
	node->fill_buffer();
	for (int i = 0; i < 12; i++) {
		EXPECT_EQ(buffer_origin(i), particle(i).transform.origin);
	}
	Camera *camera = memnew(Camera);
	tree->get_root()->add_child(camera);
	camera->make_current();
	node->fill_buffer();
	for (int i = 1; i < 12; i++) {
		EXPECT_LE(buffer(i - 1, 11), buffer(i, 11)) << i;
	}
	EXPECT_EQ(buffer(0, 11), -5.0f);
	// Turned round to look along +Z: the order reverses.
	camera->set_transform(Transform(Basis(Vector3(0, 1, 0), float(Math_PI)), Vector3()));
	node->fill_buffer();
	for (int i = 1; i < 12; i++) {
		EXPECT_GE(buffer(i - 1, 11), buffer(i, 11)) << i;
	}
}

TEST_F(CPUParticlesTest, RedrawHookAndOneHandOverPerFill) {
	server->clear_calls();
	tree->get_root()->add_child(node);
	EXPECT_TRUE(server->is_connected("frame_pre_draw", node, "_update_render_thread"));
	EXPECT_EQ(server->lines_of(node->get_instance()).back(), "instance_geometry_set_flag 1 true");
	tree->idle(0.016f);
	server->emit_signal("frame_pre_draw");
	server->emit_signal("frame_pre_draw");
	EXPECT_EQ(server->pushes, 1);
	ASSERT_EQ(server->pushed.size(), 136u);
	node->hide();
	tree->idle(0.016f);
	EXPECT_FALSE(server->is_connected("frame_pre_draw", node, "_update_render_thread"));
	node->show();
	tree->idle(0.016f);
	EXPECT_TRUE(server->is_connected("frame_pre_draw", node, "_update_render_thread"));
	tree->get_root()->remove_child(node);
	EXPECT_FALSE(server->is_connected("frame_pre_draw", node, "_update_render_thread"));
}

// The drawing thread hands over while the main thread resizes, resets and
// fills; every handed buffer fits the multimesh it goes to.
TEST_F(CPUParticlesTest, AmountChangesWhileTheDrawingThreadHandsOver) {
	Mutex *probe = Mutex::create(true);
	if (!probe) {
		GTEST_SKIP() << "no mutex factory";
	}
	memdelete(probe);
	tree->get_root()->add_child(node);
	std::atomic<bool> done(false);
	std::atomic<int> emitted(0);
	std::thread drawer([&]() {
		while (!done) {
			server->emit_signal("frame_pre_draw");
			emitted++;
		}
	});
	for (int i = 0; i < 200; i++) {
		node->set_amount(1 + (i * 37) % 300);
		if (i % 3 == 0) {
			node->restart();
		}
		tree->idle(0.016f);
		// Let the drawer run between frames, as a render thread does.
		const int seen = emitted;
		for (tandu_test::PollDeadline deadline(1000); deadline.running() && emitted == seen;) {
			std::this_thread::yield();
		}
	}
	done = true;
	WITHIN_DEADLINE(drawer.join());
	std::lock_guard<std::mutex> lock(server->data_mutex);
	EXPECT_GT(server->pushes, 0);
	EXPECT_EQ(server->pushed.size() % CP::INSTANCE_FLOATS, 0u);
}

// The three arrays change size together or not at all. While another
// holder keeps one of them (the renderer the buffer it was handed, a caller
// the particles) and no record is left for a private copy, a new amount is
// refused with one line naming the node, which keeps its particles and goes
// on stepping and handing over buffers that fit; with memory back the
// amount is taken.
TEST_F(CPUParticlesTest, AnAmountWithoutMemoryLeavesTheArraysAsTheyWere) {
	node->set_name("Sparks");
	tree->get_root()->add_child(node);
	tree->idle(0.016f);
	const std::string refused = "CPUParticles \"/root/Sparks\": there is no memory for 20 particles; it keeps 8.";
	for (bool hold_particles : { false, true }) {
		SCOPED_TRACE(hold_particles ? "the particles held" : "the buffer held");
		PoolVector<CP::Particle> held_particles;
		PoolVector<float> held_data;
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
			EXPECT_EQ(node->get_particle_data().size(), 8 * CP::INSTANCE_FLOATS);
			EXPECT_EQ(server->allocated, 8);
			for (int frame = 0; frame < 3; frame++) {
				tree->idle(0.016f);
				server->emit_signal("frame_pre_draw");
			}
			node->restart();
		}
		tree->idle(0.016f);
		server->emit_signal("frame_pre_draw");
		EXPECT_EQ(server->pushed.size(), size_t(8 * CP::INSTANCE_FLOATS));
		EXPECT_NO_REPORT(node->set_amount(20));
		EXPECT_EQ(node->get_amount(), 20);
		EXPECT_EQ(node->get_particle_data().size(), 20 * CP::INSTANCE_FLOATS);
		EXPECT_EQ(server->allocated, 20);
		node->set_amount(8);
	}
}

// Every setting of a GPU node and its particles material, mapped across.
TEST_F(CPUParticlesTest, ConvertsEveryParticlesSetting) {
	EXPECT_REPORT(node->convert_from_particles(nullptr), "Condition ' !particles ' is true.");
	Node *plain = memnew(Node);
	EXPECT_REPORT(node->convert_from_particles(plain), "Condition ' !particles ' is true.");
	memdelete(plain);

	Particles *gpu = memnew(Particles);
	gpu->set_amount(33);
	gpu->set_lifetime(2.5);
	gpu->set_one_shot(true);
	gpu->set_pre_process_time(1.5);
	gpu->set_explosiveness_ratio(0.25);
	gpu->set_randomness_ratio(0.75);
	gpu->set_use_local_coordinates(false);
	gpu->set_fixed_fps(24);
	gpu->set_fractional_delta(false);
	gpu->set_speed_scale(3);
	gpu->set_draw_order(Particles::DRAW_ORDER_VIEW_DEPTH);
	Ref<CubeMesh> mesh;
	mesh.instance();
	gpu->set_draw_pass_mesh(0, mesh);

	Ref<ParticlesMaterial> pm;
	pm.instance();
	pm->set_spread(12);
	pm->set_flatness(0.5);
	pm->set_color(Color(0.1, 0.2, 0.3, 0.4));
	Ref<Gradient> gradient;
	gradient.instance();
	Ref<GradientTexture> ramp;
	ramp.instance();
	ramp->set_gradient(gradient);
	pm->set_color_ramp(ramp);
	pm->set_flag(ParticlesMaterial::FLAG_ALIGN_Y_TO_VELOCITY, true);
	pm->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, true);
	pm->set_emission_shape(ParticlesMaterial::EMISSION_SHAPE_BOX);
	pm->set_emission_sphere_radius(7);
	pm->set_emission_box_extents(Vector3(1, 2, 3));
	pm->set_gravity(Vector3(0, 0, -3));
	for (int i = 0; i < int(ParticlesMaterial::PARAM_MAX); i++) {
		pm->set_param(ParticlesMaterial::Parameter(i), 10 + i);
		pm->set_param_randomness(ParticlesMaterial::Parameter(i), 0.01f * i);
	}
	Ref<Curve> hue_curve;
	hue_curve.instance();
	Ref<CurveTexture> hue_texture;
	hue_texture.instance();
	hue_texture->set_curve(hue_curve);
	pm->set_param_texture(ParticlesMaterial::PARAM_HUE_VARIATION, hue_texture);
	gpu->set_process_material(pm);

	PoolVector<Vector3> kept;
	kept.push_back(Vector3(1, 1, 1));
	node->set_emission_points(kept);
	node->convert_from_particles(gpu);

	EXPECT_EQ(node->get_amount(), 33);
	EXPECT_EQ(node->get_lifetime(), 2.5f);
	EXPECT_TRUE(node->get_one_shot());
	EXPECT_EQ(node->get_pre_process_time(), 1.5f);
	EXPECT_EQ(node->get_explosiveness_ratio(), 0.25f);
	EXPECT_EQ(node->get_randomness_ratio(), 0.75f);
	EXPECT_FALSE(node->get_use_local_coordinates());
	EXPECT_EQ(node->get_fixed_fps(), 24);
	EXPECT_FALSE(node->get_fractional_delta());
	EXPECT_EQ(node->get_speed_scale(), 3.0f);
	EXPECT_EQ(node->get_draw_order(), CP::DRAW_ORDER_VIEW_DEPTH);
	EXPECT_EQ(node->get_mesh(), Ref<Mesh>(mesh));
	EXPECT_EQ(node->get_spread(), 12.0f);
	EXPECT_EQ(node->get_flatness(), 0.5f);
	EXPECT_EQ(node->get_color(), Color(0.1, 0.2, 0.3, 0.4));
	EXPECT_EQ(node->get_color_ramp(), gradient);
	EXPECT_TRUE(node->get_particle_flag(CP::FLAG_ALIGN_Y_TO_VELOCITY));
	EXPECT_FALSE(node->get_particle_flag(CP::FLAG_ROTATE_Y));
	EXPECT_TRUE(node->get_particle_flag(CP::FLAG_DISABLE_Z));
	EXPECT_EQ(node->get_emission_shape(), CP::EMISSION_SHAPE_BOX);
	EXPECT_EQ(node->get_emission_sphere_radius(), 7.0f);
	EXPECT_EQ(node->get_emission_box_extents(), Vector3(1, 2, 3));
	EXPECT_EQ(node->get_gravity(), Vector3(0, 0, -3));
	EXPECT_EQ(node->get_emission_points().size(), 1) << "not converted";
	// Node index -> material index, skipping the orbit velocity at 2.
	const int material_index[CP::PARAM_MAX] = { 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
	for (int i = 0; i < int(CP::PARAM_MAX); i++) {
		EXPECT_EQ(node->get_param(CP::Parameter(i)), 10 + material_index[i]) << i;
		EXPECT_FLOAT_EQ(node->get_param_randomness(CP::Parameter(i)), 0.01f * material_index[i]) << i;
	}
	EXPECT_EQ(node->get_param_curve(CP::PARAM_HUE_VARIATION), hue_curve) << "the very same curve";
	EXPECT_EQ(hue_curve->get_min_value(), -1) << "prepared as the node's curves are";
	EXPECT_TRUE(node->get_param_curve(CP::PARAM_ANGLE).is_null());

	// A shader process material: the node's settings only, with a report.
	Ref<ShaderMaterial> shader_process;
	shader_process.instance();
	gpu->set_process_material(shader_process);
	gpu->set_amount(5);
	node->set_spread(1);
	EXPECT_REPORT(node->convert_from_particles(gpu), "Only the node's settings were converted: the process material is not a ParticlesMaterial.");
	EXPECT_EQ(node->get_amount(), 5);
	EXPECT_EQ(node->get_spread(), 1.0f);
	memdelete(gpu);
}

// The server on its own thread (thread model 2): its frame starts with
// "frame_pre_draw" on the render thread, where the node hands its buffer
// over, while the main thread steps, fills and changes the amount. Every
// buffer applied fits the multimesh it reaches; run it under ThreadSanitizer
// too (make test-tsan).
class RenderThreadParticlesServer : public RecordingVisualServer {
public:
	std::mutex lock;
	std::map<RID, int> allocated;
	int applied = 0;
	int misfits = 0;
	std::set<Thread::ID> apply_threads;

	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override {
		_record("multimesh_allocate");
		std::lock_guard<std::mutex> guard(lock);
		allocated[p_multimesh] = p_instances;
	}
	void multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_data) override {
		_record("multimesh_set_as_bulk_array");
		std::lock_guard<std::mutex> guard(lock);
		applied++;
		misfits += p_data.size() != allocated[p_multimesh] * CP::INSTANCE_FLOATS;
		apply_threads.insert(Thread::get_caller_id());
	}
	std::atomic<int> frames{ 0 };
	void draw(bool p_swap_buffers, double p_frame_step) override {
		_record("draw");
		// As the rendering server's frame does, on the wrapper everyone
		// talks to.
		DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
		frames++;
	}
};

TEST(CPUParticlesRenderThread, HandOverOnTheRenderThreadAlwaysFits) {
	ensure_scene_types();
	ScopedOS<TestOS> os;
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 60);
	RenderThreadParticlesServer *inner = memnew(RenderThreadParticlesServer);
	DodazoRuzuduWrapMT *wrapper = memnew(DodazoRuzuduWrapMT(inner, true));
	wrapper->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	CP *node = memnew(CP);
	node->set_explosiveness_ratio(1);
	tree->get_root()->add_child(node);
	for (int frame = 0; frame < 120; frame++) {
		if (frame % 7 == 0) {
			node->set_amount(1 + (frame * 37) % 500);
		}
		tree->idle(1.0f / 60.0f);
		const int drawn = inner->frames;
		wrapper->draw(true, 1.0 / 60.0);
		// Now and then the main thread waits for a frame, so frames run
		// both beside its work and between.
		for (int spin = 0; frame % 3 == 0 && spin < 1000000 && inner->frames == drawn; spin++) {
			std::this_thread::yield();
		}
	}
	wrapper->sync();
	tree->get_root()->remove_child(node);
	memdelete(node);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	wrapper->finish();
	{
		std::lock_guard<std::mutex> guard(inner->lock);
		EXPECT_GT(inner->applied, 0);
		EXPECT_EQ(inner->misfits, 0);
		EXPECT_EQ(inner->apply_threads.count(Thread::get_caller_id()), 0u) << "applied on the render thread only";
	}
	// The wrapper deletes the server it holds.
	memdelete(wrapper);
}

} // namespace
