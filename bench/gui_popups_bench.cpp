// GUI popups: opening a menu of 200 items (popup, measuring its minimum
// size, one idle frame that draws it, closing it) against the floor of
// measuring the same 200 strings in the same font. The menu also walks its
// items for the accelerators and check icons and records its draw commands.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

namespace {

const int MENU_BENCH_ITEMS = 200;

Ref<BitmapFont> menu_bench_font() {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(14);
	font->set_ascent(11);
	for (CharType c = 32; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 14), Size2(), 5 + c % 4);
	}
	return font;
}

String menu_bench_text(int p_item) {
	return "Menu entry number " + itos(p_item);
}

void menu_open(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(1024, 4096), false);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Ref<Theme> theme;
	theme.instance();
	theme->set_font("font", "PopupMenu", menu_bench_font());
	for (const char *box : { "panel", "hover", "separator", "labeled_separator_left", "labeled_separator_right" }) {
		Ref<StyleBoxEmpty> empty;
		empty.instance();
		theme->set_stylebox(box, "PopupMenu", empty);
	}
	PopupMenu *menu = memnew(PopupMenu);
	menu->set_theme(theme);
	tree->get_root()->add_child(menu);
	for (int i = 0; i < MENU_BENCH_ITEMS; i++) {
		menu->add_item(menu_bench_text(i), i);
	}
	MessageQueue::get_singleton()->flush();
	for (auto _ : state) {
		menu->popup();
		menu->set_size(menu->get_combined_minimum_size());
		tree->idle(0.016f);
		menu->hide();
	}
	state.SetItemsProcessed(state.iterations() * MENU_BENCH_ITEMS);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void menu_measure_floor(benchmark::State &state) {
	bench_ensure_gui();
	const Ref<BitmapFont> font = menu_bench_font();
	Vector<String> texts;
	for (int i = 0; i < MENU_BENCH_ITEMS; i++) {
		texts.push_back(menu_bench_text(i));
	}
	for (auto _ : state) {
		float width = 0;
		for (int i = 0; i < texts.size(); i++) {
			width = MAX(width, font->get_string_size(texts[i]).x);
		}
		benchmark::DoNotOptimize(width);
	}
	state.SetItemsProcessed(state.iterations() * MENU_BENCH_ITEMS);
}

} // namespace

TANDU_BENCH_FLOOR(menu_open_200_items, menu_open, menu_measure_floor);
