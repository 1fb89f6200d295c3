#pragma once

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/scene_test_util.h"

#include <gtest/gtest.h>

namespace tandu_test {

// A suite whose scripts extend node classes: the scene types come up before
// the language starts, so that it knows them, and the language goes with the
// suite.
class ROVozazuSceneSuite : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ensure_scene_types();
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	static void TearDownTestSuite() {
		unregister_rovozazu_types();
	}
};

} // namespace tandu_test
