// Random edits on a single-line field inside a tree: typing, Backspace and
// Delete with and without Ctrl, the kill keys, undo and redo, selections,
// copy, cut, paste of clipboard text cut from the input (NUL, invalid
// UTF-8, line breaks), drags and drops, length limits and secret mode,
// with the message queue flushed between some steps. After every step the
// caret and the window stay inside the text, an active selection is a
// non-empty range, and the width cache equals the text's measured width.
// Input: one operation byte and one operand byte per step; a paste takes
// its text from the bytes that follow.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/line_edit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"

#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int LINE_EDIT_OPS_MAX_STEPS = 256;
// The most clipboard bytes one paste takes from the input.
constexpr int LINE_EDIT_OPS_MAX_PASTE = 64;

void line_edit_ops_key(SceneTree *p_tree, uint32_t p_code, uint8_t p_mods, uint32_t p_unicode) {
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

void line_edit_ops_check(LineEdit *p_edit) {
	const String text = p_edit->get_text();
	const int length = text.length();
	if (p_edit->get_cursor_position() < 0 || p_edit->get_cursor_position() > length) {
		abort();
	}
	if (p_edit->get_window_pos() < 0 || p_edit->get_window_pos() > length) {
		abort();
	}
	const LineEdit::SelectionState &s = p_edit->get_selection();
	if (s.active && s.begin >= s.end) {
		abort();
	}
	const Ref<Font> font = p_edit->get_font("font");
	int width = 0;
	for (int i = 0; font.is_valid() && i < length; i++) {
		width = int(width + font->get_char_size(text[i]).x);
	}
	if (font.is_valid() && width != p_edit->get_text_width_cache()) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(line_edit_ops) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 64));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 64));

	LineEdit *edit = memnew(LineEdit);
	edit->set_size(Size2(120, 24));
	root->add_child(edit);
	edit->grab_focus();

	static const uint32_t keys[] = { KEY_BACKSPACE, KEY_DELETE, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_UP, KEY_DOWN, KEY_Z, KEY_K, KEY_U, KEY_X, KEY_C, KEY_V, KEY_A, KEY_ENTER };
	constexpr int key_count = sizeof(keys) / sizeof(keys[0]);

	size_t at = 0;
	for (int steps = 0; at + 2 <= size && steps < LINE_EDIT_OPS_MAX_STEPS; steps++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		at += 2;
		const int length = edit->get_text().length();
		switch (op % 14) {
			case 0:
			case 1:
				line_edit_ops_key(tree, 'A' + arg % 26, 0, (arg & 0x80) ? 0x4e00 + arg : 'a' + arg % 26);
				break;
			case 2:
			case 3:
				line_edit_ops_key(tree, keys[arg % key_count], arg >> 5, 0);
				break;
			case 4:
				edit->select(int(arg % 16) - 2, int(arg >> 4) - 2);
				break;
			case 5:
				edit->menu_option(arg % (LineEdit::MENU_MAX + 1));
				break;
			case 6: {
				// Raw bytes, so NUL and invalid UTF-8 reach the field.
				const size_t n = MIN(size - at, size_t(arg % LINE_EDIT_OPS_MAX_PASTE));
				String pasted;
				if (arg & 0x40) {
					pasted.parse_utf8((const char *)data + at, int(n));
				} else {
					for (size_t i = 0; i < n; i++) {
						pasted += CharType(data[at + i]);
					}
				}
				at += n;
				OS::get_singleton()->set_clipboard(pasted);
				edit->paste_text();
			} break;
			case 7: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(BUTTON_LEFT);
				mb->set_pressed(!(arg & 1));
				mb->set_doubleclick(arg & 2);
				mb->set_shift(arg & 4);
				mb->set_position(Point2(arg & 0x7f, 12));
				mb->set_global_position(Point2(arg & 0x7f, 12));
				tree->input_event(mb);
			} break;
			case 8: {
				const Variant dragged = edit->get_drag_data(Point2(arg, 12));
				edit->drop_data(Point2(arg >> 1, 12), dragged.get_type() == Variant::STRING ? dragged : Variant(String("dropped")));
			} break;
			case 9:
				edit->set_max_length(arg % 24);
				break;
			case 10:
				edit->set_secret(arg & 1);
				edit->set_clear_button_enabled(arg & 2);
				edit->set_editable(!(arg & 4));
				break;
			case 11:
				edit->delete_text(int(arg % 16) - 2, int(arg >> 4) + length / 2);
				break;
			case 12:
				edit->set_cursor_position(int(arg) - 8);
				break;
			default:
				MessageQueue::get_singleton()->flush();
				tree->idle(0.016f);
				break;
		}
		line_edit_ops_check(edit);
	}
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
