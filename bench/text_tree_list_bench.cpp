// The multi-line editor and the tree:
// - a keystroke (a typed character and its backspace) in documents of 1,000
//   and 100,000 lines, against the floor of the same edit on a plain vector
//   of lines plus an advance sum over the visible rows (the editor's cost
//   should not grow with the document);
// - set_text and get_text of 100,000 lines against the floor of splitting
//   and joining the same text;
// - a tree redraw with 100,000 items against the floor of one pre-order walk
//   summing the rows' heights (the redraw measures every row once for the
//   scroll range and draws the visible ones);
// - an item list redraw with 100,000 laid-out items against the floor of a
//   bisection for the first visible row of plain rectangles and a loop over
//   the visible ones.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "scene/gui/item_list.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include <string>
#include <vector>

namespace {

// Sets both sides of the keystroke pair: the editor is made 30 * 15 = 450 pixels high, and the
// floor sums the widths of 30 rows.
const int TEXT_EDIT_BENCH_VISIBLE_ROWS = 30;
const int TREE_BENCH_ITEMS = 100000;
const int TEXT_BENCH_LARGE = 100000;

// Built in memory, so the benchmarks depend on no font resource. Every glyph advances by 7 and has
// an empty rectangle.
Ref<BitmapFont> text_edit_bench_font() {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(14);
	font->set_ascent(11);
	// Covers 32 to 126, the printable ASCII characters. The tab that starts each document line is
	// outside this range and gets no glyph.
	for (CharType c = 32; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 14), Size2(), 7);
	}
	return font;
}

String text_edit_bench_document(int p_lines) {
	Vector<String> lines;
	FAIL_IF_V(lines.resize(p_lines) != OK, String());
	String *w = lines.ptrw();
	for (int i = 0; i < p_lines; i++) {
		w[i] = "\tvar value_" + itos(i) + " = compute(" + itos(i % 97) + ") # note";
	}
	String joined;
	for (int i = 0; i < p_lines; i++) {
		if (i) {
			joined += "\n";
		}
		joined += w[i];
	}
	return joined;
}

Ref<Theme> text_edit_bench_theme() {
	Ref<Theme> theme;
	theme.instance();
	theme->set_font("font", "TextEdit", text_edit_bench_font());
	theme->set_font("font", "Tree", text_edit_bench_font());
	Ref<StyleBoxEmpty> box;
	box.instance();
	theme->set_stylebox("normal", "TextEdit", box);
	theme->set_stylebox("bg", "Tree", box);
	return theme;
}

// Each iteration types one character and removes it again, so the document has the same text at
// the start of every round. No frame is run inside the loop, so drawing stays outside the measured
// time.
void text_edit_keystroke(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(1024, 600), false);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	TextEdit *edit = memnew(TextEdit);
	edit->set_theme(text_edit_bench_theme());
	edit->set_size(Size2(600, TEXT_EDIT_BENCH_VISIBLE_ROWS * 15));
	tree->get_root()->add_child(edit);
	edit->set_text(text_edit_bench_document(int(state.range(0))));
	// The caret goes to the middle line, 50,000 of 100,000, so an edit whose cost depends on the
	// lines before or after it would show. Column 10 lies between "value" and its underscore.
	edit->cursor_set_line(int(state.range(0)) / 2);
	edit->cursor_set_column(10);
	for (auto _ : state) {
		edit->_insert_text_at_cursor("x");
		edit->backspace_at_cursor();
	}
	// Delivers the calls queued by the edits while the editor still exists; the flush after the
	// deletion takes those queued during teardown.
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void text_edit_keystroke_floor(benchmark::State &state) {
	bench_ensure_gui();
	const int count = int(state.range(0));
	std::vector<std::string> lines(count);
	for (int i = 0; i < count; i++) {
		lines[i] = "\tvar value_" + std::to_string(i) + " = compute(" + std::to_string(i % 97) + ") # note";
	}
	const Ref<BitmapFont> font = text_edit_bench_font();
	const int line = count / 2;
	for (auto _ : state) {
		lines[line].insert(10, 1, 'x');
		lines[line].erase(10, 1);
		int sum = 0;
		for (int r = 0; r < TEXT_EDIT_BENCH_VISIBLE_ROWS; r++) {
			// With 1,000 lines this reads rows 500 to 529. The modulo keeps the index valid for
			// documents too short to have 30 lines from the middle on.
			const std::string &row = lines[(line + r) % count];
			for (char c : row) {
				sum += int(font->get_char_size(CharType(c)).x);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
}

// The editor is never added to a scene tree, so only the text conversion both ways is timed.
void text_edit_set_get_text(benchmark::State &state) {
	bench_ensure_gui();
	const String document = text_edit_bench_document(TEXT_BENCH_LARGE);
	TextEdit *edit = memnew(TextEdit);
	for (auto _ : state) {
		edit->set_text(document);
		benchmark::DoNotOptimize(edit->get_text().length());
	}
	// The document has 99,999 newlines and so must give 100,000 lines. A mismatch reports the run
	// as an error, since its time would describe a smaller text.
	if (edit->get_line_count() != TEXT_BENCH_LARGE) {
		state.SkipWithError("the document lost lines");
	}
	memdelete(edit);
	MessageQueue::get_singleton()->flush();
}

void text_split_join_floor(benchmark::State &state) {
	bench_ensure_gui();
	const String document = text_edit_bench_document(TEXT_BENCH_LARGE);
	for (auto _ : state) {
		Vector<String> lines = document.split("\n");
		String joined;
		for (int i = 0; i < lines.size(); i++) {
			if (i) {
				joined += "\n";
			}
			joined += lines[i];
		}
		benchmark::DoNotOptimize(joined.length());
	}
}

void tree_redraw(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(1024, 600), false);
	SceneTree *scene = memnew(SceneTree);
	scene->init();
	Tree *tree_control = memnew(Tree);
	tree_control->set_theme(text_edit_bench_theme());
	tree_control->set_size(Size2(400, 500));
	scene->get_root()->add_child(tree_control);
	TreeItem *root = tree_control->create_item();
	root->set_text(0, "root");
	for (int i = 0; i < TREE_BENCH_ITEMS; i++) {
		// The first item is appended and later ones go in at index 0. All carry the same text, so
		// the resulting order does not affect the rows.
		tree_control->create_item(root, i == 0 ? -1 : 0)->set_text(0, "item");
	}
	for (auto _ : state) {
		// The redraw is requested anew before each frame, so every iteration has one to perform.
		tree_control->update();
		scene->idle(0.016f);
	}
	scene->finish();
	memdelete(scene);
	MessageQueue::get_singleton()->flush();
}

// A plain item with the fields a row's height depends on.
struct TreeBenchRow {
	int height = 14;
	std::vector<TreeBenchRow> children;
};

// Adds a row's own height to those of all its descendants. For the floor's root and its 100,000
// children that is 14 * 100,001 = 1,400,014, well within int.
int tree_bench_walk(const TreeBenchRow &p_row) {
	int h = p_row.height;
	for (const TreeBenchRow &c : p_row.children) {
		h += tree_bench_walk(c);
	}
	return h;
}

void tree_walk_floor(benchmark::State &state) {
	TreeBenchRow root;
	root.children.resize(TREE_BENCH_ITEMS);
	for (auto _ : state) {
		benchmark::DoNotOptimize(tree_bench_walk(root));
	}
}

const int ITEM_LIST_BENCH_ITEMS = 100000;

void item_list_redraw(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(1024, 600), false);
	SceneTree *scene = memnew(SceneTree);
	scene->init();
	ItemList *list = memnew(ItemList);
	Ref<Theme> theme = text_edit_bench_theme();
	theme->set_font("font", "ItemList", text_edit_bench_font());
	list->set_theme(theme);
	list->set_size(Size2(400, 500));
	scene->get_root()->add_child(list);
	for (int i = 0; i < ITEM_LIST_BENCH_ITEMS; i++) {
		list->add_item("item");
	}
	// One frame runs before timing starts, so the first layout of the items is not counted as
	// redraw cost.
	list->update();
	scene->idle(0.016f);
	for (auto _ : state) {
		list->update();
		scene->idle(0.016f);
	}
	scene->finish();
	memdelete(scene);
	MessageQueue::get_singleton()->flush();
}

void item_list_visible_floor(benchmark::State &state) {
	bench_ensure_gui();
	std::vector<Rect2> rects(ITEM_LIST_BENCH_ITEMS);
	for (int i = 0; i < ITEM_LIST_BENCH_ITEMS; i++) {
		// Rows start 16 apart and are 14 high, in ascending order, which the bisection below
		// relies on.
		rects[i] = Rect2(0, i * 16, 400, 14);
	}
	const Ref<BitmapFont> font = text_edit_bench_font();
	const float top = 0;
	const float bottom = 500;
	for (auto _ : state) {
		size_t lo = 0;
		size_t hi = rects.size();
		// Finds the first row whose bottom edge is not above top. With top at 0 row 0 qualifies,
		// its bottom being 14, so lo ends at 0 after about 17 halvings.
		while (lo < hi) {
			size_t mid = (lo + hi) / 2;
			if (rects[mid].position.y + rects[mid].size.y < top) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		}
		int sum = 0;
		// Stops at the first row starting below bottom: row 31 starts at 496 and is counted, row
		// 32 at 512 is not, so 32 strings are measured.
		for (size_t i = lo; i < rects.size() && rects[i].position.y <= bottom; i++) {
			sum += int(font->get_string_size("item").x);
		}
		benchmark::DoNotOptimize(sum);
	}
}

} // namespace

// Registered directly because this pair runs at two sizes; each Arg is the line count read through
// state.range(0).
BENCHMARK(text_edit_keystroke)->Name("text_edit_keystroke/engine")->Arg(1000)->Arg(100000);
BENCHMARK(text_edit_keystroke_floor)->Name("text_edit_keystroke/floor")->Arg(1000)->Arg(100000);
TANDU_BENCH_FLOOR(text_edit_set_get_text_100000_lines, text_edit_set_get_text, text_split_join_floor);
TANDU_BENCH_FLOOR(tree_redraw_100000_items, tree_redraw, tree_walk_floor);
TANDU_BENCH_FLOOR(item_list_redraw_100000_items, item_list_redraw, item_list_visible_floor);
