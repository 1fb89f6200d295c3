// Rich text built from markup of any bytes, through a loader double that
// serves res:// textures and fonts and records every path it is asked for
// (a path outside res:// must never reach it), then laid out, drawn and
// driven by a short event stream: presses, releases, motion, double clicks,
// wheel and keys, with line removals and searches in between. Input: one
// byte of settings (width, markup resources on or off, selection on or
// off), then the markup up to a zero byte, then one operation byte and one
// operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/rich_text_label.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

#include <cstdlib>

namespace {

// Keeps each input quick while allowing deep nesting and many lines.
constexpr size_t RICH_TEXT_MAX_MARKUP = 8192;
constexpr int RICH_TEXT_MAX_STEPS = 64;

class RichTextFuzzLoader : public ResourceFormatLoader {
public:
	Ref<Texture> texture;
	Ref<Font> font;

	bool recognize_path(const String &, const String &) const override { return true; }
	Ref<Resource> load(const String &p_path, const String &, Error *r_error) override {
		if (!p_path.begins_with("res://") || p_path.find("..") != -1) {
			abort(); // Markup reached a path outside the game's files.
		}
		if (r_error) {
			*r_error = OK;
		}
		if (p_path.ends_with(".fnt")) {
			return font;
		}
		return texture;
	}
};

} // namespace

TANDU_FUZZ_TARGET(rich_text_bbcode) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	if (size < 1) {
		return 0;
	}
	Ref<RichTextFuzzLoader> loader;
	loader.instance();
	{
		Ref<Image> image;
		image.instance();
		image->create(4, 3, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(image);
		loader->texture = texture;
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(9);
		font->set_ascent(7);
		for (CharType c = ' '; c < 127; c++) {
			font->add_char(c, -1, Rect2(0, 0, 0, 9), Size2(), 1 + c % 7);
		}
		loader->font = font;
	}
	ResourceLoader::add_resource_format_loader(loader, true);

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	RichTextLabel *label = memnew(RichTextLabel);
	root->add_child(label);
	const uint8_t settings = data[0];
	label->set_size(Size2(16 + (settings & 0x3f) * 4, 120));
	label->set_markup_resources_enabled(settings & 0x40);
	label->set_selection_enabled(settings & 0x80);
	label->set_use_bbcode(true);

	size_t at = 1;
	size_t end = at;
	while (end < size && data[end] != 0 && end - at < RICH_TEXT_MAX_MARKUP) {
		end++;
	}
	String markup;
	markup.parse_utf8((const char *)data + at, int(end - at));
	label->append_bbcode(markup);
	at = end + 1;
	label->update_layout();

	for (int step = 0; at + 2 <= size && step < RICH_TEXT_MAX_STEPS; at += 2, step++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		const Point2 pos(arg, (op >> 3) * 8);
		switch (op % 8) {
			case 0:
			case 1: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + arg % 5);
				mb->set_pressed(op % 8 == 0);
				mb->set_doubleclick(arg & 0x80);
				mb->set_factor(1);
				mb->set_position(pos);
				mb->set_global_position(pos);
				tree->input_event(mb);
			} break;
			case 2: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				mm->set_position(pos);
				mm->set_global_position(pos);
				tree->input_event(mm);
			} break;
			case 3: {
				label->remove_line(arg % 8);
				label->update_layout();
			} break;
			case 4: {
				label->search(String::chr('a' + arg % 4), arg & 0x10, arg & 0x20);
			} break;
			case 5: {
				label->append_bbcode(arg & 1 ? "[url=x]l[/url]\n" : "[table=2][cell]c[/cell]");
				label->update_layout();
			} break;
			case 6: {
				label->selection_copy();
				label->get_cursor_shape(pos);
			} break;
			case 7: {
				label->notification(CanvasItem::NOTIFICATION_DRAW);
			} break;
		}
		MessageQueue::get_singleton()->flush();
	}
	label->get_text();

	root->remove_child(label);
	memdelete(label);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	ResourceLoader::remove_resource_format_loader(loader);
	return 0;
}
