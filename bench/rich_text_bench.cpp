// Rich text: laying out 10,000 lines of BBCode (bold, colour and plain runs)
// and drawing the screenful in view, against the floor of placing the same
// glyphs with a plain loop over their advances. The label also walks its
// item tree, looks up fonts and colours per text item, wraps and records
// row caches and draw commands.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "scene/gui/rich_text_label.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

namespace {

const int RICH_TEXT_BENCH_LINES = 10000;

Ref<BitmapFont> rich_text_bench_font() {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(14);
	font->set_ascent(11);
	for (CharType c = 32; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 14), Size2(), 5 + c % 4);
	}
	return font;
}

String rich_text_bench_line(int p_line) {
	return "Line [b]" + itos(p_line) + "[/b] of the [color=#80c0ff]log[/color] with a few plain words\n";
}

String rich_text_bench_plain(int p_line) {
	return "Line " + itos(p_line) + " of the log with a few plain words";
}

void rich_text_layout_and_draw(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(1024, 4096), false);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Ref<Theme> theme;
	theme.instance();
	for (const char *name : { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" }) {
		theme->set_font(name, "RichTextLabel", rich_text_bench_font());
	}
	Ref<StyleBoxEmpty> empty;
	empty.instance();
	theme->set_stylebox("normal", "RichTextLabel", empty);
	theme->set_stylebox("focus", "RichTextLabel", empty);
	RichTextLabel *label = memnew(RichTextLabel);
	label->set_theme(theme);
	label->set_size(Size2(640, 480));
	tree->get_root()->add_child(label);
	label->set_use_bbcode(true);
	String markup;
	for (int i = 0; i < RICH_TEXT_BENCH_LINES; i++) {
		markup += rich_text_bench_line(i);
	}
	label->parse_bbcode(markup);
	MessageQueue::get_singleton()->flush();
	for (auto _ : state) {
		// A resize lays every line out again at the next draw.
		label->notification(Control::NOTIFICATION_RESIZED);
		tree->idle(0.016f);
	}
	state.SetItemsProcessed(state.iterations() * RICH_TEXT_BENCH_LINES);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void rich_text_advance_floor(benchmark::State &state) {
	bench_ensure_gui();
	const Ref<BitmapFont> font = rich_text_bench_font();
	Vector<String> lines;
	for (int i = 0; i < RICH_TEXT_BENCH_LINES; i++) {
		lines.push_back(rich_text_bench_plain(i));
	}
	for (auto _ : state) {
		float widest = 0;
		for (int i = 0; i < lines.size(); i++) {
			const CharType *c = lines[i].c_str();
			float x = 0;
			for (int j = 0; c[j]; j++) {
				x += font->get_char_size(c[j], c[j + 1]).x;
			}
			widest = MAX(widest, x);
		}
		benchmark::DoNotOptimize(widest);
	}
	state.SetItemsProcessed(state.iterations() * RICH_TEXT_BENCH_LINES);
}

} // namespace

TANDU_BENCH_FLOOR(rich_text_10000_lines, rich_text_layout_and_draw, rich_text_advance_floor);
