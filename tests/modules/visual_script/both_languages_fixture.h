#pragma once

// The fixture of the tests where ROVozazu scripts and visual scripts meet:
// both languages registered, and ROVozazu's started, once for a suite.

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/visual_script/register_types.h"

#include <gtest/gtest.h>

namespace visual_script_test {

class BothLanguagesTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_visual_script_types();
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	static void TearDownTestSuite() {
		unregister_rovozazu_types();
		unregister_visual_script_types();
	}
};

} // namespace visual_script_test
