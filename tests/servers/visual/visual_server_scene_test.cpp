/*
 * Drives the scene side of the rendering server through its own calls, with a recording backend in
 * place of a real renderer. A test first tells the backend what a resource is (its kind, bounds
 * and light settings), then builds instances from it. Changes to instances wait until a draw, a
 * query or a call that needs them, so the usual order is change, draw, check. The checks read
 * either the scene's own Instance records or the calls the backend wrote down, which tests clear
 * before the frame they measure.
 */
#include "servers/visual/visual_server_scene.h"

#include "core/project_settings.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_viewport.h"
#include "support/recording_server_test.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using tandu_test::RecordingBackend;
using tandu_test::RecordingRasterizer;
typedef DodazoRuzudu VS;
typedef DodazoRuzuduScene::Instance Instance;

namespace {

// A headset whose eyes sit 0.25 to either side of the world origin and look
// along -z through square 60-degree frustums.
class TestHeadset : public ARVRInterface {
	TDCLASS(TestHeadset, ARVRInterface);

public:
	// While true, a frame is drawn for the left and the right eye; the headset test turns it off
	// to get a single mono view.
	bool stereo = true;
	// Eye and render target of each commit, in the order they came. Nothing here empties it, so a
	// test that looks at a second frame has to clear it first.
	std::vector<std::pair<int, RID>> commits;

	int get_capabilities() const override { return ARVR_STEREO; }
	bool is_initialized() const override { return true; }
	bool initialize() override { return true; }
	void uninitialize() override {}
	void process() override {}
	// The fraction in the width is deliberate input: the headset test expects the viewport to
	// become 32 wide, so 32.7 has to be cut off and not rounded up to 33.
	Size2 get_render_targetsize() override { return Size2(32.7, 32); }
	bool is_stereo() override { return stereo; }
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_origin) override {
		// An eye that is neither left nor right, such as the mono one, stays in the middle at 0.
		const real_t x = p_eye == EYE_LEFT ? -0.25 : (p_eye == EYE_RIGHT ? 0.25 : 0);
		// The origin stands on the left, so the eye offset is applied inside its frame: with the
		// origin at (0, 1, 0) the left eye ends up at (-0.25, 1, 0).
		return p_origin * Transform(Basis(), Vector3(x, 0, 0));
	}
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override {
		CameraMatrix projection;
		// The aspect passed in is ignored in favour of 1. The headset test works out by hand how
		// far the frustums reach sideways, and that sum needs a square view whatever the target's
		// size.
		projection.set_perspective(60, 1, p_z_near, p_z_far);
		return projection;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override { commits.push_back(std::make_pair(int(p_eye), p_render_target)); }
};

class SceneTest : public tandu_test::RecordingServerTest {
protected:
	// Made anew for each test; place() puts its meshes in here.
	RID scenario;

	void SetUp() override {
		// Has to come first, because the next line already uses the server.
		RecordingServerTest::SetUp();
		scenario = server->scenario_create();
	}

	// Looks up the record behind an RID, so that tests can read state such as versions, pairs and
	// pointers directly.
	static Instance *instance(RID p_instance) { return DodazoRuzuduGlobals::scene->get_instance(p_instance); }
	static DodazoRuzuduScene *scene() { return DodazoRuzuduGlobals::scene; }

	// A resource of the given kind whose bounds the recording storage
	// reports as p_aabb.
	RID resource(VS::InstanceType p_type, const AABB &p_aabb = AABB(Vector3(), Vector3(1, 1, 1))) {
		// The RID comes from mesh_create() whatever the kind asked for. What the scene takes it
		// for is decided by the entry in backend.base_types, so a "light" here is a mesh RID
		// listed as a light.
		const RID rid = server->mesh_create();
		backend.base_types[rid] = p_type;
		backend.aabbs[rid] = p_aabb;
		// Meshes have one surface, so they can cast shadows.
		if (p_type == VS::INSTANCE_MESH) {
			backend.surface_counts[rid] = 1;
		}
		return rid;
	}

	// A mesh instance in the scenario at p_position with an object id.
	RID place(const Vector3 &p_position, uint64_t p_id) {
		// The default bounds run from 0 to 1 on each axis, so p_position is the low corner and not
		// the centre: a mesh placed at (10, 0, 0) fills x from 10 to 11. The boxes, rays and
		// frustums in the tests are chosen with that in mind.
		const RID it = server->instance_create2(resource(VS::INSTANCE_MESH), scenario);
		server->instance_set_transform(it, Transform(Basis(), p_position));
		server->instance_attach_object_instance_id(it, p_id);
		return it;
	}
};

TEST_F(SceneTest, BoxQueriesFindTheObjectsOfOverlappingInstances) {
	place(Vector3(0, 0, 0), 11);
	place(Vector3(10, 0, 0), 12);
	// This mesh overlaps the query box as well, but its object id is 0, and an instance without an
	// object id must not show up in the result.
	place(Vector3(0.5, 0, 0), 0);
	std::set<uint64_t> found;
	// The box spans -1 to 2 on each axis. No draw comes before the query, so it has to take the
	// transforms still pending into account by itself.
	const Vector<uint64_t> ids = server->instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)), scenario);
	for (int i = 0; i < ids.size(); i++) {
		found.insert(ids[i]);
	}
	EXPECT_EQ(found, std::set<uint64_t>{ 11 });

	Vector<uint64_t> none;
	// A scenario that does not exist gives a report and an empty result.
	EXPECT_REPORT(none = server->instances_cull_aabb(AABB(), RID()), "Condition ' !scenario ' is true. returned: instances");
	EXPECT_EQ(none.size(), 0);
}

TEST_F(SceneTest, RayQueriesRunAFixedLengthAlongTheDirection) {
	place(Vector3(9, 0, 0), 21);
	place(Vector3(12, 0, 0), 22);
	// The meshes fill x from 9 to 10 and from 12 to 13, and y and z of 0.5 take the ray through
	// their middle. Even with a direction as short as 0.001 the ray must reach the first, and it
	// must end before the second.
	const Vector<uint64_t> ids = server->instances_cull_ray(Vector3(0, 0.5, 0.5), Vector3(0.001, 0, 0), scenario);
	ASSERT_EQ(ids.size(), 1);
	EXPECT_EQ(ids[0], 21u);

	Vector<Plane> half_space;
	// Plane normals point out of the searched volume. A point is inside when -x <= -11, that is x
	// >= 11, which takes the mesh at 12 to 13 and leaves the one at 9 to 10. One plane is enough;
	// the volume need not be closed.
	half_space.push_back(Plane(Vector3(-1, 0, 0), -11));
	const Vector<uint64_t> beyond = server->instances_cull_convex(half_space, scenario);
	ASSERT_EQ(beyond.size(), 1);
	EXPECT_EQ(beyond[0], 22u);
}

TEST_F(SceneTest, QueriesStopAtTheirResultLimit) {
	for (int i = 0; i < 1100; i++) {
		// The meshes share one spot, so the query box touches them all and just the limit can
		// shorten the result. Ids start at 1 because an id of 0 would be left out for another
		// reason.
		place(Vector3(), i + 1);
	}
	EXPECT_EQ(server->instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)), scenario).size(), DodazoRuzuduScene::MAX_QUERY_RESULTS);
}

TEST_F(SceneTest, ChangesAreFoldedIntoOneUpdate) {
	const RID it = place(Vector3(), 1);
	// Applies the creation and the first transform, so that the version read next counts nothing
	// but the changes that follow.
	server->draw(false, 0);
	const uint64_t version = instance(it)->version;
	server->instance_set_transform(it, Transform(Basis(), Vector3(1, 0, 0)));
	server->instance_set_transform(it, Transform(Basis(), Vector3(2, 0, 0)));
	// Repeats the transform before it. Three calls, one of them without a real change, still have
	// to raise the version by exactly one.
	server->instance_set_transform(it, Transform(Basis(), Vector3(2, 0, 0)));
	server->draw(false, 0);
	EXPECT_EQ(instance(it)->version, version + 1);
	EXPECT_EQ(instance(it)->world_aabb.position, Vector3(2, 0, 0));

	// The margin widens the local box by 0.5 on both sides of each axis: 0 to 1 becomes -0.5 to
	// 1.5, hence the size of 2 expected below.
	server->instance_set_extra_visibility_margin(it, 0.5);
	// A negative scale on a single axis gives the basis a negative determinant, which is what
	// makes the instance count as mirrored. The local box does not follow the transform.
	server->instance_set_transform(it, Transform(Basis().scaled(Vector3(-1, 1, 1)), Vector3()));
	server->draw(false, 0);
	EXPECT_EQ(instance(it)->local_aabb, AABB(Vector3(-0.5, -0.5, -0.5), Vector3(2, 2, 2)));
	EXPECT_TRUE(instance(it)->mirrored);
}

// An instance past the reach of its scenario's tree gets a report that names
// it (the tree's own only says that growing failed), once as it leaves the
// reach and not at every move out there; queries still find it out there,
// and it comes back without a report.
TEST_F(SceneTest, AnInstancePastTheTreesReachIsNamedOnceAndStillFound) {
	const std::string past_reach = " lies past the reach of its scenario's tree (a root edge of at most 1e+15): it is kept at the root, where every query tests it.";
	place(Vector3(), 1);
	server->draw(false, 0);
	struct Case {
		VS::InstanceType kind;
		AABB box;
		Vector3 far;
		std::string report;
	};
	// The instances go far out along one axis only. Near 1e16 single-precision values lie 2^30
	// apart, so a corner offset of -1 and a size of 2 vanish there: the report shows
	// 10000000272564224 and a size of 0 on x. The other two axes keep their size, so the box can
	// still be placed. The mesh is flat along y from the start.
	const Case cases[] = {
		{ VS::INSTANCE_REFLECTION_PROBE, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Vector3(1e16, 0, 0), "A reflection probe with the box 10000000272564224, -1, -1 - 0, 2, 2" + past_reach },
		{ VS::INSTANCE_REFLECTION_PROBE, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), Vector3(0, 0, -3e20), "A reflection probe with the box -1, -1, -300000006012263202816 - 2, 2, 0" + past_reach },
		{ VS::INSTANCE_MESH, AABB(Vector3(0, 0, 0), Vector3(1, 0, 1)), Vector3(0, -2e16, 0), "A mesh instance with the box 0, -20000000545128448, 0 - 1, 0, 1" + past_reach },
	};
	// Returns a std::vector and not a set, so that an instance found twice, or a stray second one,
	// fails the comparison.
	auto ids_in = [&](const AABB &p_box) {
		std::vector<uint64_t> out;
		const Vector<uint64_t> ids = server->instances_cull_aabb(p_box, scenario);
		for (int i = 0; i < ids.size(); i++) {
			out.push_back(ids[i]);
		}
		return out;
	};
	uint64_t id = 2;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		const RID it = server->instance_create2(resource(c.kind, c.box), scenario);
		// Counts up before use, so the cases get 3, 4 and 5 and cannot be mistaken for the mesh
		// with id 1 at the origin.
		server->instance_attach_object_instance_id(it, ++id);
		// Draws the instance near the origin first. The move below then really crosses the edge of
		// the tree's reach, and that crossing is what gets reported.
		EXPECT_NO_REPORT(server->draw(false, 0));
		// One percent of the distance, 1e14 for a mesh or probe at 1e16. A query box of a few
		// units would round away to nothing out there, while this one keeps a size and stays well
		// clear of the origin.
		const real_t reach = (Math::abs(c.far.x) + Math::abs(c.far.y) + Math::abs(c.far.z)) * 0.01;
		const AABB around_far(c.far - Vector3(reach, reach, reach), Vector3(2, 2, 2) * reach);

		server->instance_set_transform(it, Transform(Basis(), c.far));
		// Two reports in this order: the tree's general one, then the one that names the instance
		// and its box.
		EXPECT_REPORTS(server->draw(false, 0), "Method/Function Failed.", c.report);
		EXPECT_EQ(ids_in(around_far), std::vector<uint64_t>{ id });
		server->instance_set_transform(it, Transform(Basis(), c.far * 2));
		EXPECT_NO_REPORT(server->draw(false, 0));
		server->instance_set_transform(it, Transform(Basis(), Vector3(0, 4, 0)));
		EXPECT_NO_REPORT(server->draw(false, 0));
		// At y = 4 the probes fill 3 to 5 and the flat mesh lies exactly at 4, so a box from 3.5
		// to 4.5 meets them. The mesh with id 1 ends at y = 1 and stays out.
		EXPECT_EQ(ids_in(AABB(Vector3(0, 3.5, 0), Vector3(0.5, 1, 0.5))), std::vector<uint64_t>{ id });
		// Without this the instance would still sit at (0, 4, 0) and turn up in the next case's
		// query there.
		server->free(it);
	}
	// Made out there: told at once. (A unit box would round to no size that
	// far out, and such a box is not placed at all.)
	const RID far_mesh = server->instance_create2(resource(VS::INSTANCE_MESH, AABB(Vector3(), Vector3(1e10, 1e10, 1e10))), scenario);
	server->instance_set_transform(far_mesh, Transform(Basis(), Vector3(5e15, 5e15, 5e15)));
	// Near 5e15 single-precision values lie 2^29 = 536870912 apart, so the edge of 1e10 comes back
	// as 19 such steps, the 10200547328 in the report.
	EXPECT_REPORTS(server->draw(false, 0), "Method/Function Failed.", "A mesh instance with the box 5000000136282112, 5000000136282112, 5000000136282112 - 10200547328, 10200547328, 10200547328" + past_reach);
}

TEST_F(SceneTest, BasesAreCheckedAndTornDown) {
	const RID it = server->instance_create();
	// A texture is not listed in backend.base_types, so it has no instance kind. The call must
	// report this and leave the instance without base and without kind data.
	EXPECT_REPORT(server->instance_set_base(it, server->texture_create()), "Condition ' instance->base_type == DodazoRuzudu::INSTANCE_NONE ' is true.");
	EXPECT_EQ(instance(it)->base_type, VS::INSTANCE_NONE);
	EXPECT_EQ(instance(it)->kind_data, nullptr);

	const RID light = resource(VS::INSTANCE_LIGHT);
	server->instance_set_base(it, light);
	// A custom box is accepted for geometry kinds alone, so the light is refused.
	EXPECT_REPORT(server->instance_set_custom_aabb(it, AABB(Vector3(), Vector3(1, 1, 1))), "Condition ' !is_geometry_instance(instance->base_type) ' is true.");
	EXPECT_EQ(backend.count("scene.light_instance_create"), 1u);
	// An empty RID takes the base away. The light instance made in the renderer for it has to be
	// given back then, which is the one scene.free counted.
	server->instance_set_base(it, RID());
	EXPECT_EQ(backend.count("scene.free"), 1u);
}

TEST_F(SceneTest, DirectionalLightsAreListedOncePerScenario) {
	const RID light = resource(VS::INSTANCE_LIGHT);
	backend.directional_lights.insert(light);
	// The two instances reach the scenario's list by opposite routes: this one gets its base
	// before the scenario, the next one the scenario before the base. Both share one light, and
	// the list counts instances, so it holds 2.
	const RID before = server->instance_create();
	server->instance_set_base(before, light);
	server->instance_set_scenario(before, scenario);
	const RID after = server->instance_create();
	server->instance_set_scenario(after, scenario);
	server->instance_set_base(after, light);
	EXPECT_EQ(scene()->get_scenario(scenario)->directional_lights.size(), 2);

	const RID other = server->scenario_create();
	// Moving to another scenario has to take the instance off the old list as well as put it on
	// the new one.
	server->instance_set_scenario(after, other);
	EXPECT_EQ(scene()->get_scenario(scenario)->directional_lights.size(), 1);
	EXPECT_EQ(scene()->get_scenario(other)->directional_lights.size(), 1);
	// Directional lights have no bounds and never enter the octree.
	server->draw(false, 0);
	EXPECT_EQ(instance(before)->octree_element, 0u);
}

TEST_F(SceneTest, FreeingLeavesNothingPointingAtTheRecord) {
	const RID mesh_instance = place(Vector3(), 5);
	const RID capture = server->instance_create2(resource(VS::INSTANCE_LIGHTMAP_CAPTURE), scenario);
	server->instance_set_use_lightmap(mesh_instance, capture, server->texture_create());
	EXPECT_EQ(instance(mesh_instance)->lightmap_capture_instance, instance(capture));
	// The mesh holds a plain pointer to the capture's record. Freeing the capture must clear it,
	// along with the lightmap set with it, or the mesh would go on pointing at a dead record.
	server->free(capture);
	EXPECT_EQ(instance(mesh_instance)->lightmap_capture_instance, nullptr);
	EXPECT_FALSE(instance(mesh_instance)->lightmap.is_valid());

	// A freed scenario leaves its instances valid, without scenario.
	server->free(scenario);
	EXPECT_EQ(instance(mesh_instance)->scenario, nullptr);
	// Goes to the scene directly for its answer: true when the RID was one of its own and has been
	// freed, false once it is gone.
	EXPECT_TRUE(scene()->free(mesh_instance));
	EXPECT_FALSE(scene()->free(mesh_instance));
}

TEST_F(SceneTest, SmallSettersKeepWhatTheyAreGiven) {
	const RID it = server->instance_create();
	// The id is kept in 32 bits: the 7 in the upper half is dropped and 9 remains.
	server->instance_attach_object_instance_id(it, (uint64_t(7) << 32) | 9);
	EXPECT_EQ(instance(it)->object_instance_id, 9u);
	server->instance_geometry_set_flag(it, VS::INSTANCE_FLAG_USE_BAKED_LIGHT, true);
	// A flag number of 5 is taken without a report and must not disturb the two flags checked
	// next.
	EXPECT_NO_REPORT(server->instance_geometry_set_flag(it, VS::InstanceFlags(5), true));
	EXPECT_EQ(instance(it)->use_baked_light, 1);
	EXPECT_EQ(instance(it)->draw_next_frame_if_visible, 0);

	const RID mesh = resource(VS::INSTANCE_MESH);
	backend.blend_shape_counts[mesh] = 2;
	backend.surface_counts[mesh] = 1;
	server->instance_set_base(it, mesh);
	server->instance_set_scenario(it, scenario);
	// The storage's count changes after the base was set, and no call tells the instance so. Index
	// 2 is valid only once an update has read the count again.
	backend.blend_shape_counts[mesh] = 3;
	server->instance_set_surface_material(it, 0, RID());
	// The pending update runs first and resizes the weights.
	EXPECT_NO_REPORT(server->instance_set_blend_shape_weight(it, 2, 0.5));
	EXPECT_EQ(instance(it)->blend_values.size(), 3);
	EXPECT_REPORT(server->instance_set_blend_shape_weight(it, 3, 0.5), "Index p_shape=3 out of size (instance->blend_values.size()=3)");
	EXPECT_REPORT(server->camera_set_transform(RID(), Transform()), "Condition ' !camera ' is true.");
}

TEST_F(SceneTest, GeometryPairsWithTheLightsItTouches) {
	const RID light = server->instance_create2(resource(VS::INSTANCE_LIGHT, AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4))), scenario);
	const RID mesh = place(Vector3(10, 0, 0), 1);
	const RID other_mesh = place(Vector3(0, 0, 0), 2);
	server->draw(false, 0);
	typedef DodazoRuzuduScene::InstanceLightData LightData;
	typedef DodazoRuzuduScene::InstanceGeometryData GeometryData;
	// What kind_data points to depends on the kind of the base, so these casts hold just as long
	// as the bases stay as they are. Freeing the light ends light_data, and after that mesh_data
	// alone is read.
	LightData *light_data = static_cast<LightData *>(instance(light)->kind_data);
	GeometryData *mesh_data = static_cast<GeometryData *>(instance(mesh)->kind_data);
	ASSERT_EQ(light_data->geometries.size(), 1);
	EXPECT_EQ(light_data->geometries.front()->get().geometry, instance(other_mesh));
	EXPECT_EQ(mesh_data->lights.size(), 0);

	// Moving in pairs, moving out unpairs; both mark the geometry's lights.
	server->instance_set_transform(mesh, Transform());
	server->draw(false, 0);
	EXPECT_EQ(light_data->geometries.size(), 2);
	ASSERT_EQ(mesh_data->lights.size(), 1);
	EXPECT_EQ(mesh_data->lights.front()->get(), instance(light));
	// Reset by hand, so that finding it true afterwards proves the unpairing set it.
	mesh_data->lights_dirty = false;
	server->instance_set_transform(mesh, Transform(Basis(), Vector3(10, 0, 0)));
	server->draw(false, 0);
	EXPECT_EQ(mesh_data->lights.size(), 0);
	EXPECT_TRUE(mesh_data->lights_dirty);

	// A mesh that casts no shadow leaves the light's shadows alone.
	server->instance_geometry_set_cast_shadows_setting(mesh, VS::SHADOW_CASTING_SETTING_OFF);
	server->draw(false, 0);
	// Cleared after the draw that applies the new setting, so that a mark made by the setting
	// itself is gone and the check measures the move alone.
	light_data->shadows_dirty = false;
	server->instance_set_transform(mesh, Transform());
	server->draw(false, 0);
	EXPECT_EQ(mesh_data->lights.size(), 1);
	EXPECT_FALSE(light_data->shadows_dirty);

	// A hidden light drops its pairs and regains them when shown.
	server->instance_set_visible(light, false);
	EXPECT_EQ(light_data->geometries.size(), 0);
	server->instance_set_visible(light, true);
	EXPECT_EQ(light_data->geometries.size(), 2);

	// Freeing the light leaves no geometry pointing at it.
	server->free(light);
	EXPECT_EQ(mesh_data->lights.size(), 0);
}

TEST_F(SceneTest, CaptureConesGatherTheLightOfTheCellsTheyCross) {
	RasterizerStorage::LightmapCaptureOctree cells[2] = {};
	for (int j = 0; j < 6; j++) {
		for (int c = 0; c < 3; c++) {
			cells[0].light[j][c] = 1024;
		}
	}
	cells[0].alpha = 1;
	for (int k = 0; k < 8; k++) {
		cells[0].children[k] = 0xFFFFFFFF;
		cells[1].children[k] = 0xFFFFFFFF;
	}
	// One opaque cell, lit from every side: a cone along +z sees the +z
	// entry only.
	EXPECT_EQ(DodazoRuzuduScene::cone_trace_capture(cells, 1, 1, Vector3(), Vector3(0, 0, 1)), Color(1, 1, 1, 1));
	// Children past the cells and subdivisions out of range read as empty.
	cells[0].children[0] = 99;
	const Color past = DodazoRuzuduScene::cone_trace_capture(cells, 2, 3, Vector3(0.5, 0.5, 0.5), Vector3(1, 0, 0));
	EXPECT_TRUE(std::isfinite(past.r));
	for (int subdiv : { 0, 17, -3 }) {
		EXPECT_EQ(DodazoRuzuduScene::cone_trace_capture(cells, 2, subdiv, Vector3(), Vector3(1, 0, 0)), Color(0, 0, 0, 0));
	}
}

TEST_F(SceneTest, GeometryInACaptureGetsTwelveColoursUntilItUsesALightmap) {
	const RID capture = server->instance_create2(resource(VS::INSTANCE_LIGHTMAP_CAPTURE, AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10))), scenario);
	const RID mesh = place(Vector3(), 1);
	server->draw(false, 0);
	ASSERT_EQ(instance(mesh)->lightmap_capture_colors.size(), 12);
	// The storage was given no capture cells, so the colours are black, though opaque.
	EXPECT_EQ(instance(mesh)->lightmap_capture_colors[0], Color(0, 0, 0, 1));
	server->instance_set_use_lightmap(mesh, capture, server->texture_create());
	// The move makes the next draw update the mesh. It stays inside the capture, which spans -5 to
	// 5, so the colours can go away only because of the lightmap and not because the mesh left.
	server->instance_set_transform(mesh, Transform(Basis(), Vector3(1, 0, 0)));
	server->draw(false, 0);
	EXPECT_EQ(instance(mesh)->lightmap_capture_colors.size(), 0);
}

TEST_F(SceneTest, ACameraViewHandsTheVisibleInstancesAndLightsToTheRenderer) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 64, 64);
	server->viewport_set_active(viewport, true);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 64, 64), 0);
	server->viewport_set_scenario(viewport, scenario);
	const RID camera = server->camera_create();
	server->camera_set_perspective(camera, 70, 0.05, 100);
	server->camera_set_cull_mask(camera, 1);
	server->viewport_attach_camera(viewport, camera);

	// In front of the camera (it looks along -z).
	const RID seen = place(Vector3(0, 0, -10), 1);
	const RID other_layer = place(Vector3(1, 0, -10), 2);
	// Mask 2 shares no bit with the camera's cull mask of 1, so the mesh is in view but not drawn.
	server->instance_set_layer_mask(other_layer, 2);
	const RID shadow_only = place(Vector3(-1, 0, -10), 3);
	server->instance_geometry_set_cast_shadows_setting(shadow_only, VS::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	// Lies behind the camera and must not be drawn.
	place(Vector3(0, 0, 50), 4);
	const RID far_one = place(Vector3(0, 0, -99.5), 5);
	const RID lonely_light = server->instance_create2(resource(VS::INSTANCE_LIGHT, AABB(Vector3(30, 30, -20), Vector3(1, 1, 1))), scenario);
	// This light fills z from -12 to -8 around the meshes at depth 10, and is the one light
	// expected in the render.
	server->instance_create2(resource(VS::INSTANCE_LIGHT, AABB(Vector3(-2, -2, -12), Vector3(4, 4, 4))), scenario);

	backend.calls.clear();
	server->draw(false, 0);
	const std::vector<tandu_test::BackendCall> renders = backend.of("scene.render_scene");
	ASSERT_EQ(renders.size(), 1u);
	// Compared as sets, because the order in which culling finds the instances is not part of the
	// promise.
	std::set<const RasterizerScene::InstanceBase *> drawn(renders[0].instances.begin(), renders[0].instances.end());
	EXPECT_EQ(drawn, (std::set<const RasterizerScene::InstanceBase *>{ instance(seen), instance(far_one) }));
	// Only the light that touches geometry is listed.
	EXPECT_EQ(renders[0].lights, 1);
	// A camera's own view carries -1; reflection passes carry their face number from 0 up, which
	// is how the probe test tells them apart.
	EXPECT_EQ(renders[0].value, -1);
	// The expected layers fit sixteen even steps over the far distance of 100: 99.5 * 16 / 100 =
	// 15.92 gives 15, and 10 * 16 / 100 = 1.6 gives 1.
	EXPECT_EQ(instance(far_one)->sort_layer, 15);
	EXPECT_EQ(instance(seen)->sort_layer, 1);
	EXPECT_NE(instance(seen)->render_pass_seen, 0u);
	EXPECT_EQ(instance(other_layer)->render_pass_seen, 0u);
	EXPECT_EQ(instance(lonely_light)->render_pass_seen, 0u);

	// An empty scene hands over nothing but the environment.
	backend.calls.clear();
	scene()->render_empty_scene(scenario, RID());
	const std::vector<tandu_test::BackendCall> empty = backend.of("scene.render_scene");
	ASSERT_EQ(empty.size(), 1u);
	EXPECT_EQ(empty[0].instances.size(), 0u);
	EXPECT_EQ(empty[0].value, 0);
}

TEST_F(SceneTest, ProbesSeenByACameraCaptureOneFacePerFrameOrAllAtOnce) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 64, 64);
	server->viewport_set_active(viewport, true);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 64, 64), 0);
	server->viewport_set_scenario(viewport, scenario);
	const RID camera = server->camera_create();
	server->viewport_attach_camera(viewport, camera);
	place(Vector3(0, 0, -10), 1);
	const RID once = resource(VS::INSTANCE_REFLECTION_PROBE, AABB(Vector3(-3, -3, -13), Vector3(6, 6, 6)));
	server->instance_create2(once, scenario);

	// The reflection passes each frame hands to the renderer.
	auto passes = [&]() {
		backend.calls.clear();
		server->draw(false, 0);
		std::vector<int> result;
		for (const tandu_test::BackendCall &call : backend.of("scene.render_scene")) {
			if (call.value >= 0) {
				result.push_back(call.value);
			}
		}
		return result;
	};
	// One face per frame, then the post-processing step ends the update.
	for (int face = 0; face < 6; face++) {
		EXPECT_EQ(passes(), std::vector<int>{ face });
	}
	// The seventh frame draws no face, and the eighth shows that a finished probe does not start
	// over.
	EXPECT_EQ(passes(), std::vector<int>());
	EXPECT_EQ(passes(), std::vector<int>());

	const RID always = resource(VS::INSTANCE_REFLECTION_PROBE, AABB(Vector3(-3, -3, -13), Vector3(6, 6, 6)));
	backend.probes_updated_always.insert(always);
	server->instance_create2(always, scenario);
	// The first probe is done and adds nothing, so these six faces in a single frame belong to the
	// new one.
	EXPECT_EQ(passes(), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
}

TEST_F(SceneTest, OmniAndSpotShadowsAreDrawnWithTheCastersInReach) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 64, 64);
	server->viewport_set_active(viewport, true);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 64, 64), 0);
	server->viewport_set_scenario(viewport, scenario);
	server->viewport_set_shadow_atlas_size(viewport, 1024);
	const RID camera = server->camera_create();
	server->viewport_attach_camera(viewport, camera);
	const RID caster = place(Vector3(0, 0, -10), 1);
	const RID no_cast = place(Vector3(1, 0, -10), 2);
	server->instance_geometry_set_cast_shadows_setting(no_cast, VS::SHADOW_CASTING_SETTING_OFF);

	struct Case {
		const char *name;
		bool spot;
		bool cube;
		std::vector<int> passes;
	};
	for (const Case &c : { Case{ "omni in two hemispheres", false, false, { 0, 1 } }, Case{ "omni in a cube", false, true, { 0, 1, 2, 3, 4, 5 } }, Case{ "spot", true, false, { 0 } } }) {
		SCOPED_TRACE(c.name);
		const RID light = resource(VS::INSTANCE_LIGHT, AABB(Vector3(-3, -3, -3), Vector3(6, 6, 6)));
		backend.shadowed_lights.insert(light);
		if (c.spot) {
			backend.spot_lights.insert(light);
		}
		if (c.cube) {
			backend.cube_shadowed_lights.insert(light);
		}
		const RID it = server->instance_create2(light, scenario);
		// Puts the light's box at z from -11 to -5, which takes in the caster at -10 to -9.
		server->instance_set_transform(it, Transform(Basis(), Vector3(0, 0, -8)));
		backend.calls.clear();
		server->draw(false, 0);
		const std::vector<tandu_test::BackendCall> shadows = backend.of("scene.render_shadow");
		std::vector<int> passes;
		for (const tandu_test::BackendCall &call : shadows) {
			passes.push_back(call.value);
			// The mesh that casts no shadow is never a caster.
			for (const RasterizerScene::InstanceBase *ins : call.instances) {
				EXPECT_NE(ins, instance(no_cast));
			}
		}
		EXPECT_EQ(passes, c.passes);
		// A cube ends with the light's own transform for pass 0.
		const std::vector<tandu_test::BackendCall> transforms = backend.of("scene.light_instance_set_shadow_transform");
		// A cube records seven transforms, six faces and the closing one. That last one has value
		// 0, while two hemispheres end at 1 and a spot has just its single pass 0.
		ASSERT_EQ(transforms.size(), c.passes.size() + (c.cube ? 1 : 0));
		EXPECT_EQ(transforms.back().value, c.cube ? 0 : c.passes.back());
		// The caster has to appear in at least one pass, not in each: the faces of a cube look
		// different ways.
		bool seen = false;
		for (const tandu_test::BackendCall &call : shadows) {
			for (const RasterizerScene::InstanceBase *ins : call.instances) {
				seen = seen || ins == instance(caster);
			}
		}
		EXPECT_TRUE(seen);
		// Takes the light out, so that the next case counts the passes of its own light alone.
		server->free(it);
	}
}

TEST_F(SceneTest, DirectionalShadowsSplitTheViewAndTakeTheCastersTowardTheLight) {
	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 64, 64);
	server->viewport_set_active(viewport, true);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 64, 64), 0);
	server->viewport_set_scenario(viewport, scenario);
	server->viewport_set_shadow_atlas_size(viewport, 1024);
	const RID camera = server->camera_create();
	server->camera_set_perspective(camera, 70, 0.05, 100);
	server->viewport_attach_camera(viewport, camera);

	// The light shines along -z, the way the camera looks.
	const RID light = resource(VS::INSTANCE_LIGHT);
	backend.directional_lights.insert(light);
	backend.shadowed_lights.insert(light);
	backend.directional_shadow_modes[light] = VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS;
	// With the camera's near plane at 0.05 this leaves a shadowed depth of 50, so the split
	// offsets turn into round numbers.
	backend.light_params[std::make_pair(light, int(VS::LIGHT_PARAM_SHADOW_MAX_DISTANCE))] = 50.05;
	backend.light_params[std::make_pair(light, int(VS::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET))] = 0.1;
	backend.light_params[std::make_pair(light, int(VS::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET))] = 0.2;
	backend.light_params[std::make_pair(light, int(VS::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET))] = 0.5;
	server->instance_create2(light, scenario);

	const RID in_view = place(Vector3(0, 0, -3), 1);
	// Behind the camera but between it and the light: still a caster.
	const RID toward_light = place(Vector3(0, 0, 30), 2);
	// Past the shadowed depth, on the side away from the light.
	const RID beyond = place(Vector3(0, 0, -300), 3);
	// Within the shadowed depth but 500 to the side, so no split may pick it up.
	const RID aside = place(Vector3(500, 0, -3), 4);

	struct Case {
		const char *name;
		bool blend;
	};
	// The splits end at a tenth, a fifth and half of the depth from 0.05 to
	// 50.05, then at its end; with
	// blending each split starts where the one before it started.
	for (const Case &c : { Case{ "plain", false }, Case{ "blended", true } }) {
		SCOPED_TRACE(c.name);
		if (c.blend) {
			backend.blended_splits.insert(light);
		}
		backend.calls.clear();
		server->draw(false, 0);
		const std::vector<tandu_test::BackendCall> transforms = backend.of("scene.light_instance_set_shadow_transform");
		ASSERT_EQ(transforms.size(), 4u);
		// 0.05 + 50 * 0.1 = 5.05, then 10.05 and 25.05 in the same way. The last split ends at the
		// shadow distance and not at the camera's far plane of 100.
		const float ends[4] = { 5.05, 10.05, 25.05, 50.05 };
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(transforms[i].value, i);
			EXPECT_NEAR(transforms[i].color.r, ends[i], 1e-3);
			EXPECT_EQ(transforms[i].color.g, 0);
		}
		// The first split is the measure for the others, so its bias scale is 1.
		EXPECT_EQ(transforms[0].color.b, 1);
		// Later splits cover more of the view, so their bias grows.
		EXPECT_GT(transforms[1].color.b, 1);
		EXPECT_GT(transforms[3].color.b, transforms[2].color.b);

		const std::vector<tandu_test::BackendCall> shadows = backend.of("scene.render_shadow");
		ASSERT_EQ(shadows.size(), 4u);
		std::set<const RasterizerScene::InstanceBase *> first(shadows[0].instances.begin(), shadows[0].instances.end());
		EXPECT_TRUE(first.count(instance(in_view)));
		EXPECT_TRUE(first.count(instance(toward_light)));
		for (const tandu_test::BackendCall &call : shadows) {
			for (const RasterizerScene::InstanceBase *ins : call.instances) {
				EXPECT_NE(ins, instance(beyond));
				EXPECT_NE(ins, instance(aside));
			}
		}
	}

	// A light without shadows is still listed.
	backend.shadowed_lights.erase(light);
	backend.calls.clear();
	server->draw(false, 0);
	EXPECT_EQ(backend.count("scene.render_shadow"), 0u);
	const std::vector<tandu_test::BackendCall> renders = backend.of("scene.render_scene");
	ASSERT_EQ(renders.size(), 1u);
	EXPECT_EQ(renders[0].lights, 1);
}

TEST_F(SceneTest, HeadsetEyesAreCulledTogetherAndDrawnInTurn) {
	// Nothing here hands this object to the rendering server, which has to find it by itself for
	// as long as it lives, that is until the test ends.
	ARVRServer arvr;
	Ref<TestHeadset> headset;
	headset.instance();
	arvr.set_primary_interface(headset);
	// Lifts both eyes to y = 1, which is why the meshes below are placed at that height.
	arvr.set_world_origin(Transform(Basis(), Vector3(0, 1, 0)));

	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, 64, 64);
	server->viewport_set_active(viewport, true);
	server->viewport_attach_to_screen(viewport, Rect2(0, 0, 64, 64), 0);
	server->viewport_set_scenario(viewport, scenario);
	server->viewport_set_use_arvr(viewport, true);
	const RID camera = server->camera_create();
	server->camera_set_perspective(camera, 70, 0.05, 100);
	server->viewport_attach_camera(viewport, camera);
	const RID render_target = DodazoRuzuduGlobals::viewport->get_viewport(viewport)->render_target;

	// tan(30 degrees) * 10 = 5.77: the right eye's frustum reaches x = 6.02 at
	// depth 10, the left eye's only 5.52.
	const RID right_only = place(Vector3(5.8, 1, -10), 1);
	const RID outside = place(Vector3(6.4, 1, -10), 2);

	backend.calls.clear();
	server->draw(false, 0);
	// One culling for both eyes, two renders from each eye's place.
	EXPECT_EQ(backend.count("scene.set_scene_pass"), 1u);
	const std::vector<tandu_test::BackendCall> renders = backend.of("scene.render_scene");
	ASSERT_EQ(renders.size(), 2u);
	// The recorder puts the camera's position into the colour, x, y and z as r, g and b.
	EXPECT_EQ(renders[0].color, Color(-0.25, 1, 0));
	EXPECT_EQ(renders[1].color, Color(0.25, 1, 0));
	for (const tandu_test::BackendCall &call : renders) {
		EXPECT_EQ(call.instances, (std::vector<const RasterizerScene::InstanceBase *>{ instance(right_only) }));
	}
	(void)outside;
	EXPECT_EQ(headset->commits, (std::vector<std::pair<int, RID>>{ { ARVRInterface::EYE_LEFT, render_target }, { ARVRInterface::EYE_RIGHT, render_target } }));
	EXPECT_GE(arvr.get_last_commit_usec(), arvr.get_last_process_usec());
	EXPECT_EQ(arvr.get_last_frame_usec(), arvr.get_last_commit_usec() - arvr.get_last_process_usec());
	// The headset shows the image itself, at its own size.
	EXPECT_EQ(backend.count("blit_render_target_to_screen"), 0u);
	EXPECT_EQ(DodazoRuzuduGlobals::viewport->get_viewport(viewport)->width, 32);

	// A single-eye headset renders one mono view.
	headset->stereo = false;
	headset->commits.clear();
	backend.calls.clear();
	server->draw(false, 0);
	EXPECT_EQ(backend.count("scene.render_scene"), 1u);
	EXPECT_EQ(headset->commits, (std::vector<std::pair<int, RID>>{ { ARVRInterface::EYE_MONO, render_target } }));

	// Without a headset the viewport draws its camera as usual.
	arvr.clear_primary_interface_if(headset);
	backend.calls.clear();
	server->draw(false, 0);
	EXPECT_EQ(backend.count("blit_render_target_to_screen"), 1u);
}

} // namespace
