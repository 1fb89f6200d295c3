// A built-in material a script thread makes belongs to that thread until it
// is handed over: the class's flush on the main thread leaves it queued
// while the thread holds it (the thread may still be setting the fields the
// flush reads), and brings it up to date at the first flush after the
// handover. One row per material class with a shared-shader cache.

#include "core/thread_owned_objects.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "scene/scene_test_util.h"
#include "support/recording_visual_server.h"
#include "support/turns.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace tandu_test;

namespace {

struct MaterialRow {
	const char *name;
	std::function<Ref<Material>()> make;
	// A setter whose change the class's flush brings to the server.
	std::function<void(const Ref<Material> &)> change;
	std::function<void()> flush;
};

const MaterialRow material_rows[] = {
	{ "CanvasItemMaterial", [] { return Ref<Material>(memnew(CanvasItemMaterial)); },
			[](const Ref<Material> &p_m) { Ref<CanvasItemMaterial>(p_m)->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD); },
			&CanvasItemMaterial::flush_changes },
	{ "SpatialMaterial", [] { return Ref<Material>(memnew(SpatialMaterial)); },
			[](const Ref<Material> &p_m) { Ref<SpatialMaterial>(p_m)->set_flag(SpatialMaterial::FLAG_UNSHADED, true); },
			&SpatialMaterial::flush_changes },
	{ "ParticlesMaterial", [] { return Ref<Material>(memnew(ParticlesMaterial)); },
			[](const Ref<Material> &p_m) { Ref<ParticlesMaterial>(p_m)->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, true); },
			&ParticlesMaterial::flush_changes },
};

using tandu_test::Turns;

class MaterialBuilderThreadTest : public SceneTest {
protected:
	RecordingVisualServer server;

	void SetUp() override {
		SceneTest::SetUp();
		for (const MaterialRow &row : material_rows) {
			row.flush();
		}
	}
	void TearDown() override {
		for (const MaterialRow &row : material_rows) {
			row.flush();
		}
		SceneTest::TearDown();
	}
};

TEST_F(MaterialBuilderThreadTest, AMaterialAThreadHoldsWaitsForItsHandoverBeforeItsShaderIsSet) {
	for (const MaterialRow &row : material_rows) {
		SCOPED_TRACE(row.name);
		Turns turns;
		Ref<Material> handed;
		RID material;
		std::thread builder([&] {
			const ThreadOwnedObjects::BuilderScope scope;
			Ref<Material> m = row.make();
			material = m->get_rid();
			row.change(m);
			turns.reach(1);
			// The main thread flushes while this thread still holds m.
			turns.wait_for(2);
			row.change(m);
			// Given back as a thread's method returns its result: the end of
			// the scope is the handover.
			handed = m;
		});
		turns.wait_for(1);
		row.flush();
		EXPECT_EQ(server.materials[material].shader, RID()) << "the flush set the shader of a material its thread still holds";
		turns.reach(2);
		WITHIN_DEADLINE(builder.join());

		row.flush();
		EXPECT_NE(server.materials[material].shader, RID()) << "the first flush after the handover left the material without its shader";
		handed.unref();
	}
}

} // namespace
