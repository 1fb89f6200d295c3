// Random event streams into every button kind (the menu and option buttons
// opening their lists) through a root viewport: mouse
// presses and releases of any index inside and outside, motion, accept keys
// with echoes, a shortcut key, focus loss, hiding, disabling, group changes
// and mode switches between events. The press state must stay consistent:
// a valid draw mode and no press in progress while disabled. Input: one
// operation byte and one operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/base_button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/shortcut.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int BUTTON_EVENTS_MAX_STEPS = 256;

const char *const BUTTON_EVENT_KINDS[] = { "Button", "ToolButton", "CheckBox", "CheckButton", "LinkButton", "TextureButton", "MenuButton", "OptionButton" };
constexpr int BUTTON_EVENT_KIND_COUNT = sizeof(BUTTON_EVENT_KINDS) / sizeof(BUTTON_EVENT_KINDS[0]);

} // namespace

TANDU_FUZZ_TARGET(button_events) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	InputMap *input_map = InputMap::get_singleton() ? nullptr : memnew(InputMap);
	if (input_map) {
		input_map->load_default();
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	Ref<ButtonGroup> group;
	group.instance();
	Ref<ShortCut> shortcut;
	shortcut.instance();
	Ref<InputEventKey> ctrl_s;
	ctrl_s.instance();
	ctrl_s->set_scancode(KEY_S);
	ctrl_s->set_control(true);
	shortcut->set_shortcut(ctrl_s);

	BaseButton *buttons[BUTTON_EVENT_KIND_COUNT];
	for (int i = 0; i < BUTTON_EVENT_KIND_COUNT; i++) {
		buttons[i] = Object::cast_to<BaseButton>(ClassDB::instance(BUTTON_EVENT_KINDS[i]));
		buttons[i]->set_position(Point2(4 + 31 * i, 10));
		buttons[i]->set_size(Size2(28, 30));
		buttons[i]->set_shortcut(shortcut);
		root->add_child(buttons[i]);
	}
	// The menu and option buttons open lists that the events then reach.
	for (int i = 0; i < 3; i++) {
		Object::cast_to<MenuButton>(buttons[BUTTON_EVENT_KIND_COUNT - 2])->get_popup()->add_item("entry", i);
		Object::cast_to<OptionButton>(buttons[BUTTON_EVENT_KIND_COUNT - 1])->add_item("choice");
	}

	for (size_t at = 0; at + 2 <= size && at / 2 < BUTTON_EVENTS_MAX_STEPS; at += 2) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		BaseButton *b = buttons[arg % BUTTON_EVENT_KIND_COUNT];
		switch (op % 12) {
			case 0:
			case 1: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + (arg >> 5) % 3);
				mb->set_pressed(op % 12 == 0);
				const Point2 pos(arg, (arg & 16) ? 20 : 60);
				mb->set_position(pos);
				mb->set_global_position(pos);
				tree->input_event(mb);
			} break;
			case 2: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				const Point2 pos(arg, (arg & 1) ? 20 : 90);
				mm->set_position(pos);
				mm->set_global_position(pos);
				tree->input_event(mm);
			} break;
			case 3:
			case 4: {
				Ref<InputEventKey> k;
				k.instance();
				k->set_scancode((arg & 1) ? KEY_ENTER : KEY_SPACE);
				k->set_pressed(op % 12 == 3);
				k->set_echo(arg & 2);
				tree->input_event(k);
			} break;
			case 5: {
				Ref<InputEventKey> k;
				k.instance();
				k->set_scancode(KEY_S);
				k->set_control(arg & 1);
				k->set_pressed(true);
				tree->input_event(k);
			} break;
			case 6:
				b->grab_focus();
				break;
			case 7:
				b->set_visible(arg & 8);
				break;
			case 8:
				b->set_disabled(arg & 8);
				break;
			case 9:
				b->set_button_group((arg & 8) ? group : Ref<ButtonGroup>());
				break;
			case 10:
				b->set_toggle_mode(arg & 8);
				b->set_action_mode(BaseButton::ActionMode((arg >> 4) & 1));
				break;
			default:
				b->set_pressed(arg & 8);
				break;
		}
		for (BaseButton *each : buttons) {
			const int mode = each->get_draw_mode();
			if (mode < BaseButton::DRAW_NORMAL || mode > BaseButton::DRAW_HOVER_PRESSED) {
				abort();
			}
			if (each->is_disabled() && each->is_pressing()) {
				abort();
			}
		}
	}
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	if (input_map) {
		memdelete(input_map);
	}
	return 0;
}
