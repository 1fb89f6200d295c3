#include "servers/physics/physics_server_wrap_mt.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics/physics_server_sw.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef PhysicsServer PS;

// Past two batches of the default size, so that a refill comes on top of
// one not yet used up.
const int MADE_ON_THE_THREAD = 150;

// A thread makes bodies of every mode and shapes of every type while the
// main thread goes on with its physics steps: each comes made as asked,
// none twice, and those made ahead and never taken go with the server.
TEST(PhysicsServerWrapMT, AThreadsBodiesAndShapesComeMadeAheadAsAsked) {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 60);
	PhysicsServerWrapMT *wrap = memnew(PhysicsServerWrapMT(memnew(PhysicsServerSW)));
	wrap->init();
	const PS::BodyMode modes[] = { PS::BODY_MODE_STATIC, PS::BODY_MODE_KINEMATIC, PS::BODY_MODE_RIGID, PS::BODY_MODE_CHARACTER };
	// Every type the built-in server makes (it has no cylinder).
	const PS::ShapeType types[] = { PS::SHAPE_PLANE, PS::SHAPE_RAY, PS::SHAPE_SPHERE, PS::SHAPE_BOX, PS::SHAPE_CAPSULE,
		PS::SHAPE_CONVEX_POLYGON, PS::SHAPE_CONCAVE_POLYGON, PS::SHAPE_HEIGHTMAP };
	std::vector<std::pair<RID, int>> bodies, shapes;
	std::vector<RID> refused;
	tandu_test::ReportCapture capture;
	std::atomic<bool> made{ false };
	std::thread maker([&] {
		for (const PS::BodyMode mode : modes) {
			for (int i = 0; i < MADE_ON_THE_THREAD; i++) {
				bodies.push_back({ wrap->body_create(mode, false), mode });
			}
		}
		for (const PS::ShapeType type : types) {
			for (int i = 0; i < MADE_ON_THE_THREAD; i++) {
				shapes.push_back({ wrap->shape_create(type), type });
			}
		}
		// One made asleep is made as asked, not taken from a batch.
		bodies.push_back({ wrap->body_create(PS::BODY_MODE_RIGID, true), PS::BODY_MODE_RIGID });
		// A type the server refuses fails as often as it is asked, once a
		// time, and leaves nothing made ahead.
		for (int i = 0; i < 3; i++) {
			refused.push_back(wrap->shape_create(PS::SHAPE_CYLINDER));
		}
		made = true;
	});
	WITHIN_DEADLINE([&] {
		while (!made) {
			wrap->sync();
			wrap->flush_queries();
			wrap->step(1.0 / 60);
		}
	}());
	WITHIN_DEADLINE(maker.join());

	EXPECT_EQ(capture.messages(), std::vector<std::string>(3, "Method/Function Failed, returning: RID()"));
	for (const RID &rid : refused) {
		EXPECT_FALSE(rid.is_valid());
	}
	std::set<RID> seen;
	for (const std::pair<RID, int> &body : bodies) {
		ASSERT_TRUE(body.first.is_valid());
		EXPECT_TRUE(seen.insert(body.first).second);
		EXPECT_EQ(wrap->body_get_mode(body.first), body.second);
	}
	for (const std::pair<RID, int> &shape : shapes) {
		ASSERT_TRUE(shape.first.is_valid());
		EXPECT_TRUE(seen.insert(shape.first).second);
		EXPECT_EQ(wrap->shape_get_type(shape.first), shape.second);
	}
	EXPECT_EQ(seen.size(), size_t(MADE_ON_THE_THREAD * (std::size(modes) + std::size(types)) + 1));
	for (const RID &rid : seen) {
		wrap->free(rid);
	}
	wrap->finish();
	memdelete(wrap);
	if (own_settings) {
		memdelete(own_settings);
	}
}

} // namespace
