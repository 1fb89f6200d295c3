// A popup menu rebuilt from a saved "items" array of any values (any length,
// any types), then driven by a random event stream through a root viewport:
// mouse presses, releases, motion and wheel over and around it, the "ui_*"
// keys, a shortcut key, submenu timeouts, and handlers that remove or clear
// items while the menu reports a choice. The highlighted and pending-submenu
// indices must always name an item or none. Input: a value count, then one
// type byte and one operand byte per value, then one operation byte and one
// operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/shortcut.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstdlib>

namespace {

// Keeps each input quick; a menu of 20 items is enough to reach every path.
constexpr int POPUP_MENU_MAX_VALUES = 200;
constexpr int POPUP_MENU_MAX_STEPS = 256;

// Removes or clears items from inside the menu's signals.
class PopupMenuMutator : public Object {
	TDCLASS(PopupMenuMutator, Object);

public:
	PopupMenu *menu = nullptr;
	int mode = 0;
	void on_pressed(int p_id) {
		const int count = menu->get_item_count();
		if (mode == 1 && count > 0) {
			menu->remove_item(((p_id % count) + count) % count);
		} else if (mode == 2) {
			menu->clear();
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_pressed", &PopupMenuMutator::on_pressed);
	}
};

Variant popup_menu_value(uint8_t p_type, uint8_t p_arg) {
	switch (p_type % 8) {
		case 0:
			return int(p_arg) - 128;
		case 1:
			return bool(p_arg & 1);
		case 2:
			return String((p_arg & 1) ? "Sub" : "item") + itos(p_arg % 5);
		case 3:
			return Variant();
		case 4:
			return float(p_arg) / 7.0f;
		case 5:
			return Vector2(p_arg, -p_arg);
		case 6:
			return (p_arg & 1) ? 2 : 1; // A check kind.
		default:
			return Array();
	}
}

void popup_menu_check(PopupMenu *p_menu) {
	const int count = p_menu->get_item_count();
	if (p_menu->get_current_index() < -1 || p_menu->get_current_index() >= count) {
		abort();
	}
	if (p_menu->get_pending_submenu() < -1 || p_menu->get_pending_submenu() >= count) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(popup_menu) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<PopupMenuMutator>();
		registered = true;
	}
	InputMap *input_map = InputMap::get_singleton() ? nullptr : memnew(InputMap);
	if (input_map) {
		input_map->load_default();
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	PopupMenu *menu = memnew(PopupMenu);
	root->add_child(menu);
	PopupMenu *sub = memnew(PopupMenu);
	sub->set_name("Sub0");
	menu->add_child(sub);
	sub->add_item("inner", 3, KEY_I);
	PopupMenuMutator *mutator = memnew(PopupMenuMutator);
	mutator->menu = menu;
	menu->connect("id_pressed", mutator, "on_pressed");
	menu->connect("index_pressed", mutator, "on_pressed");

	size_t at = 0;
	Array items;
	const int value_count = size > 0 ? MIN(int(data[0]), POPUP_MENU_MAX_VALUES) : 0;
	at = 1;
	for (int i = 0; i < value_count && at + 2 <= size; i++, at += 2) {
		items.push_back(popup_menu_value(data[at], data[at + 1]));
	}
	menu->set("items", items);
	Ref<ShortCut> shortcut;
	shortcut.instance();
	Ref<InputEventKey> ctrl_s;
	ctrl_s.instance();
	ctrl_s->set_scancode(KEY_S);
	ctrl_s->set_control(true);
	shortcut->set_shortcut(ctrl_s);
	menu->add_shortcut(shortcut, 9);
	menu->set_position(Point2(20, 20));
	menu->popup();
	menu->set_size(menu->get_combined_minimum_size());
	popup_menu_check(menu);

	for (int step = 0; at + 2 <= size && step < POPUP_MENU_MAX_STEPS; at += 2, step++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		const Point2 pos(arg, (op >> 4) * 16);
		switch (op % 10) {
			case 0:
			case 1: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + arg % 5);
				mb->set_pressed(op % 10 == 0);
				mb->set_factor(1);
				mb->set_position(pos);
				mb->set_global_position(pos);
				tree->input_event(mb);
			} break;
			case 2: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				mm->set_position(pos);
				mm->set_global_position(pos);
				mm->set_relative(Vector2(arg % 7, 3));
				tree->input_event(mm);
			} break;
			case 3: {
				static const uint32_t keys[] = { KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ESCAPE, KEY_S, KEY_I };
				Ref<InputEventKey> k;
				k.instance();
				k->set_scancode(keys[arg % 8]);
				k->set_control(arg & 8);
				k->set_pressed(!(arg & 16));
				tree->input_event(k);
				menu->activate_item_by_event(k, arg & 32);
			} break;
			case 4:
				tree->idle(0.1f * (arg % 5)); // The submenu timer runs.
				break;
			case 5:
				mutator->mode = arg % 3;
				break;
			case 6:
				if (menu->get_item_count() > 0) {
					menu->remove_item(arg % menu->get_item_count());
				}
				break;
			case 7:
				menu->call("_submenu_timeout");
				break;
			case 8:
				if (!menu->is_visible()) {
					menu->set_position(Point2(arg, arg / 2));
					menu->popup();
				}
				break;
			default:
				menu->add_submenu_item("more", "Sub0", arg);
				break;
		}
		MessageQueue::get_singleton()->flush();
		popup_menu_check(menu);
	}
	MessageQueue::get_singleton()->flush();
	memdelete(mutator);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	if (input_map) {
		memdelete(input_map);
	}
	return 0;
}
