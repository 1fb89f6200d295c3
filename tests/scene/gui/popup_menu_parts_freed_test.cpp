// A popup menu whose own submenu timer a script freed (get_children hands
// it out): the delay is still kept and read back, and nothing reaches the
// freed timer.

#include "scene/scene_test_util.h"

#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace popup_menu_parts_freed_test {

class PopupMenuPartsFreed : public SceneTest {};

TEST_F(PopupMenuPartsFreed, TheDelayOutlivesTheMenusTimer) {
	PopupMenu *menu = memnew(PopupMenu);
	Timer *timer = nullptr;
	for (int i = 0; i < menu->get_child_count(); i++) {
		if (Timer *t = Object::cast_to<Timer>(menu->get_child(i))) {
			timer = t;
		}
	}
	ASSERT_NE(timer, nullptr);
	menu->set_submenu_popup_delay(0.25);
	EXPECT_FLOAT_EQ(timer->get_wait_time(), 0.25f);
	timer->call("free");
	const struct {
		float set;
		float read;
	} rows[] = { { 0.5f, 0.5f }, { 0, 0.01f }, { NAN, 0.01f }, { 2, 2 } };
	for (const auto &row : rows) {
		EXPECT_NO_REPORT(menu->set_submenu_popup_delay(row.set));
		EXPECT_FLOAT_EQ(menu->get_submenu_popup_delay(), row.read);
	}
	memdelete(menu);
}

} // namespace popup_menu_parts_freed_test
