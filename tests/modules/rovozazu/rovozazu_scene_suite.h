#pragma once

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/scene_test_util.h"

#include <gtest/gtest.h>

namespace tandu_test {

// For suites whose scripts extend node classes: the scene types come up
// before the language starts, so that it knows them, and the language goes
// with the suite.
inline void start_rovozazu_for_scenes() {
	ensure_scene_types();
	register_rovozazu_types();
	ROVozazuLanguage::get_singleton()->init();
}

inline void stop_rovozazu_for_scenes() {
	unregister_rovozazu_types();
}

class ROVozazuSceneSuite : public ::testing::Test {
protected:
	static void SetUpTestSuite() { start_rovozazu_for_scenes(); }
	static void TearDownTestSuite() { stop_rovozazu_for_scenes(); }
};

} // namespace tandu_test
