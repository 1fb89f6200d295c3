#pragma once

// The fixture of the multi-line editor's tests: an editor under the root
// viewport with a fixed-advance font, no style box margins and 16-pixel
// rows, and a log of its signals.

#include "scene/gui/popup_test_util.h"

#include "scene/gui/pointer_input_test_util.h"

#include "scene/gui/text_edit.h"

#include <string>
#include <vector>

namespace tandu_test {

// Every printable character 8 pixels wide (a tab stop every 32 pixels).
const int ADVANCE = 8;

class TextEditTest : public PopupInputTest {
protected:
	TextEdit *edit = nullptr;
	PointerInput *pointer = nullptr;

	void SetUp() override {
		PopupInputTest::SetUp();
		if (!Input::get_singleton()) {
			pointer = memnew(PointerInput);
		}
		theme->set_font("font", "TextEdit", make_fixed_advance_font(12, 9, ADVANCE));
		theme->set_stylebox("normal", "TextEdit", make_margin_box(0, 0, 0, 0));
		theme->set_constant("line_spacing", "TextEdit", 4);
		edit = add(memnew(TextEdit));
		edit->set_position(Point2());
		edit->set_size(Size2(400, 160));
		log->watch(edit, { "text_changed", "cursor_changed" }, { "breakpoint_toggled" });
		MessageQueue::get_singleton()->flush();
		log->take();
	}

	void TearDown() override {
		PopupInputTest::TearDown();
		if (pointer) {
			memdelete(pointer);
		}
	}

	// A font in which every character has this advance.
	void use_advance(float p_advance) {
		theme->set_font("font", "TextEdit", make_fixed_advance_font(12, 9, p_advance));
		edit->notification(Control::NOTIFICATION_THEME_CHANGED);
	}

	// Types p_text one character at a time at the caret, as the keys do.
	void type(const String &p_text) {
		for (int i = 0; i < p_text.length(); i++) {
			edit->insert_text_at_cursor(String::chr(p_text[i]));
		}
	}

	enum Modifier {
		MOD_SHIFT = 1,
		MOD_CTRL = 2,
		MOD_ALT = 4,
	};

	// Pushes one key press through the root viewport.
	void press(uint32_t p_code, int p_mods = 0, uint32_t p_unicode = 0) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_code);
		k->set_unicode(p_unicode);
		k->set_pressed(true);
		k->set_shift(p_mods & MOD_SHIFT);
		k->set_control(p_mods & MOD_CTRL);
		k->set_alt(p_mods & MOD_ALT);
		tree->input_event(k);
	}
	// Types p_text through the viewport as key presses with characters.
	void type_keys(const String &p_text) {
		for (int i = 0; i < p_text.length(); i++) {
			press(p_text[i] >= 'a' && p_text[i] <= 'z' ? KEY_A + (p_text[i] - 'a') : 0, 0, p_text[i]);
		}
	}
	// Puts the caret at (p_line, p_column) without scrolling.
	void caret(int p_line, int p_column) {
		edit->cursor_set_line(p_line, false);
		edit->cursor_set_column(p_column, false);
	}

	std::vector<std::string> lines() const {
		std::vector<std::string> out;
		for (int i = 0; i < edit->get_line_count(); i++) {
			out.push_back(utf8(edit->get_line(i)));
		}
		return out;
	}
};

} // namespace tandu_test
