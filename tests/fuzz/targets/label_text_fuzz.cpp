// Label text of any characters (control characters, separable ranges, lone
// surrogates), optionally repeated to a million characters, laid out with
// any wrap width, line window and visible count and drawn in a tree: the
// layout must account for every line and stay inside the text. Input: a
// settings byte, a width byte, a lines byte, a visible byte, then the text
// as 16-bit units.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/gui/label.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include <cstdlib>

namespace {

// The length a repeated text is taken to: a million characters under
// libFuzzer; the replay in the test build runs a thousand mutations, so it
// takes a shorter text that still spans thousands of lines.
#ifdef TANDU_LIBFUZZER
constexpr int LABEL_FUZZ_LONG_TEXT = 1000000;
#else
constexpr int LABEL_FUZZ_LONG_TEXT = 20000;
#endif

Ref<Theme> label_fuzz_theme() {
	Ref<BitmapFont> font;
	font.instance();
	font->set_height(12);
	font->set_ascent(9);
	for (CharType c = 32; c < 127; c++) {
		font->add_char(c, -1, Rect2(0, 0, 0, 12), Size2(), 3 + c % 7);
	}
	font->add_char(0x4e00, -1, Rect2(0, 0, 0, 12), Size2(), 12);
	font->add_kerning_pair('A', 'V', 4);
	Ref<StyleBoxEmpty> box;
	box.instance();
	box->set_default_margin(MARGIN_LEFT, 2);
	Ref<Theme> theme;
	theme.instance();
	theme->set_font("font", "Label", font);
	theme->set_stylebox("normal", "Label", box);
	theme->set_constant("line_spacing", "Label", 2);
	theme->set_color("font_color_shadow", "Label", Color(0, 0, 0));
	theme->set_constant("shadow_as_outline", "Label", 1);
	return theme;
}

} // namespace

TANDU_FUZZ_TARGET(label_text) {
	if (size < 4) {
		return 0;
	}
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	const uint8_t flags = data[0];
	String text;
	for (size_t i = 4; i + 1 < size; i += 2) {
		text += CharType(data[i] | (data[i + 1] << 8));
	}
	if ((flags & 0x80) && text.length() > 0) {
		while (text.length() < LABEL_FUZZ_LONG_TEXT) {
			text += text;
		}
	}

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Label *label = memnew(Label);
	label->set_theme(label_fuzz_theme());
	tree->get_root()->add_child(label);
	label->set_autowrap(flags & 1);
	label->set_uppercase(flags & 2);
	label->set_clip_text(flags & 4);
	label->set_align(Label::Align((flags >> 3) & 3));
	label->set_valign(Label::VAlign((flags >> 5) & 3));
	label->set_size(Size2(data[1], 64));
	label->set_lines_skipped(int8_t(data[2]) >> 4);
	label->set_max_lines_visible(int8_t(data[2] << 4) >> 4);
	label->set_text(text);
	label->set_visible_characters(int8_t(data[3]));

	// Every word lies inside the text and the breaks give the line count.
	const Vector<Label::WordCache> &words = label->get_word_cache();
	int breaks = 0;
	for (int i = 0; i < words.size(); i++) {
		const Label::WordCache &w = words[i];
		if (w.is_break()) {
			breaks++;
		} else if (w.first_char < 0 || w.char_count < 0 || w.first_char + w.char_count > text.length()) {
			abort();
		}
	}
	if (label->get_line_count() != breaks + 1) {
		abort();
	}
	label->get_minimum_size();
	label->update();
	MessageQueue::get_singleton()->flush();
	tree->idle(0.016f);
	MessageQueue::get_singleton()->flush();

	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
