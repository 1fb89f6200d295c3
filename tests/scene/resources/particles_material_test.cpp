/*
 * Runs ParticlesMaterial against a visual server that records the calls it gets, and checks the
 * uniforms sent, the program text, the sharing of shaders, the property list and use from several
 * threads. Two paths run through the tests: a setter sends its uniform at once, while a change to
 * the program waits until PM::flush_changes() picks or builds a shader for the new settings. So a
 * test flushes before it looks at a shader RID or at the code stored under one, while
 * get_shader_code() gives the text of the current settings without a flush. The waiting list and
 * the shader table are shared by all materials, which is why the fixture flushes around each test.
 */
#include "scene/resources/particles_material.h"

#include "core/os/thread.h"
#include "scene/scene_test_util.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

typedef ParticlesMaterial PM;

// Keeps every parameter a material was sent, by material and name, and the
// code of every shader.
class ParticlesParamServer : public RecordingVisualServer {
public:
	// Holds the last value per uniform: a second send overwrites the first here, while `sent`
	// keeps both. A uniform that was not sent has no entry, which tells it apart from one sent as
	// zero.
	std::map<RID, std::map<std::string, Variant>> params;
	// Sends in the order they came, from all materials together and without the material. Tests
	// clear it just before one setter call, so that what it holds afterwards belongs to that call.
	std::vector<std::pair<std::string, Variant>> sent;
	// Keyed by shader, not by material; go through get_shader_rid() to find a material's text.
	// Entries stay after the shader is freed, as free() does not erase them.
	std::map<RID, std::string> code;
	std::map<RID, RID> material_shader;

	// Setters may run on other threads.
	std::mutex lock;

	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override {
		_record("material_set_param");
		std::lock_guard<std::mutex> guard(lock);
		params[p_material][utf8(p_param)] = p_value;
		sent.push_back({ utf8(p_param), p_value });
	}
	void shader_set_code(RID p_shader, const String &p_code) override {
		_record("shader_set_code");
		std::lock_guard<std::mutex> guard(lock);
		code[p_shader] = utf8(p_code);
	}
	// Materials are freed on other threads too; the recording server's own
	// tables take no lock.
	void free(RID p_rid) override {
		// The lock is held across the base call and std::mutex is not recursive, so nothing
		// reached from the base free() may call back into an override here that locks, or the
		// thread would wait for itself.
		std::lock_guard<std::mutex> guard(lock);
		RecordingVisualServer::free(p_rid);
	}
	void material_set_shader(RID p_material, RID p_shader) override {
		_record("material_set_shader");
		std::lock_guard<std::mutex> guard(lock);
		material_shader[p_material] = p_shader;
	}
};

class ParticlesMaterialTest : public SceneTest {
protected:
	// Owned by the fixture, made in SetUp() and deleted in TearDown(). Materials are Refs local to
	// a test's body, so they are released, and free their RIDs, while this server still exists.
	ParticlesParamServer *server = nullptr;
	void SetUp() override {
		SceneTest::SetUp();
		// Empties the waiting list before the recording server exists, so that a material left
		// waiting earlier is not counted among this test's calls.
		PM::flush_changes();
		server = new ParticlesParamServer;
	}
	void TearDown() override {
		// The flush can call the server, so it has to come before the delete.
		PM::flush_changes();
		delete server;
		SceneTest::TearDown();
	}

	// A new material already waits for its first shader update, so one flush after make() is
	// enough to give it a shader. The returned Ref is the sole owner: dropping it frees the
	// material.
	Ref<PM> make() {
		Ref<PM> m;
		m.instance();
		return m;
	}
	Variant param(const Ref<PM> &p_material, const char *p_name) {
		// Reads without taking the lock, so call it while no other thread is sending. A material
		// unknown to the server gets an empty map here, and a uniform that was not sent comes back
		// as a nil Variant.
		auto &by_name = server->params[p_material->get_rid()];
		auto E = by_name.find(p_name);
		return E == by_name.end() ? Variant() : E->second;
	}
	// Tells whether a property is both in the list and marked for storage. A missing name and one
	// listed without the storage bit both give false, so a false result does not say which of the
	// two it was.
	bool listed(const Ref<PM> &p_material, const char *p_name) {
		List<PropertyInfo> props;
		p_material->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return (E->get().usage & PROPERTY_USAGE_STORAGE) != 0;
			}
		}
		return false;
	}
};

// A curve texture that holds no curve yet.
Ref<CurveTexture> empty_curve_texture() {
	// A null curve lets a test see whether the material put one in. Use a new texture for each
	// such check: once a curve with points is there, a later parameter leaves it as it is.
	Ref<CurveTexture> t;
	t.instance();
	return t;
}

TEST_F(ParticlesMaterialTest, NewMaterialHoldsAndSendsItsDefaults) {
	Ref<PM> m = make();
	EXPECT_EQ(m->get_spread(), 45);
	EXPECT_EQ(m->get_flatness(), 0);
	for (int i = 0; i < int(PM::PARAM_MAX); i++) {
		EXPECT_EQ(m->get_param(PM::Parameter(i)), i == PM::PARAM_SCALE ? 1 : 0) << i;
		EXPECT_EQ(m->get_param_randomness(PM::Parameter(i)), 0) << i;
		EXPECT_TRUE(m->get_param_texture(PM::Parameter(i)).is_null()) << i;
	}
	EXPECT_EQ(m->get_color(), Color(1, 1, 1, 1));
	EXPECT_EQ(m->get_gravity(), Vector3(0, -9.8, 0));
	EXPECT_EQ(m->get_emission_shape(), PM::EMISSION_SHAPE_POINT);
	EXPECT_EQ(m->get_emission_sphere_radius(), 1);
	EXPECT_EQ(m->get_emission_box_extents(), Vector3(1, 1, 1));
	EXPECT_EQ(m->get_emission_point_count(), 1);
	EXPECT_EQ(m->get_trail_divisor(), 1);
	for (int f = 0; f < int(PM::FLAG_MAX); f++) {
		EXPECT_FALSE(m->get_flag(PM::Flags(f)));
	}
	EXPECT_EQ(m->get_shader_mode(), Shader::MODE_PARTICLES);

	// Sent at construction, in order; the point count keeps the uniform's
	// default until it is set.
	std::vector<std::string> names;
	// The server is new and make() is the one thing that has used it, so `sent` holds just the
	// constructor's calls.
	for (const auto &s : server->sent) {
		names.push_back(s.first);
	}
	const std::vector<std::string> expected = {
		"spread", "flatness", "initial_linear_velocity", "angular_velocity", "orbit_velocity",
		"linear_accel", "radial_accel", "tangent_accel", "damping", "initial_angle", "scale",
		"hue_variation", "anim_speed", "anim_offset", "emission_sphere_radius", "emission_box_extents",
		"trail_divisor", "gravity", "initial_linear_velocity_random", "angular_velocity_random",
		"orbit_velocity_random", "linear_accel_random", "radial_accel_random", "tangent_accel_random",
		"damping_random", "initial_angle_random", "scale_random", "hue_variation_random",
		"anim_speed_random", "anim_offset_random", "color_value"
	};
	// Comparing whole vectors checks order, gaps and repeats at once: 31 names, made of 2 angles
	// and flatness values, 12 parameters, 12 randomness values, 2 emission sizes, the trail
	// divisor, gravity and colour.
	EXPECT_EQ(names, expected);
	EXPECT_EQ(param(m, "scale"), Variant(1.0));
	// The program declares this uniform as an int, so the type matters as well as the value.
	EXPECT_EQ(param(m, "trail_divisor").get_type(), Variant::INT);

	// No shader until the first flush.
	EXPECT_REPORT(EXPECT_EQ(m->get_shader_rid(), RID()), "Condition ' !shader_map.has(current_key) ' is true. returned: RID()");
	EXPECT_EQ(server->count_calls("shader_create"), 0u);
	PM::flush_changes();
	EXPECT_NE(m->get_shader_rid(), RID());
	EXPECT_EQ(server->material_shader[m->get_rid()], m->get_shader_rid());
}

// The name table: each field in order holds its uniform's name.
TEST_F(ParticlesMaterialTest, NameRecordHoldsEveryUniformName) {
	// A pointer to member lets the loop read the same field from two records: a newly made one and
	// the shared table.
	typedef StringName PM::ShaderNames::*Field;
	const std::pair<Field, const char *> rows[] = {
		{ &PM::ShaderNames::spread, "spread" },
		{ &PM::ShaderNames::flatness, "flatness" },
		{ &PM::ShaderNames::initial_linear_velocity, "initial_linear_velocity" },
		{ &PM::ShaderNames::initial_angle, "initial_angle" },
		{ &PM::ShaderNames::angular_velocity, "angular_velocity" },
		{ &PM::ShaderNames::orbit_velocity, "orbit_velocity" },
		{ &PM::ShaderNames::linear_accel, "linear_accel" },
		{ &PM::ShaderNames::radial_accel, "radial_accel" },
		{ &PM::ShaderNames::tangent_accel, "tangent_accel" },
		{ &PM::ShaderNames::damping, "damping" },
		{ &PM::ShaderNames::scale, "scale" },
		{ &PM::ShaderNames::hue_variation, "hue_variation" },
		{ &PM::ShaderNames::anim_speed, "anim_speed" },
		{ &PM::ShaderNames::anim_offset, "anim_offset" },
		{ &PM::ShaderNames::initial_linear_velocity_random, "initial_linear_velocity_random" },
		{ &PM::ShaderNames::initial_angle_random, "initial_angle_random" },
		{ &PM::ShaderNames::angular_velocity_random, "angular_velocity_random" },
		{ &PM::ShaderNames::orbit_velocity_random, "orbit_velocity_random" },
		{ &PM::ShaderNames::linear_accel_random, "linear_accel_random" },
		{ &PM::ShaderNames::radial_accel_random, "radial_accel_random" },
		{ &PM::ShaderNames::tangent_accel_random, "tangent_accel_random" },
		{ &PM::ShaderNames::damping_random, "damping_random" },
		{ &PM::ShaderNames::scale_random, "scale_random" },
		{ &PM::ShaderNames::hue_variation_random, "hue_variation_random" },
		{ &PM::ShaderNames::anim_speed_random, "anim_speed_random" },
		{ &PM::ShaderNames::anim_offset_random, "anim_offset_random" },
		{ &PM::ShaderNames::angle_texture, "angle_texture" },
		{ &PM::ShaderNames::angular_velocity_texture, "angular_velocity_texture" },
		{ &PM::ShaderNames::orbit_velocity_texture, "orbit_velocity_texture" },
		{ &PM::ShaderNames::linear_accel_texture, "linear_accel_texture" },
		{ &PM::ShaderNames::radial_accel_texture, "radial_accel_texture" },
		{ &PM::ShaderNames::tangent_accel_texture, "tangent_accel_texture" },
		{ &PM::ShaderNames::damping_texture, "damping_texture" },
		{ &PM::ShaderNames::scale_texture, "scale_texture" },
		{ &PM::ShaderNames::hue_variation_texture, "hue_variation_texture" },
		{ &PM::ShaderNames::anim_speed_texture, "anim_speed_texture" },
		{ &PM::ShaderNames::anim_offset_texture, "anim_offset_texture" },
		{ &PM::ShaderNames::color, "color_value" },
		{ &PM::ShaderNames::color_ramp, "color_ramp" },
		{ &PM::ShaderNames::emission_sphere_radius, "emission_sphere_radius" },
		{ &PM::ShaderNames::emission_box_extents, "emission_box_extents" },
		{ &PM::ShaderNames::emission_texture_point_count, "emission_texture_point_count" },
		{ &PM::ShaderNames::emission_texture_points, "emission_texture_points" },
		{ &PM::ShaderNames::emission_texture_normal, "emission_texture_normal" },
		{ &PM::ShaderNames::emission_texture_color, "emission_texture_color" },
		{ &PM::ShaderNames::trail_divisor, "trail_divisor" },
		{ &PM::ShaderNames::trail_size_modifier, "trail_size_modifier" },
		{ &PM::ShaderNames::trail_color_modifier, "trail_color_modifier" },
		{ &PM::ShaderNames::gravity, "gravity" },
	};
	EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 49u);
	// Ties the rows to the struct. A fiftieth StringName field would make the struct larger than
	// 49 names and fail here until a row is added and both counts are raised.
	EXPECT_EQ(sizeof(PM::ShaderNames), 49 * sizeof(StringName));
	// A record made by default holds empty names, so the names found in the shared table were
	// filled in separately and do not come from the constructor.
	const PM::ShaderNames fresh;
	// Must stop the test when null, since the loop reads through this pointer. It is null after
	// finish_shaders().
	ASSERT_NE(PM::get_shader_names(), nullptr);
	for (const auto &row : rows) {
		EXPECT_EQ(fresh.*(row.first), StringName()) << row.second;
		EXPECT_EQ(utf8(PM::get_shader_names()->*(row.first)), row.second);
	}
}

// Setting a property sends its value under the uniform's own name.
TEST_F(ParticlesMaterialTest, PropertiesAreSentUnderTheirUniformNames) {
	Ref<PM> m = make();
	m->set_flag(PM::FLAG_DISABLE_Z, true);
	Ref<CurveTexture> curve = empty_curve_texture();
	Ref<GradientTexture> gradient;
	gradient.instance();
	Ref<Texture> plain = curve;
	struct Row {
		const char *property;
		Variant value;
		const char *uniform;
	};
	// Each value differs from the default, so a setter that did nothing would show. The fractions
	// (12.5, 0.25, 0.125, 0.5) are exact in binary, so a value stored as a float still equals the
	// double it came from.
	const Row rows[] = {
		{ "spread", 12.5, "spread" },
		{ "flatness", 0.25, "flatness" },
		{ "initial_velocity", 3.0, "initial_linear_velocity" },
		{ "initial_velocity_random", 0.5, "initial_linear_velocity_random" },
		{ "angle", 30.0, "initial_angle" },
		{ "angle_random", 0.5, "initial_angle_random" },
		{ "angle_curve", plain, "angle_texture" },
		{ "tangential_accel", 4.0, "tangent_accel" },
		{ "tangential_accel_random", 0.125, "tangent_accel_random" },
		{ "tangential_accel_curve", plain, "tangent_accel_texture" },
		{ "orbit_velocity", 2.0, "orbit_velocity" },
		{ "orbit_velocity_curve", plain, "orbit_velocity_texture" },
		{ "scale", 2.0, "scale" },
		{ "scale_curve", plain, "scale_texture" },
		{ "hue_variation_curve", plain, "hue_variation_texture" },
		{ "anim_offset", 0.5, "anim_offset" },
		{ "color", Color(1, 0, 0, 1), "color_value" },
		{ "color_ramp", gradient, "color_ramp" },
		{ "emission_sphere_radius", 3.0, "emission_sphere_radius" },
		{ "emission_box_extents", Vector3(1, 2, 3), "emission_box_extents" },
		{ "emission_point_texture", plain, "emission_texture_points" },
		{ "emission_normal_texture", plain, "emission_texture_normal" },
		{ "emission_color_texture", plain, "emission_texture_color" },
		{ "emission_point_count", 7, "emission_texture_point_count" },
		{ "trail_divisor", 3, "trail_divisor" },
		{ "trail_size_modifier", curve, "trail_size_modifier" },
		{ "trail_color_modifier", gradient, "trail_color_modifier" },
		{ "gravity", Vector3(0, 0, 0.5), "gravity" },
	};
	for (const Row &row : rows) {
		server->sent.clear();
		// Setting by property name checks the binding, the setter and the uniform together, since
		// the names can differ. For example "angle" set to 30.0 must send "initial_angle" with
		// 30.0 once, and reading "angle" must give 30.0 back.
		m->set(row.property, row.value);
		// Has to stop the test on failure, as the next lines index sent[0].
		ASSERT_EQ(server->sent.size(), 1u) << row.property;
		EXPECT_EQ(server->sent[0].first, row.uniform) << row.property;
		EXPECT_EQ(server->sent[0].second, row.value) << row.property;
		EXPECT_EQ(m->get(row.property), row.value) << row.property;
	}
	// Counts go as ints.
	EXPECT_EQ(param(m, "trail_divisor").get_type(), Variant::INT);
	EXPECT_EQ(param(m, "emission_texture_point_count").get_type(), Variant::INT);
}

// Counts sent as stored (the ranges are the editor's), a zero gravity, the
// initial velocity's curve and out-of-range indices.
TEST_F(ParticlesMaterialTest, CountsAreSentAsStoredAndAZeroGravityIsSubstituted) {
	Ref<PM> m = make();
	// Here the stored and the sent value part: the getter returns an exact zero while the uniform
	// gets a tiny pull down Y. Below, (0, 0, 0.5) goes out unchanged, so the swap depends on the
	// whole vector being zero and not on Y alone.
	m->set_gravity(Vector3());
	EXPECT_EQ(m->get_gravity(), Vector3());
	EXPECT_EQ(param(m, "gravity"), Variant(Vector3(0, -0.000001, 0)));
	m->set_gravity(Vector3(0, 0, 0.5));
	EXPECT_EQ(param(m, "gravity"), Variant(Vector3(0, 0, 0.5)));

	// Zero and a negative count are in the list to show that neither the setter nor the send
	// clamps: -4 is read back as -4 and reaches the uniform as -4.
	const int counts[] = { 0, -4, 1, 9 };
	for (int c : counts) {
		m->set_trail_divisor(c);
		m->set_emission_point_count(c);
		EXPECT_EQ(m->get_trail_divisor(), c);
		EXPECT_EQ(m->get_emission_point_count(), c);
		EXPECT_EQ(int(param(m, "trail_divisor")), c) << c;
		EXPECT_EQ(int(param(m, "emission_texture_point_count")), c) << c;
	}

	// The initial velocity's curve changes the program, so the program's
	// sampler gets it.
	Ref<CurveTexture> t = empty_curve_texture();
	server->sent.clear();
	m->set_param_texture(PM::PARAM_INITIAL_LINEAR_VELOCITY, t);
	ASSERT_EQ(server->sent.size(), 1u);
	// This sampler's name lacks the "initial_" of the parameter's other uniforms, and the name
	// table has no field for it. It must match the sampler declared in the program text.
	EXPECT_EQ(server->sent[0].first, "linear_velocity_texture");
	EXPECT_TRUE(t->get_curve().is_null()) << "no range is set up for the initial velocity";

	// 12 is the first index past the end and 40 is far past it. Setters report and change nothing;
	// getters report and return 0, a null texture or false.
	EXPECT_REPORT(m->set_param(PM::PARAM_MAX, 1.0), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(m->set_param_randomness(PM::Parameter(40), 1.0), "Index p_param=40 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(m->set_param_texture(PM::PARAM_MAX, t), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(EXPECT_EQ(m->get_param(PM::PARAM_MAX), 0), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(EXPECT_TRUE(m->get_param_texture(PM::PARAM_MAX).is_null()), "Index p_param=12 out of size (PARAM_MAX=12)");
	EXPECT_REPORT(m->set_flag(PM::FLAG_MAX, true), "Index p_flag=3 out of size (FLAG_MAX=3)");
	EXPECT_REPORT(EXPECT_FALSE(m->get_flag(PM::FLAG_MAX)), "Index p_flag=3 out of size (FLAG_MAX=3)");
	// Shows that the refused writes above did not reach the stored values: scale is still 1 and
	// the others 0.
	for (int i = 0; i < int(PM::PARAM_MAX); i++) {
		EXPECT_EQ(m->get_param(PM::Parameter(i)), i == PM::PARAM_SCALE ? 1 : 0);
	}

	// A shape no constant names is stored as given, keyed by the value the
	// shape bits hold, and emits as a point: its program declares what it
	// reads.
	for (int shape : { 5, 7, -1 }) {
		SCOPED_TRACE(shape);
		// Starting from a box each time means the odd shape has to remove the box's uniform from
		// the text, rather than just not add one.
		m->set_emission_shape(PM::EMISSION_SHAPE_BOX);
		EXPECT_NO_REPORT(m->set_emission_shape(PM::EmissionShape(shape)));
		EXPECT_EQ(m->get_emission_shape(), shape);
		const std::string code = m->get_shader_code().utf8().get_data();
		EXPECT_EQ(code.find("emission_texture_points"), std::string::npos);
		EXPECT_EQ(code.find("emission_box_extents"), std::string::npos);
	}
	// The key holds the shape's three bits: 5 and 13 share a shader, which
	// a point's is not.
	Ref<PM> five = make(), thirteen = make(), point = make();
	five->set_emission_shape(PM::EmissionShape(5));
	thirteen->set_emission_shape(PM::EmissionShape(13));
	PM::flush_changes();
	EXPECT_EQ(five->get_shader_rid(), thirteen->get_shader_rid());
	EXPECT_NE(five->get_shader_rid(), point->get_shader_rid());
}

TEST_F(ParticlesMaterialTest, CurveTexturesGetTheParametersDefaultRange) {
	// `set_up` says whether the material is expected to put a curve into an empty texture. When it
	// is false the row's min and max are not compared.
	struct Row {
		PM::Parameter param;
		bool set_up;
		float min, max;
	};
	const Row rows[] = {
		{ PM::PARAM_ANGULAR_VELOCITY, true, -360, 360 },
		{ PM::PARAM_ORBIT_VELOCITY, true, -500, 500 },
		{ PM::PARAM_LINEAR_ACCEL, true, -200, 200 },
		{ PM::PARAM_DAMPING, true, 0, 100 },
		{ PM::PARAM_ANGLE, true, -360, 360 },
		{ PM::PARAM_SCALE, true, 0, 1 },
		{ PM::PARAM_HUE_VARIATION, true, -1, 1 },
		{ PM::PARAM_ANIM_SPEED, true, 0, 200 },
		{ PM::PARAM_ANIM_OFFSET, false, 0, 1 },
	};
	Ref<PM> m = make();
	for (const Row &row : rows) {
		// A new texture per row, because a curve made for one row would keep its range in the
		// next.
		Ref<CurveTexture> t = empty_curve_texture();
		m->set_param_texture(row.param, t);
		const Ref<Curve> c = t->get_curve();
		// The check fails both when a curve is missing and when one turns up for a parameter that
		// should leave the texture alone.
		ASSERT_EQ(c.is_valid(), row.set_up) << row.param;
		if (c.is_valid()) {
			EXPECT_EQ(c->get_point_count(), 2) << row.param;
			EXPECT_EQ(c->get_point_position(1), Vector2(1, 1)) << row.param;
			EXPECT_EQ(c->get_min_value(), row.min) << row.param;
			EXPECT_EQ(c->get_max_value(), row.max) << row.param;
		}
	}
	// A curve that holds points keeps them under another parameter.
	Ref<CurveTexture> t = empty_curve_texture();
	// Damping comes first and creates a curve from 0 to 100. Scale would give an empty texture 0
	// to 1, but finds points already there, so the maximum stays 100. The default points are (0,
	// 1) and (1, 1), a flat line.
	m->set_param_texture(PM::PARAM_DAMPING, t);
	m->set_param_texture(PM::PARAM_SCALE, t);
	EXPECT_EQ(t->get_curve()->get_max_value(), 100);
	EXPECT_EQ(t->get_curve()->get_point_position(0), Vector2(0, 1));

	Ref<CurveTexture> trail = empty_curve_texture();
	m->set_trail_size_modifier(trail);
	EXPECT_EQ(trail->get_curve()->get_point_count(), 2);
}

// Which setters put the material on the waiting list.
TEST_F(ParticlesMaterialTest, OnlyProgramSettingsQueueAShaderUpdate) {
	Ref<PM> m = make();
	// Gets the update queued by the constructor out of the way, so that the first row is judged by
	// its own change.
	PM::flush_changes();
	Ref<CurveTexture> curve = empty_curve_texture();
	Ref<GradientTexture> gradient;
	gradient.instance();
	struct Row {
		const char *property;
		Variant value;
		bool queues;
	};
	// The rows build on each other, so their order matters. The emission colour texture changes
	// the key just because an earlier row chose the points shape, and damping_curve has to be set
	// for the clearing step after the loop to have an effect.
	const Row rows[] = {
		{ "spread", 10.0, false },
		{ "color", Color(0, 1, 0, 1), false },
		{ "damping", 2.0, false },
		{ "damping_random", 0.5, false },
		{ "gravity", Vector3(1, 0, 0), false },
		{ "emission_sphere_radius", 2.0, false },
		{ "trail_divisor", 2, false },
		{ "emission_point_texture", curve, false },
		{ "flag_rotate_y", true, true },
		{ "emission_shape", int(PM::EMISSION_SHAPE_POINTS), true },
		{ "color_ramp", gradient, true },
		{ "emission_color_texture", curve, true },
		{ "trail_size_modifier", curve, true },
		{ "trail_color_modifier", gradient, true },
		{ "damping_curve", curve, true },
	};
	for (const Row &row : rows) {
		m->set(row.property, row.value);
		// The calls are cleared after the setter and before the flush, so only the flush is
		// measured. get_shader_rid() still gives the old shader at this point, since a setter does
		// not switch shaders by itself.
		server->clear_calls();
		const RID before = m->get_shader_rid();
		PM::flush_changes();
		// A queued change that alters the key attaches another shader.
		const bool attached = server->count_calls("material_set_shader") > 0;
		EXPECT_EQ(attached, row.queues) << row.property;
		EXPECT_EQ(before != m->get_shader_rid(), row.queues) << row.property;
	}
	// Clearing a texture queues too.
	m->set_param_texture(PM::PARAM_DAMPING, Ref<Texture>());
	server->clear_calls();
	PM::flush_changes();
	EXPECT_EQ(server->count_calls("material_set_shader"), 1u);
}

TEST_F(ParticlesMaterialTest, EqualKeysShareOneShader) {
	Ref<PM> a = make();
	Ref<PM> b = make();
	PM::flush_changes();
	// Two materials were flushed, yet one shader was made and its code sent once: the second
	// material found the key already in the map.
	EXPECT_EQ(server->count_calls("shader_create"), 1u);
	EXPECT_EQ(server->count_calls("shader_set_code"), 1u);
	const RID shared = a->get_shader_rid();
	EXPECT_EQ(b->get_shader_rid(), shared);

	b->set_flag(PM::FLAG_DISABLE_Z, true);
	PM::flush_changes();
	// Kept because b's RID changes below, and the freed list is then searched for this one.
	const RID flat = b->get_shader_rid();
	EXPECT_NE(flat, shared);
	EXPECT_EQ(server->count_calls("shader_create"), 2u);

	// Back again: the flat shader has no users and goes.
	b->set_flag(PM::FLAG_DISABLE_Z, false);
	PM::flush_changes();
	EXPECT_EQ(b->get_shader_rid(), shared);
	// A count of exactly 1 catches both a shader that is kept without users and one that is freed
	// twice.
	EXPECT_EQ(std::count(server->freed.begin(), server->freed.end(), flat), 1);

	// Toggled and back between flushes: no server call at all.
	server->clear_calls();
	// The first call may queue the material, but at the flush its key equals the one it already
	// has, so the shader is left in place and the server hears nothing.
	a->set_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY, true);
	a->set_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY, false);
	PM::flush_changes();
	EXPECT_TRUE(server->get_calls().empty());

	// Directed points and a point differ; an emission colour texture
	// changes the key only with a point shape.
	Ref<PM> c = make();
	c->set_emission_shape(PM::EMISSION_SHAPE_DIRECTED_POINTS);
	PM::flush_changes();
	EXPECT_NE(c->get_shader_rid(), shared);
	Ref<CurveTexture> t = empty_curve_texture();
	a->set_emission_shape(PM::EMISSION_SHAPE_BOX);
	PM::flush_changes();
	const RID box = a->get_shader_rid();
	// With a box shape the texture is stored but does not enter the key, so the flush keeps the
	// same shader. Changing to points afterwards brings the stored texture into the program
	// without setting it again.
	a->set_emission_color_texture(t);
	PM::flush_changes();
	EXPECT_EQ(a->get_shader_rid(), box);
	a->set_emission_shape(PM::EMISSION_SHAPE_POINTS);
	PM::flush_changes();
	EXPECT_NE(server->code[a->get_shader_rid()].find("uniform sampler2D emission_texture_color : hint_white;\n"), std::string::npos);
	EXPECT_NE(server->code[a->get_shader_rid()].find("\tCOLOR *= texelFetch(emission_texture_color, emission_tex_ofs, 0);\n"), std::string::npos);

	// The last user freed frees the shader; a material never flushed
	// touches nothing.
	const RID directed = c->get_shader_rid();
	// c is the one user of this shader, so dropping the Ref frees it right away, with no flush
	// needed.
	c.unref();
	EXPECT_EQ(std::count(server->freed.begin(), server->freed.end(), directed), 1);
	server->clear_calls();
	{
		Ref<PM> never = make();
		// Cleared after make(), so that the constructor's own calls are not counted. The material
		// then goes at the end of the block while still waiting for its first flush, with no
		// shader to release.
		server->clear_calls();
	}
	EXPECT_EQ(server->count_calls("material_set_shader"), 0u);
	EXPECT_EQ(server->count_calls("free"), 1u) << "only the server material";
}

TEST_F(ParticlesMaterialTest, ValidatedPropertiesFollowTheSettings) {
	// With the default settings there is no ramp, so the plain colour is offered, and Z is in use,
	// so the orbit velocity properties are held back.
	Ref<PM> m = make();
	EXPECT_TRUE(listed(m, "color"));
	EXPECT_FALSE(listed(m, "orbit_velocity"));
	EXPECT_FALSE(listed(m, "orbit_velocity_random"));
	EXPECT_FALSE(listed(m, "orbit_velocity_curve"));
	EXPECT_FALSE(listed(m, "next_pass"));
	EXPECT_TRUE(listed(m, "scale_curve"));
	EXPECT_FALSE(listed(m, "initial_velocity_curve")) << "no such property";

	struct Row {
		PM::EmissionShape shape;
		bool radius, extents, points, normals, colors, count;
	};
	// The shape picks the properties that apply: one size for a sphere or a box, and textures with
	// a count for the two point shapes. Normals belong to directed points alone.
	const Row rows[] = {
		{ PM::EMISSION_SHAPE_POINT, false, false, false, false, false, false },
		{ PM::EMISSION_SHAPE_SPHERE, true, false, false, false, false, false },
		{ PM::EMISSION_SHAPE_BOX, false, true, false, false, false, false },
		{ PM::EMISSION_SHAPE_POINTS, false, false, true, false, true, true },
		{ PM::EMISSION_SHAPE_DIRECTED_POINTS, false, false, true, true, true, true },
	};
	for (const Row &row : rows) {
		// The same material goes through all shapes, so each step also checks that the previous
		// shape's properties are no longer offered.
		m->set_emission_shape(row.shape);
		EXPECT_EQ(listed(m, "emission_sphere_radius"), row.radius) << row.shape;
		EXPECT_EQ(listed(m, "emission_box_extents"), row.extents) << row.shape;
		EXPECT_EQ(listed(m, "emission_point_texture"), row.points) << row.shape;
		EXPECT_EQ(listed(m, "emission_normal_texture"), row.normals) << row.shape;
		EXPECT_EQ(listed(m, "emission_color_texture"), row.colors) << row.shape;
		EXPECT_EQ(listed(m, "emission_point_count"), row.count) << row.shape;
	}

	Ref<GradientTexture> ramp;
	ramp.instance();
	m->set_color_ramp(ramp);
	EXPECT_FALSE(listed(m, "color"));
	m->set_flag(PM::FLAG_DISABLE_Z, true);
	EXPECT_TRUE(listed(m, "orbit_velocity"));
	EXPECT_TRUE(listed(m, "orbit_velocity_curve"));

	// The list: the category, then the 53 bound properties in 17 groups.
	List<PropertyInfo> props;
	m->get_property_list(&props);
	int groups = 0, properties = 0;
	bool in_class = false;
	// A category entry opens the block of each class, so entries are skipped until the one named
	// ParticlesMaterial and counting stops when another category begins. Groups are entries of the
	// same list, told apart by a usage bit.
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			in_class = E->get().name == "ParticlesMaterial";
			continue;
		}
		if (!in_class) {
			continue;
		}
		if (E->get().usage & PROPERTY_USAGE_GROUP) {
			groups++;
		} else if (E->get().name != "script") {
			// The object's script comes last, outside any category.
			properties++;
		}
	}
	EXPECT_EQ(groups, 17);
	EXPECT_EQ(properties, 53);
}

// The program text: whole texts for a few keys, then single lines.
std::string golden_text(const std::string &p_name) {
	std::ifstream in(data_path("particles_material/" + p_name), std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

TEST_F(ParticlesMaterialTest, ProgramTextsMatchTheirGoldens) {
	Ref<CurveTexture> curve = empty_curve_texture();
	Ref<GradientTexture> gradient;
	gradient.instance();
	struct Row {
		const char *file;
		// Runs on a new material with default settings. The lambdas capture the textures by
		// reference, so those have to outlive the loop.
		std::function<void(PM *)> setup;
	};
	const Row rows[] = {
		{ "default.txt", [](PM *) {} },
		{ "flat_directed_points.txt", [&](PM *m) {
			 m->set_flag(PM::FLAG_DISABLE_Z, true);
			 m->set_emission_shape(PM::EMISSION_SHAPE_DIRECTED_POINTS);
			 m->set_emission_color_texture(curve);
			 m->set_param_texture(PM::PARAM_ORBIT_VELOCITY, curve);
		 } },
		{ "curves_and_trails.txt", [&](PM *m) {
			 for (int i = 0; i < int(PM::PARAM_MAX); i++) {
				 m->set_param_texture(PM::Parameter(i), curve);
			 }
			 m->set_color_ramp(gradient);
			 m->set_trail_size_modifier(curve);
			 m->set_trail_color_modifier(gradient);
			 m->set_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY, true);
			 m->set_flag(PM::FLAG_ROTATE_Y, true);
			 m->set_emission_shape(PM::EMISSION_SHAPE_SPHERE);
		 } },
	};
	for (const Row &row : rows) {
		Ref<PM> m = make();
		row.setup(m.ptr());
		PM::flush_changes();
		const std::string expected = golden_text(row.file);
		ASSERT_FALSE(expected.empty()) << row.file;
		// The text is checked twice: as the flush sent it to the server, and as get_shader_code()
		// builds it on request. Both have to equal the same file.
		EXPECT_EQ(server->code[m->get_shader_rid()], expected) << row.file;
		EXPECT_EQ(utf8(m->get_shader_code()), expected) << row.file;
	}
}

// A plain substring search, not tied to line ends. Pieces carry their own tabs and newlines where
// the limits matter; a bare "sampler2D" matches anywhere, so its absence means the program has no
// sampler.
bool has_line(const std::string &p_text, const std::string &p_piece) {
	return p_text.find(p_piece) != std::string::npos;
}

TEST_F(ParticlesMaterialTest, ProgramLinesFollowTheKey) {
	Ref<PM> m = make();
	std::string text = utf8(m->get_shader_code());
	EXPECT_FALSE(has_line(text, "sampler2D"));
	EXPECT_TRUE(has_line(text, "uniform vec4 color_value : hint_color;\nuniform int trail_divisor;\nuniform vec3 gravity;\n\n\n"));
	EXPECT_TRUE(has_line(text, "\tCOLOR = hue_rot_mat * color_value;\n"));
	EXPECT_FALSE(has_line(text, "TRANSFORM[3].xyz = "));
	EXPECT_FALSE(has_line(text, "tex_orbit_velocity"));

	// Flat directed points: the rotation's declaration shares its line.
	m->set_flag(PM::FLAG_DISABLE_Z, true);
	m->set_emission_shape(PM::EMISSION_SHAPE_DIRECTED_POINTS);
	text = utf8(m->get_shader_code());
	EXPECT_TRUE(has_line(text, "\n\t\tmat2 rotm;\t\trotm[0] = texelFetch(emission_texture_normal, emission_tex_ofs, 0).xy;\n"));
	EXPECT_TRUE(has_line(text, "\tVELOCITY.z = 0.0;\n\tTRANSFORM[3].z = 0.0;\n}\n\n"));
	EXPECT_TRUE(has_line(text, "\t\tfloat tex_orbit_velocity = 0.0;\n"));
	EXPECT_FALSE(has_line(text, "crossDiff"));

	// An orbit curve in 3D: declared but never sampled.
	m->set_flag(PM::FLAG_DISABLE_Z, false);
	m->set_param_texture(PM::PARAM_ORBIT_VELOCITY, empty_curve_texture());
	text = utf8(m->get_shader_code());
	EXPECT_TRUE(has_line(text, "uniform sampler2D orbit_velocity_texture;\n"));
	EXPECT_FALSE(has_line(text, "tex_orbit_velocity"));

	// Samplers in their order: ramp, initial velocity, orbit, angular, ...
	m->set_param_texture(PM::PARAM_ANGULAR_VELOCITY, empty_curve_texture());
	m->set_param_texture(PM::PARAM_INITIAL_LINEAR_VELOCITY, empty_curve_texture());
	Ref<GradientTexture> ramp;
	ramp.instance();
	m->set_color_ramp(ramp);
	text = utf8(m->get_shader_code());
	EXPECT_TRUE(has_line(text, "uniform sampler2D color_ramp;\nuniform sampler2D linear_velocity_texture;\nuniform sampler2D orbit_velocity_texture;\nuniform sampler2D angular_velocity_texture;\n"));
	EXPECT_TRUE(has_line(text, "\t\tVELOCITY = normalize(VELOCITY) * tex_linear_velocity;\n"));
}

// Every key the setters can reach parses as a particles program. The
// shading language's parser checks names, types and built-ins.
class ParticlesMaterialParse : public ParticlesMaterialTest {
protected:
	// Stays null when a ShaderTypes already exists, so that TearDown() deletes just the one made
	// here.
	ShaderTypes *made_types = nullptr;
	void SetUp() override {
		ParticlesMaterialTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			made_types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		if (made_types) {
			memdelete(made_types);
		}
		ParticlesMaterialTest::TearDown();
	}
	// Returns "OK", or the line number and message of the first error, so that a failed comparison
	// prints where parsing stopped. The parser is local, so nothing carries over from one program
	// to the next.
	std::string parse(const String &p_code) {
		ShaderLanguage sl;
		ShaderTypes *types = ShaderTypes::get_singleton();
		const Error err = sl.compile(p_code, types->get_functions(DodazoRuzudu::SHADER_PARTICLES), types->get_modes(DodazoRuzudu::SHADER_PARTICLES), types->get_types());
		return err == OK ? "OK" : std::to_string(sl.get_error_line()) + ": " + utf8(sl.get_error_text());
	}
};

TEST_F(ParticlesMaterialParse, EveryKeyParsesInParticlesMode) {
	Ref<CurveTexture> curve = empty_curve_texture();
	Ref<GradientTexture> gradient;
	gradient.instance();
	Ref<PM> m = make();
	// Each bit of the key on its own, then a walk through random keys.
	auto apply = [&](uint32_t p_bits) {
		for (int i = 0; i < int(PM::PARAM_MAX); i++) {
			m->set_param_texture(PM::Parameter(i), (p_bits & (1u << i)) ? Ref<Texture>(curve) : Ref<Texture>());
		}
		m->set_color_ramp((p_bits & (1u << 12)) ? Ref<Texture>(gradient) : Ref<Texture>());
		for (int f = 0; f < int(PM::FLAG_MAX); f++) {
			m->set_flag(PM::Flags(f), (p_bits >> (13 + f)) & 1);
		}
		m->set_emission_shape(PM::EmissionShape((p_bits >> 16) & 0x7));
		m->set_trail_size_modifier((p_bits & (1u << 19)) ? curve : Ref<CurveTexture>());
		m->set_trail_color_modifier((p_bits & (1u << 20)) ? gradient : Ref<GradientTexture>());
		m->set_emission_color_texture((p_bits & (1u << 21)) ? Ref<Texture>(curve) : Ref<Texture>());
	};
	std::vector<uint32_t> cases = { 0 };
	for (int bit = 0; bit < 22; bit++) {
		cases.push_back(1u << bit);
	}
	// Every shape the bits hold (also those past the list) with each
	// orientation choice and the emission colour.
	for (uint32_t shape = 0; shape < 8; shape++) {
		for (uint32_t flags = 0; flags < 8; flags++) {
			cases.push_back((shape << 16) | (flags << 13) | (1u << 21));
		}
	}
	// A fixed seed gives the same keys in each run, so a failing one can be repeated. Unsigned
	// overflow wraps, as the generator needs. Its lowest bits repeat after short periods, so eight
	// are dropped; the 24 left cover the 22 that apply() reads.
	uint32_t seed = 12345;
	for (int i = 0; i < 200; i++) {
		seed = seed * 1103515245u + 12345u;
		cases.push_back(seed >> 8);
	}
	for (uint32_t bits : cases) {
		apply(bits);
		EXPECT_EQ(parse(m->get_shader_code()), "OK") << std::hex << bits;
	}
}

// Materials changed on four threads while the main thread flushes.
struct ThreadWork {
	std::vector<Ref<PM>> *materials;
	int first;
	int count;
};

void change_materials(void *p_work) {
	ThreadWork *work = static_cast<ThreadWork *>(p_work);
	for (int round = 0; round < 50; round++) {
		for (int i = work->first; i < work->first + work->count; i++) {
			PM *m = (*work->materials)[i].ptr();
			// The parity changes with each round, so the flag flips every time. The state after
			// round 49 is what counts in the end: material 3 has (49 + 3) % 2 = 0, so its Z is in
			// use.
			m->set_flag(PM::FLAG_DISABLE_Z, (round + i) % 2);
			m->set_emission_shape(PM::EmissionShape((round + i) % PM::EMISSION_SHAPE_MAX));
			// Sends a uniform straight from this thread, so the server's tables are written while
			// the main thread flushes.
			m->set_spread(float(round));
		}
	}
	// Made and freed on this thread too.
	for (int i = 0; i < 20; i++) {
		Ref<PM> local;
		local.instance();
		local->set_flag(PM::FLAG_ROTATE_Y, true);
	}
}

TEST_F(ParticlesMaterialTest, ThreadsChangeMaterialsWhileTheMainThreadFlushes) {
	std::vector<Ref<PM>> materials;
	for (int i = 0; i < 40; i++) {
		materials.push_back(make());
	}
	ThreadWork work[4];
	Thread *threads[4];
	for (int t = 0; t < 4; t++) {
		// Thread t gets materials t * 10 to t * 10 + 9, so no material is changed by two threads.
		// What they share is the waiting list, the shader map and the server.
		work[t] = { &materials, t * 10, 10 };
		threads[t] = Thread::create(change_materials, &work[t]);
		ASSERT_NE(threads[t], nullptr);
	}
	// How many changes a flush finds depends on timing, so nothing is checked until the threads
	// are done.
	for (int i = 0; i < 200; i++) {
		PM::flush_changes();
	}
	for (int t = 0; t < 4; t++) {
		WITHIN_DEADLINE(Thread::wait_to_finish(threads[t]));
		memdelete(threads[t]);
	}
	// Runs after all four threads have finished, so it takes in the last change of each material.
	// An earlier flush could have seen a state between two setters.
	PM::flush_changes();
	// Every material ends with the shader of its last settings.
	for (const Ref<PM> &m : materials) {
		EXPECT_NE(m->get_shader_rid(), RID());
		EXPECT_EQ(server->code[m->get_shader_rid()], utf8(m->get_shader_code()));
	}
}

// Finishing with live and waiting materials: all are unlinked, every shared
// shader is freed, and the materials go later without touching anything.
TEST_F(ParticlesMaterialTest, FinishingLeavesLiveMaterialsHarmless) {
	Ref<PM> flushed = make();
	PM::flush_changes();
	const RID shader = flushed->get_shader_rid();
	// Made after the flush, so it is still waiting when the shaders are finished. That leaves one
	// material with a shader and one without, to cover both cases.
	Ref<PM> waiting_one = make();
	// The report comes from the waiting list, which still holds waiting_one.
	EXPECT_REPORT(PM::finish_shaders(), "Condition ' _first != __null ' is true.");
	// The shader is freed here although `flushed` still uses it. Dropping that material later must
	// not free it again.
	EXPECT_EQ(std::count(server->freed.begin(), server->freed.end(), shader), 1);
	EXPECT_EQ(PM::get_shader_names(), nullptr);
	server->clear_calls();
	EXPECT_NO_REPORT({
		waiting_one->set_flag(PM::FLAG_ROTATE_Y, true);
		waiting_one->set_spread(3);
		flushed.unref();
		waiting_one.unref();
		PM::flush_changes();
	});
	EXPECT_EQ(server->count_calls("material_set_shader"), 0u);
	// Zero even though set_spread() was called: after the shut-down a setter no longer sends its
	// uniform.
	EXPECT_EQ(server->count_calls("material_set_param"), 0u);
	// A second shut-down finds nothing left.
	EXPECT_NO_REPORT(PM::finish_shaders());
	// Brings the shared state back after the shut-down; a material made from here on gets a shader
	// with one flush, as before.
	PM::init_shaders();
	Ref<PM> fresh = make();
	PM::flush_changes();
	EXPECT_NE(fresh->get_shader_rid(), RID());
}

} // namespace
