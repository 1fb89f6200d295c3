#pragma once

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/scene_test_util.h"

#include <gtest/gtest.h>

#include <string>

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

// A script of the source, compiled; null when it does not compile.
inline Ref<ROVozazu> compiled_rovozazu(const std::string &p_source) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(p_source.c_str()));
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

class ROVozazuSceneSuite : public ::testing::Test {
protected:
	static void SetUpTestSuite() { start_rovozazu_for_scenes(); }
	static void TearDownTestSuite() { stop_rovozazu_for_scenes(); }
};

} // namespace tandu_test
