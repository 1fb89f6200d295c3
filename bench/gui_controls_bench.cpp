// GUI controls of buttons, ranges and labels:
// - a label's layout rebuild of a paragraph of 1,000 characters against the
//   floor of a plain loop summing the same characters' rounded-up advances
//   (the rebuild also finds the breaks and records the words);
// - set_value on a range shared by 8 scroll bars inside a tree, each telling
//   a listener, against the floor of a plain store and 8 direct calls.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "scene/gui/label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

namespace {

const int LABEL_BENCH_CHARS = 1000;
const int SHARED_RANGES = 8;

Ref<BitmapFont> label_bench_font() {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(16);
	font->set_ascent(12);
	for (CharType c = 32; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 16), Size2(), 5 + c % 4 + 0.5f);
	}
	return font;
}

String label_bench_text() {
	String text;
	const char *words[] = { "the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dogs " };
	for (int i = 0; text.length() < LABEL_BENCH_CHARS; i++) {
		text += words[i % 8];
	}
	return text.substr(0, LABEL_BENCH_CHARS);
}

void label_rebuild(benchmark::State &state) {
	bench_ensure_gui();
	Ref<Theme> theme;
	theme.instance();
	theme->set_font("font", "Label", label_bench_font());
	Ref<StyleBoxEmpty> box;
	box.instance();
	theme->set_stylebox("normal", "Label", box);
	Label *label = memnew(Label);
	label->set_theme(theme);
	label->set_size(Size2(300, 100));
	label->set_autowrap(true);
	label->set_text(label_bench_text());
	for (auto _ : state) {
		// A theme change marks the layout dirty, the size query rebuilds it.
		label->notification(Control::NOTIFICATION_THEME_CHANGED);
		benchmark::DoNotOptimize(label->get_minimum_size());
	}
	state.SetItemsProcessed(state.iterations() * LABEL_BENCH_CHARS);
	memdelete(label);
}

void label_advance_sum_floor(benchmark::State &state) {
	bench_ensure_gui();
	const Ref<BitmapFont> font = label_bench_font();
	const String text = label_bench_text();
	for (auto _ : state) {
		int sum = 0;
		for (int i = 0; i < text.length(); i++) {
			sum += int(Math::ceil(font->get_char_size(text[i], i + 1 < text.length() ? text[i + 1] : 0).x));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * LABEL_BENCH_CHARS);
}

// Counts the notifications, as an owner of a scroll bar would react.
struct SharedRangeCounter {
	int calls = 0;
	void on_value(double p_value) { calls++; }
};

void shared_range_set_value(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(1024, 600), false);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	HScrollBar *bars[SHARED_RANGES];
	for (int i = 0; i < SHARED_RANGES; i++) {
		bars[i] = memnew(HScrollBar);
		tree->get_root()->add_child(bars[i]);
		if (i) {
			bars[0]->share(bars[i]);
		}
	}
	double v = 0;
	for (auto _ : state) {
		v = v > 50 ? 0 : v + 1;
		bars[0]->set_value(v);
	}
	if (bars[SHARED_RANGES - 1]->get_value() != v) {
		state.SkipWithError("the shared value did not reach every owner");
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void shared_range_store_floor(benchmark::State &state) {
	SharedRangeCounter counters[SHARED_RANGES];
	volatile double stored = 0;
	double v = 0;
	for (auto _ : state) {
		v = v > 50 ? 0 : v + 1;
		stored = v;
		for (SharedRangeCounter &c : counters) {
			c.on_value(stored);
		}
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(counters[0].calls);
}

} // namespace

TANDU_BENCH_FLOOR(label_rebuild_1000_chars, label_rebuild, label_advance_sum_floor);
TANDU_BENCH_FLOOR(range_set_value_shared_by_8, shared_range_set_value, shared_range_store_floor);
