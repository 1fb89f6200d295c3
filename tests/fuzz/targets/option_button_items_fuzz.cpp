// "items" arrays of any length and any value types given to an option button,
// as a saved scene or a script may: texts, icons, flags, ids and metadata of
// the wrong kinds, lengths that are no multiple of five, then selection by
// index and id, the round trip through the property, and a draw. Input: one
// type byte and up to two value bytes per array element, then the index to
// select.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/image.h"
#include "scene/gui/option_button.h"
#include "scene/resources/texture.h"

#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int OPTION_ITEMS_MAX_ELEMENTS = 400;

Variant option_items_value(uint8_t p_type, uint8_t p_a, uint8_t p_b, const Ref<Texture> &p_icon) {
	switch (p_type % 9) {
		case 0:
			return Variant();
		case 1:
			return bool(p_a & 1);
		case 2:
			return int(int8_t(p_a)) * 1000003 + p_b;
		case 3:
			return double(int8_t(p_a)) / (p_b ? p_b : 1) * 1e30;
		case 4:
			return String::chr(p_a ? p_a : '?') + String::num_int64(p_b);
		case 5:
			return p_icon;
		case 6: {
			Array nested;
			nested.push_back(p_a);
			return nested;
		}
		case 7:
			return Vector2(p_a, p_b);
		default:
			return String();
	}
}

} // namespace

TANDU_FUZZ_TARGET(option_button_items) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	// Made for each input: a texture kept for the process would be freed at
	// exit, after the rendering server it was made on.
	Ref<Image> image;
	image.instance();
	image->create(4, 4, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> icon;
	icon.instance();
	icon->create_from_image(image);

	Array items;
	size_t at = 0;
	while (at + 3 <= size && items.size() < OPTION_ITEMS_MAX_ELEMENTS) {
		items.push_back(option_items_value(data[at], data[at + 1], data[at + 2], icon));
		at += 3;
	}
	const int choice = at < size ? int(int8_t(data[at])) : 0;

	OptionButton *button = memnew(OptionButton);
	button->set("items", items);
	const int count = button->get_item_count();
	// A length of whole items loads every item; any other is refused whole.
	if (items.size() % 5 == 0 && count != items.size() / 5) {
		abort();
	}
	button->select(choice);
	if (button->get_selected() >= count) {
		abort();
	}
	button->get_selected_id();
	button->get_selected_metadata();
	button->get_item_index(choice);
	const Array back = button->get("items");
	if (back.size() != count * 5) {
		abort();
	}
	OptionButton *copy = memnew(OptionButton);
	copy->set("items", back);
	if (copy->get_item_count() != count) {
		abort();
	}
	button->get_minimum_size();
	for (int i = count - 1; i >= 0; i -= 2) {
		button->remove_item(i);
	}
	memdelete(copy);
	memdelete(button);
	return 0;
}
