// The multi-line editor's model: the line store's widths and flags, the
// editing core with its merged and chained undo history and versions, the
// deferred change signals, wrapped rows, caret and selection, colouring,
// folding and search.
#include "scene/gui/text_edit_test_util.h"

#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"

#include <functional>
#include <malloc.h>

using namespace tandu_test;

namespace {

TEST_F(TextEditTest, NewEditorHasOneEmptyLineAndTheDocumentedDefaults) {
	// The editor is never added to a tree, so what is checked here comes from construction alone,
	// and the test must free it itself with memdelete.
	TextEdit *fresh = memnew(TextEdit);
	EXPECT_EQ(fresh->get_text(), "");
	EXPECT_EQ(fresh->get_line_count(), 1);
	EXPECT_FALSE(fresh->is_readonly());
	EXPECT_TRUE(fresh->is_context_menu_enabled());
	EXPECT_TRUE(fresh->is_right_click_moving_caret());
	EXPECT_FLOAT_EQ(fresh->get_v_scroll_speed(), 80);
	EXPECT_FLOAT_EQ(fresh->cursor_get_blink_speed(), 0.65f);
	EXPECT_EQ(fresh->get_indent_size(), 4);
	EXPECT_EQ(fresh->get_max_chars(), 0);
	EXPECT_EQ(fresh->get_breakpoint_gutter_width(), 0);
	// The setter stores a wish that the getter does not show until a draw has applied it. Nothing
	// draws in this test, so the getter still answers 0 after 40 was set.
	fresh->set_breakpoint_gutter_width(40);
	EXPECT_EQ(fresh->get_breakpoint_gutter_width(), 0) << "the width of the last draw";

	PopupMenu *menu = fresh->get_menu();
	// The nine entries include the two separators at 3 and 6, so the indexes below count
	// separators too: 5 closes the second group and 8 closes the third.
	ASSERT_EQ(menu->get_item_count(), 9);
	EXPECT_TRUE(menu->is_item_separator(3));
	EXPECT_TRUE(menu->is_item_separator(6));
	EXPECT_EQ(menu->get_item_id(5), TextEdit::MENU_CLEAR);
	EXPECT_EQ(menu->get_item_text(5), "Clear");
	EXPECT_EQ(menu->get_item_accelerator(5), 0u);
	EXPECT_EQ(menu->get_item_accelerator(8), uint32_t(KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z));

	// A size of 0 is reported and leaves the old size of 4 in force. The accepted size 2 then
	// rebuilds the indent string as two spaces.
	EXPECT_REPORT(fresh->set_indent_size(0), "Condition ' p_size <= 0 ' is true.");
	EXPECT_EQ(fresh->get_indent_size(), 4);
	fresh->set_indent_size(2);
	EXPECT_EQ(fresh->get_space_indent(), "  ");
	memdelete(fresh);
}

TEST_F(TextEditTest, TabsAdvanceToTheNextStopAndZeroWidthSpacesStillMeasure) {
	const TextEdit::Text &store = edit->get_text_store();
	// With 8 pixels a character and an indent of 4, stops lie 32 pixels apart, and a tab is as
	// wide as the rest of the way to the next stop: from 5 it takes 27, from 40 it takes 64 - 40 =
	// 24. Standing exactly on a stop gives a full 32, never 0.
	struct Case {
		int px;
		int width;
	} cases[] = { { 0, 32 }, { 5, 27 }, { 31, 1 }, { 32, 32 }, { 40, 24 } };
	for (const Case &c : cases) {
		EXPECT_EQ(store.get_char_width('\t', 0, c.px), c.width) << c.px;
	}
	edit->set_text("a\tb");
	// The a ends at 8, the tab fills 24 pixels up to the stop at 32 and the b adds 8, which makes
	// 40.
	EXPECT_EQ(store.get_line_width(0), 40);

	// A font whose space has no width: tabs take one pixel, no division by zero.
	use_advance(0);
	edit->set_text("\t\tx");
	EXPECT_EQ(store.get_tab_width(), 1);
	// Two tabs of one pixel each make 2, and the x adds nothing at an advance of 0.
	EXPECT_EQ(store.get_line_width(0), 2);
}

// Indent sizes up to the limit are kept, with a string of that many spaces
// and tab stops that far apart; a larger one is refused whole (a billion
// built a billion-space string one refused append at a time).
TEST_F(TextEditTest, IndentSizesPastTheLimitAreRefused) {
	const TextEdit::Text &store = edit->get_text_store();
	struct Case {
		int size;
		int kept;
		const char *report;
	};
	const Case cases[] = {
		{ TextEdit::INDENT_SIZE_MAX, TextEdit::INDENT_SIZE_MAX, nullptr },
		{ TextEdit::INDENT_SIZE_MAX + 1, TextEdit::INDENT_SIZE_MAX, "Indent size of 1025 refused: it must be at most 1024." },
		{ 3, 3, nullptr },
		{ 1000000000, 3, "Indent size of 1000000000 refused: it must be at most 1024." },
		{ 2147483647, 3, "Indent size of 2147483647 refused: it must be at most 1024." },
	};
	// The cases share one editor and their order matters, because a refused size must keep what
	// the row before it left: 1025 keeps 1024, while the later huge sizes keep 3.
	for (const Case &c : cases) {
		if (c.report) {
			EXPECT_REPORT(edit->set_indent_size(c.size), c.report);
		} else {
			EXPECT_NO_REPORT(edit->set_indent_size(c.size));
		}
		// Number, indent string and tab width are checked together, since a refusal that had
		// changed just one of them would leave typed indents and drawn tabs out of step.
		EXPECT_EQ(edit->get_indent_size(), c.kept) << c.size;
		EXPECT_EQ(edit->get_space_indent().length(), c.kept) << c.size;
		EXPECT_EQ(store.get_tab_width(), ADVANCE * c.kept) << c.size;
	}
	edit->set_indent_size(TextEdit::INDENT_SIZE_MAX);
	edit->set_text("\t\tx");
	EXPECT_EQ(store.get_line_width(0), 2 * ADVANCE * TextEdit::INDENT_SIZE_MAX + ADVANCE);
	// The level is counted in columns, not in characters: each of the two tabs counts as a whole
	// indent of 1024, so the level is 2048.
	EXPECT_EQ(edit->get_indent_level(0), 2 * TextEdit::INDENT_SIZE_MAX);
}

TEST_F(TextEditTest, WidthsSaturateInsteadOfWrappingNegative) {
	// At 1000 pixels a character, 9000 characters add up to 9,000,000 pixels, which is past
	// WIDTH_MAX. The line's own width and the widest width of the store must both stop at that
	// limit.
	use_advance(1000);
	String wide;
	for (int i = 0; i < 9000; i++) {
		wide += "a";
	}
	edit->set_text(wide);
	EXPECT_EQ(edit->get_text_store().get_line_width(0), TextEdit::Text::WIDTH_MAX);
	EXPECT_EQ(edit->get_text_store().get_max_width(), TextEdit::Text::WIDTH_MAX);
}

TEST_F(TextEditTest, WidthCachesSurviveFontChangesUntilTheLineChanges) {
	edit->set_text("abc\nde");
	const TextEdit::Text &store = edit->get_text_store();
	EXPECT_EQ(store.get_line_width(0), 24);
	// -1 marks a wrap amount nobody has worked out yet, which is different from 0, a line known
	// not to wrap.
	EXPECT_EQ(store.get_line_wrap_amount(1), -1);
	use_advance(10);
	EXPECT_EQ(store.get_line_width(0), 24) << "measured with the old font";
	// The text is the same as before, yet setting it drops the cached width: three characters at
	// the new advance of 10 give 30 in place of the old 24.
	edit->set_line(0, "abc");
	EXPECT_EQ(store.get_line_width(0), 30);
	EXPECT_REPORT(EXPECT_EQ(store.get_line_width(2), -1), "Index p_line=2 out of size (text.size()=2)");
}

TEST_F(TextEditTest, BreakpointsStayWithTheirLinesAndReportMoves) {
	edit->set_text("0\n1\n2\n3\n4");
	edit->set_line_as_breakpoint(3, true);
	EXPECT_EQ(log->take(), std::vector<std::string>{}) << "setting a breakpoint is silent";

	edit->set_line(3, "three");
	EXPECT_TRUE(edit->is_line_set_as_breakpoint(3));

	int end_line = 0, end_column = 0;
	edit->_base_insert_text(3, 0, "\n", end_line, end_column);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "breakpoint_toggled(3)", "breakpoint_toggled(4)" }));
	EXPECT_FALSE(edit->is_line_set_as_breakpoint(3));
	EXPECT_TRUE(edit->is_line_set_as_breakpoint(4));
	EXPECT_EQ(edit->get_line(4), "three");

	edit->_base_remove_text(2, 1, 3, 0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "breakpoint_toggled(4)", "breakpoint_toggled(3)" }));
	EXPECT_TRUE(edit->is_line_set_as_breakpoint(3));

	List<int> found;
	// The list is filled beforehand to show that get_breakpoints appends to what the caller passes
	// and does not clear it: 99 stays in front and the 3 follows.
	found.push_back(99);
	edit->get_breakpoints(&found);
	ASSERT_EQ(found.size(), 2);
	EXPECT_EQ(found.front()->get(), 99);
	EXPECT_EQ(found.back()->get(), 3);

	// Valid lines run from 0 to the count less one, so the count itself, 5, is the first index
	// refused.
	EXPECT_REPORT(edit->set_line_as_breakpoint(edit->get_line_count(), true), "Index p_line=5 out of size (text.size()=5)");
	edit->remove_breakpoints();
	EXPECT_EQ(edit->get_breakpoints_array().size(), 0);
}

TEST_F(TextEditTest, BaseLayerSplitsPadsAndRefusesBadRanges) {
	edit->set_text("abc");
	int end_line = 0, end_column = 0;
	edit->_base_insert_text(0, 1, "x\ny", end_line, end_column);
	EXPECT_EQ(lines(), (std::vector<std::string>{ "ax", "ybc" }));
	EXPECT_EQ(end_line, 1);
	EXPECT_EQ(end_column, 1);

	// Column 5 lies past the two characters of the line, so three spaces are put in first and the
	// z lands at column 5. The carriage return is dropped, which is why the end column is 6 and
	// not 7.
	edit->_base_insert_text(0, 5, "z\r", end_line, end_column);
	EXPECT_EQ(edit->get_line(0), "ax   z");
	EXPECT_EQ(end_column, 6);

	EXPECT_REPORT(edit->_base_remove_text(0, 2, 0, 1), "Condition ' p_to_line == p_from_line && p_to_column < p_from_column ' is true.");
	EXPECT_REPORT(edit->_base_remove_text(1, 0, 0, 0), "Condition ' p_to_line < p_from_line ' is true.");
	// The line has six characters, so columns 0 to 6 are valid, 6 being its end. Column 7 is
	// refused although the range asked for is empty.
	EXPECT_REPORT(edit->_base_remove_text(0, 7, 0, 7), "Index p_from_column=7 out of size (text[p_from_line].length() + 1=7)");
	EXPECT_REPORT(EXPECT_EQ(edit->_base_get_text(0, 2, 0, 1), ""), "Condition ' p_to_line == p_from_line && p_to_column < p_from_column ' is true. returned: String()");
	EXPECT_REPORT(edit->_base_insert_text(0, -1, "q", end_line, end_column), "Condition ' p_char < 0 ' is true.");
	EXPECT_EQ(lines(), (std::vector<std::string>{ "ax   z", "ybc" }));
	EXPECT_EQ(edit->_base_get_text(0, 1, 1, 2), "x   z\nyb");
	// Six characters, three characters and the one line break between them make 10.
	EXPECT_EQ(edit->get_char_count(), 10);
}

// A removal the line store refuses changes nothing at all: no operation is
// recorded for undo to replay, and what was undone can still be redone.
TEST_F(TextEditTest, ARefusedRemovalRecordsNothing) {
	edit->set_text("abc");
	// The insert and its undo leave one step waiting to be redone. A removal that was refused too
	// late would have dropped that step, and the redo further down would bring nothing back.
	edit->_insert_text(0, 3, "d");
	edit->undo();
	// The size is taken after the undo, so that the comparison after the three refused removals
	// sees just what they might have added.
	const int stored = edit->get_undo_stack().size();
	EXPECT_REPORT(edit->_remove_text(0, 2, 0, 9), "Index p_to_column=9 out of size (text[p_to_line].length() + 1=4)");
	EXPECT_REPORT(edit->_remove_text(0, 2, 0, 1), "Condition ' p_to_line == p_from_line && p_to_column < p_from_column ' is true.");
	EXPECT_REPORT(edit->_remove_text(-1, 0, 0, 0), "Index p_from_line=-1 out of size (text.size()=1)");
	EXPECT_EQ(edit->get_undo_stack().size(), stored);
	EXPECT_NO_REPORT(edit->redo());
	EXPECT_EQ(edit->get_text(), "abcd");
	EXPECT_NO_REPORT(edit->undo());
	EXPECT_EQ(edit->get_text(), "abc");
}

TEST_F(TextEditTest, TypingMergesAndOtherEditsStartNewOperations) {
	struct Step {
		const char *action;
		int line;
		int column;
		const char *text;
	};
	struct Case {
		const char *name;
		const char *start;
		std::vector<Step> steps;
		// The number of closed operations in the history before the undo. The operation still open
		// for merging is not in it, so a run merged into one operation counts as 0.
		size_t stored;
		const char *after_one_undo;
		int caret_column;
	};
	// A removal joins the one before it when it ends where that one began, as backspacing does;
	// deleting forwards at a fixed column does not, so one undo gives back just the b of abc.
	// After an undone removal the caret stands behind the restored text, after an undone insert at
	// its start. Typing b at column 5 of a0123456 breaks the run, so the undo leaves the a in
	// place.
	const Case cases[] = {
		{ "typing in a run", "", { { "insert", 0, 0, "a" }, { "insert", 0, 1, "b" }, { "insert", 0, 2, "c" } }, 0, "", 0 },
		{ "typing elsewhere", "0123456", { { "insert", 0, 0, "a" }, { "insert", 0, 5, "b" } }, 1, "a0123456", 5 },
		{ "backspacing", "abc", { { "remove", 0, 2, "" }, { "remove", 0, 1, "" }, { "remove", 0, 0, "" } }, 0, "abc", 3 },
		{ "deleting forwards", "abc", { { "remove", 0, 0, "" }, { "remove", 0, 0, "" } }, 1, "bc", 1 },
		{ "typing then backspacing", "", { { "insert", 0, 0, "ab" }, { "remove", 0, 1, "" } }, 1, "ab", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// set_text also empties the history, so a case cannot merge with operations of the case
		// before it.
		edit->set_text(c.start);
		for (const Step &s : c.steps) {
			if (std::string(s.action) == "insert") {
				edit->_insert_text(s.line, s.column, s.text);
			} else {
				// One character is removed at a time, as a Backspace or Delete press would do.
				edit->_remove_text(s.line, s.column, s.line, s.column + 1);
			}
		}
		EXPECT_EQ(size_t(edit->get_undo_stack().size()), c.stored);
		edit->undo();
		EXPECT_EQ(edit->get_text(), c.after_one_undo);
		EXPECT_EQ(edit->cursor_get_column(), c.caret_column);
	}
}

TEST_F(TextEditTest, UndoAndRedoWalkTheHistoryAndKeepPadding) {
	edit->set_text("ab");
	edit->_insert_text(0, 5, "z");
	EXPECT_EQ(edit->get_line(0), "ab   z");
	edit->undo();
	EXPECT_EQ(edit->get_line(0), "ab   ") << "the padding stays";
	// The padded line now has five characters, so the z goes back to column 5 without new padding
	// and the caret ends behind it at 6.
	edit->redo();
	EXPECT_EQ(edit->get_line(0), "ab   z");
	EXPECT_EQ(edit->cursor_get_column(), 6);

	edit->set_text("hello");
	edit->select(0, 1, 0, 3);
	// Replacing a selection records two operations, the removal of el and the insert of XY. The
	// first undo therefore shows hlo, and it takes a second one to reach hello.
	edit->insert_text_at_cursor("XY");
	EXPECT_EQ(edit->get_text(), "hXYlo");
	edit->undo();
	EXPECT_EQ(edit->get_text(), "hlo");
	edit->undo();
	EXPECT_EQ(edit->get_text(), "hello");
	edit->undo();
	EXPECT_EQ(edit->get_text(), "hello") << "nothing older";
	edit->redo();
	edit->redo();
	EXPECT_EQ(edit->get_text(), "hXYlo");
	edit->redo();
	EXPECT_EQ(edit->get_text(), "hXYlo") << "nothing newer";

	// A new edit while undone drops the redo branch.
	edit->undo();
	edit->_insert_text(0, 0, "Q");
	// With the redo branch gone this redo must do nothing. If the old insert of XY were replayed,
	// it would land in a text it was not recorded for.
	edit->redo();
	EXPECT_EQ(edit->get_text(), "Qhlo");
}

TEST_F(TextEditTest, ComplexOperationsUndoAndRedoAsOneStep) {
	edit->set_text("abc");
	edit->begin_complex_operation();
	// The steps are abc, 1abc, then 1ac once the b at column 2 is removed, then 1ac followed by
	// the line xyz. Each is recorded by itself and linked into a chain.
	edit->_insert_text(0, 0, "1");
	edit->_remove_text(0, 2, 0, 3);
	edit->_insert_text(0, 3, "\nxyz");
	edit->end_complex_operation();
	EXPECT_EQ(edit->get_text(), "1ac\nxyz");
	const List<TextEdit::TextOperation> &stack = edit->get_undo_stack();
	ASSERT_EQ(stack.size(), 3);
	// The oldest operation of the group points forward and the newest points backward. These marks
	// let one undo or one redo run over the whole group instead of stopping after a single
	// operation.
	EXPECT_TRUE(stack.front()->get().chain_forward);
	EXPECT_TRUE(stack.back()->get().chain_backward);

	edit->undo();
	EXPECT_EQ(edit->get_text(), "abc");
	edit->redo();
	EXPECT_EQ(edit->get_text(), "1ac\nxyz");

	// A group of one is no chain.
	edit->begin_complex_operation();
	edit->_insert_text(0, 0, "#");
	edit->end_complex_operation();
	EXPECT_FALSE(stack.back()->get().chain_forward);
	EXPECT_FALSE(stack.back()->get().chain_backward);
	edit->undo();
	EXPECT_EQ(edit->get_text(), "1ac\nxyz");

	TextEdit *fresh = memnew(TextEdit);
	// An editor that was never edited has no operation to mark as the end of a group, so closing
	// one is reported.
	EXPECT_REPORT(fresh->end_complex_operation(), "Condition ' undo_stack.size() == 0 ' is true.");
	memdelete(fresh);
}

TEST_F(TextEditTest, VersionsTellEditedTextFromTheSavedState) {
	TextEdit *fresh = add(memnew(TextEdit));
	for (const char *c : { "a", "b", "c" }) {
		fresh->insert_text_at_cursor(c);
	}
	EXPECT_EQ(fresh->get_version(), 3u);
	fresh->tag_saved_version();
	// This removal makes version 4 while the saved one is 3. Undo must bring back the number 3
	// itself, not count on, or an editor back at its saved text would still look changed.
	fresh->_remove_text(0, 2, 0, 3);
	EXPECT_NE(fresh->get_version(), fresh->get_saved_version());
	fresh->undo();
	EXPECT_EQ(fresh->get_version(), fresh->get_saved_version());
	fresh->redo();
	EXPECT_EQ(fresh->get_version(), 4u);
	fresh->tag_saved_version();
	// This backspace goes on where the redone removal began and so can merge with it. The version
	// has to move all the same, otherwise the text would differ from the saved state while the
	// numbers agree.
	fresh->_remove_text(0, 1, 0, 2);
	EXPECT_NE(fresh->get_version(), fresh->get_saved_version()) << "a merged backspace advances the version";

	fresh->set_text("one\ntwo");
	// New text sets the saved version back to 0 while the current version stays different from it,
	// so the fresh text counts as unsaved although there is nothing to undo.
	EXPECT_EQ(fresh->get_saved_version(), 0u);
	EXPECT_NE(fresh->get_version(), fresh->get_saved_version());
	EXPECT_EQ(fresh->get_undo_stack().size(), 0);
}

TEST_F(TextEditTest, TheHistoryKeepsAtMostItsLimitAndDropsWholeChains) {
	edit->set_text("");
	// The chain of a and b is the oldest entry. With the single operations after it there are two
	// more than the limit, so exactly these two must go, and they must go together.
	edit->begin_complex_operation();
	edit->_insert_text(0, 0, "a");
	edit->_insert_text(0, 0, "b");
	edit->end_complex_operation();
	for (int i = 0; i < TextEdit::UNDO_HISTORY_LIMIT; i++) {
		edit->_insert_text(0, 0, "x");
		// Closing the operation by hand makes each x an entry of its own, whatever the merging
		// rules would do.
		edit->_push_current_op();
	}
	const List<TextEdit::TextOperation> &stack = edit->get_undo_stack();
	EXPECT_EQ(stack.size(), TextEdit::UNDO_HISTORY_LIMIT);
	EXPECT_FALSE(stack.front()->get().chain_backward) << "no chain left without its start";
	int undos = 0;
	// Each undo takes one x away until just the two letters are left, whose operations have been
	// dropped. The bound of five spare rounds ends the loop if an undo stops working.
	while (edit->get_text().length() > 2 && undos < TextEdit::UNDO_HISTORY_LIMIT + 5) {
		edit->undo();
		undos++;
	}
	// The b was put in front of the a, and no undo can reach either of them any more.
	EXPECT_EQ(edit->get_text(), "ba");
}

TEST_F(TextEditTest, ChangeSignalsAreDeferredAndCoalesced) {
	type("hello");
	edit->_insert_text(0, 0, "\n");
	edit->cursor_set_line(1);
	// Five typed characters, an inserted line break and a caret move have happened, and nobody has
	// been told yet. The flush then delivers one signal of each kind, not one for each change.
	EXPECT_EQ(log->take(), std::vector<std::string>{});
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "text_changed", "cursor_changed" }));

	edit->set_text("one\ntwo");
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(log->take(), std::vector<std::string>{ "cursor_changed" }) << "set_text announces no text change";
	EXPECT_EQ(edit->cursor_get_line(), 0);
	EXPECT_EQ(edit->cursor_get_column(), 0);

	// Outside the tree the notice waits for the editor to enter it.
	root()->remove_child(edit);
	edit->_insert_text(0, 0, "z");
	MessageQueue::get_singleton()->flush();
	// The queue is flushed while the editor is outside the tree to prove that the notice is held
	// back and not lost: it arrives after the editor is added again and the queue is flushed once
	// more.
	EXPECT_EQ(log->take(), std::vector<std::string>{});
	root()->add_child(edit);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(log->take(), std::vector<std::string>{ "text_changed" });
}

TEST_F(TextEditTest, TheIdleTimerClosesTheOpenOperation) {
	ProjectSettings::get_singleton()->set("gui/timers/text_edit_idle_detect_sec", 1.5);
	TextEdit *fresh = add(memnew(TextEdit));
	// The setting is changed after the editor was made and added but before it is edited. The wait
	// time of 1.5 below shows that the value was taken at the start and is not read again at each
	// edit.
	ProjectSettings::get_singleton()->set("gui/timers/text_edit_idle_detect_sec", 3);
	fresh->_insert_text(0, 0, "a");
	EXPECT_EQ(fresh->get_undo_stack().size(), 0);
	Timer *idle = nullptr;
	for (int i = 0; i < fresh->get_child_count(); i++) {
		Timer *t = Object::cast_to<Timer>(fresh->get_child(i));
		// Being one-shot is what tells the idle timer from the editor's other timers.
		if (t && t->is_one_shot()) {
			idle = t;
		}
	}
	ASSERT_NE(idle, nullptr);
	EXPECT_FLOAT_EQ(idle->get_wait_time(), 1.5f);
	EXPECT_GT(idle->get_time_left(), 0);
	// The timeout is emitted by hand, so the test need not wait out the real interval.
	idle->emit_signal("timeout");
	EXPECT_EQ(fresh->get_undo_stack().size(), 1);
	// Column 1 directly continues the a, so this b would have merged into the same operation had
	// the timeout not closed it.
	fresh->_insert_text(0, 1, "b");
	EXPECT_EQ(fresh->get_undo_stack().size(), 1) << "the next run starts a new operation";
	EXPECT_FALSE(fresh->get_current_op().text == "ab");
}

TEST_F(TextEditTest, SetLineInsertAtAndSwap) {
	edit->set_text("aaaa\nbb\ncc");
	edit->cursor_set_line(0);
	edit->cursor_set_column(4);
	edit->select(1, 0, 0, 3);
	edit->set_line(0, "x");
	// The caret stood at column 4 of a line that now has one character, so it is clamped to that
	// line's end.
	EXPECT_EQ(edit->cursor_get_column(), 1);
	edit->set_line(3, "ignored");
	EXPECT_EQ(edit->get_line_count(), 3);
	edit->swap_lines(1, 2);
	EXPECT_EQ(lines(), (std::vector<std::string>{ "x", "cc", "bb" }));
	edit->insert_at("new", 1);
	EXPECT_EQ(lines(), (std::vector<std::string>{ "x", "new", "cc", "bb" }));
	EXPECT_EQ(edit->cursor_get_line(), 1);
	EXPECT_EQ(edit->cursor_get_column(), 0);
}

// A line outside the text is refused before anything moves: the caret, the
// view, the text and the history stay as they were.
TEST_F(TextEditTest, InsertAtABadLineLeavesTheCaretWhereItWas) {
	struct Case {
		int line;
		const char *report;
	} cases[] = {
		{ -1, "Index p_line=-1 out of size (text.size()=3)" },
		{ 3, "Index p_line=3 out of size (text.size()=3)" },
		{ 1000, "Index p_line=1000 out of size (text.size()=3)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		edit->set_text("first\nsecond line\nthird");
		// The history is emptied so that the open operation is known to be blank before the
		// refused call, which makes TYPE_NONE afterwards a real proof.
		edit->clear_undo_history();
		edit->cursor_set_line(1);
		edit->cursor_set_column(4);
		EXPECT_REPORT(edit->insert_at("new", c.line), c.report);
		EXPECT_EQ(lines(), (std::vector<std::string>{ "first", "second line", "third" }));
		EXPECT_EQ(edit->cursor_get_line(), 1);
		EXPECT_EQ(edit->cursor_get_column(), 4);
		EXPECT_EQ(edit->get_current_op().type, TextEdit::TextOperation::TYPE_NONE) << "nothing recorded";
	}
}

// The put-in line starts where the caret goes, even before a glyph of no
// width (one the font lacks), which the caret's remembered x of 0 would
// place it after, past the end of an empty put-in line.
TEST_F(TextEditTest, InsertAtPutsTheCaretAtTheStartOfThePutInLine) {
	const String unknown = String::chr(0x4e00);
	struct Case {
		const char *what;
		int caret_line, caret_column;
		const char *put_in;
		int line;
	} cases[] = {
		{ "empty, before the caret's line", 0, 1, "", 0 },
		{ "a word, before the caret's line", 0, 3, "new", 0 },
		{ "empty, before another line", 2, 1, "", 1 },
		{ "a word, before another line", 2, 0, "new", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		edit->set_text(unknown + "first\n" + unknown + "second\nthird");
		edit->cursor_set_line(c.caret_line);
		edit->cursor_set_column(c.caret_column);
		edit->insert_at(c.put_in, c.line);
		EXPECT_EQ(edit->get_line(c.line), c.put_in);
		EXPECT_EQ(edit->get_line_count(), 4);
		EXPECT_EQ(edit->cursor_get_line(), c.line);
		EXPECT_EQ(edit->cursor_get_column(), 0);
	}
}

// A selection keeps to its text: what lies at or after the put-in line's
// place moves down with it, so a selection never names columns of the new
// lines that its old lines had.
TEST_F(TextEditTest, InsertAtMovesTheSelectionWithItsText) {
	struct Case {
		const char *what;
		const char *put_in;
		int line;
		// The selection as made, then the lines its ends should have afterwards. Columns have no
		// expected value of their own because they must not change.
		int from_line, from_column, to_line, to_column;
		int moved_from_line, moved_to_line;
	} cases[] = {
		{ "below the put-in line", "new", 1, 1, 1, 2, 2, 2, 3 },
		{ "from the put-in line's start", "new", 1, 1, 0, 1, 3, 2, 2 },
		{ "across the put-in line", "new", 1, 0, 1, 2, 2, 0, 3 },
		{ "above the put-in line", "new", 1, 0, 1, 0, 3, 0, 0 },
		{ "an empty put-in line", "", 0, 0, 2, 0, 5, 1, 1 },
		{ "two put-in lines", "a\nb", 0, 0, 1, 1, 2, 2, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		edit->set_text("first\nsecond\nthird");
		edit->select(c.from_line, c.from_column, c.to_line, c.to_column);
		const std::string selected = edit->get_selection_text().utf8().get_data();
		edit->insert_at(c.put_in, c.line);
		ASSERT_TRUE(edit->is_selection_active());
		EXPECT_EQ(edit->get_selection_from_line(), c.moved_from_line);
		EXPECT_EQ(edit->get_selection_from_column(), c.from_column);
		EXPECT_EQ(edit->get_selection_to_line(), c.moved_to_line);
		EXPECT_EQ(edit->get_selection_to_column(), c.to_column);
		// The text is compared unless the start stayed while the end moved. In that case the new
		// line lies inside the selection, which rightly holds more than before.
		if (c.moved_from_line != c.from_line || c.moved_to_line == c.to_line) {
			EXPECT_EQ(edit->get_selection_text().utf8().get_data(), selected);
		}
	}
}

// The fixed end of a Shift selection moves with its text too: the next
// Shift move selects from it, not from the line that now stands there.
TEST_F(TextEditTest, InsertAtMovesTheShiftSelectionsFixedEnd) {
	edit->grab_focus();
	edit->set_text("first\nsecond\nthird");
	edit->cursor_set_line(1);
	edit->cursor_set_column(0);
	press(KEY_END, MOD_SHIFT);
	edit->insert_at("new", 0);
	press(KEY_END, MOD_SHIFT);
	ASSERT_TRUE(edit->is_selection_active());
	EXPECT_EQ(edit->get_selection_from_line(), 0);
	EXPECT_EQ(edit->get_selection_from_column(), 3);
	EXPECT_EQ(edit->get_selection_to_line(), 2);
	EXPECT_EQ(edit->get_selection_to_column(), 0);
}

TEST_F(TextEditTest, SetLineClampsTheSelectionAndDropsOneItEmpties) {
	struct Case {
		int from_column, to_column;
		const char *new_line;
		bool active;
		int kept_from, kept_to;
	} cases[] = {
		{ 1, 3, "abcd", true, 1, 3 },
		{ 1, 3, "ab", true, 1, 2 },
		{ 2, 3, "ab", false, 0, 0 },
		{ 1, 3, "", false, 0, 0 },
	};
	for (const Case &c : cases) {
		edit->set_text("x\nabcd\ny");
		edit->select(1, c.from_column, 1, c.to_column);
		// Both ends are cut to the new length. For ab the range 1 to 3 becomes 1 to 2 and
		// survives, while 2 to 3 becomes 2 to 2, which is empty and so ends the selection.
		edit->set_line(1, c.new_line);
		ASSERT_EQ(edit->is_selection_active(), c.active) << c.new_line << " " << c.from_column;
		if (c.active) {
			EXPECT_EQ(edit->get_selection_from_column(), c.kept_from);
			EXPECT_EQ(edit->get_selection_to_column(), c.kept_to);
		}
	}
}

TEST_F(TextEditTest, WrappedRowsBreakBeforeWordsAndCutLongOnes) {
	use_advance(10);
	edit->set_wrap_enabled(true);
	struct Case {
		int wrap_at;
		const char *line;
		std::vector<std::string> rows;
	};
	// A space that closes a row may hang over the edge: the first row holds 80 pixels at a width
	// of 75. A word too long for a row is cut after 7 characters, and at a width of 5, less than
	// one character, the first row stays empty. A tab takes 40 pixels here, leaving 35 for
	// continuation rows, so cd and ef cannot share one.
	const Case cases[] = {
		{ 75, "aaa bbb ccc", { "aaa bbb ", "ccc" } },
		{ 75, "aaaaaaaaa", { "aaaaaaa", "aa" } },
		{ 5, "ab", { "", "a", "b" } },
		{ 75, "short", { "short" } },
		// Continuation rows lose the room of the line's indentation.
		{ 75, "\tab cd ef gh", { "\tab ", "cd ", "ef ", "gh" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		// The wrap width is what is left after the gutters of the last
		// draw and the right margin.
		edit->set_size(Size2(c.wrap_at + 10 + edit->get_cache().line_number_w, 160));
		edit->set_text(c.line);
		// The width is worked out anew after the resize, since the rows asked for below are broken
		// at it.
		edit->_update_wrap_at();
		EXPECT_EQ(edit->get_wrap_at(), c.wrap_at);
		Vector<String> rows = edit->get_wrap_rows_text(0);
		std::vector<std::string> got;
		for (int i = 0; i < rows.size(); i++) {
			got.push_back(utf8(rows[i]));
		}
		EXPECT_EQ(got, c.rows);
		// The wrap count is the number of breaks, one less than the number of rows, so a line that
		// fits counts 0.
		EXPECT_EQ(edit->times_line_wraps(0), int(c.rows.size()) - 1);
		if (c.rows.size() > 1) {
			EXPECT_EQ(edit->get_text_store().get_line_wrap_amount(0), int(c.rows.size()) - 1);
		}
	}

	// The 85 is the wrap width of 75 plus the right margin of 10 pixels, as in the cases above.
	edit->set_size(Size2(85 + edit->get_cache().line_number_w, 160));
	edit->set_text("aaa bbb ccc");
	edit->_update_wrap_at();
	struct ColumnCase {
		int column;
		int row;
	} columns[] = { { 0, 0 }, { 7, 0 }, { 8, 1 }, { 11, 1 }, { 50, 1 } };
	for (const ColumnCase &c : columns) {
		EXPECT_EQ(edit->get_line_wrap_index_at_col(0, c.column), c.row) << c.column;
	}
	// Offsets are measured from the start of the row, not of the line: column 11 is three
	// characters into the second row, which begins at column 8. The lookup below goes the other
	// way: pixel 14 rounds to one character, and 8 + 1 is column 9.
	EXPECT_EQ(edit->get_column_x_offset_for_line(11, 0), 30);
	EXPECT_EQ(edit->get_char_pos_for_line(14, 0, 1), 9);
}

TEST_F(TextEditTest, VisibleRowsAndTheirFractions) {
	// Rows 16 pixels high (font 12 + spacing 4).
	struct Case {
		float height;
		int rows;
		double offset;
	} cases[] = { { 160, 10, 0.999 }, { 164, 10, 0.75 }, { 8, 0, 0.5 } };
	// The fraction is 1 less the part of a row left over: 164 / 16 is 10.25 and gives 0.75, and 8
	// / 16 gives 0.5. When nothing is left over the result is held at 0.999, so it stays below a
	// whole row.
	for (const Case &c : cases) {
		edit->set_size(Size2(400, c.height));
		EXPECT_EQ(edit->get_visible_rows(), c.rows) << c.height;
		EXPECT_NEAR(edit->get_visible_rows_offset(), c.offset, 1e-9) << c.height;
	}
	EXPECT_EQ(edit->num_lines_from(0, 0), 0) << "without hiding the amount itself";
	edit->set_hiding_enabled(true);
	edit->set_text("a\nb\nc");
	EXPECT_EQ(edit->num_lines_from(0, 0), 1);
	int wrap = -1;
	// The wrap index is handed in as -1 to show that it is written even when no rows are asked
	// for.
	EXPECT_EQ(edit->num_lines_from_rows(0, 0, 0, wrap), 0);
	EXPECT_EQ(wrap, 0);
}

TEST_F(TextEditTest, ScrollingKeepsTheCaretInView) {
	String text;
	for (int i = 0; i < 40; i++) {
		text += (i ? "\n" : "") + itos(i);
	}
	edit->set_text(text);
	edit->_update_scrollbars();
	VScrollBar *bar = edit->get_v_scroll_bar();
	EXPECT_TRUE(bar->is_visible());
	edit->cursor_set_line(30);
	EXPECT_EQ(edit->get_first_visible_line(), 21) << "line 30 is the last whole row";
	EXPECT_EQ(edit->get_last_visible_line(), 31) << "the row below it counts as partly visible";
	edit->cursor_set_line(2);
	// A caret above the view becomes the top row, while one below it becomes the last whole row.
	// The view moves no further than it needs to.
	EXPECT_EQ(edit->get_first_visible_line(), 2);

	edit->set_line_as_first_visible(5);
	EXPECT_EQ(edit->get_first_visible_line(), 5);
	edit->_scroll_down(3);
	EXPECT_EQ(edit->get_first_visible_line(), 8);
	edit->_scroll_lines_down();
	EXPECT_EQ(edit->get_first_visible_line(), 9);
	EXPECT_EQ(edit->cursor_get_line(), 9) << "the caret follows the view";

	edit->set_text("short");
	edit->_update_scrollbars();
	EXPECT_FALSE(bar->is_visible());
	EXPECT_EQ(edit->get_first_visible_line(), 0);

	// A caret near the right edge scrolls it to 21 pixels inside.
	String wide;
	for (int i = 0; i < 100; i++) {
		wide += "w";
	}
	edit->set_text(wide);
	edit->_update_scrollbars();
	edit->cursor_set_column(50);
	// The text has what the gutter and a visible scroll bar leave of the 400 pixels.
	int text_width = 400 - edit->get_cache().line_number_w - int(bar->get_combined_minimum_size().x * (bar->is_visible_in_tree() ? 1 : 0));
	// The caret's x in the text is 50 advances. With this offset it shows at the text width less
	// 21, which keeps it clear of the edge.
	EXPECT_EQ(edit->get_cursor().x_offset, 50 * ADVANCE - (text_width - 20) + 1);
}

TEST_F(TextEditTest, ScrollingPastTheEndReachesAPageBelowTheLastRow) {
	String text;
	for (int i = 0; i < 40; i++) {
		text += (i ? "\n" : "") + itos(i);
	}
	edit->set_text(text);
	edit->_update_scrollbars();
	VScrollBar *bar = edit->get_v_scroll_bar();
	const double plain_max = bar->get_max();
	edit->set_line_as_first_visible(39);
	EXPECT_EQ(edit->get_first_visible_line(), 30) << "off: the last row stays at the bottom";

	edit->set_scroll_past_end_of_file(true);
	edit->_update_scrollbars();
	// The range grows by a page less one row, so at the far end exactly one row of text is left in
	// view. With ten rows visible that is 9 more.
	EXPECT_EQ(bar->get_max(), plain_max + edit->get_visible_rows() - 1);
	edit->set_line_as_first_visible(39);
	EXPECT_EQ(edit->get_first_visible_line(), 39) << "on: the last line may be the top row";

	// A document shorter than the view gains no bar.
	edit->set_text("a\nb");
	edit->_update_scrollbars();
	EXPECT_TRUE(bar->is_visible()) << "two rows plus a page less one row reach past the view";
	edit->set_scroll_past_end_of_file(false);
	edit->_update_scrollbars();
	EXPECT_FALSE(bar->is_visible());
}

TEST_F(TextEditTest, SmoothScrollingStepsTowardsTheTarget) {
	String text;
	for (int i = 0; i < 60; i++) {
		text += "line\n";
	}
	edit->set_text(text);
	edit->set_smooth_scroll_enabled(true);
	edit->_update_scrollbars();
	// Half a row is too short to animate, so the position is already at 0.5 when the longer scroll
	// below starts; its target is therefore 8.5.
	edit->_scroll_down(0.5);
	EXPECT_FALSE(edit->is_scrolling()) << "less than a row is applied at once";
	EXPECT_DOUBLE_EQ(edit->get_v_scroll(), 0.5);
	edit->_scroll_down(8);
	EXPECT_TRUE(edit->is_scrolling());
	int ticks = 0;
	// The bound of 100 ticks ends the loop should the scroll never land.
	while (edit->is_scrolling() && ticks < 100) {
		tree->iteration(1.0f / 60);
		ticks++;
	}
	EXPECT_DOUBLE_EQ(edit->get_v_scroll(), 8.5) << "it lands exactly on the target";
	EXPECT_EQ(ticks, 6) << "80 rows a second at 60 ticks a second: 8 rows are five steps of 4/3 rows and the landing";
	edit->_scroll_up(5);
	// No tick runs between the two calls, so the view still stands at 8.5. The new target is
	// counted from there, 8.5 + 2, and not from the abandoned target of 3.5, which would have
	// given 5.5.
	edit->_scroll_down(2);
	EXPECT_FLOAT_EQ(edit->get_target_v_scroll(), 10.5f) << "a reversed step abandons the running scroll";
}

TEST_F(TextEditTest, SelectionsAreNormalisedAndClamped) {
	edit->set_text("line 0\nline 1\nline 2\nline 3\nline 4");
	struct Case {
		int from_line, from_column, to_line, to_column;
		bool active;
		int f_line, f_column, t_line, t_column;
		bool forward;
	} cases[] = {
		{ 2, 5, 2, 5, false, 0, 0, 0, 0, false },
		{ 3, 0, 1, 2, true, 1, 2, 3, 0, false },
		{ 0, 0, 0, 9999, true, 0, 0, 0, 6, true },
		{ 0, 4, 0, 1, true, 0, 1, 0, 4, false },
		{ 1, 0, 99, 3, true, 1, 0, 4, 3, true },
	};
	for (const Case &c : cases) {
		// Ends given backwards are swapped, lines past the text go to the last line and columns
		// past a line go to its end. The last flag keeps which way the selection was made, as the
		// swapped ends no longer tell.
		edit->select(c.from_line, c.from_column, c.to_line, c.to_column);
		ASSERT_EQ(edit->is_selection_active(), c.active);
		if (!c.active) {
			// With nothing selected the getters have no line to give, so they report and answer
			// -1.
			EXPECT_REPORT(EXPECT_EQ(edit->get_selection_from_line(), -1), "Condition ' !selection.active ' is true. returned: -1");
			continue;
		}
		EXPECT_EQ(edit->get_selection_from_line(), c.f_line);
		EXPECT_EQ(edit->get_selection_from_column(), c.f_column);
		EXPECT_EQ(edit->get_selection_to_line(), c.t_line);
		EXPECT_EQ(edit->get_selection_to_column(), c.t_column);
		EXPECT_EQ(edit->get_selection().shift_selection, c.forward);
	}
	EXPECT_REPORT(edit->select(-1, 0, 0, 1), "Index p_from_line=-1 out of size (text.size()=5)");
	edit->select_all();
	EXPECT_EQ(edit->get_selection_text(), edit->get_text());
	EXPECT_EQ(edit->cursor_get_line(), 4);

	edit->set_text("");
	edit->deselect();
	// An empty text has nothing between its start and its end, so selecting all of it leaves no
	// active selection.
	edit->select_all();
	EXPECT_FALSE(edit->is_selection_active());
}

TEST_F(TextEditTest, PixelsAndColumns) {
	use_advance(10);
	struct Case {
		int px;
		int column;
	} cases[] = { { 4, 0 }, { 5, 1 }, { 15, 2 }, { 200, 3 }, { -30, 0 } };
	// A pixel goes to the nearest gap between characters, so the change comes at the middle of a
	// glyph: 4 is still column 0, 5 is column 1 and 15 is column 2. Pixels outside the text are
	// held to its two ends.
	for (const Case &c : cases) {
		EXPECT_EQ(edit->get_char_pos_for(c.px, "abc"), c.column) << c.px;
	}
	use_advance(ADVANCE);
	EXPECT_EQ(edit->get_column_x_offset(2, "\ta"), 32 + ADVANCE);
	EXPECT_EQ(edit->get_column_x_offset(0, "\ta"), 0);

	// The mouse: rows 16 pixels high, no gutters but the 1-pixel number column.
	edit->set_text("abcd\nefgh\nij");
	struct MouseCase {
		int x, y;
		int line, column;
	} mice[] = { { 1, 1, 0, 0 }, { 1 + 13, 20, 1, 2 }, { 300, 40, 2, 2 }, { 5, 900, 2, 2 }, { -50, 18, 1, 0 } };
	// The x loses the 1 pixel of gutter first: 14 leaves 13, which at 8 pixels a character rounds
	// to column 2. A point below the last row gives the end of the last line whatever its x, so
	// even x 5 gives column 2 there.
	for (const MouseCase &m : mice) {
		int line = -1, column = -1;
		edit->_get_mouse_pos(Vector2i(m.x, m.y), line, column);
		EXPECT_EQ(line, m.line) << m.x << "," << m.y;
		EXPECT_EQ(column, m.column) << m.x << "," << m.y;
	}
}

TEST_F(TextEditTest, TheCaretSkipsHiddenLinesWhenAsked) {
	edit->set_text("0\n1\n2\n3\n4\n5\n6\n7");
	edit->set_hiding_enabled(true);
	struct Case {
		int hide_from, hide_to;
		int target;
		int expected;
	} cases[] = { { 3, 5, 4, 6 }, { 3, 7, 4, 2 }, { 1, 7, 4, 0 } };
	for (const Case &c : cases) {
		edit->unhide_all_lines();
		for (int i = c.hide_from; i <= c.hide_to; i++) {
			edit->set_line_as_hidden(i, true);
		}
		// The last argument asks the caret not to rest on a hidden line. It looks downwards first,
		// so with 3 to 5 hidden it goes from 4 to 6; when all below is hidden it takes the nearest
		// visible line above, 2 in the second case and 0 in the third.
		edit->cursor_set_line(c.target, true, false);
		EXPECT_EQ(edit->cursor_get_line(), c.expected);
	}
	for (int i = 0; i < 8; i++) {
		edit->set_line_as_hidden(i, true);
	}
	EXPECT_REPORT(edit->cursor_set_line(4, true, false), "Cursor set to hidden line 4 and there are no nonhidden lines.");
	// With no visible line to go to, the caret still takes the line it was asked for, after the
	// report.
	EXPECT_EQ(edit->cursor_get_line(), 4);
}

// Colours by name, so that a failing row says what the pass chose.
class TextEditColorTest : public TextEditTest {
protected:
	// The eight colours must all differ, because name_of turns a colour back into its letter by
	// comparing values.
	const Color FONT = Color(0.1, 0.1, 0.1);
	const Color SYMBOL = Color(0.2, 0.2, 0.2);
	const Color NUMBER = Color(0.3, 0.3, 0.3);
	const Color FUNCTION = Color(0.4, 0.4, 0.4);
	const Color MEMBER = Color(0.5, 0.5, 0.5);
	const Color KEYWORD = Color(0.6, 0, 0);
	const Color STRING_REGION = Color(0, 0.6, 0);
	const Color COMMENT = Color(0, 0, 0.6);

	void SetUp() override {
		// The base set-up comes first, since the theme and the editor used below come from it.
		TextEditTest::SetUp();
		theme->set_color("font_color", "TextEdit", FONT);
		theme->set_color("symbol_color", "TextEdit", SYMBOL);
		theme->set_color("number_color", "TextEdit", NUMBER);
		theme->set_color("function_color", "TextEdit", FUNCTION);
		theme->set_color("member_variable_color", "TextEdit", MEMBER);
		// The editor is told of the theme change so that it takes up the colours just set.
		edit->notification(Control::NOTIFICATION_THEME_CHANGED);
		edit->add_keyword_color("if", KEYWORD);
		edit->add_color_region("'", "'", STRING_REGION);
		// The order in which regions are added fixes their indexes: the quote region is 0 and this
		// one is 1. With an empty end key it runs to the end of the line.
		edit->add_color_region("#", "", COMMENT);
	}

	std::string name_of(const Color &p_color) const {
		const std::pair<Color, const char *> names[] = { { FONT, "F" }, { SYMBOL, "S" }, { NUMBER, "N" }, { FUNCTION, "f" }, { MEMBER, "m" }, { KEYWORD, "K" }, { STRING_REGION, "Q" }, { COMMENT, "C" } };
		for (const auto &n : names) {
			if (n.first == p_color) {
				return n.second;
			}
		}
		return "?";
	}

	// One letter per column: the colour in force there.
	std::string colours(int p_line) const {
		// The map holds an entry just where the colour changes, so each letter is carried on until
		// the next entry. A dash would show columns that come before the first entry.
		Map<int, TextEdit::HighlighterInfo> map = edit->_get_line_syntax_highlighting(p_line);
		std::string out;
		std::string current = "-";
		for (int i = 0; i < edit->get_line(p_line).length(); i++) {
			const Map<int, TextEdit::HighlighterInfo>::Element *e = map.find(i);
			if (e) {
				current = name_of(e->get().color);
			}
			out += current;
		}
		return out;
	}
};

TEST_F(TextEditColorTest, TheBuiltInPassColoursWordsNumbersAndRegions) {
	// Spaces take the symbol colour, and an escaped quote does not close its region. Digits count
	// as a number unless they follow a letter, and z ends a hexadecimal one. A word before a
	// bracket is a function even with a space between or a dot in front, while a member must
	// follow its dot directly. Keywords match whole words, so iff stays plain.
	struct Case {
		const char *line;
		const char *expected;
	} cases[] = {
		{ "", "" },
		{ "'hi' x", "QQQQSF" },
		{ "'a\\'b'", "QQQQQQ" },
		{ "if x # note", "KKSFSCCCCCC" },
		{ "0x1Fz", "NNNNF" },
		{ "a1", "FF" },
		{ "1.5e3", "NNNNN" },
		{ "obj.method(", "FFFSffffffS" },
		{ "obj.field", "FFFSmmmmm" },
		{ "obj . field", "FFFSSSFFFFF" },
		{ "f (x)", "fSSFS" },
		{ "iff", "FFF" },
	};
	for (const Case &c : cases) {
		edit->set_text(c.line);
		EXPECT_EQ(colours(0), c.expected) << c.line;
	}
}

TEST_F(TextEditColorTest, RegionsSpanLinesAndTheMemoFollowsEdits) {
	edit->add_color_region("/*", "*/", COMMENT);
	edit->set_text("a\nb\nc\nx /* open\nin\n*/ y\nz");
	EXPECT_EQ(edit->_is_line_in_region(3), -1);
	EXPECT_EQ(edit->_is_line_in_region(4), 2);
	EXPECT_EQ(edit->_is_line_in_region(5), 2);
	EXPECT_EQ(edit->_is_line_in_region(6), -1);
	EXPECT_EQ(colours(5), "CCSF");
	EXPECT_EQ(edit->get_color_region_cache_size(), 7);
	edit->set_line(3, "x");
	EXPECT_EQ(edit->get_color_region_cache_size(), 3) << "entries from the edited line on are dropped";
	EXPECT_EQ(edit->_is_line_in_region(4), -1);
	EXPECT_EQ(edit->_is_line_in_region(6), -1) << "an end key outside the region opens nothing";

	// A begin key of three and an end key of two: an end key in the last
	// two columns is not found.
	edit->clear_colors();
	edit->add_color_region("<<<", ">>", COMMENT);
	edit->set_text("a >>\n>> a");
	EXPECT_EQ(edit->_get_line_color_region_info(0).size(), 0);
	EXPECT_EQ(edit->_get_line_color_region_info(1).size(), 1);
	edit->add_color_region("ab", "cd", COMMENT);
	edit->set_text("ab cd");
	EXPECT_EQ(edit->_get_line_color_region_info(0).size(), 0) << "keys start only at symbols";
}

TEST_F(TextEditColorTest, KeywordTablesReportMissingWords) {
	EXPECT_TRUE(edit->has_keyword_color("if"));
	EXPECT_EQ(edit->get_keyword_color("if"), KEYWORD);
	// A missing word is reported and gives a default colour, so callers should ask
	// has_keyword_color first.
	EXPECT_REPORT(EXPECT_EQ(edit->get_keyword_color("else"), Color()), "Condition ' !res ' is true. returned: *res");

	edit->add_member_keyword("size", NUMBER);
	edit->set_text("size\nv. size");
	EXPECT_EQ(colours(0), "NNNN");
	EXPECT_EQ(colours(1), "FSSFFFF") << "after a dot it is no member keyword";

	edit->clear_colors();
	EXPECT_FALSE(edit->has_keyword_color("if"));
	EXPECT_TRUE(edit->has_member_color("size")) << "member keywords stay";
	// With the regions cleared, index 0 names none, and the answer is a blank region with an empty
	// begin key that counts as line-only.
	EXPECT_EQ(edit->_get_color_region(0).begin_key, "");
	EXPECT_TRUE(edit->_get_color_region(0).line_only);
}

TEST_F(TextEditColorTest, IndentedBlocksFoldAroundBlankAndCommentLines) {
	edit->set_hiding_enabled(true);
	edit->set_text("if a:\n    b\n\n    # note\n    c\n\nd");
	edit->cursor_set_line(2);
	EXPECT_TRUE(edit->can_fold(0));
	EXPECT_FALSE(edit->can_fold(1));
	edit->fold_line(0);
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(edit->is_line_hidden(i), i >= 1 && i <= 4) << i;
	}
	EXPECT_TRUE(edit->is_folded(0));
	EXPECT_EQ(edit->cursor_get_line(), 0);
	EXPECT_EQ(edit->cursor_get_column(), 5);
	EXPECT_EQ(edit->get_total_visible_rows(), 3);

	edit->unfold_line(2);
	EXPECT_FALSE(edit->is_folded(0));
	EXPECT_EQ(edit->get_total_visible_rows(), 7);

	// Only comments below: nothing to fold.
	edit->set_text("x\n    # a\n    # b\ny");
	EXPECT_FALSE(edit->can_fold(0));

	// Tabs and spaces count alike; nested blocks fold from the outside.
	edit->set_text("a\n\tb\n    c\n\t\td\ne");
	EXPECT_EQ(edit->get_indent_level(1), edit->get_indent_level(2));
	edit->fold_all_lines();
	EXPECT_TRUE(edit->is_folded(0));
	EXPECT_FALSE(edit->is_folded(2));
	edit->unfold_line(0);
	EXPECT_FALSE(edit->is_line_hidden(3)) << "inner blocks open with the outer one";

	// A selection reaching into the fold starts at the fold line's end.
	edit->set_text("if a:\n    b\n    c\n    d\n    e\nf\ng\nh\ni");
	edit->select(2, 1, 8, 1);
	edit->fold_line(0);
	EXPECT_EQ(edit->get_selection_from_line(), 0);
	EXPECT_EQ(edit->get_selection_from_column(), 5);
	EXPECT_EQ(edit->get_selection_to_line(), 8);

	edit->set_hiding_enabled(false);
	// While hiding is switched off, the request to hide a line has no effect.
	edit->set_line_as_hidden(3, true);
	EXPECT_FALSE(edit->is_line_hidden(3));
	edit->set_hiding_enabled(true);
	for (int i = 1; i < edit->get_line_count(); i++) {
		edit->set_line_as_hidden(i, true);
	}
	EXPECT_EQ(edit->get_last_unhidden_line(), 0);
}

TEST_F(TextEditTest, SearchFindsForwardsBackwardsWithCaseAndWholeWords) {
	edit->set_text("foo foobar foo\nFoo bar\naab\nnone");
	const int WHOLE = TextEdit::SEARCH_WHOLE_WORDS;
	const int CASE = TextEdit::SEARCH_MATCH_CASE;
	const int BACK = TextEdit::SEARCH_BACKWARDS;
	struct Case {
		const char *key;
		int flags;
		int from_line, from_column;
		bool found;
		int line, column;
	} cases[] = {
		{ "foo", WHOLE, 0, 1, true, 0, 11 },
		{ "foo", 0, 0, 1, true, 0, 4 },
		{ "foo", 0, 0, 4, true, 0, 4 },
		{ "foo", CASE, 0, 12, true, 0, 0 },
		{ "foo", 0, 0, 12, true, 1, 0 },
		{ "Foo", CASE, 2, 0, true, 1, 0 },
		{ "ab", BACK, 2, 0, true, 2, 1 },
		{ "aa", 0, 2, 1, true, 2, 0 },
		{ "foo", BACK | WHOLE, 0, 10, true, 0, 0 },
		{ "zzz", 0, 0, 0, false, -1, -1 },
	};
	// The start position itself counts, so foo from column 4 is found at 4. A search goes on past
	// the end of the text and comes round to the part of the starting line it skipped: aa from 2:1
	// is found at 2:0, and backwards ab from 2:0 at 2:1. No match sets both results to -1.
	for (const Case &c : cases) {
		int line = -2, column = -2;
		bool found = edit->search(c.key, c.flags, c.from_line, c.from_column, line, column);
		EXPECT_EQ(found, c.found) << c.key << " " << c.flags;
		EXPECT_EQ(line, c.line) << c.key << " " << c.flags;
		EXPECT_EQ(column, c.column) << c.key << " " << c.flags;
	}
	int line = 7, column = 7;
	// An empty key ends the search before the results are touched, so the 7 stays, unlike a failed
	// search, which writes -1.
	EXPECT_FALSE(edit->search("", 0, 0, 0, line, column));
	EXPECT_EQ(line, 7);
	EXPECT_REPORT(edit->search("x", 0, 9, 0, line, column), "Index p_from_line=9 out of size (text.size()=4)");

	PoolVector<int> found = edit->_search_bind("bar", 0, 0, 0);
	ASSERT_EQ(found.size(), 2);
	EXPECT_EQ(found[0], 7) << "column first";
	EXPECT_EQ(found[1], 0);
	// No match gives an empty array and not a pair of -1, so callers must check the size before
	// reading.
	EXPECT_EQ(edit->_search_bind("qq", 0, 0, 0).size(), 0);
	// The underscore belongs to a word, so the a in a_b is no whole word and the match is the one
	// at column 4.
	EXPECT_EQ(edit->_get_column_pos_of_word("a", "a_b a", WHOLE, 0), 4);
	EXPECT_EQ(edit->_get_column_pos_of_word("A", "a_b a", 0, 0), 0);
	EXPECT_EQ(edit->_get_column_pos_of_word("A", "a_b a", CASE, 0), -1);
}

} // namespace

namespace {

// Frees its victim from whichever signal it is connected to.
class TextEditFreer : public Node {
	TDCLASS(TextEditFreer, Node);

public:
	// The id and not a pointer, so that a signal arriving after the object is gone can be told
	// apart. 0 means there is nothing left to free, which the tests also read as proof that the
	// handler ran.
	ObjectID victim = 0;

	void on_signal() {
		Object *object = ObjectDB::get_instance(victim);
		if (object) {
			// Cleared before the delete, so a signal sent while the object is being destroyed
			// cannot free it a second time.
			victim = 0;
			memdelete(object);
		}
	}
	// For signals that carry a row: the handler has to accept the argument, though it has no use
	// for it.
	void on_row(int p_row) { on_signal(); }

protected:
	static void _bind_methods() {
		// Binding makes the methods callable by name, which connect needs below.
		ClassDB::bind_method("on_signal", &TextEditFreer::on_signal);
		ClassDB::bind_method("on_row", &TextEditFreer::on_row);
	}
};

// The change signals come from deferred calls after the edit: a handler that
// frees the editor there leaves nothing of it to write to (a write into the
// freed editor shows under the address checker).
TEST_F(TextEditTest, AHandlerMayFreeTheEditorFromADeferredChangeSignal) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TextEditFreer>();
		registered = true;
	}
	TextEditFreer *freer = memnew(TextEditFreer);
	root()->add_child(freer);
	for (const char *signal : { "text_changed", "cursor_changed" }) {
		SCOPED_TRACE(signal);
		TextEdit *victim = add(memnew(TextEdit));
		// Taken while the editor is alive, since the pointer may not be used once the handler has
		// run.
		const ObjectID id = victim->get_instance_id();
		freer->victim = id;
		victim->connect(signal, freer, "on_signal");
		// One insert changes the text and moves the caret, so it leads to whichever of the two
		// signals this round listens for.
		victim->insert_text_at_cursor("ab");
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(freer->victim, 0u);
	}
	memdelete(freer);
}

// "breakpoint_toggled" is emitted in the middle of an edit that moves
// breakpoint lines, "request_completion" in the middle of a key's handling
// and the context menu's "about_to_show" in the middle of a click: a handler
// that frees the editor there ends the edit, and the command, key, click or
// undo step that made it, without touching the editor again.
TEST_F(TextEditTest, AHandlerMayFreeTheEditorInTheMiddleOfAnEdit) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TextEditFreer>();
		registered = true;
	}
	// Freed memory is filled, so that work done on the freed editor shows here
	// and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	TextEditFreer *freer = memnew(TextEditFreer);
	root()->add_child(freer);
	struct Case {
		const char *name;
		// Sets the editor up; the handler is connected after it.
		std::function<void(TextEdit *)> prepare;
		// The action under test. It runs with the handler connected, so the editor is gone by the
		// time it returns.
		std::function<void(TextEdit *)> edit;
		const char *signal = "breakpoint_toggled";
	};
	auto at = [](TextEdit *p_edit, int p_line, int p_column) {
		p_edit->cursor_set_line(p_line, false);
		p_edit->cursor_set_column(p_column, false);
	};
	auto nothing = [](TextEdit *) {};
	// Completion without prefixes and the caret behind a letter: the state in which Ctrl+Space
	// asks for completion.
	auto ask_at_word = [&](TextEdit *e) {
		e->set_completion(true, Vector<String>());
		at(e, 0, 1);
	};
	// An option that opens a call asks for completion again once confirmed.
	auto offer_call = [&](TextEdit *e) {
		Vector<String> prefixes;
		// The bracket is a prefix that asks for completion, and the option abs( ends in it.
		// Confirming that option with Enter therefore sends the request again from inside the
		// key's handling.
		prefixes.push_back("(");
		e->set_completion(true, prefixes);
		at(e, 0, 1);
		Vector<String> options;
		options.push_back("abs(");
		options.push_back("all");
		e->code_complete(options, false);
	};
	const Case cases[] = {
		{ "insert at the caret", nothing, [&](TextEdit *e) { at(e, 0, 0); e->insert_text_at_cursor("x\ny"); } },
		{ "set_line with a line break", nothing, [](TextEdit *e) { e->set_line(0, "x\ny"); } },
		{ "backspace onto a line without one", nothing, [&](TextEdit *e) { at(e, 3, 0); e->backspace_at_cursor(); } },
		{ "cut of two lines", nothing, [](TextEdit *e) { e->select(0, 0, 1, 0); e->cut(); } },
		{ "paste of two lines", nothing, [](TextEdit *e) { OS::get_singleton()->set_clipboard("x\ny"); e->paste(); } },
		{ "undo", [&](TextEdit *e) { at(e, 0, 0); e->insert_text_at_cursor("x\ny"); }, [](TextEdit *e) { e->undo(); } },
		{ "redo", [&](TextEdit *e) { at(e, 0, 0); e->insert_text_at_cursor("x\ny"); e->undo(); }, [](TextEdit *e) { e->redo(); } },
		{ "Enter", nothing, [&](TextEdit *e) { at(e, 0, 1); press(KEY_ENTER); } },
		{ "Delete at a line's end", nothing, [&](TextEdit *e) { at(e, 0, 1); press(KEY_DELETE); } },
		{ "Backspace", nothing, [&](TextEdit *e) { at(e, 3, 0); press(KEY_BACKSPACE); } },
		{ "typing over two lines", nothing, [&](TextEdit *e) { e->select(0, 0, 1, 1); press(KEY_Q, 0, 'q'); } },
		{ "Ctrl+X", nothing, [&](TextEdit *e) { e->select(0, 0, 1, 0); press(KEY_X, MOD_CTRL); } },
		{ "Ctrl+Z", [&](TextEdit *e) { at(e, 0, 0); e->insert_text_at_cursor("x\ny"); }, [&](TextEdit *) { press(KEY_Z, MOD_CTRL); } },
		{ "Ctrl+Space", ask_at_word, [&](TextEdit *) { press(KEY_SPACE, MOD_CTRL, ' '); }, "request_completion" },
		{ "confirming a call", offer_call, [&](TextEdit *) { press(KEY_ENTER); }, "request_completion" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TextEdit *victim = add(memnew(TextEdit));
		victim->set_size(Size2(400, 160));
		victim->set_text("a\nb\nc\nd");
		// The breakpoint sits on the last line, so an edit that adds or takes away a line above it
		// has to move it, and sends the signal halfway through. Undo and redo move it as well.
		victim->set_line_as_breakpoint(3, true);
		victim->grab_focus();
		// Before the handler is connected: preparing undo and redo already moves the breakpoint,
		// and with the handler in place that would free the editor too early.
		c.prepare(victim);
		const ObjectID id = victim->get_instance_id();
		freer->victim = id;
		// breakpoint_toggled hands over a row and request_completion does not, so each needs the
		// handler with the matching number of arguments.
		victim->connect(c.signal, freer, strcmp(c.signal, "breakpoint_toggled") == 0 ? "on_row" : "on_signal");
		c.edit(victim);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(freer->victim, 0u);
		// Deferred calls the edit may have queued are delivered now, with the editor already gone,
		// so that a call still reaching for it shows within its own case.
		MessageQueue::get_singleton()->flush();
	}

	// A right click shows the context menu: a handler of its "about_to_show"
	// may free the editor, and the menu with it.
	TextEdit *victim = add(memnew(TextEdit));
	victim->set_size(Size2(400, 160));
	const ObjectID id = victim->get_instance_id();
	freer->victim = id;
	// The signal belongs to the menu, a part of the editor, so the handler destroys the very
	// object that is emitting along with its owner.
	victim->get_menu()->connect("about_to_show", freer, "on_signal");
	Ref<InputEventMouseButton> right;
	right.instance();
	right->set_button_index(BUTTON_RIGHT);
	right->set_pressed(true);
	right->set_position(Point2(10, 8));
	// The event is handed straight to the editor, so the editor's own click handling has to return
	// cleanly after the menu call has destroyed it.
	victim->_gui_input(right);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	memdelete(freer);
	// Switches the filling of freed memory off again, as it holds for the whole process and would
	// go on into later tests.
	mallopt(M_PERTURB, 0);
}

} // namespace
