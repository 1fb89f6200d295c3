// The saved "items" array of an item list from arbitrary values (strings,
// numbers, nil, textures, plain objects, arrays of the wrong length), then
// selections, moves, removals, sorting, layout in each mode, draws and hit
// tests over the result. Indices stay inside the list and every hit test
// answers -1 or an item. Input: a count byte and one kind byte per array
// element, then one operation byte and one operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/array.h"
#include "core/image.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "scene/gui/item_list.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture.h"

#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int ITEM_LIST_ITEMS_MAX_ELEMENTS = 96;
constexpr int ITEM_LIST_ITEMS_MAX_STEPS = 128;

Ref<ImageTexture> item_list_items_texture(int p_w, int p_h) {
	Ref<ImageTexture> t;
	t.instance();
	if (p_w > 0 && p_h > 0) {
		Ref<Image> image;
		image.instance();
		image->create(p_w, p_h, false, Image::FORMAT_RGBA8);
		t->create_from_image(image);
	}
	return t;
}

void item_list_items_check(ItemList *p_list, int p_hit) {
	if (p_hit < -1 || p_hit >= p_list->get_item_count()) {
		abort();
	}
	const Vector<int> selected = p_list->get_selected_items();
	for (int i = 0; i < selected.size(); i++) {
		if (selected[i] < 0 || selected[i] >= p_list->get_item_count()) {
			abort();
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(item_list_items) {
	if (size < 1) {
		return 0;
	}
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	ItemList *list = memnew(ItemList);
	list->set_size(Size2(200, 120));
	root->add_child(list);

	// Textures of every shape, an empty one (no image) included.
	const Ref<ImageTexture> textures[] = { item_list_items_texture(8, 8), item_list_items_texture(64, 2), item_list_items_texture(0, 0), item_list_items_texture(1, 30) };
	Ref<Resource> plain;
	plain.instance();

	size_t at = 0;
	// Read once: the macro would read it twice.
	const int wanted = data[at++];
	const int count = MIN(wanted, ITEM_LIST_ITEMS_MAX_ELEMENTS);
	Array items;
	for (int i = 0; i < count && at < size; i++) {
		const uint8_t kind = data[at++];
		switch (kind % 7) {
			case 0:
				items.push_back(String::chr('a' + kind % 26) + String::chr('A' + kind / 26));
				break;
			case 1:
				items.push_back(Variant());
				break;
			case 2:
				items.push_back(textures[kind % 4]);
				break;
			case 3:
				items.push_back(kind & 8);
				break;
			case 4:
				items.push_back(plain);
				break;
			case 5:
				items.push_back(int(kind) - 128);
				break;
			default:
				items.push_back(Array());
				break;
		}
	}
	list->set("items", items);
	const Array saved = list->get("items");
	if (saved.size() != list->get_item_count() * 3) {
		abort();
	}

	for (int steps = 0; at + 2 <= size && steps < ITEM_LIST_ITEMS_MAX_STEPS; steps++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		at += 2;
		const int n = MAX(list->get_item_count(), 1);
		int hit = -1;
		switch (op % 10) {
			case 0:
				list->select(arg % n, arg & 0x80);
				break;
			case 1:
				list->set_select_mode(ItemList::SelectMode(arg & 1));
				list->set_icon_mode(ItemList::IconMode((arg >> 1) & 1));
				list->set_max_columns(arg >> 4);
				list->set_same_column_width(arg & 4);
				break;
			case 2:
				list->move_item(arg % n, (arg >> 4) % n);
				break;
			case 3:
				list->remove_item(arg % n);
				break;
			case 4:
				list->sort_items_by_text();
				break;
			case 5:
				list->set_fixed_icon_size(Size2(arg & 15, arg >> 4));
				list->set_fixed_column_width(arg & 3 ? 0 : arg);
				list->set_max_text_lines(1 + (arg & 3));
				break;
			case 6:
				list->set_item_icon_region(arg % n, Rect2(0, 0, int(arg & 15) - 8, int(arg >> 4) - 8));
				list->set_item_icon_transposed(arg % n, arg & 1);
				break;
			case 7:
				hit = list->get_item_at_position(Point2(arg, arg * 3 % 130), arg & 1);
				break;
			case 8: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + (arg & 1));
				mb->set_pressed(!(arg & 2));
				mb->set_shift(arg & 4);
				mb->set_control(arg & 8);
				mb->set_position(Point2(arg, arg % 120));
				mb->set_global_position(Point2(arg, arg % 120));
				tree->input_event(mb);
			} break;
			default:
				tree->idle(0.016f);
				MessageQueue::get_singleton()->flush();
				break;
		}
		item_list_items_check(list, hit);
	}
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
