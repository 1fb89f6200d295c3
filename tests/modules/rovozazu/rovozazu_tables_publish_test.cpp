#include "core/os/pause_points.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A reload publishes a script's new functions in two steps: the script's
// tables are swapped, and the call records' epoch is moved so that no call
// site goes on calling an old function from its record. A call made between
// the two (on another thread, or from the reload itself) must not leave a
// record that names an old function as new: once the old functions are
// freed, every later call from that site would run freed code.

namespace tables_publish_test {

class ROVozazuTablesPublish : public ::tandu_test::ROVozazuSceneSuite {};

std::string target_source(int p_generation) {
	const std::string g = std::to_string(p_generation);
	return "func f():\n\treturn " + g + "\nfunc own():\n\treturn f()\n";
}

// Runs at the point, once, on the thread that reaches it.
std::function<void()> at_half_published;

void half_published_hook(PausePoints::Point p_point, const String &) {
	if (p_point == PausePoints::SCRIPT_TABLES_HALF_PUBLISHED && at_half_published) {
		std::function<void()> run;
		run.swap(at_half_published);
		run();
	}
}

TEST_F(ROVozazuTablesPublish, ACallBetweenTheTwoStepsLeavesNoRecordOfAnOldFunction) {
	struct Case {
		const char *name;
		// The call, on the caller's object or the target's.
		std::function<Variant(Variant &, Variant &)> call;
	};
	const Case cases[] = {
		{ "another script's call of the function", [](Variant &caller, Variant &target) { return caller.call("other", target); } },
		{ "the class's own call of it", [](Variant &, Variant &target) { return target.call("own"); } },
	};
	Ref<ROVozazu> caller_script = ::tandu_test::compiled_rovozazu("func other(t):\n\treturn t.f()\n");
	ASSERT_TRUE(caller_script.is_valid());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(target_source(1));
		ASSERT_TRUE(script.is_valid());
		Variant::CallError ce;
		Variant target = script->_new(nullptr, 0, ce);
		Variant caller = caller_script->_new(nullptr, 0, ce);
		// The site's record is made.
		ASSERT_EQ(int(c.call(caller, target)), 1);

		int between = 0;
		at_half_published = [&]() { between = int(c.call(caller, target)); };
		PausePoints::set_hook(half_published_hook);
		script->set_source_code(String::utf8(target_source(2).c_str()));
		const Error reloaded = script->reload(true);
		PausePoints::set_hook(nullptr);
		ASSERT_EQ(reloaded, OK);
		EXPECT_FALSE(at_half_published) << "the reload never reached the point";
		// Either source, whole.
		EXPECT_TRUE(between == 1 || between == 2) << between;
		// The old functions are gone: the site calls the new one.
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(int(c.call(caller, target)), 2);
		}
		EXPECT_EQ(ROVozazuFunction::get_retired_count(), 0);
	}
}

} // namespace tables_publish_test
