#pragma once

// The scene classes and text formats, brought up once for the scene targets.
// In the replay build they are taken down again before the core, so that no
// object outlives the object database. The libFuzzer build has no such end:
// there the default theme is let go of at exit, before the static handles
// that install it are destroyed, while a rendering server can still take
// back its textures.

#include "core/project_settings.h"
#include "scene/register_scene_types.h"
#include "support/scene_types_server.h"
#include "scene/resources/resource_format_text.h"

#ifndef TANDU_LIBFUZZER
#include <gtest/gtest.h>
#else
#include "scene/resources/default_theme/default_theme.h"

#include <cstdlib>
#endif

namespace tandu_fuzz {

#ifndef TANDU_LIBFUZZER
class SceneTypesTeardown : public ::testing::EmptyTestEventListener {
public:
	ProjectSettings *settings = nullptr;
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override {
		tandu_test::unregister_scene_types_with_server();
		if (settings) {
			memdelete(settings);
		}
	}
};
#else
inline void clear_default_theme_at_exit() {
	tandu_test::with_rendering_server([] { clear_default_theme(); });
}
#endif

inline void ensure_scene_types() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	if (ResourceFormatLoaderText::singleton) {
		return;
	}
	ProjectSettings *settings = nullptr;
	if (!ProjectSettings::get_singleton()) {
		settings = memnew(ProjectSettings);
	}
	tandu_test::register_scene_types_with_server();
#ifndef TANDU_LIBFUZZER
	SceneTypesTeardown *teardown = new SceneTypesTeardown;
	teardown->settings = settings;
	::testing::UnitTest::GetInstance()->listeners().Append(teardown);
#else
	// The settings live as long as the fuzzing process.
	(void)settings;
	// Registered after the static handles were made, so it runs first.
	atexit(clear_default_theme_at_exit);
#endif
}

} // namespace tandu_fuzz
