#include "core/project_run_warnings.h"

#include "core/engine.h"
#include "core/ustring.h"
#include "object_model_env.h"
#include "support/engine_frame_stepper.h"

#include <gtest/gtest.h>

namespace {

class ProjectRunWarningsTest : public ::testing::Test {
protected:
	void SetUp() override {
		tandu_test::setup_object_model();
		ProjectRunWarnings::start_run(false);
	}
	void TearDown() override { ProjectRunWarnings::end_run(); }
};

} // namespace

TEST_F(ProjectRunWarningsTest, AnErrorIsToldInItsFirstFrameOnly) {
	Engine engine;
	EngineFrameStepper::set(engine, 10, 10, false);
	// Every one of a loop in the first frame is told...
	EXPECT_FALSE(ProjectRunWarnings::is_repeat("repeat test: missing node"));
	EXPECT_FALSE(ProjectRunWarnings::is_repeat("repeat test: missing node"));
	// ...and none in a later frame, idle or physics.
	EngineFrameStepper::set(engine, 10, 11, false);
	EXPECT_TRUE(ProjectRunWarnings::is_repeat("repeat test: missing node"));
	EngineFrameStepper::set(engine, 11, 11, true);
	EXPECT_TRUE(ProjectRunWarnings::is_repeat("repeat test: missing node"));
	// Another error is its own.
	EXPECT_FALSE(ProjectRunWarnings::is_repeat("repeat test: failed call"));
	// Outside a run: everything is told.
	ProjectRunWarnings::end_run();
	EXPECT_FALSE(ProjectRunWarnings::is_repeat("repeat test: missing node"));
}

// Errors whose texts change every frame (a value in them) must not grow the
// table for good: past its bound new errors are told every time.
TEST_F(ProjectRunWarningsTest, ErrorsWithChangingTextsDoNotGrowWithoutBound) {
	Engine engine;
	for (int i = 0; i < 5000; i++) {
		EngineFrameStepper::set(engine, 0, i, false);
		EXPECT_FALSE(ProjectRunWarnings::is_repeat("bound test: index " + itos(i)));
	}
	EngineFrameStepper::set(engine, 0, 6000, false);
	EXPECT_FALSE(ProjectRunWarnings::is_repeat("bound test: late"));
	EngineFrameStepper::set(engine, 0, 6001, false);
	EXPECT_FALSE(ProjectRunWarnings::is_repeat("bound test: late"));
	// Those kept before the bound are still held back.
	EXPECT_TRUE(ProjectRunWarnings::is_repeat("bound test: index 0"));
}
