// The single-line field: its model (width caches, caret window, selection,
// length limit, history and change announcements) and its keyboard and
// mouse handling, driven end to end through the root viewport.
#include "scene/gui/gui_input_test_util.h"
#include "support/freed_memory_poison_scope.h"

#include "core/os/os.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

#include <functional>
#include <malloc.h>

using namespace tandu_test;

namespace {

// Every character 8 pixels wide; the style box leaves 92 of a 100-pixel
// field for text, room for 11 characters.
const int FIELD_ADVANCE = 8;
// Larger both ways than the minimum the theme below gives the field, 88 by 16 (ten spaces of 8
// plus 8 of margins; 12 of font plus 4), so the minimum does not decide the size the pixel
// positions in the tests count on.
const Size2 FIELD_SIZE(100, 20);

// Separate bits, so that a test can join them with | and press() can pick them apart again.
enum FieldModifier {
	MOD_SHIFT = 1,
	MOD_CTRL = 2,
	MOD_ALT = 4,
	MOD_META = 8,
};

// Fixture with one focused field at the origin of the root viewport. The field's two signals go to
// two trace nodes, so a trace line tells them apart: "L:" is text_changed, "E:" is text_entered.
class LineEditTest : public GuiInputTest {
protected:
	TraceNode *listener = nullptr;
	TraceNode *entered = nullptr;
	LineEdit *edit = nullptr;

	void SetUp() override {
		GuiInputTest::SetUp();
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(12);
		font->set_ascent(9);
		// Printable ASCII only. The glyphs have no texture and an empty rectangle; just their
		// advance matters, which makes every expected width a multiple of 8.
		for (CharType c = 32; c < 127; c++) {
			font->add_char(c, -1, Rect2(0, 0, 0, 12), Size2(), FIELD_ADVANCE);
		}
		theme->set_font("font", "LineEdit", font);
		theme->set_stylebox("normal", "LineEdit", make_margin_box(4, 2, 4, 2));
		theme->set_constant("minimum_spaces", "LineEdit", 10);
		Ref<Image> image;
		image.instance();
		// The 10-pixel width is part of the clear button's hit area: the tests that click it
		// expect it to begin right of x = 86 (100 - 10 - 4).
		image->create(10, 10, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> clear_icon;
		clear_icon.instance();
		clear_icon->create_from_image(image);
		theme->set_icon("clear", "LineEdit", clear_icon);

		listener = make_node("L");
		root()->add_child(listener);
		entered = make_node("E");
		root()->add_child(entered);
		edit = add(memnew(LineEdit));
		edit->set_position(Point2());
		edit->set_size(FIELD_SIZE);
		edit->connect("text_changed", listener, "on_method");
		edit->connect("text_entered", entered, "on_method");
		edit->grab_focus();
		// Adding nodes and taking the focus may leave entries of their own; each test starts from
		// an empty trace.
		trace().clear();
	}

	// Returns what was announced since the last call and empties the trace, so each expectation
	// covers just the steps between two calls. Calling it without using the result drops the noise
	// of a preparation.
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}

	// Pushes one pressed key through the viewport; true when it was handled.
	bool press(uint32_t p_code, int p_mods = 0, uint32_t p_unicode = 0) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_code);
		k->set_unicode(p_unicode);
		k->set_pressed(true);
		k->set_shift(p_mods & MOD_SHIFT);
		k->set_control(p_mods & MOD_CTRL);
		k->set_alt(p_mods & MOD_ALT);
		k->set_metakey(p_mods & MOD_META);
		tree->input_event(k);
		// Has to be read before another event is pushed, because the answer is about the event
		// just sent.
		return root()->is_input_handled();
	}
	void type(const char *p_text) {
		for (const char *c = p_text; *c; c++) {
			// Letter scancodes are the upper case codes while the character keeps its case: 'a'
			// (97) is sent as scancode 65 with unicode 97. Other characters serve as their own
			// scancode, so this suits plain ASCII only.
			press(*c >= 'a' && *c <= 'z' ? *c - 32 : *c, 0, *c);
		}
	}
	// The same point serves as local and global position, which holds only because the field under
	// test sits at the origin.
	void button(int p_index, bool p_pressed, const Point2 &p_pos, bool p_double = false, bool p_shift = false) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_index);
		mb->set_pressed(p_pressed);
		mb->set_doubleclick(p_double);
		mb->set_shift(p_shift);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		tree->input_event(mb);
	}
	void drag_to(const Point2 &p_pos) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		// The held left button in the mask is what makes this motion a drag and not mere hovering.
		mm->set_button_mask(BUTTON_MASK_LEFT);
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
	std::string text() const { return utf8(edit->get_text()); }
	void flush() { MessageQueue::get_singleton()->flush(); }

	// Written as begin..end with the end excluded: "1..3" on "hello" is "el". An inactive
	// selection reads "none" whatever its bounds still hold.
	std::string selected() const {
		const LineEdit::SelectionState &s = edit->get_selection();
		return s.active ? std::to_string(s.begin) + ".." + std::to_string(s.end) : "none";
	}
	// The recorded texts from oldest to newest, including any that undo has stepped back over,
	// since those stay until a new edit cuts them.
	std::vector<std::string> history() const {
		std::vector<std::string> out;
		const Vector<LineEdit::TextOperation> &ops = edit->get_undo_history();
		for (int i = 0; i < ops.size(); i++) {
			out.push_back(utf8(ops[i].text));
		}
		return out;
	}
};

// Text over the limit is turned down as a whole, never shortened to fit: eleven characters against
// a limit of ten leave the field empty, not holding the first ten.
TEST_F(LineEditTest, TheLengthLimitRefusesWholeTexts) {
	edit->set_max_length(10);
	edit->set_text("abcdefghijk");
	EXPECT_EQ(text(), "");
	edit->set_text("abcdefghij");
	EXPECT_EQ(text(), "abcdefghij");
	edit->set_cursor_position(10);
	// The key counts as handled although the full field takes no character, and the flush below
	// shows that no announcement was queued for it either.
	EXPECT_TRUE(press('Z', 0, 'z'));
	EXPECT_EQ(text(), "abcdefghij");
	flush();
	EXPECT_EQ(take(), std::vector<std::string>{});

	edit->set_max_length(0);
	edit->set_text("abcdef");
	// Lowering the limit below the present length follows the same rule: six characters against
	// three empty the field and do not leave "abc".
	edit->set_max_length(3);
	EXPECT_EQ(text(), "");
	EXPECT_REPORT(edit->set_max_length(-1), "Condition ' p_max_length < 0 ' is true.");
	EXPECT_EQ(edit->get_max_length(), 3);
}

// A refused value is reported and the earlier one stays in force. The enum cases try the first
// value past each end, 4 and -1.
TEST_F(LineEditTest, SettingsRefuseWhatTheyCannotHold) {
	EXPECT_REPORT(edit->set_secret_character(""), "Condition ' p_string.length() != 1 ' is true.");
	EXPECT_REPORT(edit->set_secret_character("ab"), "Condition ' p_string.length() != 1 ' is true.");
	EXPECT_EQ(edit->get_secret_character(), "*");
	EXPECT_REPORT(edit->set_align(LineEdit::Align(4)), "Index (int)p_align=4 out of size (4=4)");
	EXPECT_REPORT(edit->set_align(LineEdit::Align(-1)), "Index (int)p_align=-1 out of size (4=4)");
	EXPECT_EQ(edit->get_align(), LineEdit::ALIGN_LEFT);
	// Set to a known value first, so that the last check shows the refused 0 changed nothing.
	edit->cursor_set_blink_speed(0.5);
	EXPECT_REPORT(edit->cursor_set_blink_speed(0), "Condition ' p_speed <= 0 ' is true.");
	EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.5);
}

TEST_F(LineEditTest, SelectClampsAndIgnoresEmptyRanges) {
	struct Case {
		int from, to;
		const char *expected;
	};
	// An end of -1 stands for the end of the text, and bounds outside it are clamped, so -5..100
	// on five characters becomes 0..5. Reversed and empty ranges select nothing; they are not
	// swapped.
	const Case cases[] = {
		{ 3, 1, "none" },
		{ -5, 100, "0..5" },
		{ 0, -1, "0..5" },
		{ 1, 3, "1..3" },
		{ 4, 4, "none" },
	};
	edit->set_text("hello");
	for (const Case &c : cases) {
		// Without this a row expecting "none" would depend on what the row before it had selected.
		edit->deselect();
		edit->select(c.from, c.to);
		EXPECT_EQ(selected(), c.expected) << c.from << " " << c.to;
	}
	edit->select(1, 3);
	// An empty range is more than a no-op: it also drops the selection that was there.
	edit->select(0, 0);
	EXPECT_EQ(selected(), "none");
}

TEST_F(LineEditTest, DeletingARangeMovesTheCaretBackByWhatWentBeforeIt) {
	struct Case {
		int caret, from, to, expected;
	};
	// In row order: a caret inside the range goes to its start; one behind it moves back by the
	// range's length (7 - 3 = 4); one in front of it stays; deleting everything leaves column 0.
	const Case cases[] = {
		{ 4, 2, 5, 2 },
		{ 7, 2, 5, 4 },
		{ 1, 2, 5, 1 },
		{ 9, 0, 9, 0 },
	};
	for (const Case &c : cases) {
		edit->set_text("abcdefghi");
		edit->set_cursor_position(c.caret);
		edit->delete_text(c.from, c.to);
		EXPECT_EQ(edit->get_cursor_position(), c.expected) << c.caret << " " << c.from << " " << c.to;
		// The cached width has to match a full recount after each edit: removing 2..5 from nine
		// characters leaves six, so 48 pixels.
		EXPECT_EQ(edit->get_text_width_cache(), edit->get_text().length() * FIELD_ADVANCE);
	}
}

TEST_F(LineEditTest, TypingRecordsAHistoryThatUndoWalksAndANewEditCuts) {
	type("abc");
	// The empty text from before the first key is a snapshot too, which is why three keys give
	// four entries.
	EXPECT_EQ(history(), (std::vector<std::string>{ "", "a", "ab", "abc" }));
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:on_method(a)", "L:on_method(ab)", "L:on_method(abc)" }));
	const char *undone[] = { "ab", "a", "" };
	for (const char *expected : undone) {
		EXPECT_TRUE(press('Z', MOD_CTRL));
		EXPECT_EQ(text(), expected);
	}
	// Already at the oldest snapshot: the key is still handled, but the text stays and nothing is
	// announced. The list further down has one entry for each of the three undos that moved, then
	// the redo and the "x".
	EXPECT_TRUE(press('Z', MOD_CTRL));
	EXPECT_EQ(text(), "");
	EXPECT_TRUE(press('Z', MOD_CTRL | MOD_SHIFT));
	EXPECT_EQ(text(), "a");
	EXPECT_EQ(edit->get_text_width_cache(), FIELD_ADVANCE);
	// Typed after a redo to "a", so the snapshots ahead of it, "ab" and "abc", are cut and "ax"
	// takes their place.
	type("x");
	EXPECT_EQ(text(), "ax");
	EXPECT_EQ(history(), (std::vector<std::string>{ "", "a", "ax" }));
	EXPECT_EQ(take(), (std::vector<std::string>{ "L:on_method(ab)", "L:on_method(a)", "L:on_method()", "L:on_method(a)", "L:on_method(ax)" }));

	// A set text is never a history state of its own: the history restarts
	// from the text it replaced.
	edit->set_text("xyz");
	// Right after set_text there is nothing to go back to. Once "d" has been typed, the undo skips
	// "xyz" and lands on "ax".
	EXPECT_TRUE(press('Z', MOD_CTRL));
	EXPECT_EQ(text(), "xyz");
	edit->set_cursor_position(0);
	type("d");
	EXPECT_TRUE(press('Z', MOD_CTRL));
	EXPECT_EQ(text(), "ax");
}

// Past either bound of the history (snapshots, or characters held by them
// together) the oldest snapshots go; the newest two always stay, and undo
// stops at the oldest kept.
TEST_F(LineEditTest, TheHistoryDropsItsOldestSnapshotsPastItsBounds) {
	// Each pass records two snapshots, the digit and then the empty text, so the loop offers more
	// than twice what the history may hold.
	for (int i = 0; i < LineEdit::UNDO_HISTORY_LIMIT + 50; i++) {
		edit->append_at_cursor(String::num(i % 10));
		edit->call("_text_changed");
		edit->delete_char();
	}
	take();
	std::vector<std::string> kept = history();
	ASSERT_EQ(kept.size(), size_t(LineEdit::UNDO_HISTORY_LIMIT));
	EXPECT_EQ((std::vector<std::string>(kept.end() - 3, kept.end())), (std::vector<std::string>{ "", "9", "" }));
	// From the newest of LIMIT snapshots it takes LIMIT - 1 steps to reach index 0; the extra undo
	// afterwards has to stay there.
	for (int i = 0; i < LineEdit::UNDO_HISTORY_LIMIT - 1; i++) {
		edit->undo();
	}
	EXPECT_EQ(text(), kept[0]);
	EXPECT_EQ(edit->get_undo_position(), 0);
	edit->undo();
	EXPECT_EQ(edit->get_undo_position(), 0);

	struct Case {
		int length;
		size_t kept;
	};
	// A million characters: three snapshots fit the 4 Mi characters. Three
	// million: none fits beside another, yet the last two stay.
	const Case cases[] = { { 1 << 20, 3 }, { 3 << 20, 2 } };
	for (const Case &c : cases) {
		Vector<CharType> chars;
		ASSERT_EQ(chars.resize(c.length), OK);
		for (int i = 0; i < c.length; i++) {
			chars.ptrw()[i] = 'a';
		}
		edit->set_text(String(chars.ptr(), c.length));
		edit->set_cursor_position(c.length);
		for (int i = 0; i < 6; i++) {
			edit->append_at_cursor("b");
			edit->call("_text_changed");
			// The one extra is room for the text that set_text replaced. In the first case it is
			// at most one character long, so it fits beside three big snapshots until the fourth
			// brings the sum to 4 Mi + 10 characters.
			EXPECT_LE(edit->get_undo_history().size(), int(c.kept) + 1) << c.length;
		}
		take();
		const Vector<LineEdit::TextOperation> &ops = edit->get_undo_history();
		ASSERT_EQ(ops.size(), int(c.kept)) << c.length;
		EXPECT_EQ(ops[ops.size() - 1].text.length(), c.length + 6);
		// Two undos more than there are steps back, so the walk ends at the oldest snapshot. The
		// newest is length + 6 and each older one a character shorter: with three kept the oldest
		// is length + 4, with two it is length + 5.
		for (size_t i = 0; i < c.kept + 1; i++) {
			edit->undo();
		}
		EXPECT_EQ(edit->get_text().length(), c.length + 7 - int(c.kept)) << c.length;
		take();
	}
}

TEST_F(LineEditTest, RangesAndPastesAnnounceOncePerFlush) {
	edit->set_text("hello world");
	take();
	edit->select(0, 6);
	EXPECT_TRUE(press('X', MOD_CTRL));
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), "hello ");
	// Cutting only marks the change as pending. The paste that follows joins the same
	// announcement, so the flush reports the final text once and the state in between never shows.
	EXPECT_TRUE(edit->is_change_pending());
	OS::get_singleton()->set_clipboard("two\nlines");
	EXPECT_TRUE(press('V', MOD_CTRL));
	EXPECT_EQ(text(), "two\nlinesworld");
	EXPECT_EQ(take(), std::vector<std::string>{});
	flush();
	EXPECT_EQ(take(), std::vector<std::string>{ "L:on_method(two\nlinesworld)" });
	EXPECT_FALSE(edit->is_change_pending());

	// Typing over a selection announces at once and again at the flush.
	edit->set_cursor_position(3);
	edit->select(0, 3);
	type("1");
	// Both announcements carry the finished text; the field with the selection removed and the "1"
	// not yet in it is never reported.
	EXPECT_EQ(take(), std::vector<std::string>{ "L:on_method(1\nlinesworld)" });
	flush();
	EXPECT_EQ(take(), std::vector<std::string>{ "L:on_method(1\nlinesworld)" });
}

TEST_F(LineEditTest, OutsideTheTreeTheCaretSetsTheWindowAndNothingIsQueued) {
	LineEdit *loose = memnew(LineEdit);
	loose->connect("text_changed", listener, "on_method");
	loose->set_text("abcdefgh");
	loose->set_cursor_position(5);
	// In the tree the window would stay at 0, since all eight characters fit. Outside it the
	// window simply takes the caret's column.
	EXPECT_EQ(loose->get_window_pos(), 5);
	loose->select(0, 2);
	loose->cut_text();
	EXPECT_TRUE(loose->is_change_pending());
	flush();
	EXPECT_EQ(take(), std::vector<std::string>{});
	// This edit announces directly, without the queue, so it is heard outside the tree as well.
	// The cut moved the caret from 5 to 3 in "cdefgh", and the character before it, "e", goes.
	loose->delete_char();
	EXPECT_EQ(take(), std::vector<std::string>{ "L:on_method(cdfgh)" });
	memdelete(loose);
}

TEST_F(LineEditTest, TheWindowScrollsJustEnoughToShowTheCaret) {
	edit->set_text("abcdefghijklmnopqrst");
	struct Case {
		int caret, window;
	};
	// The order of the rows matters, as each starts from the window the last one left. Caret 15 is
	// already in view from 9, so nothing moves; caret 10 fits from 0 because characters 0..10 take
	// 88 pixels, while 11 would need 96 and pushes the window on by one.
	const Case cases[] = {
		{ 20, 9 }, // Characters 9..19 fill 88 of the 92 pixels.
		{ 15, 9 },
		{ 9, 8 }, // Onto the window start: one character stays left of it.
		{ 0, 0 },
		{ 10, 0 },
		// The character at the caret has to fit too.
		{ 11, 1 },
		{ 12, 2 },
	};
	for (const Case &c : cases) {
		edit->set_cursor_position(c.caret);
		EXPECT_EQ(edit->get_window_pos(), c.window) << c.caret;
	}
}

TEST_F(LineEditTest, KeysEditAndMoveByCharactersAndWords) {
	struct Case {
		const char *text;
		int caret;
		uint32_t code;
		int mods;
		const char *expected;
		int expected_caret;
		bool handled;
	};
	// Underscores and digits belong to a word, so "a_b1" is crossed in one step and "-" ends it;
	// spaces between the caret and the word go with it. Handled does not mean changed: Delete at
	// the end of the text is consumed, whereas Up at column 0 and Down at the end are passed on.
	const Case cases[] = {
		{ "one two", 7, KEY_BACKSPACE, MOD_CTRL, "one ", 4, true },
		{ "one two  ", 9, KEY_BACKSPACE, MOD_CTRL, "one ", 4, true },
		{ "  one two", 0, KEY_DELETE, MOD_CTRL, " two", 0, true },
		{ "a_b1-cd", 7, KEY_LEFT, MOD_CTRL, "a_b1-cd", 5, true },
		{ "a_b1-cd", 5, KEY_LEFT, MOD_CTRL, "a_b1-cd", 0, true },
		{ "a_b1-cd", 0, KEY_RIGHT, MOD_CTRL, "a_b1-cd", 4, true },
		{ "abc", 2, KEY_BACKSPACE, 0, "ac", 1, true },
		{ "abc", 1, KEY_DELETE, 0, "ac", 1, true },
		{ "abc", 3, KEY_DELETE, 0, "abc", 3, true },
		{ "abcdef", 2, KEY_K, MOD_CTRL, "ab", 2, true },
		{ "abcdef", 2, KEY_U, MOD_CTRL, "cdef", 0, true },
		{ "abc", 0, KEY_UP, 0, "abc", 0, false },
		{ "abc", 2, KEY_UP, 0, "abc", 0, true },
		{ "abc", 3, KEY_DOWN, 0, "abc", 3, false },
		{ "abc", 1, KEY_DOWN, 0, "abc", 3, true },
		{ "abc", 1, KEY_HOME, 0, "abc", 0, true },
		{ "abc", 1, KEY_END, 0, "abc", 3, true },
		{ "abc", 1, KEY_INSERT, 0, "abc", 1, false },
		{ "abc", 1, KEY_ESCAPE, 0, "abc", 1, false },
		{ "abc", 1, KEY_PAGEUP, 0, "abc", 1, false },
		{ "abc", 1, KEY_LEFT, MOD_META, "abc", 1, false },
		{ "abc", 1, KEY_LEFT, MOD_ALT, "abc", 1, false },
	};
	for (const Case &c : cases) {
		edit->set_text(c.text);
		edit->set_cursor_position(c.caret);
		take();
		EXPECT_EQ(press(c.code, c.mods), c.handled) << c.text << " " << c.code;
		EXPECT_EQ(text(), c.expected) << c.text << " " << c.code;
		EXPECT_EQ(edit->get_cursor_position(), c.expected_caret) << c.text << " " << c.code;
		EXPECT_EQ(edit->get_text_width_cache(), edit->get_text().length() * FIELD_ADVANCE);
		// Some keys announce at once and others at the flush. Counting after it demands exactly
		// one announcement for a change by either route, and none for a mere move.
		flush();
		const bool changed = strcmp(c.text, c.expected) != 0;
		EXPECT_EQ(take().size(), changed ? 1u : 0u) << c.text << " " << c.code;
	}
}

TEST_F(LineEditTest, ShiftExtendsAndKeypadKeysTypeWithACharacter) {
	edit->set_text("abcdef");
	edit->set_cursor_position(3);
	EXPECT_TRUE(press(KEY_UP, MOD_SHIFT));
	EXPECT_EQ(selected(), "0..3");
	// The selection stays anchored at column 3, where it began. The caret goes from 0 to the end
	// of the word at 6, so the selected side flips from 0..3 to 3..6.
	EXPECT_TRUE(press(KEY_RIGHT, MOD_SHIFT | MOD_CTRL));
	EXPECT_EQ(selected(), "3..6");
	EXPECT_TRUE(press(KEY_LEFT));
	EXPECT_EQ(selected(), "none");

	edit->set_text("");
	EXPECT_TRUE(press(KEY_KP_7, 0, '7'));
	EXPECT_EQ(text(), "7");
	// Without a character the same keypad key acts as Home and takes the caret from 1 back to 0.
	EXPECT_TRUE(press(KEY_KP_7));
	EXPECT_EQ(edit->get_cursor_position(), 0);
}

// Three different answers: a typed character is not handled, the paste shortcut is handled but
// changes nothing, and Enter still emits text_entered while reporting itself unhandled.
TEST_F(LineEditTest, NotEditableFieldsTakeNoTextButStillAnswerEnter) {
	edit->set_text("abc");
	edit->set_editable(false);
	take();
	EXPECT_FALSE(press('Q', 0, 'q'));
	OS::get_singleton()->set_clipboard("zz");
	EXPECT_TRUE(press('V', MOD_CTRL));
	EXPECT_EQ(text(), "abc");
	EXPECT_FALSE(press(KEY_ENTER));
	EXPECT_EQ(take(), std::vector<std::string>{ "E:on_method(abc)" });

	edit->select(0, 2);
	edit->menu_option(LineEdit::MENU_COPY);
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), "ab");
	edit->menu_option(LineEdit::MENU_PASTE);
	edit->menu_option(LineEdit::MENU_CLEAR);
	EXPECT_EQ(text(), "abc");
}

TEST_F(LineEditTest, SecretFieldsKeepTheirTextOffTheClipboard) {
	edit->set_text("pass");
	edit->set_secret(true);
	// A marker: if either the copy or the cut wrote to the clipboard, it would be gone. The cut
	// must not remove the text either, or it would be lost without a copy.
	OS::get_singleton()->set_clipboard("before");
	edit->select(0, 4);
	edit->copy_text();
	edit->cut_text();
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), "before");
	EXPECT_EQ(text(), "pass");
	EXPECT_EQ(edit->get_drag_data(Point2(10, 10)).get_type(), Variant::NIL);
}

TEST_F(LineEditTest, AnUndoToAShorterTextLeavesNoSelectionPastItsEnd) {
	type("abcdef");
	EXPECT_TRUE(press('Z', MOD_CTRL));
	EXPECT_TRUE(press('Z', MOD_CTRL));
	EXPECT_TRUE(press('Z', MOD_CTRL | MOD_SHIFT));
	// Selects up to the end of "abcde", so three undos down to "ab" leave the old end of 5 beyond
	// the text.
	edit->select(1, 5);
	for (int i = 0; i < 3; i++) {
		press('Z', MOD_CTRL);
	}
	EXPECT_EQ(text(), "ab");
	const LineEdit::SelectionState &s = edit->get_selection();
	EXPECT_LE(s.end, 2);
	OS::get_singleton()->set_clipboard("");
	edit->copy_text();
	// Both outcomes are accepted, a selection clamped to 1..2 or none at all; the checks here and
	// below follow whichever the field chose. With one active the drop replaces "b" and the length
	// stays 2, otherwise "x" makes it 3.
	EXPECT_EQ(OS::get_singleton()->get_clipboard(), s.active ? "b" : "");
	edit->drop_data(Point2(50, 10), String("x"));
	EXPECT_EQ(edit->get_text().length(), s.active ? 2 : 3);
	press(KEY_DELETE, MOD_SHIFT);
	EXPECT_LE(edit->get_selection().end, edit->get_text().length());
}

TEST_F(LineEditTest, ClicksPlaceTheCaretAndDragsSelect) {
	edit->set_text("abcdefgh");
	struct Case {
		float x;
		int caret;
	};
	// Text starts at the 4-pixel margin; each character covers 8 pixels.
	const Case cases[] = { { 2, 0 }, { 11, 0 }, { 12, 1 }, { 19, 1 }, { 68, 8 }, { 99, 8 } };
	// The column is (x - 4) / 8 rounded down and held within the text: 11 gives 0, 12 and 19 give
	// 1, and 99 stops at 8. A click goes to the start of the character under it, not to the nearer
	// edge.
	for (const Case &c : cases) {
		button(BUTTON_LEFT, true, Point2(c.x, 10));
		button(BUTTON_LEFT, false, Point2(c.x, 10));
		EXPECT_EQ(edit->get_cursor_position(), c.caret) << c.x;
		EXPECT_EQ(selected(), "none");
	}

	button(BUTTON_LEFT, true, Point2(13, 10));
	drag_to(Point2(45, 10));
	button(BUTTON_LEFT, false, Point2(45, 10));
	EXPECT_EQ(selected(), "1..5");
	button(BUTTON_LEFT, true, Point2(30, 10));
	EXPECT_EQ(selected(), "none"); // A plain click inside a selection starts a new one.
	button(BUTTON_LEFT, false, Point2(30, 10));
	button(BUTTON_LEFT, true, Point2(30, 10), true);
	EXPECT_EQ(selected(), "0..8");
	EXPECT_EQ(edit->get_drag_data(Point2(30, 10)), Variant("abcdefgh"));
}

TEST_F(LineEditTest, ADropMovesTheSelectionToThePointer) {
	edit->set_text("abcdef");
	edit->select(0, 2);
	ASSERT_TRUE(edit->can_drop_data(Point2(), String("ab")));
	EXPECT_FALSE(edit->can_drop_data(Point2(), 3));
	// Dropped right of the removed characters: they land two columns on.
	edit->drop_data(Point2(4 + 4 * FIELD_ADVANCE, 10), String("ab"));
	// Column 4 is applied after "ab" has been taken out, which is the end of "cdef". Counted in
	// the old text, it would have given "cdabef".
	EXPECT_EQ(text(), "cdefab");
	EXPECT_EQ(selected(), "4..6");
	EXPECT_EQ(edit->get_text_width_cache(), 6 * FIELD_ADVANCE);
	flush();
	// The move is silent, even after a flush.
	EXPECT_EQ(take(), std::vector<std::string>{});
}

TEST_F(LineEditTest, TheClearButtonClearsOnlyWhenReleasedOnIt) {
	edit->set_clear_button_enabled(true);
	edit->set_text("abc");
	take();
	// The button covers x > 100 - 10 - 4.
	EXPECT_EQ(edit->get_cursor_shape(Point2(90, 10)), Control::CURSOR_ARROW);
	EXPECT_EQ(edit->get_cursor_shape(Point2(80, 10)), Control::CURSOR_IBEAM);
	button(BUTTON_LEFT, true, Point2(90, 10));
	// Leaving the button before the release cancels the clear, though the press was on it.
	drag_to(Point2(50, 10));
	button(BUTTON_LEFT, false, Point2(50, 10));
	EXPECT_EQ(text(), "abc");
	button(BUTTON_LEFT, true, Point2(90, 10));
	button(BUTTON_LEFT, false, Point2(92, 10));
	EXPECT_EQ(text(), "");
	EXPECT_EQ(take(), std::vector<std::string>{ "L:on_method()" });
}

TEST_F(LineEditTest, TheMinimumSizeCountsSpacesOrTheText) {
	EXPECT_EQ(edit->get_minimum_size(), Size2(8 + 10 * FIELD_ADVANCE, 4 + 12));
	edit->set_text("abcdefghijklmnopqrst");
	edit->set_expand_to_text_length(true);
	// Twenty characters plus one more column of 8, and the 8 pixels of margins.
	EXPECT_EQ(edit->get_minimum_size(), Size2(8 + 21 * FIELD_ADVANCE, 4 + 12));
}

TEST_F(LineEditTest, TheCaretBlinksOnTheTimerAndShowsAfterEachKey) {
	edit->cursor_set_blink_enabled(true);
	EXPECT_TRUE(edit->is_caret_visible());
	edit->_toggle_draw_caret();
	EXPECT_FALSE(edit->is_caret_visible());
	press(KEY_TAB);
	EXPECT_TRUE(edit->is_caret_visible());
	// The timer drives the toggle: one wait time of idle steps flips it.
	for (int i = 0; i < 45; i++) {
		// The 45 steps make 0.75 seconds, which has to cover one blink wait but not two: a second
		// toggle would show the caret again and fail the check below.
		tree->idle(1.0f / 60);
	}
	EXPECT_FALSE(edit->is_caret_visible());
}

} // namespace

namespace {

TEST_F(LineEditTest, TheContextMenuHoldsTheEditingCommandsAndRunsThem) {
	PopupMenu *menu = edit->get_menu();
	// The separators count as items, so 3 and 6 shift the indices of the commands behind them.
	ASSERT_EQ(menu->get_item_count(), 9);
	EXPECT_TRUE(menu->is_item_separator(3));
	EXPECT_TRUE(menu->is_item_separator(6));
	EXPECT_EQ(menu->get_item_text(4), "Select All");
	EXPECT_EQ(menu->get_item_id(5), int(LineEdit::MENU_CLEAR));
	EXPECT_EQ(menu->get_item_accelerator(8), uint32_t(KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z));

	edit->set_text("words");
	// Emitting the signal by hand takes the route of a chosen entry without opening the popup.
	menu->emit_signal("id_pressed", int(LineEdit::MENU_SELECT_ALL));
	EXPECT_TRUE(edit->get_selection().active);
	menu->emit_signal("id_pressed", int(LineEdit::MENU_CLEAR));
	EXPECT_EQ(edit->get_text(), "");

	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(BUTTON_RIGHT);
	mb->set_pressed(true);
	mb->set_position(Point2(10, 10));
	mb->set_global_position(Point2(10, 10));
	tree->input_event(mb);
	EXPECT_TRUE(menu->is_visible()) << "a right press opens it";
	menu->hide();
}

// A script may free the context menu that get_menu() gave it. The field then
// hands out no menu; a right press reports and opens nothing, while drawing
// without focus and the menu's commands go on without it.
// The caret's timer is an ordinary child: a script may free it (or a pack
// of the scene during a deletion may read the field after it went).
TEST_F(LineEditTest, AFieldWhoseCaretTimerAScriptFreedBlinksNoMore) {
	FreedMemoryPoisonScope poison;
	Timer *timer = nullptr;
	for (int i = 0; i < edit->get_child_count() && !timer; i++) {
		timer = Object::cast_to<Timer>(edit->get_child(i));
	}
	// Stops the test here if no timer child was found, before the null pointer is deleted.
	ASSERT_NE(timer, nullptr);
	// Set before the timer goes, so the value read afterwards has to come from the field itself.
	edit->cursor_set_blink_speed(0.3f);
	memdelete(timer);
	EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.3f) << "the speed outlives the timer";
	edit->cursor_set_blink_speed(0.5f);
	EXPECT_FLOAT_EQ(edit->cursor_get_blink_speed(), 0.5f);
	edit->cursor_set_blink_enabled(true);
	press('A', 0, 'a');
	EXPECT_TRUE(edit->is_caret_visible());
	EXPECT_NO_REPORT(step());
	edit->cursor_set_blink_enabled(false);
	EXPECT_EQ(edit->get_text(), "a");
}

TEST_F(LineEditTest, AFieldWhoseMenuAScriptFreedUsesNothingOfIt) {
	FreedMemoryPoisonScope poison;
	edit->set_text("words");
	memdelete(edit->get_menu());
	EXPECT_EQ(edit->get_menu(), nullptr);
	// Drawing without the focus is the path to exercise here, hence the release and the requested
	// redraw before the step.
	edit->release_focus();
	edit->update();
	EXPECT_NO_REPORT(step());
	EXPECT_FALSE(edit->is_caret_visible());
	EXPECT_REPORT(button(BUTTON_RIGHT, true, Point2(10, 10)), "Condition ' _menu_freed() ' is true.");
	EXPECT_FALSE(edit->has_focus()) << "the press did nothing else";
	edit->menu_option(LineEdit::MENU_SELECT_ALL);
	EXPECT_EQ(selected(), "0..5");
}

} // namespace

namespace {

// Records each "text_changed" and, once armed, frees the field from the
// handler.
class LineEditFreer : public Node {
	TDCLASS(LineEditFreer, Node);

public:
	// An id and not a pointer, so that on_text() can ask ObjectDB whether the field still exists.
	// Zero means unarmed: texts are then only recorded.
	ObjectID victim = 0;
	std::vector<std::string> seen;

	void on_text(const String &p_text) {
		// Recorded before the delete; p_text is not read again once the field is gone.
		seen.push_back(utf8(p_text));
		if (victim && ObjectDB::get_instance(victim)) {
			memdelete(ObjectDB::get_instance(victim));
			victim = 0;
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_text", &LineEditFreer::on_text);
	}
};

TEST_F(LineEditTest, AHandlerMayFreeTheFieldOnEveryAnnouncement) {
	static bool registered = false;
	// Classes are registered for the whole process, so a repeated run of this test must not do it
	// twice.
	if (!registered) {
		ClassDB::register_class<LineEditFreer>();
		registered = true;
	}
	LineEditFreer *freer = memnew(LineEditFreer);
	root()->add_child(freer);
	struct Case {
		const char *name;
		const char *before; // caret at column 1
		std::function<void(LineEdit *)> act;
		const char *announced;
	};
	// Every row starts with the caret at column 1 and frees the field inside its first
	// announcement. The code that emitted it must then return without touching the field; the last
	// column is the text that announcement carries.
	const Case cases[] = {
		{ "typing", "ab", [this](LineEdit *) { press(KEY_X, 0, 'x'); }, "axb" },
		{ "typing over a selection", "ab", [this](LineEdit *e) { e->select(0, 1); press(KEY_X, 0, 'x'); }, "xb" },
		{ "Backspace", "ab", [this](LineEdit *) { press(KEY_BACKSPACE); }, "b" },
		{ "Delete", "ab", [this](LineEdit *) { press(KEY_DELETE); }, "a" },
		{ "Ctrl+K", "abc", [this](LineEdit *) { press(KEY_K, MOD_CTRL); }, "a" },
		{ "Ctrl+U", "abc", [this](LineEdit *) { press(KEY_U, MOD_CTRL); }, "bc" },
		{ "Ctrl+Z", "ab", [this](LineEdit *) { press(KEY_Z, MOD_CTRL); }, "abz" },
		{ "the deferred step", "abc", [this](LineEdit *e) { e->delete_text(0, 2); flush(); }, "c" },
		{ "clear", "ab", [](LineEdit *e) { e->clear(); }, "" },
		{ "menu Clear", "ab", [](LineEdit *e) { e->menu_option(LineEdit::MENU_CLEAR); }, "" },
		{ "menu Undo", "ab", [](LineEdit *e) { e->menu_option(LineEdit::MENU_UNDO); }, "abz" },
		{ "the clear button", "ab", [this](LineEdit *) { button(BUTTON_LEFT, true, Point2(95, 10)); button(BUTTON_LEFT, false, Point2(95, 10)); }, "" },
	};
	// Freed memory is filled, so that a field touched after its free
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LineEdit *field = add(memnew(LineEdit));
		field->set_position(Point2());
		field->set_size(FIELD_SIZE);
		field->set_clear_button_enabled(true);
		field->connect("text_changed", freer, "on_text");
		field->grab_focus();
		field->set_text(c.before);
		// A recorded edit for the undo case to go back over.
		field->set_cursor_position(2);
		field->append_at_cursor("z");
		// Records "abz" for the "ab" rows. The delete_char() after it restores the row's own text,
		// leaving exactly one edit for an undo to bring back.
		field->_text_changed();
		field->delete_char();
		field->set_cursor_position(1);
		field->deselect();
		freer->seen.clear();
		const ObjectID id = field->get_instance_id();
		// Armed last: the preparation above announces changes too, and would otherwise free the
		// field before the action runs.
		freer->victim = id;
		c.act(field);
		// Looked up by id because the pointer is dangling by now. The next check also catches a
		// second announcement sent after the free.
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(freer->seen, std::vector<std::string>{ c.announced });
		// The viewport carries on without the field.
		EXPECT_FALSE(press(KEY_X, 0, 'x'));
	}
	// The fill setting is process-wide, so it is switched off again for the tests that follow.
	mallopt(M_PERTURB, 0);
	memdelete(freer);
}

} // namespace
