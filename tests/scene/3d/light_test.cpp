// Lights, reflection probes, the world environment node and immediate
// geometry: start values and what the server heard, boxes, the editor-only
// rule, the probe's box corrections and the environment slot of a world.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/immediate_geometry.h"
#include "scene/3d/light.h"
#include "scene/3d/reflection_probe.h"
#include "scene/3d/world_environment.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"

#include <functional>
#include <string>
#include <vector>

namespace light_test {

using namespace tandu_test;

using LightTest = Scene3DTreeTest;

// The light RID of a node: the base its instance was given.
RID light_of(Scene3DRecordingServer *p_server, VisualInstance *p_node) {
	// The server's record is asked because a light's own get_base() gives an invalid RID. Taking a
	// VisualInstance lets the same lookup serve reflection probes.
	return p_server->instance_base[p_node->get_instance()];
}

TEST_F(LightTest, ConstructorsSendTheirStartValuesAndNothingElse) {
	// The whole list is compared, so order counts as well as values. These lines are common to all
	// three kinds, and the spot light sends nothing beyond them.
	const std::vector<std::string> base = {
		"light_set_color 1,1,1,1",
		"light_set_shadow false",
		"light_set_negative false",
		"light_set_cull_mask 4294967295",
		"light_set_param 0 1",
		"light_set_param 1 1",
		"light_set_param 2 0.5",
		"light_set_param 3 5",
		"light_set_param 4 1",
		"light_set_param 5 45",
		"light_set_param 6 1",
		"light_set_param 7 0",
		"light_set_param 8 0",
		"light_set_param 9 0.1",
		"light_set_param 10 0.2",
		"light_set_param 11 0.5",
		"light_set_param 12 0",
		"light_set_param 13 0.15",
	};
	// The directional light sends its own values after the common ones, so parameters 12, 13 and 8
	// appear twice and the later line is the one that stands: 12 goes out as 0, then as 0.8.
	std::vector<std::string> directional = base;
	for (const char *extra : { "light_set_param 12 0.8", "light_set_param 13 0.1", "light_set_param 8 200", "light_set_param 14 0.25", "light_directional_set_shadow_mode 2", "light_directional_set_shadow_depth_range_mode 0" }) {
		directional.push_back(extra);
	}
	std::vector<std::string> omni = base;
	omni.push_back("light_omni_set_shadow_mode 1");
	omni.push_back("light_omni_set_shadow_detail 1");
	struct Case {
		const char *name;
		Light *light;
		std::vector<std::string> sent;
		float split_scale;
	};
	// The lights are built while this table is filled, so their constructor lines are already
	// recorded when the loop starts. Each light is freed at the end of its own pass.
	const Case cases[] = {
		{ "directional", memnew(DirectionalLight), directional, 0.25f },
		{ "omni", memnew(OmniLight), omni, 0.25f },
		{ "spot", memnew(SpotLight), base, 0.25f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(server->lines_of(light_of(server, c.light)), c.sent);
		EXPECT_FALSE(c.light->get_base().is_valid());
		EXPECT_EQ(c.light->get_color(), Color(1, 1, 1, 1));
		EXPECT_EQ(c.light->get_shadow_color(), Color(0, 0, 0, 1));
		EXPECT_EQ(c.light->get_bake_mode(), Light::BAKE_INDIRECT);
		// All three kinds hold 0.25 here, although only the directional light's list has a line
		// for parameter 14; for the other two the value is on the node but was not sent.
		EXPECT_FLOAT_EQ(c.light->get_param(Light::PARAM_SHADOW_BIAS_SPLIT_SCALE), c.split_scale);
		// Bake mode stays on the node.
		const size_t before = server->lines_of(light_of(server, c.light)).size();
		c.light->set_bake_mode(Light::BAKE_ALL);
		EXPECT_EQ(server->lines_of(light_of(server, c.light)).size(), before);
		memdelete(c.light);
	}
}

TEST_F(LightTest, ParameterIndicesAreChecked) {
	OmniLight *l = memnew(OmniLight);
	const RID rid = light_of(server, l);
	// Drops the constructor's lines, so that whatever is found below comes from the calls under
	// test.
	server->lines.clear();
	// PARAM_MAX is the count, one past the last valid index. The getter reports it and falls back
	// to 0.
	EXPECT_REPORT(EXPECT_FLOAT_EQ(l->get_param(Light::PARAM_MAX), 0), "Index p_param=15 out of size (PARAM_MAX=15)");
	// A negative index is caught by the same range check, and the empty list below shows that
	// nothing was sent for it.
	EXPECT_REPORT(l->set_param(Light::Param(-1), 3), "Index p_param=-1 out of size (PARAM_MAX=15)");
	EXPECT_EQ(server->lines_of(rid), std::vector<std::string>{});
	// A parameter no omni property shows is still stored and sent.
	l->set_param(Light::PARAM_SPOT_ANGLE, 30);
	EXPECT_EQ(server->lines_of(rid), std::vector<std::string>{ "light_set_param 5 30" });
	bool valid = false;
	// Setting by property name ends in the same stored parameter as set_param(). The box follows
	// at once: a range of 10 reaches from -10 to 10 on each axis, hence the size of 20.
	l->set("omni_range", 10, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(l->get_param(Light::PARAM_RANGE), 10);
	EXPECT_EQ(l->get_aabb(), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	memdelete(l);
}

// A parameter that is no number is refused: the light keeps its value and
// the server hears nothing (a NaN range or angle made the light's box NaN,
// and NaN split offsets a singular shadow camera every frame).
TEST_F(LightTest, ParametersThatAreNoNumberAreRefused) {
	OmniLight *omni = memnew(OmniLight);
	SpotLight *spot = memnew(SpotLight);
	DirectionalLight *sun = memnew(DirectionalLight);
	struct Case {
		Light *light;
		Light::Param param;
		float value;
	};
	const Case cases[] = {
		{ omni, Light::PARAM_RANGE, NAN },
		{ omni, Light::PARAM_ATTENUATION, INFINITY },
		{ omni, Light::PARAM_ENERGY, NAN },
		{ spot, Light::PARAM_SPOT_ANGLE, NAN },
		{ spot, Light::PARAM_SPOT_ATTENUATION, -INFINITY },
		{ sun, Light::PARAM_SHADOW_SPLIT_1_OFFSET, NAN },
		{ sun, Light::PARAM_SHADOW_MAX_DISTANCE, INFINITY },
		{ sun, Light::PARAM_SHADOW_BIAS, NAN },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.param));
		const RID rid = light_of(server, c.light);
		// The value and the box are read before the call, so each case is compared with the
		// light's own state and not with a fixed default.
		const float before = c.light->get_param(c.param);
		const AABB box = c.light->get_aabb();
		server->lines.clear();
		EXPECT_REPORT(c.light->set_param(c.param, c.value), "Condition ' !std::isfinite(p_value) ' is true.");
		// This equality also rules out a stored NaN, since NaN compares unequal to everything,
		// itself included.
		EXPECT_EQ(c.light->get_param(c.param), before);
		EXPECT_EQ(c.light->get_aabb(), box);
		EXPECT_EQ(server->lines_of(rid), std::vector<std::string>{});
	}
	// Zero and out-of-hint values are still taken, as they come.
	EXPECT_NO_REPORT(omni->set_param(Light::PARAM_RANGE, 0));
	// The check is for finiteness only, not for range, so an angle of 200 is kept unclamped.
	EXPECT_NO_REPORT(spot->set_param(Light::PARAM_SPOT_ANGLE, 200));
	EXPECT_FLOAT_EQ(spot->get_param(Light::PARAM_SPOT_ANGLE), 200);
	memdelete(omni);
	memdelete(spot);
	memdelete(sun);
}

// A colour that is no number is refused too: the light's colour went into
// the renderer's light uniform as it was, the shadow colour into the shadow
// term.
TEST_F(LightTest, ColoursThatAreNoNumberAreRefused) {
	OmniLight *omni = memnew(OmniLight);
	const RID rid = light_of(server, omni);
	// Both colours differ from the start values, so a refusal that reset them to white or black
	// would be noticed too.
	omni->set_color(Color(1, 0.5, 0.25));
	omni->set_shadow_color(Color(0.1, 0.2, 0.3));
	const struct {
		// Each setter call is wrapped so that it runs inside EXPECT_REPORT and not while the table
		// is built. The last case goes in by property name and must meet the same check as the
		// direct call.
		std::function<void()> set;
		const char *report;
	} cases[] = {
		{ [&] { omni->set_color(Color(NAN, 1, 1)); }, "Condition ' !is_finite(p_color) ' is true." },
		{ [&] { omni->set_color(Color(1, 1, 1, INFINITY)); }, "Condition ' !is_finite(p_color) ' is true." },
		{ [&] { omni->set_shadow_color(Color(0, -INFINITY, 0)); }, "Condition ' !is_finite(p_shadow_color) ' is true." },
		{ [&] { omni->set("shadow_color", Color(0, 0, NAN)); }, "Condition ' !is_finite(p_shadow_color) ' is true." },
	};
	for (const auto &c : cases) {
		server->lines.clear();
		EXPECT_REPORT(c.set(), c.report);
		EXPECT_EQ(omni->get_color(), Color(1, 0.5, 0.25));
		EXPECT_EQ(omni->get_shadow_color(), Color(0.1, 0.2, 0.3));
		EXPECT_EQ(server->lines_of(rid), std::vector<std::string>{});
	}
	memdelete(omni);
}

TEST_F(LightTest, BoxesPerKind) {
	DirectionalLight *d = memnew(DirectionalLight);
	OmniLight *o = memnew(OmniLight);
	SpotLight *s = memnew(SpotLight);
	// A directional light has no reach, so its box stays the fixed one from -1 to 1 whatever range
	// is stored.
	d->set_param(Light::PARAM_RANGE, 99);
	EXPECT_EQ(d->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	// The start range of 5 gives a cube from -5 to 5.
	EXPECT_EQ(o->get_aabb(), AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)));
	// The cone opens along negative z only, so the box is 5 deep and ends at the light. Its half
	// width is 5 * tan(45 degrees) = 5; the tangent is why the comparison is approximate.
	const AABB spot = s->get_aabb();
	EXPECT_TRUE(approx(spot.position, Vector3(-5, -5, -5)));
	EXPECT_TRUE(approx(spot.size, Vector3(10, 10, 5)));
	EXPECT_EQ(s->get_faces(3).size(), 0);
	memdelete(d);
	memdelete(o);
	memdelete(s);
}

TEST_F(LightTest, EditorOnlyLightsStayHiddenAndScaleNeverReachesThem) {
	Spatial *parent = memnew(Spatial);
	OmniLight *l = memnew(OmniLight);
	parent->add_child(l);
	root()->add_child(parent);
	const RID inst = l->get_instance();
	EXPECT_TRUE(server->instance_visible[inst]);
	l->set_editor_only(true);
	EXPECT_FALSE(server->instance_visible[inst]);
	// Hiding and showing the parent makes the light work out its visibility again, and the
	// editor-only rule must hold through that as well, not just at the moment it is set.
	parent->hide();
	parent->show();
	EXPECT_FALSE(server->instance_visible[inst]);
	l->set_editor_only(false);
	EXPECT_TRUE(server->instance_visible[inst]);

	// The parent's scale of 3 is dropped from the light's global basis, which keeps a scale of 1.
	parent->set_scale(Vector3(3, 3, 3));
	const Basis b = l->get_global_transform().basis;
	EXPECT_TRUE(approx(b.get_scale(), Vector3(1, 1, 1)));
	parent->queue_delete();
}

TEST_F(LightTest, ContactShadowIsHiddenOnALowEndRenderer) {
	// The recording server answers false to is_low_end, so the rule is off
	// here; the property is listed with the default usage.
	SpotLight *l = memnew(SpotLight);
	const std::vector<PropertyInfo> props = properties_of(l);
	bool seen = false;
	for (const PropertyInfo &p : props) {
		if (p.name == "shadow_contact") {
			seen = true;
			EXPECT_EQ(p.usage, uint32_t(server->is_low_end() ? (PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL) : PROPERTY_USAGE_DEFAULT));
		}
	}
	// Without this the test would also pass if the property were missing from the list, as the
	// loop would then check nothing.
	EXPECT_TRUE(seen);
	memdelete(l);
}

// The offset is held 0.01 short of each side of the box: with extents of 1, 3 becomes 0.99, -3
// becomes -0.99 and 0.5 stays as it is.
TEST_F(LightTest, ProbeKeepsItsOffsetInsideTheBox) {
	ReflectionProbe *p = memnew(ReflectionProbe);
	const RID probe = light_of(server, p);
	EXPECT_EQ(server->lines_of(probe), std::vector<std::string>{}) << "no setting at construction";
	// The probe starts with the low 20 bits set, unlike the lights, which start with all 32.
	EXPECT_EQ(p->get_cull_mask(), 0xFFFFFu);
	EXPECT_FALSE(p->get_base().is_valid());
	struct Case {
		std::function<void()> call;
		Vector3 extents;
		Vector3 offset;
	};
	// The cases share one probe and build on each other, so their order matters: the third relies
	// on the offset of 1.5 left by the second. In the last, an x extent of 0 is raised to 0.01,
	// which leaves 0.01 - 0.01 = 0 of room and pulls the offset from 0.5 to 0.
	const Case cases[] = {
		{ [&] { p->set_origin_offset(Vector3(3, -3, 0.5)); }, Vector3(1, 1, 1), Vector3(0.99, -0.99, 0.5) },
		{ [&] { p->set_extents(Vector3(2, 2, 2)); p->set_origin_offset(Vector3(1.5, 0, 0)); }, Vector3(2, 2, 2), Vector3(1.5, 0, 0) },
		{ [&] { p->set_extents(Vector3(2, 2, 2)); }, Vector3(2, 2, 2), Vector3(1.5, 0, 0) },
		{ [&] { p->set_origin_offset(Vector3(0.5, 0, 0)); p->set_extents(Vector3(0, 5, 5)); }, Vector3(0.01, 5, 5), Vector3(0, 0, 0) },
	};
	for (const Case &c : cases) {
		server->lines.clear();
		c.call();
		EXPECT_TRUE(approx(p->get_extents(), c.extents));
		// A small distance is allowed because 0.99 has no exact binary form.
		EXPECT_LT(p->get_origin_offset().distance_to(c.offset), 1e-6);
		const std::vector<std::string> sent = server->lines_of(probe);
		// Either setter alone sends both settings, extents first and then the offset, since a
		// change to one can correct the other. A case with two calls sends more, so only the last
		// two lines are looked at.
		ASSERT_GE(sent.size(), 2u);
		// Searching backwards from position 0 can match only at the start of the line, so a result
		// of 0 means that the line begins with this name.
		EXPECT_EQ(sent[sent.size() - 2].rfind("reflection_probe_set_extents", 0), 0u);
		EXPECT_EQ(sent.back().rfind("reflection_probe_set_origin_offset", 0), 0u);
	}

	// The interior ambient settings are stored but out of editors until the
	// probe is an interior.
	auto usage_of = [&](const char *p_name) {
		// The list is fetched anew on each call because set_as_interior() changes the usage that
		// the probe reports. A name that is not listed gives 0.
		const std::vector<PropertyInfo> props = properties_of(p);
		for (const PropertyInfo &info : props) {
			if (info.name == p_name) {
				return info.usage;
			}
		}
		return uint32_t(0);
	};
	EXPECT_EQ(usage_of("interior_ambient_color"), 0x100005u);
	EXPECT_EQ(usage_of("interior_enable"), uint32_t(PROPERTY_USAGE_DEFAULT));
	p->set_as_interior(true);
	EXPECT_EQ(usage_of("interior_ambient_contrib"), uint32_t(PROPERTY_USAGE_DEFAULT));
	memdelete(p);
}

// A setting that is no number is refused and the server hears nothing: NaN
// intensities and ambients went into the probe's uniforms, NaN extents made
// its box NaN. An update mode outside the list is stored and sent.
TEST_F(LightTest, ProbeSettingsThatAreNoNumberAreRefused) {
	ReflectionProbe *p = memnew(ReflectionProbe);
	const RID probe = light_of(server, p);
	struct Case {
		std::function<void()> call;
		const char *report;
	};
	const Case cases[] = {
		{ [&] { p->set_intensity(NAN); }, "Condition ' !is_finite(p_intensity) ' is true." },
		{ [&] { p->set_interior_ambient(Color(0, NAN, 0)); }, "Condition ' !is_finite(p_ambient) ' is true." },
		{ [&] { p->set_interior_ambient_energy(INFINITY); }, "Condition ' !is_finite(p_energy) ' is true." },
		{ [&] { p->set_interior_ambient_probe_contribution(NAN); }, "Condition ' !is_finite(p_contribution) ' is true." },
		{ [&] { p->set_max_distance(-INFINITY); }, "Condition ' !is_finite(p_distance) ' is true." },
		{ [&] { p->set_extents(Vector3(1, NAN, 1)); }, "Condition ' !is_finite(p_extents) ' is true." },
		{ [&] { p->set_origin_offset(Vector3(INFINITY, 0, 0)); }, "Condition ' !is_finite(p_offset) ' is true." },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(i);
		server->lines.clear();
		EXPECT_REPORT(cases[i].call(), cases[i].report);
		EXPECT_EQ(server->lines_of(probe), std::vector<std::string>{});
		// Every setting is checked after every case, not just the one that was set, so a refused
		// call can't disturb its neighbours. The expected values are the ones the probe was built
		// with.
		EXPECT_EQ(p->get_intensity(), 1);
		EXPECT_EQ(p->get_interior_ambient(), Color(0, 0, 0));
		EXPECT_EQ(p->get_interior_ambient_energy(), 1);
		EXPECT_EQ(p->get_interior_ambient_probe_contribution(), 0);
		EXPECT_EQ(p->get_max_distance(), 0);
		EXPECT_EQ(p->get_extents(), Vector3(1, 1, 1));
		EXPECT_EQ(p->get_origin_offset(), Vector3());
		EXPECT_EQ(p->get_update_mode(), ReflectionProbe::UPDATE_ONCE);
	}
	// Zero and negative values are still taken, as they come.
	EXPECT_NO_REPORT(p->set_intensity(-2));
	EXPECT_NO_REPORT(p->set_update_mode(ReflectionProbe::UPDATE_ALWAYS));
	EXPECT_EQ(p->get_update_mode(), ReflectionProbe::UPDATE_ALWAYS);
	for (int mode : { 2, -1 }) {
		server->lines.clear();
		EXPECT_NO_REPORT(p->set("update_mode", mode));
		EXPECT_EQ(p->get("update_mode"), Variant(mode));
		const std::vector<std::string> sent = server->lines_of(probe);
		// This has to stop the test when it fails, because the next line reads the first element.
		ASSERT_EQ(sent.size(), 1u);
		EXPECT_EQ(sent[0].rfind("reflection_probe_set_update_mode", 0), 0u);
	}
	memdelete(p);
}

TEST_F(LightTest, TheLastEnvironmentNodeHoldsTheWorldsSlot) {
	Ref<World> world = root()->find_world();
	const Ref<Environment> before = world->get_environment();
	// The group name is made from the id of the world's scenario, so environment nodes in the same
	// world meet in one group.
	const String group = "_world_environment_" + itos(world->get_scenario().get_id());

	WorldEnvironment *empty = memnew(WorldEnvironment);
	root()->add_child(empty);
	// A node without an environment neither touches the world's slot nor joins the group.
	EXPECT_EQ(world->get_environment(), before);
	EXPECT_FALSE(empty->is_in_group(group));
	root()->remove_child(empty);
	memdelete(empty);

	// The slot is emptied first, so that the first node finds nothing to override and enters
	// without a report.
	world->set_environment(Ref<Environment>());
	Ref<Environment> a, b;
	a.instance();
	b.instance();
	WorldEnvironment *first = memnew(WorldEnvironment);
	WorldEnvironment *second = memnew(WorldEnvironment);
	first->set_environment(a);
	second->set_environment(b);
	EXPECT_NO_REPORT(root()->add_child(first));
	EXPECT_REPORT(root()->add_child(second), "World already has an environment (Another WorldEnvironment?), overriding.");
	EXPECT_EQ(world->get_environment(), b);
	EXPECT_TRUE(first->is_in_group(group));
	EXPECT_TRUE(second->is_in_group(group));
	// The slot holds b by now, so the first node's exit leaves it alone. A node clears the slot on
	// leaving only while its own environment is in it, as the second one does below.
	root()->remove_child(first);
	EXPECT_EQ(world->get_environment(), b);
	root()->remove_child(second);
	EXPECT_TRUE(world->get_environment().is_null()) << "the first one's is not restored";

	// Setting null inside the tree takes it out and joins nothing.
	root()->add_child(first);
	first->set_environment(Ref<Environment>());
	EXPECT_TRUE(world->get_environment().is_null());
	EXPECT_FALSE(first->is_in_group(group));
	EXPECT_EQ(first->get_configuration_warning(), String());
	// The first node is still in the tree, so its deletion is queued; the second was taken out
	// above and can be freed directly.
	first->queue_delete();
	memdelete(second);
}

TEST_F(LightTest, ImmediateGeometryForwardsAndKeepsItsBox) {
	ImmediateGeometry *ig = memnew(ImmediateGeometry);
	// Unlike a light, immediate geometry gives out its base, and the same RID is the key for its
	// recorded lines.
	const RID im = ig->get_base();
	ASSERT_TRUE(im.is_valid());
	EXPECT_EQ(server->instance_base[ig->get_instance()], im);

	ig->begin(Mesh::PRIMITIVE_TRIANGLES);
	ig->add_vertex(Vector3(1, 2, 3));
	ig->add_vertex(Vector3(-1, 0, 5));
	ig->end();
	EXPECT_EQ(server->lines_of(im), (std::vector<std::string>{ "immediate_begin 4 none", "immediate_vertex (1, 2, 3)", "immediate_vertex (-1, 0, 5)", "immediate_end" }));
	// The box spans both vertices: the minimum of each axis gives (-1, 0, 3), the maximum (1, 2,
	// 5), hence a size of 2 on each axis.
	EXPECT_EQ(ig->get_aabb(), AABB(Vector3(-1, 0, 3), Vector3(2, 2, 2)));
	ig->clear();
	EXPECT_EQ(ig->get_aabb(), AABB(Vector3(-1, 0, 3), Vector3(2, 2, 2))) << "kept until the next vertex";
	ig->add_vertex(Vector3(5, 5, 5));
	// The first vertex after clear() starts a new box of zero size at its own position and does
	// not grow the old one.
	EXPECT_EQ(ig->get_aabb(), AABB(Vector3(5, 5, 5), Vector3()));

	struct Case {
		int lats, lons;
		float radius;
		bool uv;
		size_t vertices;
		size_t uvs;
	};
	// A sphere is lats * lons quads of two triangles, six vertices each: 2 * 4 * 6 = 48. Zero in
	// either direction makes no quad at all, and UVs are sent one per vertex only when asked for.
	const Case cases[] = {
		{ 0, 8, 1, true, 0, 0 },
		{ 4, 0, 1, true, 0, 0 },
		{ 2, 4, 2, false, 48, 0 },
		{ 1, 1, 1, true, 6, 6 },
	};
	for (const Case &c : cases) {
		ig->clear();
		ig->begin(Mesh::PRIMITIVE_TRIANGLES);
		server->lines.clear();
		ig->add_sphere(c.lats, c.lons, c.radius, c.uv);
		ig->end();
		EXPECT_EQ(server->count(im, "immediate_vertex"), c.vertices);
		EXPECT_EQ(server->count(im, "immediate_uv"), c.uvs);
	}
	// The 2 x 4 sphere of radius 2 fills the box of radius 2.
	ig->clear();
	ig->begin(Mesh::PRIMITIVE_TRIANGLES);
	ig->add_sphere(2, 4, 2, false);
	ig->end();
	// The box was reset by clear() and then grown by the sphere's vertices alone, so it shows how
	// far they reach; their computed positions call for an approximate comparison.
	const AABB box = ig->get_aabb();
	EXPECT_TRUE(approx(box.position, Vector3(-2, -2, -2)));
	EXPECT_TRUE(approx(box.size, Vector3(4, 4, 4)));
	memdelete(ig);
}

// A sphere with no chunk open, or past the vertex cap, is refused by one
// report before any vertex reaches the server; a misordered begin or end
// leaves the chunk as the server holds it.
TEST_F(LightTest, ImmediateSpheresAreRefusedOnceWithoutAChunkOrPastTheCap) {
	ImmediateGeometry *ig = memnew(ImmediateGeometry);
	const RID im = ig->get_base();
	struct Case {
		const char *what;
		std::function<void()> before;
		int lats, lons;
		const char *report;
		size_t vertices;
	};
	// The cases run in order on one geometry, and the chunk's state carries over: "past the cap"
	// opens a chunk that the later ones still use. The first case has too many quads as well as no
	// chunk, and its report shows that the chunk is checked first. The product of the two largest
	// ints needs 64 bits; in 32 it would overflow before the comparison.
	const Case cases[] = {
		{ "after end", [&] { ig->begin(Mesh::PRIMITIVE_TRIANGLES); ig->end(); }, 2147483647, 2147483647, "Condition ' !chunk_open ' is true.", 0 },
		{ "never opened", [] {}, 4, 4, "Condition ' !chunk_open ' is true.", 0 },
		{ "end twice", [&] { ig->begin(Mesh::PRIMITIVE_TRIANGLES); ig->end(); ig->end(); }, 1, 1, "Condition ' !chunk_open ' is true.", 0 },
		{ "past the cap", [&] { ig->begin(Mesh::PRIMITIVE_TRIANGLES); }, 2147483647, 2147483647, "Condition ' int64_t(p_lats) * p_lons > MAX_SPHERE_VERTICES / 6 ' is true.", 0 },
		{ "past the cap, open", [] {}, 1 << 17, 2, "Condition ' int64_t(p_lats) * p_lons > MAX_SPHERE_VERTICES / 6 ' is true.", 0 },
		// 174,763 quads are 1,048,578 vertices, the first count past the cap.
		{ "one quad past the cap", [] {}, 174763, 1, "Condition ' int64_t(p_lats) * p_lons > MAX_SPHERE_VERTICES / 6 ' is true.", 0 },
		{ "begin twice keeps it open", [&] { ig->begin(Mesh::PRIMITIVE_TRIANGLES); }, 1, 1, nullptr, 6 },
	};
	for (const Case &c : cases) {
		// The preparation runs before the lines are cleared and the capture starts, so whatever a
		// second begin or end sends or reports is not counted against the sphere.
		c.before();
		server->lines.clear();
		// A new capture per pass keeps the messages of one case out of the next.
		ReportCapture capture;
		ig->add_sphere(c.lats, c.lons, 1.0);
		if (c.report) {
			// The whole list is compared, so a second report, such as one per vertex, would fail
			// the case.
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ c.report }) << c.what;
		} else {
			EXPECT_TRUE(capture.messages().empty()) << c.what;
		}
		EXPECT_EQ(server->count(im, "immediate_vertex"), c.vertices) << c.what;
	}
	// Closes the chunk that the last case leaves open.
	ig->end();
	memdelete(ig);
}

} // namespace light_test
