// The multi-line editor used with keys, mouse and its commands: the key map
// pushed through the root viewport, indentation on Enter, word moves and
// deletions, selection keys, clipboard commands, pair completion, the
// completion box, clicks, double and triple clicks, drags and the gutters.
#include "scene/gui/text_edit_test_util.h"
#include "support/freed_memory_poison_scope.h"
#include "support/headless_os.h"

#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"

#include <algorithm>
#include <functional>

using namespace tandu_test;

namespace {

// Fixture for tests that feed the editor events as well as calling it. Keys go to the control with
// focus, so SetUp grabs it, then empties the signal log so that a test reads the signals of its
// own actions. at() counts no gutter, so a test that shows one gives its own points while it is
// shown.
class TextEditInputTest : public TextEditTest {
protected:
	void SetUp() override {
		TextEditTest::SetUp();
		edit->grab_focus();
		log->take();
	}

	// The pointer moves there first, as a real pointer does: drags read
	// the viewport's pointer position.
	void mouse_event(int p_button, bool p_pressed, const Point2 &p_pos, bool p_double = false, int p_mods = 0) {
		move(p_pos);
		if (pointer) {
			// Button index n becomes bit n - 1. A release clears the whole state, so this helper
			// stands for one held button at a time.
			pointer->buttons = p_pressed ? (1 << (p_button - 1)) : 0;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_button);
		mb->set_pressed(p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_doubleclick(p_double);
		mb->set_factor(1);
		mb->set_shift(p_mods & MOD_SHIFT);
		mb->set_control(p_mods & MOD_CTRL);
		// The mask tells which buttons are down after the event, so a release leaves it at 0.
		if (p_pressed) {
			mb->set_button_mask(1 << (p_button - 1));
		}
		tree->input_event(mb);
	}
	// p_buttons goes into the event alone; pointer->buttons stays as the last mouse_event() left
	// it. A drag therefore takes a press through mouse_event() first and then a move with
	// BUTTON_MASK_LEFT.
	void move(const Point2 &p_pos, int p_buttons = 0) {
		if (pointer) {
			pointer->position = p_pos;
		}
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_button_mask(p_buttons);
		tree->input_event(mm);
	}

	// The pixel of a text position: columns 8 pixels wide after the
	// one-pixel number column of an editor not drawn yet, rows 16 high.
	Point2 at(int p_line, int p_column) const { return Point2(1 + p_column * ADVANCE + 2, p_line * 16 + 8); }

	std::string selection_text() const {
		if (!edit->is_selection_active()) {
			return "<none>";
		}
		return utf8(edit->get_selection_text());
	}
};

TEST_F(TextEditInputTest, EnterCopiesIndentationAndOpensBlocks) {
	struct Case {
		const char *name;
		const char *line;
		int column;
		bool auto_indent;
		bool spaces;
		int mods;
		std::vector<std::string> lines;
		int caret_line, caret_column;
	};
	// The new line copies the indentation in whole units: six spaces hold one unit of four, so
	// four are copied. With auto-indent on, a colon or an opening brace before the caret adds one
	// more unit, and a closing brace right after the caret moves to a third line at the old depth.
	// With Ctrl the line is not split: the new one opens below it, or above it with Shift as well,
	// and the caret goes there.
	const Case cases[] = {
		{ "after a colon", "\tif a:", 6, true, false, 0, { "\tif a:", "\t\t" }, 1, 2 },
		{ "no auto-indent", "\tif a:", 6, false, false, 0, { "\tif a:", "\t" }, 1, 1 },
		{ "between braces", "\tf() {}", 6, true, false, 0, { "\tf() {", "\t\t", "\t}" }, 1, 2 },
		{ "between braces, spaces", "    f() {}", 9, true, true, 0, { "    f() {", "        ", "    }" }, 1, 8 },
		{ "six spaces copy four", "      x", 7, false, true, 0, { "      x", "    " }, 1, 4 },
		{ "splits the line", "abcd", 2, false, false, 0, { "ab", "cd" }, 1, 0 },
		{ "ctrl opens below", "abcd", 2, false, false, MOD_CTRL, { "abcd", "" }, 1, 0 },
		{ "ctrl+shift above line 0", "\tabc", 2, false, false, MOD_CTRL | MOD_SHIFT, { "\t", "\tabc" }, 0, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		edit->set_text(c.line);
		edit->set_auto_indent(c.auto_indent);
		edit->set_indent_using_spaces(c.spaces);
		caret(0, c.column);
		press(KEY_ENTER, c.mods);
		EXPECT_EQ(lines(), c.lines);
		EXPECT_EQ(edit->cursor_get_line(), c.caret_line);
		EXPECT_EQ(edit->cursor_get_column(), c.caret_column);
		// Enter between braces makes two line breaks and up to three runs of indentation, and a
		// single undo has to take them all back.
		edit->undo();
		EXPECT_EQ(edit->get_text(), c.line) << "one undo step";
	}
}

TEST_F(TextEditInputTest, WordMovesAndDeletions) {
	edit->set_text("a_b1-cd");
	caret(0, 7);
	std::vector<int> lefts;
	for (int i = 0; i < 3; i++) {
		press(KEY_LEFT, MOD_CTRL);
		lefts.push_back(edit->cursor_get_column());
	}
	// Ctrl+Left stops at the starts of words and Ctrl+Right at their ends. Underscores and digits
	// belong to a word, so "a_b1" is one: from 7 the caret goes to 5, the start of "cd", then over
	// the dash and the whole word to 0, where it stays.
	EXPECT_EQ(lefts, (std::vector<int>{ 5, 0, 0 }));
	std::vector<int> rights;
	for (int i = 0; i < 3; i++) {
		press(KEY_RIGHT, MOD_CTRL);
		rights.push_back(edit->cursor_get_column());
	}
	// From 0 the first stop is 4, the end of "a_b1"; the next passes the dash and "cd" together
	// and reaches 7, the line's end.
	EXPECT_EQ(rights, (std::vector<int>{ 4, 7, 7 }));

	// Two blanks in a row go alone and leave the word beside them, while a single blank takes the
	// symbol next to it along: "a = " at 4 loses "= ", and "x .y" at 1 loses " .". A word goes
	// without the symbol before it, so "x.y" keeps its dot.
	struct Case {
		const char *before;
		uint32_t key;
		int column;
		const char *after;
		int caret_column;
	} cases[] = {
		{ "foo bar", KEY_BACKSPACE, 7, "foo ", 4 },
		{ "foo  ", KEY_BACKSPACE, 5, "foo", 3 },
		{ "a = ", KEY_BACKSPACE, 4, "a ", 2 },
		{ "x.y", KEY_BACKSPACE, 3, "x.", 2 },
		{ "a_b1-cd", KEY_BACKSPACE, 7, "a_b1-", 5 },
		{ "foo bar", KEY_DELETE, 0, " bar", 0 },
		{ "foo  bar", KEY_DELETE, 3, "foobar", 3 },
		{ "x .y", KEY_DELETE, 1, "xy", 1 },
	};
	for (const Case &c : cases) {
		edit->set_text(c.before);
		caret(0, c.column);
		press(c.key, MOD_CTRL);
		EXPECT_EQ(edit->get_line(0), c.after) << c.before;
		EXPECT_EQ(edit->cursor_get_column(), c.caret_column) << c.before;
	}
}

TEST_F(TextEditInputTest, CaretKeysWalkLinesRowsAndSelections) {
	edit->set_text("    text\nab\nlonger line");
	caret(0, 8);
	std::vector<int> homes;
	for (int i = 0; i < 3; i++) {
		press(KEY_HOME);
		homes.push_back(edit->cursor_get_column());
	}
	// Home alternates between the first character that is not blank, at column 4, and column 0.
	EXPECT_EQ(homes, (std::vector<int>{ 4, 0, 4 }));

	caret(2, 10);
	press(KEY_UP);
	EXPECT_EQ(edit->cursor_get_line(), 1);
	EXPECT_EQ(edit->cursor_get_column(), 2);
	press(KEY_DOWN);
	EXPECT_EQ(edit->cursor_get_column(), 10) << "the remembered x comes back";
	press(KEY_DOWN);
	EXPECT_EQ(edit->cursor_get_column(), 11) << "down on the last line goes to its end";
	press(KEY_RIGHT);
	EXPECT_EQ(edit->cursor_get_column(), 11);

	// From (1, 1), Shift+Down goes to (2, 1) and Shift+Right to (2, 2), so "b", the line break and
	// "lo" are selected. Shift+Home then takes the moving end back to (2, 0) and leaves the fixed
	// one alone.
	caret(1, 1);
	press(KEY_DOWN, MOD_SHIFT);
	press(KEY_RIGHT, MOD_SHIFT);
	EXPECT_EQ(selection_text(), "b\nlo");
	press(KEY_HOME, MOD_SHIFT);
	EXPECT_EQ(selection_text(), "b\n");
	press(KEY_LEFT);
	EXPECT_EQ(selection_text(), "<none>");
	press(KEY_END, MOD_CTRL);
	EXPECT_EQ(edit->cursor_get_line(), 2);
	EXPECT_EQ(edit->cursor_get_column(), 11);
	press(KEY_HOME, MOD_CTRL);
	EXPECT_EQ(edit->cursor_get_line(), 0);
	EXPECT_EQ(edit->cursor_get_column(), 0);
	press(KEY_LEFT);
	EXPECT_EQ(edit->cursor_get_column(), 0) << "the start of the text stays";
	press(KEY_A, MOD_CTRL);
	EXPECT_EQ(selection_text(), utf8(edit->get_text()));
}

// Right at the end of a line goes to the next shown line; after the last
// shown line (a fold that runs to the end of the text) there is none, and
// the caret stays, as Down leaves it at that line's end.
TEST_F(TextEditInputTest, RightStopsAtTheEndOfTheLastShownLine) {
	edit->set_hiding_enabled(true);
	struct Case {
		const char *text;
		int line, column;
	} cases[] = {
		{ "if a:\n    b\n    c", 0, 5 },
		{ "if a:\n    b\n    c\nd", 3, 0 },
	};
	for (const Case &c : cases) {
		edit->set_text(c.text);
		edit->fold_line(0);
		caret(0, 5);
		press(KEY_RIGHT);
		EXPECT_EQ(edit->cursor_get_line(), c.line) << c.text;
		EXPECT_EQ(edit->cursor_get_column(), c.column) << c.text;
	}
}

// A key that joins a folded line with the hidden line after it, or the line
// after a fold with the last hidden one, opens the fold first: what is
// joined is then in view instead of edited unseen. Within the line the fold
// stays.
TEST_F(TextEditInputTest, JoiningLinesAtAFoldOpensItFirst) {
	edit->set_hiding_enabled(true);
	struct Case {
		const char *what;
		uint32_t key;
		int line, column;
		const char *text;
		std::vector<bool> hidden;
		int caret_line, caret_column;
	} cases[] = {
		{ "Delete at the folded line's end", KEY_DELETE, 0, 5, "if a:    b\n    c\nd", { false, false, false }, 0, 5 },
		{ "Delete inside the folded line", KEY_DELETE, 0, 3, "if :\n    b\n    c\nd", { false, true, true, false }, 0, 3 },
		{ "Backspace at the start of the line after the fold", KEY_BACKSPACE, 3, 0, "if a:\n    b\n    cd", { false, false, false }, 2, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		edit->set_text("if a:\n    b\n    c\nd");
		edit->fold_line(0);
		// Without a fold to begin with, the two joining cases would find every line shown and pass
		// for nothing.
		ASSERT_TRUE(edit->is_folded(0));
		caret(c.line, c.column);
		press(c.key);
		EXPECT_EQ(utf8(edit->get_text()), c.text);
		std::vector<bool> hidden;
		for (int i = 0; i < edit->get_line_count(); i++) {
			hidden.push_back(edit->is_line_hidden(i));
		}
		EXPECT_EQ(hidden, c.hidden);
		EXPECT_EQ(edit->cursor_get_line(), c.caret_line);
		EXPECT_EQ(edit->cursor_get_column(), c.caret_column);
	}
}

TEST_F(TextEditInputTest, TypingReplacesSelectionsAndClipboardKeysKeepThem) {
	edit->set_text("hello world");
	edit->select(0, 0, 0, 5);
	// The third argument is the character typed: the key code alone stands for the key, and the
	// character is what replaces the selection.
	press(KEY_A, 0, 'a');
	EXPECT_EQ(edit->get_text(), "a world");
	edit->undo();
	EXPECT_EQ(edit->get_text(), "hello world") << "replacing is one undo step";

	edit->select(0, 6, 0, 11);
	press(KEY_C, MOD_CTRL);
	EXPECT_EQ(selection_text(), "world");
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), "world");
	press(KEY_X, MOD_CTRL | MOD_SHIFT);
	EXPECT_EQ(edit->get_text(), "hello ") << "Ctrl+Shift+X deletes and types nothing";
	caret(0, 0);
	press(KEY_V, MOD_CTRL);
	EXPECT_EQ(edit->get_text(), "worldhello ");
	press(KEY_INSERT, MOD_SHIFT);
	EXPECT_EQ(edit->get_text(), "worldworldhello ") << "Shift+Insert pastes";

	// Insert mode has nothing to replace at the end of "abc", so "d" is appended there; at column
	// 0 "z" then takes the place of "a", which gives "zbcd".
	edit->set_text("abc");
	caret(0, 3);
	press(KEY_INSERT);
	EXPECT_TRUE(edit->is_insert_mode());
	press(KEY_D, 0, 'd');
	caret(0, 0);
	press(KEY_Z, 0, 'z');
	EXPECT_EQ(edit->get_text(), "zbcd") << "insert mode replaces, and appends at the end";
	// The second press turns insert mode off again.
	press(KEY_INSERT);

	edit->set_readonly(true);
	press(KEY_Q, 0, 'q');
	press(KEY_BACKSPACE);
	EXPECT_EQ(edit->get_text(), "zbcd");
	press(KEY_Z, MOD_CTRL);
	EXPECT_NE(edit->get_text(), "zbcd") << "undo acts even when read-only";
	edit->set_readonly(false);
}

TEST_F(TextEditInputTest, TabShiftTabAndUncomment) {
	edit->set_indent_using_spaces(true);
	edit->set_text("ab");
	caret(0, 2);
	// A whole unit of four spaces goes in wherever the caret stands: from column 2 the line grows
	// to six characters and is not filled up to the next multiple of four.
	press(KEY_TAB);
	EXPECT_EQ(edit->get_line(0), "ab    ") << "Tab inserts the unit at the caret";
	edit->set_text("      x");
	caret(0, 7);
	// Six leading spaces lose one unit of four and two remain; the caret moves back by the same
	// four, from 7 to 3.
	press(KEY_TAB, MOD_SHIFT);
	EXPECT_EQ(edit->get_line(0), "  x");
	EXPECT_EQ(edit->cursor_get_column(), 3);
	edit->set_text("\tx");
	caret(0, 0);
	press(KEY_TAB, MOD_SHIFT);
	EXPECT_EQ(edit->get_line(0), "x");

	// Without a selection the mark goes from the caret's line alone. The indentation before it and
	// the blank after it stay.
	edit->set_text("\t\t# code\n# b");
	caret(0, 3);
	press(KEY_U, MOD_CTRL);
	EXPECT_EQ(edit->get_line(0), "\t\t code");
	EXPECT_EQ(edit->get_line(1), "# b");
}

// Ctrl+U over a selection takes the mark off each of its lines; the ends
// past a mark move back with the text, so the same text stays selected, and
// a caret at a line's end stays inside it.
TEST_F(TextEditInputTest, UncommentingKeepsTheSelectedText) {
	// In "# ab" and "# cd" the ends at columns 3 and 4 each move back by one, so "b", the break
	// and " cd" stay selected. An end at or before the mark does not move: in "\t#abc" the start
	// stays at 1 while the end goes from 3 to 2, which leaves "a". A selection of the mark alone
	// becomes empty and is dropped.
	struct Case {
		const char *text;
		int from_line, from_column, to_line, to_column;
		const char *result;
		const char *selected;
	} cases[] = {
		{ "# ab\n# cd", 0, 3, 1, 4, " ab\n cd", "b\n cd" },
		{ "# c\nd", 0, 3, 1, 1, " c\nd", "\nd" },
		{ "# abc", 0, 2, 0, 5, " abc", "abc" },
		{ "\t#abc", 0, 1, 0, 3, "\tabc", "a" },
		{ "#x", 0, 0, 0, 1, "x", "<none>" },
	};
	for (const Case &c : cases) {
		edit->set_text(c.text);
		// The caret starts at the line's end on purpose: "# ab" is four long and becomes three, so
		// a caret left at 4 would stand outside its line.
		caret(0, edit->get_line(0).length());
		edit->select(c.from_line, c.from_column, c.to_line, c.to_column);
		press(KEY_U, MOD_CTRL);
		EXPECT_EQ(utf8(edit->get_text()), c.result) << c.text;
		EXPECT_EQ(selection_text(), c.selected) << c.text;
		EXPECT_LE(edit->cursor_get_column(), edit->get_line(0).length()) << "the caret stays in its shorter line";
	}
}

TEST_F(TextEditInputTest, IndentingKeepsCaretAndSelectionInPlace) {
	edit->set_indent_using_spaces(true);
	edit->set_text("abcd");
	caret(0, 2);
	// The caret keeps its place between "b" and "c": four spaces before it move it from 2 to 6,
	// and unindenting brings it back to 2.
	edit->indent_right();
	EXPECT_EQ(edit->get_line(0), "    abcd");
	EXPECT_EQ(edit->cursor_get_column(), 6);
	edit->indent_left();
	EXPECT_EQ(edit->get_line(0), "abcd");
	EXPECT_EQ(edit->cursor_get_column(), 2);

	edit->set_indent_using_spaces(false);
	edit->set_text("0\n1\n2\nline3\nline4\nline5");
	edit->select(3, 2, 5, 0);
	press(KEY_TAB);
	EXPECT_EQ(lines(), (std::vector<std::string>{ "0", "1", "2", "\tline3", "\tline4", "line5" }));
	EXPECT_EQ(edit->get_selection_from_column(), 3);
	EXPECT_EQ(edit->get_selection_to_line(), 5);
	EXPECT_EQ(edit->get_selection_to_column(), 0);
	edit->undo();
	EXPECT_EQ(edit->get_line(3), "line3") << "one undo step";

	edit->set_indent_using_spaces(true);
	edit->set_text("\tx");
	caret(0, 1);
	edit->indent_left();
	EXPECT_EQ(edit->get_line(0), "x") << "a tab goes even when spaces are the unit";
}

// Shift+Tab over lines with nothing to unindent changes nothing, and leaves
// the history alone too: one undo still takes back one edit.
TEST_F(TextEditInputTest, UnindentingNothingLeavesTheHistoryAlone) {
	edit->set_text("ab\ncd");
	caret(0, 2);
	type_keys("x");
	// Moving the caret to the other line makes "y" a step apart from "x", so the history holds two
	// edits before the unindent is tried.
	caret(1, 2);
	type_keys("y");
	edit->select_all();
	// There is nothing to remove on either line. An empty step left behind here would show below
	// as an undo that changes nothing, or that takes back more than one edit.
	EXPECT_NO_REPORT(press(KEY_TAB, MOD_SHIFT));
	EXPECT_EQ(edit->get_text(), "abx\ncdy");
	caret(1, 3);
	type_keys("z");
	// The text after each undo in turn: "z", then "y", then "x" is gone. The redo that follows has
	// to bring back "x" alone.
	const std::vector<std::vector<std::string>> after_undo = {
		{ "abx", "cdy" },
		{ "abx", "cd" },
		{ "ab", "cd" },
	};
	for (const std::vector<std::string> &expected : after_undo) {
		EXPECT_NO_REPORT(edit->undo());
		EXPECT_EQ(lines(), expected);
	}
	EXPECT_NO_REPORT(edit->redo());
	EXPECT_EQ(lines(), (std::vector<std::string>{ "abx", "cd" })) << "one redo, one edit";
}

TEST_F(TextEditInputTest, BackspaceRemovesIndentUnitsAndCarriesLineFlags) {
	edit->set_indent_using_spaces(true);
	// Backspace takes a whole unit when just indentation stands before the caret and there is
	// enough of it: eight spaces become four. After the text "ab" it takes one character, and at
	// column 1 of two spaces it takes a single space.
	struct Case {
		const char *before;
		int column;
		const char *after;
	} cases[] = { { "        ", 8, "    " }, { "    ab", 6, "    a" }, { "  x", 1, " x" } };
	for (const Case &c : cases) {
		edit->set_text(c.before);
		caret(0, c.column);
		press(KEY_BACKSPACE);
		EXPECT_EQ(edit->get_line(0), c.after) << c.before;
	}
	edit->set_text("a\nb");
	edit->set_line_as_breakpoint(1, true);
	caret(1, 0);
	log->take();
	press(KEY_BACKSPACE);
	EXPECT_EQ(edit->get_text(), "ab");
	EXPECT_TRUE(edit->is_line_set_as_breakpoint(0));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "breakpoint_toggled(0)", "breakpoint_toggled(1)" })) << "the flag moves up, the old line loses it";
}

TEST_F(TextEditInputTest, PairSymbolsCloseStepAndWrap) {
	edit->set_auto_brace_completion(true);
	edit->set_text("");
	type_keys("(");
	EXPECT_EQ(edit->get_text(), "()");
	EXPECT_EQ(edit->cursor_get_column(), 1);
	type_keys(")");
	EXPECT_EQ(edit->get_text(), "()") << "the closing symbol is stepped over";
	EXPECT_EQ(edit->cursor_get_column(), 2);
	// The caret goes back between the two symbols, as the step over the closing one left it behind
	// both.
	caret(0, 1);
	press(KEY_BACKSPACE);
	EXPECT_EQ(edit->get_text(), "") << "a backspace between them removes both";
	edit->set_text("word");
	caret(0, 4);
	type_keys("\"");
	EXPECT_EQ(edit->get_text(), "word\"") << "no closing quote after a word";
	edit->set_text("a word b");
	edit->select(0, 2, 0, 6);
	type_keys("[");
	EXPECT_EQ(edit->get_text(), "a [word] b");
	// The pair goes around the selection and the caret lands after "word" and before the closing
	// bracket, which is itself at column 7.
	EXPECT_EQ(edit->cursor_get_column(), 7);
}

TEST_F(TextEditInputTest, WholeLineCopyPastesAboveAndCutJoins) {
	edit->set_text("one\ntwo\nthree");
	caret(0, 1);
	edit->copy();
	caret(2, 2);
	edit->paste();
	EXPECT_EQ(lines(), (std::vector<std::string>{ "one", "two", "one", "three" }));
	EXPECT_EQ(edit->cursor_get_line(), 3);
	EXPECT_EQ(edit->cursor_get_column(), 0);

	edit->set_text("one\ntwo\nthree");
	caret(0, 1);
	edit->cut();
	EXPECT_EQ(lines(), (std::vector<std::string>{ "", "two", "three" }));
	EXPECT_EQ(edit->cursor_get_line(), 1);
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), "one");

	edit->set_text("ab cd");
	caret(0, 1);
	EXPECT_EQ(edit->get_word_under_cursor(), "ab");
	caret(0, 2);
	EXPECT_EQ(edit->get_word_under_cursor(), "") << "the caret must stand inside a word";

	edit->set_readonly(true);
	// The menu's commands respect read-only: clearing is refused until the editor can be changed
	// again.
	edit->menu_option(TextEdit::MENU_CLEAR);
	EXPECT_EQ(edit->get_text(), "ab cd");
	edit->set_readonly(false);
	edit->menu_option(TextEdit::MENU_CLEAR);
	EXPECT_EQ(edit->get_text(), "");
}

TEST_F(TextEditInputTest, CompletionFiltersConfirmsAndFollowsKeys) {
	Vector<String> candidates;
	for (const char *c : { "print", "Print", "sprint", "pr_int" }) {
		candidates.push_back(c);
	}
	Vector<String> prefixes;
	prefixes.push_back(".");
	edit->set_completion(true, prefixes);
	// Matches come in grades, and a better grade hides the worse ones. "pri" begins "print" and
	// "Print", so "sprint" is left out though it contains the letters. "prnt" begins none, so the
	// candidates holding its letters in order and in the same case are listed; "PRNT" finds none
	// of those either and ignores the case. A prefix such as "." lists every candidate, also after
	// one blank but not after two. A word typed in full with no other match opens no box.
	struct Case {
		const char *line;
		std::vector<std::string> options;
	} cases[] = {
		{ "pri", { "print", "Print" } },
		{ "prnt", { "print", "sprint", "pr_int" } },
		{ "PRNT", { "print", "Print", "sprint", "pr_int" } },
		{ "node.", { "print", "Print", "sprint", "pr_int" } },
		{ "node. ", { "print", "Print", "sprint", "pr_int" } },
		{ "node.  ", {} },
		{ "f(", {} },
		{ "sprint", {} },
	};
	for (const Case &c : cases) {
		edit->set_text(c.line);
		caret(0, edit->get_line(0).length());
		edit->code_complete(candidates, false);
		std::vector<std::string> got;
		// Without an active box the list stays empty, so the empty rows of the table expect no box
		// at all.
		if (edit->is_completion_active()) {
			for (int i = 0; i < edit->get_completion_options().size(); i++) {
				got.push_back(utf8(edit->get_completion_options()[i]));
			}
		}
		EXPECT_EQ(got, c.options) << c.line;
	}

	edit->set_text("x = fo");
	caret(0, 6);
	Vector<String> call;
	call.push_back("foo()");
	call.push_back("fox");
	edit->code_complete(call, false);
	ASSERT_TRUE(edit->is_completion_active());
	press(KEY_UP);
	EXPECT_EQ(edit->get_completion_index(), 1) << "up from the first wraps to the last";
	// Down wraps as well: from the last option back to the first, so Enter confirms "foo()" and
	// not "fox".
	press(KEY_DOWN);
	press(KEY_ENTER);
	EXPECT_EQ(edit->get_text(), "x = foo()");
	EXPECT_EQ(edit->cursor_get_column(), 9);
	EXPECT_FALSE(edit->is_completion_active());
	// Confirming replaces "fo" with the option in one step, so one undo gives the typed letters
	// back.
	edit->undo();
	EXPECT_EQ(edit->get_text(), "x = fo");

	edit->set_text("s = \"ab\"");
	// Column 7 is between "b" and the closing quote. The option brings both of its quotes, and the
	// one already in the text has to be absorbed.
	caret(0, 7);
	Vector<String> quoted;
	quoted.push_back("\"abc\"");
	edit->code_complete(quoted, false);
	press(KEY_TAB);
	EXPECT_EQ(edit->get_text(), "s = \"abc\"") << "the closing quote is not doubled";

	edit->set_text("ab\ncd");
	caret(1, 1);
	String marked = edit->get_text_for_completion();
	EXPECT_EQ(marked, String("ab\nc") + String::chr(0xFFFF) + "d");

	edit->set_code_hint("f(a, b)");
	type_keys(")");
	EXPECT_EQ(edit->get_code_hint(), "") << "a closing parenthesis clears the hint";
}

// The page keys move the highlight by the theme's "completion_lines" and stop
// at the list's ends; a negative count from a theme is a page of no rows.
TEST_F(TextEditInputTest, CompletionPageKeysStayOnTheList) {
	Vector<String> options;
	for (const char *o : { "pa", "pb", "pc", "pd", "pe", "pf" }) {
		options.push_back(o);
	}
	// With a page of three rows, 4 + 3 is past the last index and stops at 5, and 1 - 3 stops at
	// 0. A count of -3 must not turn the keys round or move the highlight, so those rows expect
	// the index they start from.
	struct Case {
		int lines;
		uint32_t key;
		int from;
		int to;
	} cases[] = {
		{ 3, KEY_PAGEDOWN, 0, 3 },
		{ 3, KEY_PAGEDOWN, 4, 5 },
		{ 3, KEY_PAGEUP, 5, 2 },
		{ 3, KEY_PAGEUP, 1, 0 },
		{ -3, KEY_PAGEUP, 2, 2 },
		{ -3, KEY_PAGEDOWN, 2, 2 },
		{ -3, KEY_PAGEUP, 5, 5 },
		{ -3, KEY_PAGEDOWN, 0, 0 },
	};
	for (const Case &c : cases) {
		theme->set_constant("completion_lines", "TextEdit", c.lines);
		edit->set_text("p");
		caret(0, 1);
		edit->code_complete(options, false);
		ASSERT_TRUE(edit->is_completion_active());
		// A new box highlights its first option, so the starting row is reached by that many Down
		// keys.
		for (int i = 0; i < c.from; i++) {
			press(KEY_DOWN);
		}
		ASSERT_EQ(edit->get_completion_index(), c.from);
		press(c.key);
		EXPECT_EQ(edit->get_completion_index(), c.to) << c.lines << " " << c.from;
		EXPECT_EQ(utf8(edit->get_completion_current()), utf8(options[c.to]));
	}
}

// Ctrl+Shift+X over a selection deletes it as a step of its own and types
// nothing: the step is closed, so later edits undo and redo apart from it.
TEST_F(TextEditInputTest, ASelectionDeletedByAnUnhandledKeyIsAStepOfItsOwn) {
	edit->set_text("one two");
	edit->select(0, 0, 0, 4);
	// The selected "one " goes, and the "x" is not typed. The history must now hold this deletion
	// as a finished step, because the "s" typed next would otherwise be undone together with it.
	press(KEY_X, MOD_CTRL | MOD_SHIFT);
	EXPECT_EQ(edit->get_text(), "two");
	caret(0, 3);
	type_keys("s");
	edit->undo();
	EXPECT_EQ(edit->get_text(), "two");
	edit->undo();
	EXPECT_EQ(edit->get_text(), "one two");
	edit->redo();
	EXPECT_EQ(edit->get_text(), "two") << "the deletion alone comes back";
	edit->redo();
	EXPECT_EQ(edit->get_text(), "twos");
}

// Shift alone leaves the box open on the way to a capital; with Ctrl or Alt
// held it is another key, which closes the box.
// Backspace with the completion box open takes a selection away whole, as
// it does without the box.
TEST_F(TextEditInputTest, BackspaceInTheCompletionBoxDeletesTheSelection) {
	edit->set_text("abc de");
	caret(0, 6);
	Vector<String> options;
	options.push_back("dent");
	edit->code_complete(options, true);
	ASSERT_TRUE(edit->is_completion_active());
	// The selection lies away from the typed word and is made after the box has opened. A
	// backspace that served the box alone would take the "e" of "de"; here "bc" goes and the caret
	// stands where it was, at column 1.
	edit->select(0, 1, 0, 3);
	press(KEY_BACKSPACE);
	EXPECT_EQ(utf8(edit->get_text()), "a de");
	EXPECT_FALSE(edit->is_selection_active());
	EXPECT_EQ(edit->cursor_get_column(), 1);
}

TEST_F(TextEditInputTest, ShiftKeepsTheCompletionBoxOnlyAlone) {
	Vector<String> options;
	options.push_back("print");
	options.push_back("pass");
	struct Case {
		int mods;
		bool open;
	} cases[] = { { MOD_SHIFT, true }, { MOD_SHIFT | MOD_CTRL, false }, { MOD_SHIFT | MOD_ALT, false } };
	for (const Case &c : cases) {
		edit->set_text("p");
		caret(0, 1);
		edit->code_complete(options, false);
		ASSERT_TRUE(edit->is_completion_active());
		// This is the press of the Shift key itself, with the modifiers held at that moment; it
		// types nothing in any of the cases.
		press(KEY_SHIFT, c.mods);
		EXPECT_EQ(edit->is_completion_active(), c.open) << c.mods;
		EXPECT_EQ(edit->get_text(), "p");
	}
}

// A box whose typed word a script took away from before the caret has
// nothing to replace: confirming it closes it and leaves the text and the
// history as they were.
TEST_F(TextEditInputTest, ConfirmingAStaleCompletionChangesNothing) {
	Vector<String> options;
	options.push_back("print");
	options.push_back("pass");
	// Each change is run while the box is open, after the word "pr" at columns 4 to 6 was taken as
	// the one to replace.
	struct Case {
		const char *what;
		std::function<void()> change;
		const char *text;
	} cases[] = {
		{ "caret moved to the start", [&] { caret(0, 0); }, "x = pr" },
		{ "caret moved off the word", [&] { caret(0, 3); }, "x = pr" },
		{ "text set anew", [&] { edit->set_text("q"); }, "q" },
	};
	for (const Case &c : cases) {
		edit->set_text("x = pr");
		caret(0, 6);
		edit->code_complete(options, false);
		ASSERT_TRUE(edit->is_completion_active());
		c.change();
		EXPECT_NO_REPORT(press(KEY_ENTER));
		EXPECT_FALSE(edit->is_completion_active()) << c.what;
		EXPECT_EQ(edit->get_text(), c.text) << c.what;
		// An undo must find nothing: a confirmation that removed and inserted nothing could still
		// leave an empty step behind.
		EXPECT_NO_REPORT(edit->undo());
		EXPECT_EQ(edit->get_text(), c.text) << c.what << ": nothing to undo";
	}
}

// The box may open while a selection is shown (Ctrl+Space over it):
// confirming replaces the typed word alone and drops the selection, as typing
// in the box leaves it alone.
TEST_F(TextEditInputTest, ConfirmingACompletionLeavesASelectionsText) {
	Vector<String> options;
	options.push_back("delta");
	options.push_back("dent");
	struct Case {
		const char *what;
		int from_line, from_column, to_line, to_column;
	} cases[] = {
		{ "the typed word selected", 0, 4, 0, 6 },
		{ "other text selected", 0, 0, 0, 3 },
	};
	for (const Case &c : cases) {
		edit->set_text("abc de");
		// The selection is made first and the caret then put at 6, after "de". In both cases only
		// columns 4 to 6 may be replaced, which turns "abc de" into "abc delta" with the caret at
		// 9.
		edit->select(c.from_line, c.from_column, c.to_line, c.to_column);
		caret(0, 6);
		edit->code_complete(options, false);
		ASSERT_TRUE(edit->is_completion_active());
		EXPECT_NO_REPORT(press(KEY_ENTER));
		EXPECT_EQ(edit->get_text(), "abc delta") << c.what;
		EXPECT_EQ(edit->cursor_get_column(), 9) << c.what;
		EXPECT_FALSE(edit->is_selection_active()) << c.what;
		EXPECT_NO_REPORT(edit->undo());
		EXPECT_EQ(edit->get_text(), "abc de") << c.what << ": one undo step";
	}
}

TEST_F(TextEditInputTest, QueryAsksForCompletionAfterWordsQuotesAndPrefixes) {
	TraceNode *host = make_node("H");
	root()->add_child(host);
	// The bound argument is the name the trace gets. The table counts the entries, so a request
	// sent twice would fail as well as one that is missing.
	edit->connect("request_completion", host, "on_signal", Node::make_binds(String("request")));
	Vector<String> prefixes;
	prefixes.push_back(".");
	edit->set_completion(true, prefixes);
	// A word, an open quote or the prefix "." before the caret asks for completion, and one blank
	// after the prefix still does. A lone operator or an empty line does not.
	struct Case {
		const char *line;
		bool asks;
	} cases[] = { { "ab", true }, { "a.", true }, { "a. ", true }, { "a +", false }, { "\"x y", true }, { "", false } };
	for (const Case &c : cases) {
		edit->set_text(c.line);
		caret(0, edit->get_line(0).length());
		trace().clear();
		press(KEY_SPACE, MOD_CTRL);
		EXPECT_EQ(trace().size(), c.asks ? 1u : 0u) << c.line;
	}
}

TEST_F(TextEditInputTest, ClicksPlaceTheCaretAndDoubleAndTripleClicksSelect) {
	edit->set_text("foo_bar += foo.bar\nsecond line");
	mouse_event(BUTTON_LEFT, true, at(1, 3));
	mouse_event(BUTTON_LEFT, false, at(1, 3));
	EXPECT_EQ(edit->cursor_get_line(), 1);
	EXPECT_EQ(edit->cursor_get_column(), 3);

	// Columns of "foo_bar += foo.bar": the word fills 0 to 6, the blank at 7 picks the word that
	// ends there, 8 is in the run of symbols "+=", and 14 is the dot, which parts "foo" from "bar"
	// although an underscore parts nothing.
	struct Case {
		int column;
		const char *word;
	} cases[] = { { 2, "foo_bar" }, { 8, "+=" }, { 14, "." }, { 7, "foo_bar" }, { 16, "bar" } };
	for (const Case &c : cases) {
		edit->deselect();
		mouse_event(BUTTON_LEFT, true, at(0, c.column), true);
		mouse_event(BUTTON_LEFT, false, at(0, c.column));
		EXPECT_EQ(selection_text(), c.word) << c.column;
	}

	// A click within 600 ms of the double click on its line selects it all:
	// on a held clock, however long the machine takes between them.
	{
		HeldClockScope held;
		edit->deselect();
		mouse_event(BUTTON_LEFT, true, at(1, 2), true);
		mouse_event(BUTTON_LEFT, false, at(1, 2));
		// The third press is sent as a plain click, not a double one: the editor itself has to see
		// that it follows a double click closely enough on the same line.
		mouse_event(BUTTON_LEFT, true, at(1, 2));
		mouse_event(BUTTON_LEFT, false, at(1, 2));
	}
	EXPECT_EQ(selection_text(), "second line");
}

TEST_F(TextEditInputTest, DraggingAndShiftClickingExtendSelections) {
	edit->set_text("alpha beta gamma\ndelta");
	// The press fixes the start at (0, 2) and the motion with the button held moves the other end
	// to (1, 3), across the line break.
	mouse_event(BUTTON_LEFT, true, at(0, 2));
	move(at(1, 3), BUTTON_MASK_LEFT);
	mouse_event(BUTTON_LEFT, false, at(1, 3));
	EXPECT_EQ(selection_text(), "pha beta gamma\ndel");

	// Shift-click before the anchor of a forward selection turns it round.
	edit->deselect();
	// The caret at 6 is the anchor: a shift-click at 10 selects columns 6 to 10, and the next one
	// at 2 selects 2 to 6, still from the same anchor.
	caret(0, 6);
	mouse_event(BUTTON_LEFT, true, at(0, 10), false, MOD_SHIFT);
	mouse_event(BUTTON_LEFT, false, at(0, 10));
	EXPECT_EQ(selection_text(), "beta");
	mouse_event(BUTTON_LEFT, true, at(0, 2), false, MOD_SHIFT);
	mouse_event(BUTTON_LEFT, false, at(0, 2));
	EXPECT_EQ(selection_text(), "pha ");
	EXPECT_FALSE(edit->get_selection().shift_selection);
}

// A selection made by a call has its fixed end where the call put it: a
// shift-click moves the other end, whatever the pointer last pressed on.
TEST_F(TextEditInputTest, ShiftClickingExtendsASelectionMadeByACallFromItsFixedEnd) {
	// The first pair is the fixed end, also when it lies after the second. Selecting from 10 back
	// to 6 and clicking at 13 gives columns 10 to 13, " ga"; from (1, 3) up to (0, 6) and a click
	// at (1, 1) gives "el".
	struct Case {
		int from_line, from_column, to_line, to_column;
		int click_line, click_column;
		const char *selected;
	} cases[] = {
		{ 0, 6, 0, 10, 0, 2, "pha " },
		{ 0, 10, 0, 6, 0, 13, " ga" },
		{ 1, 3, 0, 6, 1, 1, "el" },
		{ 0, 6, 1, 2, 1, 4, "beta gamma\ndelt" },
	};
	for (const Case &c : cases) {
		edit->set_text("alpha beta gamma\ndelta");
		mouse_event(BUTTON_LEFT, true, at(1, 5));
		mouse_event(BUTTON_LEFT, false, at(1, 5));
		tree->idle(1);
		edit->select(c.from_line, c.from_column, c.to_line, c.to_column);
		mouse_event(BUTTON_LEFT, true, at(c.click_line, c.click_column), false, MOD_SHIFT);
		mouse_event(BUTTON_LEFT, false, at(c.click_line, c.click_column));
		EXPECT_EQ(selection_text(), c.selected) << c.from_line << ":" << c.from_column << " to " << c.to_line << ":" << c.to_column;
	}
}

TEST_F(TextEditInputTest, DraggingAfterADoubleClickSelectsWholeWords) {
	edit->set_text("alpha beta gamma\ndelta epsilon");
	struct Case {
		const char *what;
		Point2 to;
		const char *selected;
	} cases[] = {
		{ "right into a later word", at(0, 13), "beta gamma" },
		{ "left of the first word", at(0, 2), "alpha beta" },
		{ "down a line", at(1, 2), "beta gamma\ndelta" },
		{ "back onto the word itself", at(0, 8), "beta" },
	};
	for (const Case &c : cases) {
		edit->deselect();
		// The second press of a double click stays held, so the moves below drag by words: the
		// selection grows to whole words on either side and keeps "beta" in it whichever way the
		// pointer goes.
		mouse_event(BUTTON_LEFT, true, at(0, 7), true);
		ASSERT_EQ(selection_text(), "beta");
		move(c.to, BUTTON_MASK_LEFT);
		EXPECT_EQ(selection_text(), c.selected) << c.what;
		mouse_event(BUTTON_LEFT, false, c.to);
		tree->idle(0.1f);
	}

	// Above the line first double-clicked: up to the end of its word.
	edit->deselect();
	mouse_event(BUTTON_LEFT, true, at(1, 8), true);
	ASSERT_EQ(selection_text(), "epsilon");
	move(at(0, 7), BUTTON_MASK_LEFT);
	EXPECT_EQ(selection_text(), "beta gamma\ndelta epsilon");
	EXPECT_EQ(edit->cursor_get_line(), 0) << "the caret at the far end";
	EXPECT_EQ(edit->cursor_get_column(), 6);
	mouse_event(BUTTON_LEFT, false, at(0, 7));
}

// A script may shorten the text under a held triple click: the drag goes on
// from the last line instead of reading the line it started on.
TEST_F(TextEditInputTest, ALineDragOutlivesTheLineItStartedOn) {
	edit->set_text("one\ntwo\nthree\nfour");
	mouse_event(BUTTON_LEFT, true, at(3, 1), true);
	mouse_event(BUTTON_LEFT, false, at(3, 1));
	// This third press selects the line and stays held while the text is replaced.
	mouse_event(BUTTON_LEFT, true, at(3, 1));
	ASSERT_EQ(selection_text(), "four");
	edit->set_text("ab\ncd");
	move(at(0, 1), BUTTON_MASK_LEFT);
	EXPECT_EQ(selection_text(), "ab\ncd");
	tree->idle(0.06f);
	EXPECT_EQ(selection_text(), "ab\ncd") << "the held-click tick too";
	mouse_event(BUTTON_LEFT, false, at(0, 1));
}

TEST_F(TextEditInputTest, AHeldDragBelowTheViewKeepsScrolling) {
	String text;
	for (int i = 0; i < 60; i++) {
		text += "line\n";
	}
	edit->set_text(text);
	// Sets the bars to the new text without waiting for a draw; the drag below needs a range to
	// scroll in.
	edit->_update_scrollbars();
	mouse_event(BUTTON_LEFT, true, at(0, 1));
	// Two rows below the view: the row just under it counts as partly
	// shown.
	const Point2 below(20, 192);
	move(below, BUTTON_MASK_LEFT);
	const int first = edit->get_first_visible_line();
	EXPECT_GT(first, 0) << "the caret followed the pointer past the bottom";
	// Held still outside the text, each 0.05 s tick steps again.
	std::vector<int> firsts;
	for (int i = 0; i < 3; i++) {
		tree->idle(0.06f);
		firsts.push_back(edit->get_first_visible_line());
	}
	// Each tick has to scroll further than the one before, and the first further than the motion
	// itself did.
	for (int i = 0; i < 3; i++) {
		EXPECT_GT(firsts[i], i ? firsts[i - 1] : first) << "tick " << i;
	}
	mouse_event(BUTTON_LEFT, false, below);
	tree->idle(0.06f);
	tree->idle(0.06f);
	EXPECT_EQ(edit->get_first_visible_line(), firsts.back()) << "the release stops it";
	EXPECT_EQ(selection_text().substr(0, 4), "ine\n");
}

TEST_F(TextEditInputTest, WheelRightClickAndGutters) {
	String text;
	for (int i = 0; i < 50; i++) {
		text += "line\n";
	}
	edit->set_text(text);
	edit->_update_scrollbars();
	// One notch of the wheel moves the view by three lines.
	mouse_event(BUTTON_WHEEL_DOWN, true, at(2, 2));
	EXPECT_EQ(edit->get_first_visible_line(), 3);
	mouse_event(BUTTON_WHEEL_UP, true, at(2, 2));
	EXPECT_EQ(edit->get_first_visible_line(), 0);

	// The breakpoint gutter: a step draws it, 55% of a 16-pixel row wide.
	edit->set_breakpoint_gutter_enabled(true);
	step();
	// In whole pixels: 880 / 100 gives 8.
	EXPECT_EQ(edit->get_breakpoint_gutter_width(), 16 * 55 / 100);
	log->take();
	mouse_event(BUTTON_LEFT, true, Point2(3, 20));
	EXPECT_TRUE(edit->is_line_set_as_breakpoint(1));
	EXPECT_EQ(log->take(), std::vector<std::string>{ "breakpoint_toggled(1)" });
	EXPECT_EQ(edit->get_cursor_shape(Point2(3, 20)), Control::CURSOR_POINTING_HAND);
	EXPECT_EQ(edit->get_cursor_shape(Point2(100, 20)), Control::CURSOR_IBEAM);
	// The gutter is turned off and the editor drawn again so that the text starts at the left
	// edge, as at() takes it to.
	edit->set_breakpoint_gutter_enabled(false);
	step();

	edit->set_text("one two\nthree");
	edit->select(0, 0, 0, 3);
	mouse_event(BUTTON_RIGHT, true, at(0, 1));
	EXPECT_EQ(selection_text(), "one") << "a right click inside keeps the selection";
	EXPECT_TRUE(edit->get_menu()->is_visible());
	edit->get_menu()->hide();
	mouse_event(BUTTON_RIGHT, true, at(1, 2));
	EXPECT_EQ(selection_text(), "<none>");
	EXPECT_EQ(edit->cursor_get_line(), 1);
	EXPECT_EQ(edit->cursor_get_column(), 2);
	edit->get_menu()->hide();
}

// A script may free the context menu that get_menu() gave it. The editor then
// hands out no menu; a right click still places the caret but reports and
// opens nothing, while drawing without focus and the menu's commands go on
// without it.
TEST_F(TextEditInputTest, AnEditorWhoseMenuAScriptFreedUsesNothingOfIt) {
	// Freed memory is overwritten while this is in scope, so a read of the menu after its deletion
	// meets spoiled data and not its old contents.
	FreedMemoryPoisonScope poison;
	edit->set_text("one two\nthree");
	memdelete(edit->get_menu());
	EXPECT_EQ(edit->get_menu(), nullptr);
	// Losing the focus and then drawing takes the path that asks whether the menu is open; it must
	// do without one and still hide the caret.
	edit->release_focus();
	edit->update();
	EXPECT_NO_REPORT(step());
	EXPECT_FALSE(edit->is_caret_drawn());
	EXPECT_REPORT(mouse_event(BUTTON_RIGHT, true, at(1, 2)), "Condition ' _menu_freed() ' is true.");
	EXPECT_EQ(edit->cursor_get_line(), 1);
	EXPECT_EQ(edit->cursor_get_column(), 2);
	edit->menu_option(TextEdit::MENU_SELECT_ALL);
	EXPECT_EQ(selection_text(), "one two\nthree");
}

TEST_F(TextEditInputTest, WordsUnderThePointerAndTooltips) {
	edit->set_text("call(\"some text\") + x_y");
	// Column 8 lies between the quotes, so the whole quoted run counts as the word, blank
	// included. Column 21 is the underscore of "x_y", and 18 is a symbol standing alone.
	struct Case {
		int column;
		const char *word;
	} cases[] = { { 1, "call" }, { 8, "some text" }, { 21, "x_y" }, { 18, "+" } };
	for (const Case &c : cases) {
		EXPECT_EQ(edit->get_word_at_pos(at(0, c.column)), c.word) << c.column;
	}

	edit->set_tooltip("own");
	SignalLog *target = memnew(SignalLog);
	edit->set_tooltip_request_func(target, "on_arg", "tip");
	// The result is not used here; what counts is that the target was called with the word "call"
	// and its bound "tip".
	edit->get_tooltip(at(0, 1));
	EXPECT_EQ(target->take(), std::vector<std::string>{ "tip(call)" }) << "asked about the word under the point";
	memdelete(target);
	EXPECT_EQ(edit->get_tooltip(at(0, 1)), "own") << "a freed target switches the callback off";
}

TEST_F(TextEditInputTest, TypedTextAnnouncesOnceAFlush) {
	edit->set_text("");
	MessageQueue::get_singleton()->flush();
	log->take();
	type_keys("hello");
	press(KEY_ENTER);
	press(KEY_LEFT);
	// Six edits and a caret move have happened, and nothing is announced yet: both signals wait
	// for the message queue, which sends each of them once however many changes there were.
	EXPECT_EQ(log->take(), std::vector<std::string>{});
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "text_changed", "cursor_changed" }));
	EXPECT_EQ(edit->get_text(), "hello\n");
}

} // namespace

namespace {

// What the draw pass paints, read from the recording server: rows 20 pixels
// high (font 16 + line spacing 4).
class TextEditDrawTest : public TextEditTest {
protected:
	// Keeps the plain rectangles, in drawing order. rfind() with position 0 tests the start of the
	// command alone, so "texture_rect" is not taken for one.
	std::vector<std::string> rects() {
		std::vector<std::string> out;
		for (const std::string &c : server->commands[edit->get_canvas_item()]) {
			if (c.rfind("rect ", 0) == 0) {
				out.push_back(c);
			}
		}
		return out;
	}
	void SetUp() override {
		TextEditTest::SetUp();
		theme->set_font("font", "TextEdit", make_fixed_advance_font(16, 12, ADVANCE));
		theme->set_color("breakpoint_color", "TextEdit", Color(1, 0, 0, 0.5));
		theme->set_color("selection_color", "TextEdit", Color(0, 0, 1));
		theme->set_color("caret_color", "TextEdit", Color(0, 1, 0));
		// The theme was changed after the editor had read it, so the editor is told to read the
		// font and colours again.
		edit->notification(Control::NOTIFICATION_THEME_CHANGED);
	}
};

TEST_F(TextEditDrawTest, GutterMarkersSelectionsAndTheCaretAreWhereTheyBelong) {
	edit->set_breakpoint_gutter_enabled(true);
	edit->set_text("ab\n\ncd");
	edit->set_line_as_breakpoint(0, true);
	edit->select(0, 1, 2, 1);
	step();
	// 55% of the 20-pixel row. The text starts at this x, which is the 11 in the selection's
	// rectangle below.
	EXPECT_EQ(edit->get_breakpoint_gutter_width(), 11);
	std::vector<std::string> drawn = rects();
	// The marker: 5 by 4, one pixel right of the margin, 8 below the row
	// top (the row top is half the line spacing down).
	EXPECT_NE(std::find(drawn.begin(), drawn.end(), "rect 1, 10, 5, 4 1, 0, 0, 1"), drawn.end());
	// The selected line break of the empty line: one space wide at the text's left edge.
	EXPECT_NE(std::find(drawn.begin(), drawn.end(), "rect 11, 22, 8, 20 0, 0, 1, 1"), drawn.end());

	edit->deselect();
	edit->cursor_set_block_mode(true);
	edit->grab_focus();
	edit->cursor_set_line(0);
	edit->cursor_set_column(2);
	step();
	drawn = rects();
	// A block caret at a line's end is as wide as a space.
	EXPECT_NE(std::find(drawn.begin(), drawn.end(), "rect 27, 4, 8, 16 0, 1, 0, 1"), drawn.end());
}

// A glyph the pass drew: where, which character (the region's x in a
// font that keeps character c at x = c), in which colour.
struct TextEditGlyph {
	int x;
	int y;
	int code;
	Color color;
};

class TextEditBraceTest : public TextEditDrawTest {
protected:
	void SetUp() override {
		TextEditDrawTest::SetUp();
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(16);
		font->set_ascent(12);
		// Wide enough to give each character from the blank to 126 its own pixel column, at x
		// equal to its code.
		font->add_texture(make_blank_icon(128, 16));
		for (CharType c = ' '; c < 127; c++) {
			font->add_char(c, 0, Rect2(c, 0, 1, 16), Size2(), ADVANCE);
		}
		theme->set_font("font", "TextEdit", font);
		theme->set_color("font_color", "TextEdit", Color(1, 1, 1));
		theme->set_color("brace_mismatch_color", "TextEdit", Color(1, 0, 0));
		edit->notification(Control::NOTIFICATION_THEME_CHANGED);
		// The caret's bracket and its partner are marked only with this on; it is set after the
		// theme so that both the font and the colours above are in use.
		edit->set_brace_matching(true);
	}
	std::vector<TextEditGlyph> glyphs() {
		std::vector<TextEditGlyph> out;
		// One colour is kept for each texture region drawn, in the same order as those commands,
		// so n counts the regions alone. Counting another command would give each later glyph the
		// colour of its neighbour.
		const std::vector<Color> &colors = server->region_modulates[edit->get_canvas_item()];
		size_t n = 0;
		for (const std::string &c : server->commands[edit->get_canvas_item()]) {
			if (c.rfind("texture_rect_region ", 0) != 0) {
				continue;
			}
			float x, y, w, h, sx;
			// The first four numbers are the place on the canvas and the fifth is the region's x,
			// which is the character. EXPECT is used because a fatal assertion cannot return from
			// a function that has a value to give.
			EXPECT_EQ(sscanf(c.c_str(), "texture_rect_region %f, %f, %f, %f %f", &x, &y, &w, &h, &sx), 5) << c;
			out.push_back({ int(x), int(y), int(sx), n < colors.size() ? colors[n] : Color() });
			n++;
		}
		return out;
	}
	// The x of every underscore on the row whose glyphs start at p_y.
	std::vector<int> marks(int p_y) {
		std::vector<int> xs;
		for (const TextEditGlyph &g : glyphs()) {
			if (g.code == '_' && g.y == p_y) {
				xs.push_back(g.x);
			}
		}
		return xs;
	}
};

TEST_F(TextEditBraceTest, TheBracketAtTheCaretAndItsPartnerAreUnderlined) {
	// f(a(")\")"))  an escaped quote inside the string does not end it.
	const String line = String("f(a(\")\\\")\"))");
	ASSERT_EQ(line.length(), 12);
	// An opening bracket counts when the caret stands just before it, a closing one when the caret
	// stands just after it. So columns 1 and 12 mark the outer pair, at 1 * 8 and 11 * 8 pixels,
	// while column 2, right after an opening bracket, marks nothing. In "((a)" the one closing
	// bracket belongs to the inner pair, so the outer one is underlined alone.
	struct Case {
		const char *what;
		String text;
		int line, column;
		std::vector<int> row0, row2;
	} cases[] = {
		{ "forward past a quoted run with an escaped quote", line, 0, 1, { 8, 88 }, {} },
		{ "backward over the same run", line, 0, 12, { 8, 88 }, {} },
		{ "the inner pair", line, 0, 3, { 24, 80 }, {} },
		{ "no bracket at or before the caret", line, 0, 2, {}, {} },
		{ "forward across lines", "{\n  [\n}", 0, 0, { 0 }, { 0 } },
		{ "backward across lines", "{\n  [\n}", 2, 1, { 0 }, { 0 } },
		{ "nesting of the same bracket", "((a)", 0, 0, { 0 }, {} },
	};
	for (const Case &c : cases) {
		edit->set_text(c.text);
		edit->cursor_set_line(c.line);
		edit->cursor_set_column(c.column);
		step();
		// Rows are 20 pixels; glyphs start at the row top + 2 (half the
		// line spacing) + 2 (centring) + ascent - ascent.
		EXPECT_EQ(marks(4), c.row0) << c.what;
		// Row 2 starts 40 pixels further down, hence 44.
		EXPECT_EQ(marks(44), c.row2) << c.what;
	}

	edit->set_brace_matching(false);
	edit->set_text(line);
	edit->cursor_set_column(1);
	step();
	EXPECT_TRUE(marks(4).empty()) << "off by default";
}

TEST_F(TextEditBraceTest, ABracketWithoutAPartnerTakesTheMismatchColour) {
	edit->set_text("(ab");
	edit->cursor_set_column(0);
	step();
	const Color normal(1, 1, 1);
	const Color mismatch(1, 0, 0);
	std::vector<std::pair<int, Color>> drawn;
	for (const TextEditGlyph &g : glyphs()) {
		drawn.push_back({ g.code, g.color });
	}
	// The underline is drawn just before its bracket and takes the mismatch colour too. The order
	// is part of the check, as glyphs() keeps the order of drawing.
	const std::vector<std::pair<int, Color>> expected = {
		{ '_', mismatch }, { '(', mismatch }, { 'a', normal }, { 'b', normal }
	};
	EXPECT_EQ(drawn, expected);

	// Closing without an opener: only the bracket before the caret.
	edit->set_text("a)");
	edit->cursor_set_column(2);
	step();
	drawn.clear();
	for (const TextEditGlyph &g : glyphs()) {
		drawn.push_back({ g.code, g.color });
	}
	const std::vector<std::pair<int, Color>> closing = {
		{ 'a', normal }, { '_', mismatch }, { ')', mismatch }
	};
	EXPECT_EQ(drawn, closing);
}

TEST_F(TextEditDrawTest, LineNumbersAreAsWideAsTheLongestNumber) {
	// 120 line breaks make 121 lines, so the longest number has three digits.
	String text;
	for (int i = 0; i < 120; i++) {
		text += "x\n";
	}
	edit->set_text(text);
	edit->set_show_line_numbers(true);
	step();
	EXPECT_EQ(edit->get_cache().line_number_w, (3 + 1) * ADVANCE) << "three digits and a blank";
	edit->set_readonly(true);
	step();
	EXPECT_FALSE(edit->is_caret_drawn()) << "a read-only editor hides its caret";
}

} // namespace

namespace {

TEST_F(TextEditInputTest, TheCaretBlinksWithTheTimerAndShowsAgainOnInput) {
	edit->cursor_set_blink_speed(0.5f);
	edit->cursor_set_blink_enabled(true);
	step();
	EXPECT_TRUE(edit->is_caret_drawn());
	// Each wait is a little longer than the blink interval of 0.5 s, so exactly one change falls
	// into each of them.
	tree->idle(0.55f);
	EXPECT_FALSE(edit->is_caret_drawn());
	tree->idle(0.55f);
	EXPECT_TRUE(edit->is_caret_drawn());
	tree->idle(0.55f);
	EXPECT_FALSE(edit->is_caret_drawn());
	// The caret is hidden at this point, so only the key press can have made it show.
	press(KEY_A, 0, 'a');
	EXPECT_TRUE(edit->is_caret_drawn()) << "input shows the caret at once";
	// A speed of zero is refused with a report, and the old value stays in force.
	EXPECT_REPORT(edit->cursor_set_blink_speed(0), "Condition ' p_speed <= 0 ' is true.");
	EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.5f);
}

TEST_F(TextEditInputTest, TheIdleTimeClosesATypingRunUnderSteppedTime) {
	edit->set_text("");
	type_keys("ab");
	tree->idle(1.0f);
	type_keys("c");
	// The stack holds finished runs. "ab" and "c" are still one open run after a second of idling,
	// so it is empty; after 3.1 s more, typing "d" puts "abc" on it, and the undo then takes back
	// "d" alone.
	EXPECT_EQ(edit->get_undo_stack().size(), 0) << "still one run before the idle time";
	tree->idle(3.1f);
	type_keys("d");
	EXPECT_EQ(edit->get_undo_stack().size(), 1);
	edit->undo();
	EXPECT_EQ(edit->get_text(), "abc");
}

} // namespace

namespace {

TEST_F(TextEditInputTest, PagesPanAndCtrlHoverLookUpSymbols) {
	String text;
	for (int i = 0; i < 40; i++) {
		text += "word" + itos(i) + "\n";
	}
	edit->set_text(text);
	edit->_update_scrollbars();
	caret(0, 0);
	press(KEY_PAGEDOWN);
	EXPECT_EQ(edit->cursor_get_line(), 9) << "ten rows: to the last whole row";
	press(KEY_PAGEUP);
	EXPECT_EQ(edit->cursor_get_line(), 0);

	// Sent as an event of its own, with no button: a vertical delta of 2 moves the view by two
	// lines.
	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_delta(Vector2(0, 2));
	tree->input_event(pan);
	EXPECT_EQ(edit->get_first_visible_line(), 2);

	edit->set_select_identifiers_on_hover(true);
	edit->set_text("call(value)");
	log->watch(edit, {}, {});
	edit->connect("symbol_lookup", log, "on_args3", Node::make_binds(String("lookup")));
	// The event is built here because move() sets no modifier, and the word is highlighted under
	// the pointer only while Ctrl is held.
	Ref<InputEventMouseMotion> hover;
	hover.instance();
	hover->set_position(at(0, 6));
	hover->set_global_position(at(0, 6));
	hover->set_control(true);
	tree->input_event(hover);
	EXPECT_EQ(edit->get_highlighted_word(), "value");
	EXPECT_EQ(edit->get_cursor_shape(at(0, 6)), Control::CURSOR_POINTING_HAND);
	Ref<InputEventMouseButton> click;
	click.instance();
	click->set_button_index(BUTTON_LEFT);
	click->set_pressed(true);
	click->set_control(true);
	click->set_position(at(0, 6));
	click->set_global_position(at(0, 6));
	tree->input_event(click);
	// The signal gives the word, then the line and column that were clicked.
	EXPECT_EQ(log->take(), std::vector<std::string>{ "lookup(value, 0, 6)" });
}

// The caret drawn in insert mode sits lower on its row, and the box makes up
// for that: the box stands where it does without insert mode, also when the
// caret's row is scrolled out of the view and no caret is drawn.
TEST_F(TextEditInputTest, InsertModeLeavesTheCompletionBoxWhereItIs) {
	String text = "x = pr";
	for (int i = 0; i < 40; i++) {
		text += "\nline";
	}
	Vector<String> options;
	options.push_back("print");
	struct Case {
		const char *what;
		int first_line;
	} cases[] = { { "the caret's row drawn", 0 }, { "the caret's row scrolled away", 20 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Index 0 is the box without insert mode and index 1 the box with it; the two must be
		// equal.
		Rect2i boxes[2];
		for (int insert = 0; insert < 2; insert++) {
			edit->set_insert_mode(insert);
			edit->set_text(text);
			step();
			caret(0, 6);
			edit->code_complete(options, false);
			// The view is scrolled after the caret is set and the box opened, so that neither of
			// them moves it back. Then the step draws, which is when the box gets its rectangle.
			edit->set_line_as_first_visible(c.first_line);
			step();
			ASSERT_TRUE(edit->is_completion_active());
			ASSERT_EQ(edit->get_first_visible_line(), c.first_line);
			boxes[insert] = edit->get_completion_rect();
		}
		EXPECT_EQ(boxes[1].position.x, boxes[0].position.x);
		EXPECT_EQ(boxes[1].position.y, boxes[0].position.y);
		EXPECT_EQ(boxes[1].size.x, boxes[0].size.x);
		EXPECT_EQ(boxes[1].size.y, boxes[0].size.y);
	}
	edit->set_insert_mode(false);
}

TEST_F(TextEditInputTest, TheCompletionBoxSitsUnderTheTypedWordAndTakesClicks) {
	theme->set_constant("completion_lines", "TextEdit", 3);
	theme->set_constant("completion_max_width", "TextEdit", 20);
	theme->set_constant("completion_scroll_width", "TextEdit", 3);
	edit->set_text("x = pr");
	caret(0, 6);
	Vector<String> options;
	for (const char *o : { "print", "prints", "printerr", "preload" }) {
		options.push_back(o);
	}
	edit->code_complete(options, false);
	step();
	Rect2i box = edit->get_completion_rect();
	// Under the caret row (rows 16 high), starting where "pr" starts.
	EXPECT_EQ(box.position.x, 1 + 4 * ADVANCE - 1 + 0) << "the caret x less the typed word";
	// Four options match, but the theme allows three rows.
	EXPECT_EQ(box.size.y, 3 * 16);
	// "printerr" is eight characters long: 8 * 8 + 2 = 66 pixels.
	EXPECT_EQ(box.size.x, 8 * ADVANCE + 2) << "the widest option";
	// A click on the third row highlights it; a double click confirms it.
	Point2 third(box.position.x + 4, box.position.y + 2 * 16 + 4);
	mouse_event(BUTTON_LEFT, true, third);
	EXPECT_EQ(edit->get_completion_index(), 2);
	mouse_event(BUTTON_LEFT, true, third, true);
	EXPECT_EQ(edit->get_text(), "x = printerr");
	EXPECT_FALSE(edit->is_completion_active());
}

} // namespace

namespace {

// Frees its victim from a signal of one of the victim's own scroll bars,
// which a script reaches through get_child.
class TextEditInputBarFreer : public Node {
	TDCLASS(TextEditInputBarFreer, Node);

public:
	// An id and not a pointer, because looking it up gives null once the object is gone.
	ObjectID victim = 0;
	int calls = 0;

	void free_victim() {
		calls++;
		Object *object = ObjectDB::get_instance(victim);
		if (object) {
			// Cleared before the deletion, so that a signal sent while the editor is being taken
			// down finds no victim and cannot delete it twice.
			victim = 0;
			memdelete(object);
		}
	}
	// Takes the value that "value_changed" sends along; "changed" sends none and is connected to
	// free_victim directly.
	void on_value(double) { free_victim(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("free_victim", &TextEditInputBarFreer::free_victim);
		ClassDB::bind_method("on_value", &TextEditInputBarFreer::on_value);
	}
};

// Keys, clicks, drags and folds move the editor's bars from inside their
// work; a handler of a bar's signal that frees the editor ends that work
// there, with nothing of the editor read after it (freed memory is
// poisoned, and the address checker sees any read).
TEST_F(TextEditInputTest, AHandlerOfABarsSignalMayFreeTheEditorDuringInputAndFolds) {
	FreedMemoryPoisonScope poison;
	// A class is registered once per process, while the test itself may be run again in the same
	// one.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TextEditInputBarFreer>();
		registered = true;
	}
	// Lines wider than the view, so that both bars show; lines 61 to 70 are
	// a block under line 60 that folds.
	String text;
	for (int i = 0; i < 100; i++) {
		text += String(i ? "\n" : "") + (i > 60 && i <= 70 ? "\t" : "") + "line " + itos(i) + " of a text wider than the view, so that the horizontal bar shows";
	}
	// Each case puts its own editor in this place, and the fixture's must not take the pointer
	// events meant for it.
	edit->hide();
	// The false leaves the view where it is: the caret can then stand outside it, and the action
	// under test is what moves the bar.
	const auto put = [](TextEdit *e, int p_line, int p_column) {
		e->cursor_set_line(p_line, false);
		e->cursor_set_column(p_column, false);
	};
	const auto line_end = [](TextEdit *e, int p_line) { return e->get_line(p_line).length(); };
	const auto pan = [&](const Vector2 &p_delta) {
		Ref<InputEventPanGesture> gesture;
		gesture.instance();
		gesture->set_delta(p_delta);
		tree->input_event(gesture);
	};
	Vector<String> options;
	options.push_back("lines");
	const bool V = true;
	const bool H = false;
	// Each case stores one of these two pointers, so comparing c.signal with VALUE further down
	// compares addresses and not text, and that is enough to pick the handler.
	const char *VALUE = "value_changed";
	const char *RANGE = "changed";
	struct Case {
		const char *what;
		bool vertical;
		const char *signal;
		std::function<void(TextEdit *)> setup; // Before the handler is connected.
		// The action that has to move the chosen bar once. It gets the editor for the cases that
		// call a method; the others go through the viewport and find it by focus or by position.
		std::function<void(TextEdit *)> run;
	} cases[] = {
		{ "Down below the view", V, VALUE, [&](TextEdit *e) { put(e, 50, 0); }, [&](TextEdit *) { press(KEY_DOWN); } },
		{ "Up above the view", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_UP); } },
		{ "Left at a line's start", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_LEFT); } },
		{ "Ctrl+Left at a line's start", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_LEFT, MOD_CTRL); } },
		{ "Right at a line's end", V, VALUE, [&](TextEdit *e) { put(e, 50, line_end(e, 50)); }, [&](TextEdit *) { press(KEY_RIGHT); } },
		{ "Ctrl+Right at a line's end", V, VALUE, [&](TextEdit *e) { put(e, 50, line_end(e, 50)); }, [&](TextEdit *) { press(KEY_RIGHT, MOD_CTRL); } },
		{ "Shift+Right past the view's edge", H, VALUE, [&](TextEdit *e) { put(e, 0, 60); }, [&](TextEdit *) { press(KEY_RIGHT, MOD_SHIFT); } },
		{ "Ctrl+Home", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 3); }, [&](TextEdit *) { press(KEY_HOME, MOD_CTRL); } },
		{ "Ctrl+End", V, VALUE, [&](TextEdit *e) { put(e, 0, 0); }, [&](TextEdit *) { press(KEY_END, MOD_CTRL); } },
		{ "Home back to the view's start", H, VALUE, [&](TextEdit *e) { e->cursor_set_column(70); }, [&](TextEdit *) { press(KEY_HOME); } },
		{ "End past the view's edge", H, VALUE, [&](TextEdit *e) { put(e, 0, 0); }, [&](TextEdit *) { press(KEY_END); } },
		{ "Page Down below the view", V, VALUE, [&](TextEdit *e) { put(e, 50, 0); }, [&](TextEdit *) { press(KEY_PAGEDOWN); } },
		{ "Page Up above the view", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_PAGEUP); } },
		{ "Backspace at the view's first line", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_BACKSPACE); } },
		{ "Ctrl+Backspace on a line below the view", V, VALUE, [&](TextEdit *e) { put(e, 50, 10); }, [&](TextEdit *) { press(KEY_BACKSPACE, MOD_CTRL); } },
		{ "Ctrl+Shift+Enter at the view's first line", V, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(50); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_ENTER, MOD_CTRL | MOD_SHIFT); } },
		{ "Ctrl+Enter on a line wider than the view", H, VALUE, [&](TextEdit *e) { put(e, 0, 0); }, [&](TextEdit *) { press(KEY_ENTER, MOD_CTRL); } },
		{ "Shift+Tab with the view scrolled sideways", H, VALUE, [&](TextEdit *e) { e->set_line_as_first_visible(58); put(e, 61, 1); e->set_h_scroll(300); }, [&](TextEdit *) { press(KEY_TAB, MOD_SHIFT); } },
		{ "typing over a selection below the view", V, VALUE, [&](TextEdit *e) { e->select(50, 0, 51, 3); }, [&](TextEdit *) { press(KEY_X, 0, 'x'); } },
		{ "Backspace on a selection below the view", V, VALUE, [&](TextEdit *e) { e->select(50, 0, 51, 3); }, [&](TextEdit *) { press(KEY_BACKSPACE); } },
		{ "Ctrl+Z on an edit below the view", V, VALUE, [&](TextEdit *e) { put(e, 50, 0); e->insert_text_at_cursor("x"); e->set_line_as_first_visible(0); }, [&](TextEdit *) { press(KEY_Z, MOD_CTRL); } },
		{ "Ctrl+Y on an edit below the view", V, VALUE, [&](TextEdit *e) { put(e, 50, 0); e->insert_text_at_cursor("x"); e->undo(); e->set_line_as_first_visible(0); }, [&](TextEdit *) { press(KEY_Y, MOD_CTRL); } },
		{ "a bracket typed past the view's edge", H, VALUE, [&](TextEdit *e) { e->set_auto_brace_completion(true); put(e, 0, line_end(e, 0)); }, [&](TextEdit *) { press(0, 0, '('); } },
		{ "a bracket around a selection below the view", V, VALUE, [&](TextEdit *e) { e->set_auto_brace_completion(true); e->select(50, 0, 50, 4); }, [&](TextEdit *) { press(0, 0, '('); } },
		{ "Ctrl+V below the view", V, VALUE, [&](TextEdit *e) { OS::get_singleton()->set_clipboard("pasted"); put(e, 50, 0); }, [&](TextEdit *) { press(KEY_V, MOD_CTRL); } },
		{ "Ctrl+X of a line below the view", V, VALUE, [&](TextEdit *e) { put(e, 50, 0); }, [&](TextEdit *) { press(KEY_X, MOD_CTRL); } },
		{ "Backspace on a selection in the completion box", V, VALUE, [&](TextEdit *e) { put(e, 50, 4); e->code_complete(options, true); e->set_line_as_first_visible(0); e->select(50, 0, 50, 2); }, [&](TextEdit *) { press(KEY_BACKSPACE); } },
		{ "typing past the view's edge in the completion box", H, VALUE, [&](TextEdit *e) { e->set_line(0, String("line").lpad(48)); put(e, 0, 48); e->code_complete(options, true); }, [&](TextEdit *) { press(KEY_S, 0, 's'); } },
		{ "a line inserted with the view scrolled sideways", H, VALUE, [&](TextEdit *e) { e->cursor_set_column(70); }, [&](TextEdit *e) { e->insert_at("new", 5); } },
		{ "a drag below the view", V, VALUE, [&](TextEdit *) { mouse_event(BUTTON_LEFT, true, at(0, 1)); }, [&](TextEdit *) { move(Point2(20, 192), BUTTON_MASK_LEFT); } },
		{ "a click by the view's right edge", H, VALUE, [&](TextEdit *) {}, [&](TextEdit *) { mouse_event(BUTTON_LEFT, true, Point2(380, 8)); } },
		{ "a right click by the view's right edge", H, VALUE, [&](TextEdit *) {}, [&](TextEdit *) { mouse_event(BUTTON_RIGHT, true, Point2(380, 8)); } },
		{ "a touchpad pan", V, VALUE, [&](TextEdit *) {}, [&](TextEdit *) { pan(Vector2(1, 2)); } },
		{ "a fold", V, RANGE, [&](TextEdit *) {}, [&](TextEdit *e) { e->fold_line(60); } },
		{ "an unfold", V, RANGE, [&](TextEdit *e) { e->fold_line(60); }, [&](TextEdit *e) { e->unfold_line(60); } },
		{ "folding every line", V, RANGE, [&](TextEdit *) {}, [&](TextEdit *e) { e->fold_all_lines(); } },
		{ "every line shown", V, RANGE, [&](TextEdit *e) { e->fold_line(60); }, [&](TextEdit *e) { e->unhide_all_lines(); } },
		{ "hiding turned off", V, RANGE, [&](TextEdit *e) { e->fold_line(60); }, [&](TextEdit *e) { e->set_hiding_enabled(0); } },
		{ "Backspace after a fold", V, RANGE, [&](TextEdit *e) { e->fold_line(60); e->set_line_as_first_visible(58); put(e, 71, 0); }, [&](TextEdit *) { press(KEY_BACKSPACE); } },
		{ "Delete at a folded line's end", V, RANGE, [&](TextEdit *e) { e->fold_line(60); e->set_line_as_first_visible(58); put(e, 60, line_end(e, 60)); }, [&](TextEdit *) { press(KEY_DELETE); } },
		{ "Enter on a folded line", V, RANGE, [&](TextEdit *e) { e->fold_line(60); e->set_line_as_first_visible(58); put(e, 60, 3); }, [&](TextEdit *) { press(KEY_ENTER); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextEdit *victim = add(memnew(TextEdit));
		victim->set_position(Point2());
		victim->set_size(Size2(400, 160));
		victim->set_hiding_enabled(true);
		victim->set_text(text);
		victim->grab_focus();
		// A first draw before the setup, so that the bars have their ranges and the cases begin
		// from a settled view.
		step();
		c.setup(victim);
		TextEditInputBarFreer *freer = memnew(TextEditInputBarFreer);
		root()->add_child(freer);
		freer->victim = victim->get_instance_id();
		// The pointer must not be used once the case has run, so the check at the end goes by id.
		const ObjectID id = victim->get_instance_id();
		ScrollBar *bar = c.vertical ? (ScrollBar *)victim->get_v_scroll_bar() : (ScrollBar *)victim->get_h_scroll_bar();
		// Connected after the setup, whose own scrolling and folding would otherwise free the
		// editor before the action is reached.
		bar->connect(c.signal, freer, c.signal == VALUE ? "on_value" : "free_victim");
		c.run(victim);
		// Some cases press a button and never release it, as the editor is gone by then; the state
		// must not leak into the next case.
		if (pointer) {
			pointer->buttons = 0;
		}
		// Runs a frame and the queued calls with the editor gone, since a redraw or deferred
		// signal it left behind would reach it here.
		step();
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		// Exactly one call: none would mean that the action never moved the bar, and a second that
		// the editor went on signalling after it was freed.
		EXPECT_EQ(freer->calls, 1);
		memdelete(freer);
	}
}

} // namespace
