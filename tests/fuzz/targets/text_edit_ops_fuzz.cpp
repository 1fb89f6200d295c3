// Random edits on a multi-line editor inside a tree: typing, the editing
// and caret keys with modifiers, selections, clicks and drags, pastes of
// clipboard text cut from the input (NUL, invalid UTF-8, line breaks),
// complex operations, folding, wrapping, completion, lines put in before
// others, and undo and redo, with the message queue flushed and the tree
// drawn between some steps. After every step the document has a line, the
// caret stands in it and an active selection is a non-empty range inside
// it. At the end, undoing everything gives the text the history started
// from and redoing everything its newest text.
// Input: one operation byte and one operand byte per step; a paste, a
// replaced text and a put-in line take their bytes from the input that
// follows (a put-in line then one byte for the line it goes before).
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/text_edit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A broken invariant: says which, then stops.
#define TEXT_EDIT_OPS_BROKEN(m_what)                          \
	do {                                                      \
		fprintf(stderr, "text_edit_ops: %s\n", m_what); \
		abort();                                              \
	} while (0)

// Keeps each input quick.
constexpr int TEXT_EDIT_OPS_MAX_STEPS = 256;
// The most bytes one paste or replaced text takes from the input.
constexpr int TEXT_EDIT_OPS_MAX_TEXT = 64;

void text_edit_ops_key(SceneTree *p_tree, uint32_t p_code, uint8_t p_mods, uint32_t p_unicode) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_code);
	k->set_unicode(p_unicode);
	k->set_pressed(true);
	k->set_shift(p_mods & 1);
	k->set_control(p_mods & 2);
	k->set_alt(p_mods & 4);
	p_tree->input_event(k);
}

String text_edit_ops_bytes(const uint8_t *p_data, size_t p_size, bool p_utf8) {
	String text;
	if (p_utf8) {
		text.parse_utf8((const char *)p_data, int(p_size));
	} else {
		for (size_t i = 0; i < p_size; i++) {
			text += CharType(p_data[i]);
		}
	}
	return text;
}

void text_edit_ops_check(TextEdit *p_edit) {
	const int lines = p_edit->get_line_count();
	if (lines < 1) {
		TEXT_EDIT_OPS_BROKEN("no line");
	}
	const int line = p_edit->cursor_get_line();
	if (line < 0 || line >= lines) {
		TEXT_EDIT_OPS_BROKEN("caret line outside the text");
	}
	const int column = p_edit->cursor_get_column();
	if (column < 0 || column > p_edit->get_line(line).length()) {
		TEXT_EDIT_OPS_BROKEN("caret column outside its line");
	}
	const TextEdit::Selection &s = p_edit->get_selection();
	if (s.active) {
		if (s.from_line < 0 || s.to_line >= lines || s.from_line > s.to_line) {
			TEXT_EDIT_OPS_BROKEN("selection lines");
		}
		if (s.from_line == s.to_line && s.from_column >= s.to_column) {
			TEXT_EDIT_OPS_BROKEN("empty or reversed selection");
		}
		if (s.from_column < 0 || s.from_column > p_edit->get_line(s.from_line).length() || s.to_column < 0 || s.to_column > p_edit->get_line(s.to_line).length()) {
			TEXT_EDIT_OPS_BROKEN("selection column outside its line");
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(text_edit_ops) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 128));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 128));

	TextEdit *edit = memnew(TextEdit);
	edit->set_size(Size2(200, 100));
	root->add_child(edit);
	edit->grab_focus();
	edit->add_color_region("#", "", Color(0, 1, 0));
	edit->add_color_region("\"", "\"", Color(1, 1, 0));
	edit->add_keyword_color("if", Color(1, 0, 0));
	edit->set_text("if a:\n\tb\n# c\nd");
	String start_text = edit->get_text();

	static const uint32_t keys[] = { KEY_BACKSPACE, KEY_DELETE, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_UP, KEY_DOWN, KEY_PAGEUP, KEY_PAGEDOWN, KEY_ENTER, KEY_TAB,
		KEY_Z, KEY_Y, KEY_X, KEY_C, KEY_V, KEY_A, KEY_U, KEY_INSERT, KEY_ESCAPE, KEY_SPACE, KEY_KP_4, KEY_KP_7 };
	constexpr int key_count = sizeof(keys) / sizeof(keys[0]);

	size_t at = 0;
	int open_groups = 0;
	for (int steps = 0; at + 2 <= size && steps < TEXT_EDIT_OPS_MAX_STEPS; steps++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		at += 2;
		switch (op % 18) {
			case 0:
			case 1: {
				static const char typed[] = "ab_ (){}[]\"':#\t1.";
				const uint32_t c = (arg & 0x80) ? 0x4e00 + arg : typed[arg % (sizeof(typed) - 1)];
				text_edit_ops_key(tree, 0, 0, c);
			} break;
			case 2:
			case 3:
				text_edit_ops_key(tree, keys[arg % key_count], arg >> 5, 0);
				break;
			case 4:
				edit->select(arg % 6, (arg >> 3) % 8, (arg >> 1) % 6, arg >> 4);
				break;
			case 5:
				edit->menu_option(arg % (TextEdit::MENU_MAX + 1));
				break;
			case 6: {
				const size_t n = MIN(size - at, size_t(arg % TEXT_EDIT_OPS_MAX_TEXT));
				OS::get_singleton()->set_clipboard(text_edit_ops_bytes(data + at, n, arg & 0x40));
				at += n;
				edit->paste();
			} break;
			case 7: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index((arg & 8) ? BUTTON_WHEEL_DOWN : BUTTON_LEFT);
				mb->set_pressed(!(arg & 1));
				mb->set_doubleclick(arg & 2);
				mb->set_shift(arg & 4);
				mb->set_factor(1);
				const Point2 pos((arg & 0x7f) * 2, (arg >> 4) * 8);
				mb->set_position(pos);
				mb->set_global_position(pos);
				tree->input_event(mb);
			} break;
			case 8:
				if (arg & 1) {
					edit->undo();
				} else {
					edit->redo();
				}
				break;
			case 9:
				if (arg & 1) {
					edit->begin_complex_operation();
					open_groups++;
				} else if (open_groups > 0) {
					edit->end_complex_operation();
					open_groups--;
				}
				break;
			case 10:
				edit->set_hiding_enabled(arg & 1);
				if (arg & 2) {
					edit->toggle_fold_line(arg % edit->get_line_count());
				} else if (arg & 4) {
					edit->fold_all_lines();
				}
				break;
			case 11:
				edit->set_wrap_enabled(arg & 1);
				edit->set_size(Size2(40 + arg, 100));
				edit->_update_wrap_at();
				break;
			case 12: {
				Vector<String> options;
				options.push_back("if");
				options.push_back("\"text\"");
				options.push_back("call(");
				edit->code_complete(options, arg & 1);
				if (edit->is_completion_active() && (arg & 2)) {
					edit->_confirm_completion();
				}
			} break;
			case 13:
				edit->cursor_set_line(int(arg % 8) - 1, arg & 0x10, arg & 0x20, (arg >> 6));
				edit->cursor_set_column(int(arg >> 3) - 2);
				break;
			case 14:
				edit->set_line(arg % 6, String::chr('a' + arg % 26));
				break;
			case 15:
				edit->set_indent_using_spaces(arg & 1);
				edit->set_auto_indent(arg & 2);
				edit->set_auto_brace_completion(arg & 4);
				edit->set_insert_mode(arg & 8);
				edit->set_brace_matching(arg & 0x80);
				edit->set_scroll_past_end_of_file(arg & 0x40);
				edit->set_readonly((arg & 0x70) == 0x70);
				break;
			case 16: {
				const size_t n = MIN(size - at, size_t(arg % TEXT_EDIT_OPS_MAX_TEXT));
				const String replaced = text_edit_ops_bytes(data + at, n, arg & 0x40);
				at += n;
				if (arg & 0x80) {
					// A line put in before another, one past the ends too.
					const int line = at < size ? int(data[at++] % 8) - 1 : 0;
					edit->insert_at(replaced, line);
				} else if (open_groups == 0) {
					edit->set_text(replaced);
					start_text = edit->get_text();
				}
			} break;
			default:
				MessageQueue::get_singleton()->flush();
				tree->idle(0.016f);
				break;
		}
		if (edit->get_undo_stack().size() == 0 && edit->get_current_op().type == TextEdit::TextOperation::TYPE_NONE) {
			// Clearing forgets the history: the text now is where it starts.
			start_text = edit->get_text();
		}
		text_edit_ops_check(edit);
	}
	while (open_groups > 0) {
		edit->end_complex_operation();
		open_groups--;
	}

	// The whole history: forwards to its newest state, backwards to its
	// start and forwards again.
	edit->_push_current_op();
	const int operations = edit->get_undo_stack().size();
	for (int i = 0; i <= operations; i++) {
		edit->redo();
	}
	const String final_text = edit->get_text();
	for (int i = 0; i <= operations; i++) {
		edit->undo();
	}
	if (edit->get_text() != start_text) {
		TEXT_EDIT_OPS_BROKEN("undoing everything does not give the start");
	}
	for (int i = 0; i <= operations; i++) {
		edit->redo();
	}
	if (edit->get_text() != final_text) {
		TEXT_EDIT_OPS_BROKEN("redoing everything does not give the end");
	}
	text_edit_ops_check(edit);

	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
