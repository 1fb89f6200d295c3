// A tab bar and a tab container driven by a random event stream through a
// root viewport (presses of both buttons, releases, motion, wheel, drags
// between them), with handlers that remove tabs or free pages while the
// controls report a change, close or click. The current and hovered tabs
// must always name a tab or none. Input: one operation byte and one operand
// byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstdlib>

namespace {

// Builds a fresh scene tree with one Tabs and one TabContainer for each input, then decodes the
// bytes into events and direct calls on them. The controls' signals run TabsMutator::on_tab, which
// can change either control before the emitting call has returned. What it does depends on a mode
// that the input sets and that lasts until another step changes it. After each step the message
// queue is flushed and tabs_check aborts on an index out of range.
constexpr int TABS_FUZZ_MAX_STEPS = 256;

// Removes tabs or frees pages from inside the controls' signals.
class TabsMutator : public Object {
	TDCLASS(TabsMutator, Object);

public:
	Tabs *bar = nullptr;
	TabContainer *container = nullptr;
	// 0 ignores signals, 1 removes a tab from the bar, 2 frees the container's last page.
	int mode = 0;
	void on_tab(int p_tab) {
		if (mode == 1 && bar->get_tab_count() > 0) {
			// The double modulo folds any index, negative ones too, into the current range: with 4
			// tabs, -1 becomes 3 and 6 becomes 2.
			bar->remove_tab(((p_tab % bar->get_tab_count()) + bar->get_tab_count()) % bar->get_tab_count());
		} else if (mode == 2 && container->get_child_count() > 0) {
			Node *page = container->get_child(container->get_child_count() - 1);
			if (Object::cast_to<Control>(page) && !Object::cast_to<Control>(page)->is_set_as_toplevel()) {
				// The page is freed at once, not queued, so the emitting control resumes with that
				// child already gone.
				container->remove_child(page);
				memdelete(page);
			}
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_tab", &TabsMutator::on_tab);
	}
};

// -1 stands for no tab. An empty control may also report 0, so 6 tabs allow -1 to 5 and no tabs
// allow -1 or 0.
void tabs_check(Tabs *p_bar, TabContainer *p_container) {
	const int count = p_bar->get_tab_count();
	if (p_bar->get_current_tab() < -1 || p_bar->get_current_tab() > MAX(count - 1, 0)) {
		abort();
	}
	if (p_bar->get_hovered_tab() < -1 || p_bar->get_hovered_tab() >= MAX(count, 1)) {
		abort();
	}
	if (p_container->get_current_tab() < -1 || p_container->get_current_tab() > MAX(p_container->get_tab_count() - 1, 0)) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(tabs_events) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	// Static because the target runs many times in one process and the class is registered just
	// once.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TabsMutator>();
		registered = true;
	}
	// Stays null when an input map already exists, so the end frees only a map made here.
	InputMap *input_map = InputMap::get_singleton() ? nullptr : memnew(InputMap);
	if (input_map) {
		input_map->load_default();
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	Tabs *bar = memnew(Tabs);
	root->add_child(bar);
	bar->set_position(Point2(0, 0));
	bar->set_size(Size2(200, 30));
	bar->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS);
	bar->set_drag_to_rearrange_enabled(true);
	bar->set_tabs_rearrange_group(1);
	for (int i = 0; i < 6; i++) {
		bar->add_tab("Tab number " + itos(i));
	}
	TabContainer *container = memnew(TabContainer);
	root->add_child(container);
	container->set_position(Point2(0, 100));
	container->set_size(Size2(200, 100));
	container->set_drag_to_rearrange_enabled(true);
	container->set_tabs_rearrange_group(1);
	for (int i = 0; i < 5; i++) {
		ColorRect *page = memnew(ColorRect);
		page->set_name("Page" + itos(i));
		container->add_child(page);
	}
	TabsMutator *mutator = memnew(TabsMutator);
	mutator->bar = bar;
	mutator->container = container;
	for (const char *signal : { "tab_changed", "tab_close", "tab_clicked", "right_button_pressed" }) {
		bar->connect(signal, mutator, "on_tab");
	}
	container->connect("tab_changed", mutator, "on_tab");
	container->connect("tab_selected", mutator, "on_tab");
	MessageQueue::get_singleton()->flush();

	// A trailing odd byte is ignored: 5 bytes give two steps.
	for (size_t at = 0; at + 2 <= size && at / 2 < TABS_FUZZ_MAX_STEPS; at += 2) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		// The high four bits of op pick a row: 0 to 2 (y up to 28) fall on the bar, 8 to 14 (y 112
		// to 196) on the container. An arg of 100 gives x 80.
		const Point2 pos(arg * 0.8f, (op >> 4) * 14);
		switch (op % 8) {
			case 0:
			case 1: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + arg % 5);
				mb->set_pressed(op % 8 == 0);
				mb->set_factor(1);
				mb->set_position(pos);
				mb->set_global_position(pos);
				tree->input_event(mb);
			} break;
			case 2:
			case 3: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				mm->set_position(pos);
				mm->set_global_position(pos);
				// Mask 1 reports the left button as held, whether or not a press came before.
				mm->set_button_mask(op % 8 == 3 ? 1 : 0);
				tree->input_event(mm);
			} break;
			case 4:
				mutator->mode = arg % 3;
				break;
			case 5:
				bar->add_tab("t" + itos(arg));
				break;
			case 6:
				// Mode 2 may have freed every page, and the modulo needs a count above zero.
				if (container->get_tab_count() > 0) {
					container->set_current_tab(arg % container->get_tab_count());
				}
				break;
			case 7:
				tree->idle(0.016f);
				break;
		}
		MessageQueue::get_singleton()->flush();
		tabs_check(bar, container);
	}
	MessageQueue::get_singleton()->flush();
	// The mutator is not a node, so the tree does not free it. It goes first because it holds raw
	// pointers to controls that die with the tree.
	memdelete(mutator);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	if (input_map) {
		memdelete(input_map);
	}
	return 0;
}
