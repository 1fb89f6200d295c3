// Opening a popup runs handlers at each step: "about_to_show", the resize
// to the bounds asked, the focus given to its first focusable child, the
// dialog's focus on its OK button, the popup's own post-popup notice. A
// game's handler at any of them may free the popup or the control holding
// it: the opening stops there, with no report, and input goes on.

#include "scene/gui/popup_test_util.h"

#include "scene/gui/accept_dialog.h"
#include "scene/gui/button.h"
#include "scene/gui/freeing_stub_instance.h"
#include "scene/gui/popup.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_os.h"
#include "support/test_script.h"

#include <functional>

namespace popup_handler_free_test {

using namespace tandu_test;

class PopupHandlerFreeTest : public GuiInputTest {};

TEST_F(PopupHandlerFreeTest, AHandlerThatFreesThePopupWhileItOpensEndsTheOpening) {
	struct Row {
		const char *name;
		bool dialog;
		// The object whose signal or notice fires, from the popup made.
		std::function<Object *(Popup *)> emitter;
		const char *signal; // or null: the emitter's own notice
		int notice;
	};
	const auto popup_itself = [](Popup *p_popup) -> Object * { return p_popup; };
	const auto first_child = [](Popup *p_popup) -> Object * { return p_popup->get_child(p_popup->get_child_count() - 1); };
	const auto ok_button = [](Popup *p_popup) -> Object * { return static_cast<AcceptDialog *>(p_popup)->get_ok(); };
	const Row rows[] = {
		{ "about_to_show", false, popup_itself, "about_to_show", -1 },
		{ "resized to its bounds", false, popup_itself, "resized", -1 },
		{ "its child given the focus", false, first_child, "focus_entered", -1 },
		{ "its post-popup notice", false, popup_itself, nullptr, Popup::NOTIFICATION_POST_POPUP },
		{ "a dialog's OK button given the focus", true, ok_button, "focus_entered", -1 },
		{ "a dialog's about_to_show", true, popup_itself, "about_to_show", -1 },
	};
	enum Victim {
		THE_POPUP,
		ITS_HOLDER,
	};
	const char *const victim_names[] = { "the popup", "its holder" };
	const int FRAMES_AFTER = 4;

	FreedMemoryPoisonScope poison;
	for (const Row &row : rows) {
		for (Victim victim : { THE_POPUP, ITS_HOLDER }) {
			SCOPED_TRACE(std::string(row.name) + ": frees " + victim_names[victim]);
			Control *holder = add(memnew(Control));
			holder->set_size(Size2(400, 300));
			Popup *popup = row.dialog ? memnew(AcceptDialog) : memnew(Popup);
			if (!row.dialog) {
				Button *child = memnew(Button("In"));
				child->set_focus_mode(Control::FOCUS_ALL);
				popup->add_child(child);
			}
			add(popup, holder);
			popup->set_size(Size2(100, 80));
			Object *emitter = row.emitter(popup);
			ASSERT_NE(emitter, nullptr);
			FreeingStubInstance *script = memnew(FreeingStubInstance("_on"));
			script->notice = row.notice;
			Node *handler = memnew(Node);
			root()->add_child(handler);
			if (row.signal) {
				handler->set_script_instance(script);
				emitter->connect(row.signal, handler, "_on");
			} else {
				emitter->set_script_instance(script);
			}
			settle();

			const ObjectID popup_id = popup->get_instance_id();
			const ObjectID holder_id = holder->get_instance_id();
			script->victim = victim == THE_POPUP ? popup_id : holder_id;
			script->armed = true;
			{
				ReportCapture capture;
				popup->popup(Rect2(20, 30, 160, 120));
				EXPECT_EQ(ObjectDB::get_instance(popup_id), nullptr);
				EXPECT_EQ(ObjectDB::get_instance(holder_id) == nullptr, victim == ITS_HOLDER);
				for (int frame = 0; frame < FRAMES_AFTER; frame++) {
					step();
					settle();
					click(Point2(60, 60));
					key(KEY_ESCAPE, true);
					key(KEY_ESCAPE, false);
				}
				EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			}
			if (row.signal) {
				EXPECT_GE(script->calls, 1);
			}
			EXPECT_EQ(root()->get_modal_stack_top(), nullptr);
			if (Object *left = ObjectDB::get_instance(holder_id)) {
				memdelete(left);
			}
			memdelete(handler);
			settle();
		}
	}
}

} // namespace popup_handler_free_test
