/*
 * Checks lights, reflection probes and lightmap captures as the storage records them: who is told
 * of a change, which bounds each kind gives, and which input is refused. The notification test
 * links an instance to a light, calls one setter, and compares the light's version with the count
 * the instance kept. The other tests call setters and read the values back through getters or
 * straight from the owners' records. Refused calls are followed by a second reading, since a
 * refusal must leave the record as it was.
 */
#include "gles2_test_fixture.h"

#include <functional>

using namespace tandu_test;

namespace {

using StorageGLES2Lights = GLES2Test;

// Stands in for a scene instance and counts what it is told. The storage pointer has to be set
// before the base is freed, because base_removed() calls through it.
struct NotedInstance : public RasterizerScene::InstanceBase {
	RasterizerStorageGLES2 *storage = nullptr;
	int aabb_changes = 0;
	int removals = 0;
	void base_removed() override {
		removals++;
		// The dependency is removed while base still holds the handle, since that handle names the
		// list to leave; clearing base first would pass an empty RID.
		storage->instance_remove_dependency(base, this);
		base = RID();
	}
	// A bool adds 0 or 1, so only notices that concern the bounds are counted.
	void base_changed(bool p_aabb, bool p_materials) override { aabb_changes += p_aabb; }
};

// Which light setters change the version and tell the instances.
TEST_F(StorageGLES2Lights, SettersThatNotify) {
	typedef DodazoRuzudu V;
	struct Case {
		const char *name;
		std::function<void(RasterizerStorageGLES2 *, RID)> set;
		bool notifies;
	} cases[] = {
		{ "range", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_param(l, V::LIGHT_PARAM_RANGE, 5); }, true },
		{ "spot angle", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_param(l, V::LIGHT_PARAM_SPOT_ANGLE, 30); }, true },
		{ "shadow bias", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_param(l, V::LIGHT_PARAM_SHADOW_BIAS, 0.2); }, true },
		{ "energy", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_param(l, V::LIGHT_PARAM_ENERGY, 2); }, false },
		{ "colour", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_color(l, Color(1, 0, 0)); }, false },
		{ "shadow", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_shadow(l, true); }, true },
		{ "cull mask", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_cull_mask(l, 1); }, true },
		{ "negative", [](RasterizerStorageGLES2 *s, RID l) { s->light_set_negative(l, true); }, false },
		{ "omni shadow mode", [](RasterizerStorageGLES2 *s, RID l) { s->light_omni_set_shadow_mode(l, V::LIGHT_OMNI_SHADOW_CUBE); }, true },
		{ "blend splits", [](RasterizerStorageGLES2 *s, RID l) { s->light_directional_set_blend_splits(l, true); }, true },
		{ "depth range", [](RasterizerStorageGLES2 *s, RID l) { s->light_directional_set_shadow_depth_range_mode(l, V::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case gets a new light and instance, so the version starts at 0 and a count of 1 can
		// come only from the setter under test.
		RID light = storage->light_create(V::LIGHT_OMNI);
		NotedInstance instance;
		instance.storage = storage;
		instance.base = light;
		instance.base_type = storage->get_base_type(light);
		ASSERT_EQ(instance.base_type, V::INSTANCE_LIGHT);
		storage->instance_add_dependency(light, &instance);
		c.set(storage, light);
		EXPECT_EQ(storage->light_get_version(light), c.notifies ? 1u : 0u);
		EXPECT_EQ(instance.aabb_changes, c.notifies ? 1 : 0);
		// The light is freed while the instance is still linked. This is what calls
		// base_removed(), which unlinks the instance before it goes out of scope at the end of the
		// loop body.
		storage->free(light);
		EXPECT_EQ(instance.removals, 1);
	}
}

TEST_F(StorageGLES2Lights, BoundsByKind) {
	typedef DodazoRuzudu V;
	RID omni = storage->light_create(V::LIGHT_OMNI);
	// A new omni light reaches 1 in each direction, which gives a box from -1 to 1 with size 2.
	EXPECT_EQ(storage->light_get_aabb(omni), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	RID spot = storage->light_create(V::LIGHT_SPOT);
	storage->light_set_param(spot, V::LIGHT_PARAM_RANGE, 10);
	const AABB cone = storage->light_get_aabb(spot);
	// With range 10 and the spot angle left at its default, the box runs from -10 to 10 in x but
	// is only 10 deep in z, as a spot shines to one side.
	EXPECT_NEAR(cone.position.x, -10, 1e-4);
	EXPECT_NEAR(cone.size.x, 20, 1e-4);
	EXPECT_NEAR(cone.size.z, 10, 1e-4);
	RID directional = storage->light_create(V::LIGHT_DIRECTIONAL);
	// A directional light has no place or reach, so its box is empty.
	EXPECT_EQ(storage->light_get_aabb(directional), AABB());
	// 15 equals LIGHT_PARAM_MAX, the first index past the last parameter.
	EXPECT_REPORTS(storage->light_set_param(omni, V::LightParam(15), 1), "Index p_param=15 out of size (DodazoRuzudu::LIGHT_PARAM_MAX=15)");

	RID probe = storage->reflection_probe_create();
	storage->reflection_probe_set_extents(probe, Vector3(2, 3, 4));
	storage->reflection_probe_set_origin_offset(probe, Vector3(9, 9, 9));
	// Extents are half sizes: (2, 3, 4) gives a corner at (-2, -3, -4) and a size of (4, 6, 8).
	// The origin offset of 9 does not move the box.
	EXPECT_EQ(storage->reflection_probe_get_aabb(probe), AABB(Vector3(-2, -3, -4), Vector3(4, 6, 8)));
	EXPECT_EQ(storage->reflection_probe_get_cull_mask(probe), 0xFFFFFu);
	EXPECT_EQ(storage->get_base_type(probe), V::INSTANCE_REFLECTION_PROBE);

	storage->free(omni);
	storage->free(spot);
	storage->free(directional);
	storage->free(probe);
}

TEST_F(StorageGLES2Lights, CaptureOctreeBytes) {
	RID capture = storage->lightmap_capture_create();
	EXPECT_EQ(storage->get_base_type(capture), DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE);
	PoolVector<uint8_t> cells;
	// Two whole cells of 72 bytes. Rising byte values make a shifted or shortened copy show up in
	// the last byte.
	ASSERT_EQ(cells.resize(144), OK);
	for (int i = 0; i < 144; i++) {
		cells.write()[i] = uint8_t(i);
	}
	storage->lightmap_capture_set_octree(capture, cells);
	EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture)->size(), 2);
	PoolVector<uint8_t> back = storage->lightmap_capture_get_octree(capture);
	ASSERT_EQ(back.size(), 144);
	EXPECT_EQ(back[143], 143);

	PoolVector<uint8_t> bad;
	// 100 bytes are one cell and 28 bytes over, so the size is no multiple of a cell. The two
	// cells stored before must survive the refusal.
	ASSERT_EQ(bad.resize(100), OK);
	EXPECT_REPORTS(storage->lightmap_capture_set_octree(capture, bad), "Condition ' p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0 ' is true.");
	EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture)->size(), 2);
	storage->free(capture);
}

// Values that are no number, given to the server directly, are refused and
// the records keep what they had: each went into the light and probe
// uniforms, or the bounds, as it was.
TEST_F(StorageGLES2Lights, ValuesThatAreNoNumberAreRefused) {
	typedef DodazoRuzudu V;
	RID light = storage->light_create(V::LIGHT_SPOT);
	RID probe = storage->reflection_probe_create();
	const RasterizerStorageGLES2::Light *l = storage->light_owner.getornull(light);
	const RasterizerStorageGLES2::ReflectionProbe *p = storage->reflection_probe_owner.getornull(probe);
	// The lambda below reads through both pointers, so the test stops here if either is null.
	ASSERT_TRUE(l && p);
	// Takes a snapshot of each value the calls below aim at. The light's version is in it too, so
	// a refused setter that still bumped the version would be noticed.
	auto held = [&]() {
		std::vector<float> out(l->param, l->param + V::LIGHT_PARAM_MAX);
		out.insert(out.end(), { l->color.r, l->color.a, l->shadow_color.g, float(l->version), p->intensity, p->interior_ambient.b, p->interior_ambient_energy, p->interior_ambient_probe_contrib, p->max_distance, p->extents.y, p->origin_offset.z });
		return out;
	};
	const float n = NAN, inf = INFINITY;
	// Each call puts NaN or an infinity in one component, and held() reads that same component:
	// the y of the extents, the z of the origin offset, the green of the shadow colour.
	const std::function<void()> calls[] = {
		[&] { storage->light_set_color(light, Color(n, 1, 1)); },
		[&] { storage->light_set_shadow_color(light, Color(0, inf, 0)); },
		[&] { storage->light_set_param(light, V::LIGHT_PARAM_ENERGY, n); },
		[&] { storage->light_set_param(light, V::LIGHT_PARAM_RANGE, inf); },
		[&] { storage->light_set_param(light, V::LIGHT_PARAM_SPOT_ANGLE, -inf); },
		[&] { storage->reflection_probe_set_intensity(probe, n); },
		[&] { storage->reflection_probe_set_interior_ambient(probe, Color(0, 0, n)); },
		[&] { storage->reflection_probe_set_interior_ambient_energy(probe, inf); },
		[&] { storage->reflection_probe_set_interior_ambient_probe_contribution(probe, n); },
		[&] { storage->reflection_probe_set_max_distance(probe, n); },
		[&] { storage->reflection_probe_set_extents(probe, Vector3(1, n, 1)); },
		[&] { storage->reflection_probe_set_origin_offset(probe, Vector3(0, 0, -inf)); },
	};
	expect_refused_as_not_finite(calls, held);
	storage->free(light);
	storage->free(probe);
}

} // namespace
