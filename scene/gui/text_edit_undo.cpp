// TextEdit's undo history: operations, chains of them, undo and redo.

#include "scene/gui/text_edit.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/message_queue.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <cmath>

// A new edit after an undo forgets the undone operations: history is a
// line, not a tree.
void TextEdit::_clear_redo() {
	if (undo_stack_pos == nullptr) {
		return;
	}
	_push_current_op();
	while (undo_stack_pos) {
		List<TextOperation>::Element *next = undo_stack_pos->next();
		undo_stack.erase(undo_stack_pos);
		undo_stack_pos = next;
	}
}

// Drops whole chains from the oldest end so that no stored chain loses its
// first operation.
void TextEdit::_drop_oldest_operations() {
	while (undo_stack.size() > UNDO_HISTORY_LIMIT && undo_stack.front() != undo_stack_pos) {
		bool in_chain = undo_stack.front()->get().chain_forward;
		undo_stack.pop_front();
		while (in_chain && undo_stack.front() && undo_stack.front() != undo_stack_pos) {
			bool last = undo_stack.front()->get().chain_backward;
			undo_stack.pop_front();
			if (last) {
				break;
			}
		}
	}
}

void TextEdit::_push_current_op() {
	if (current_op.type == TextOperation::TYPE_NONE) {
		return;
	}
	// The first operation after begin_complex_operation() opens the chain;
	// end_complex_operation() closes it on the last one pushed.
	if (next_operation_is_complex) {
		current_op.chain_forward = true;
		next_operation_is_complex = false;
	}
	undo_stack.push_back(current_op);
	current_op.type = TextOperation::TYPE_NONE;
	current_op.text = "";
	current_op.chain_forward = false;
	if (undo_stack.size() > UNDO_HISTORY_LIMIT) {
		_drop_oldest_operations();
	}
}

void TextEdit::begin_complex_operation() {
	_push_current_op();
	next_operation_is_complex = true;
}

void TextEdit::end_complex_operation() {
	_push_current_op();
	FAIL_IF(undo_stack.size() == 0);
	TextOperation &last = undo_stack.back()->get();
	// A complex operation of one step needs no chain: the flag the first
	// push set is taken back.
	if (last.chain_forward) {
		last.chain_forward = false;
		return;
	}
	last.chain_backward = true;
}

void TextEdit::clear_undo_history() {
	saved_version = 0;
	current_op.type = TextOperation::TYPE_NONE;
	undo_stack_pos = nullptr;
	undo_stack.clear();
}

void TextEdit::_do_text_op(const TextOperation &p_op, bool p_reverse) {
	const CallOutScope call_out(this);
	FAIL_IF(p_op.type == TextOperation::TYPE_NONE);
	bool insert = p_op.type == TextOperation::TYPE_INSERT;
	if (p_reverse) {
		insert = !insert;
	}
	if (insert) {
		int check_line = -1;
		int check_column = -1;
		// Replaying an insert must end where it ended the first time; anything
		// else means the document and the history disagree.
		_base_insert_text(p_op.from_line, p_op.from_column, p_op.text, check_line, check_column);
		FAIL_IF(check_line != p_op.to_line);
		FAIL_IF(check_column != p_op.to_column);
	} else {
		_base_remove_text(p_op.from_line, p_op.from_column, p_op.to_line, p_op.to_column);
	}
}

void TextEdit::undo() {
	const CallOutScope call_out(this);
	_push_current_op();
	if (undo_stack_pos == nullptr) {
		if (!undo_stack.size()) {
			return;
		}
		undo_stack_pos = undo_stack.back();
	} else if (undo_stack_pos == undo_stack.front()) {
		return;
	} else {
		undo_stack_pos = undo_stack_pos->prev();
	}

	deselect();

	TextOperation op = undo_stack_pos->get();
	_do_text_op(op, true);
	// The version after an undo is the one before the operation, so that
	// undoing back to a tagged save gives the saved version again.
	current_op.version = op.prev_version;
	if (op.chain_backward) {
		while (true) {
			BREAK_IF(!undo_stack_pos->prev());
			undo_stack_pos = undo_stack_pos->prev();
			op = undo_stack_pos->get();
			_do_text_op(op, true);
			current_op.version = op.prev_version;
			if (op.chain_forward) {
				break;
			}
		}
	}

	const TextOperation &last = undo_stack_pos->get();
	// The caret goes where the undone change was: after re-inserted text,
	// at the start of removed text.
	// Moving the caret moves the bars, whose handlers may free the editor.
	const bool removed = last.type == TextOperation::TYPE_REMOVE;
	const int caret_line = removed ? last.to_line : last.from_line;
	const int caret_column = removed ? last.to_column : last.from_column;
	_caret_to(caret_line, caret_column);
	if (removed) {
		completion_hint = "";
	}
	update();
}

void TextEdit::redo() {
	const CallOutScope call_out(this);
	_push_current_op();
	if (undo_stack_pos == nullptr) {
		return;
	}
	deselect();

	TextOperation op = undo_stack_pos->get();
	_do_text_op(op, false);
	current_op.version = op.version;
	if (op.chain_forward) {
		while (true) {
			BREAK_IF(!undo_stack_pos->next());
			undo_stack_pos = undo_stack_pos->next();
			op = undo_stack_pos->get();
			_do_text_op(op, false);
			current_op.version = op.version;
			if (op.chain_backward) {
				break;
			}
		}
	}
	// The caret's move may free the editor (see undo).
	const int caret_line = undo_stack_pos->get().to_line;
	const int caret_column = undo_stack_pos->get().to_column;
	undo_stack_pos = undo_stack_pos->next();
	_caret_to(caret_line, caret_column);
	update();
}
