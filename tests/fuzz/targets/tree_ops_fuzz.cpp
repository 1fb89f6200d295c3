// Random create, delete, fold, select and click sequences on a tree inside
// a scene tree, with every cell mode, buttons, three selection modes, keys,
// and a handler of the selection and edit signals that frees items while
// the tree's walks are running. After every step the cursor item, when
// there is one, is still an item of the tree, and the counted selection
// matches a walk of the items.
// Input: one operation byte and one operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Keeps each input quick.
constexpr int TREE_OPS_MAX_STEPS = 256;
// Items are picked from this many of the most recently created.
constexpr int TREE_OPS_MAX_TRACKED = 64;

// Frees the item it was told to when any connected signal fires.
class TreeOpsFreer : public Object {
	TDCLASS(TreeOpsFreer, Object);

public:
	// Held as an id, not a pointer, because the item may be deleted by another step before a
	// signal fires; the lookup then gives null. A zero id means that no item is armed.
	ObjectID victim;
	// The victim is cleared before the delete, so one arming frees at most one item, and a signal
	// raised during the deletion finds nothing left to free.
	void free_victim() {
		Object *obj = victim ? ObjectDB::get_instance(victim) : nullptr;
		TreeItem *item = Object::cast_to<TreeItem>(obj);
		victim = ObjectID();
		if (item) {
			memdelete(item);
		}
	}
	// The two wrappers exist to match the signals' argument counts. The arguments are ignored: the
	// armed victim is freed, which need not be the item the signal is about.
	void free_victim_arg(const Variant &) { free_victim(); }
	void free_victim_args3(const Variant &, const Variant &, const Variant &) { free_victim(); }
	static void _bind_methods() {
		ClassDB::bind_method("free_victim", &TreeOpsFreer::free_victim);
		ClassDB::bind_method("free_victim_arg", &TreeOpsFreer::free_victim_arg);
		ClassDB::bind_method("free_victim_args3", &TreeOpsFreer::free_victim_args3);
	}
};

void tree_ops_broken(const char *p_what) {
	fprintf(stderr, "tree_ops: %s\n", p_what);
	abort();
}

// Searches p_at, its later siblings and everything below them. p_item is compared by address and
// never dereferenced, so the test works even for a pointer to a freed item.
bool tree_ops_contains(TreeItem *p_at, TreeItem *p_item) {
	for (TreeItem *it = p_at; it; it = it->get_next()) {
		if (it == p_item || tree_ops_contains(it->get_children(), p_item)) {
			return true;
		}
	}
	return false;
}

// Counts cells, not items: an item selected in two columns adds 2. A null p_at gives 0.
int tree_ops_count(TreeItem *p_at, int p_columns) {
	int count = 0;
	for (TreeItem *it = p_at; it; it = it->get_next()) {
		for (int i = 0; i < p_columns; i++) {
			// Both flags are needed, since a step can make a cell unselectable after it was
			// selected.
			if (it->get_cell(i).selected && it->get_cell(i).selectable) {
				count++;
			}
		}
		count += tree_ops_count(it->get_children(), p_columns);
	}
	return count;
}

// Dead ids are dropped as they are met and the index is taken again over what is left. With five
// ids, p_arg 7 tries index 2; if that item is gone, four remain and it tries index 3. Each miss
// shrinks the list, so the loop ends, with null once it is empty.
TreeItem *tree_ops_pick(std::vector<ObjectID> &r_items, uint8_t p_arg) {
	while (!r_items.empty()) {
		size_t idx = p_arg % r_items.size();
		TreeItem *item = Object::cast_to<TreeItem>(ObjectDB::get_instance(r_items[idx]));
		if (item) {
			return item;
		}
		r_items.erase(r_items.begin() + idx);
	}
	return nullptr;
}

} // namespace

TANDU_FUZZ_TARGET(tree_ops) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	static bool registered = false;
	// The class is registered once per process, though the target's body runs for each input.
	if (!registered) {
		ClassDB::register_class<TreeOpsFreer>();
		registered = true;
	}
	SceneTree *scene = memnew(SceneTree);
	scene->init();
	Viewport *root = scene->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	Tree *tree = memnew(Tree);
	tree->set_size(Size2(200, 200));
	root->add_child(tree);
	// Key events go to the focused control, so without this the key steps would not reach the
	// tree.
	tree->grab_focus();
	TreeOpsFreer *freer = memnew(TreeOpsFreer);
	tree->connect("item_selected", freer, "free_victim");
	tree->connect("cell_selected", freer, "free_victim");
	tree->connect("item_edited", freer, "free_victim");
	tree->connect("multi_selected", freer, "free_victim_args3");
	tree->connect("item_collapsed", freer, "free_victim_arg");

	Ref<Image> image;
	image.instance();
	image->create(8, 8, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> icon;
	icon.instance();
	icon->create_from_image(image);

	std::vector<ObjectID> items;
	size_t at = 0;
	// A lone trailing byte is ignored.
	for (int steps = 0; at + 2 <= size && steps < TREE_OPS_MAX_STEPS; steps++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		at += 2;
		switch (op % 14) {
			case 0:
			case 1: {
				// The top bit forces a null parent, as does an empty list. For arg 0x83 (131) the
				// parent is null, the index is 131 % 5 - 1 = 0 and the text is "b".
				TreeItem *parent = (arg & 0x80) ? nullptr : tree_ops_pick(items, arg);
				TreeItem *item = tree->create_item(parent, int(arg % 5) - 1);
				if (item) {
					item->set_text(0, String::chr('a' + arg % 26));
					// Only the oldest id is forgotten. Its item stays in the tree and in the
					// checks, but is no longer picked.
					if (items.size() >= size_t(TREE_OPS_MAX_TRACKED)) {
						items.erase(items.begin());
					}
					items.push_back(item->get_instance_id());
				}
			} break;
			case 2: {
				TreeItem *item = tree_ops_pick(items, arg);
				if (item) {
					memdelete(item);
				}
			} break;
			case 3: {
				TreeItem *item = tree_ops_pick(items, arg);
				if (item) {
					// One operand drives every setting. With three columns, arg 58 gives column 1,
					// cell mode 3, editable, selectable, and a button with id 1.
					int col = arg % tree->get_columns();
					item->set_cell_mode(col, TreeItem::TreeCellMode(arg % 5));
					item->set_editable(col, arg & 0x20);
					item->set_selectable(col, !(arg & 0x40));
					if (arg & 0x10) {
						item->add_button(col, icon, arg % 3);
					}
					if (item->get_cell_mode(col) == TreeItem::CELL_MODE_RANGE && (arg & 8)) {
						item->set_text(col, "x,y:4,z");
					}
				}
			} break;
			case 4: {
				TreeItem *item = tree_ops_pick(items, arg);
				if (item) {
					item->set_collapsed(arg & 1);
				}
			} break;
			case 5: {
				TreeItem *item = tree_ops_pick(items, arg);
				if (item) {
					// Bit 0 chooses between select and deselect, so it is shifted out of the
					// column: with three columns, args 4 and 5 both mean column 2.
					int col = (arg >> 1) % tree->get_columns();
					if (arg & 1) {
						item->select(col);
					} else {
						item->deselect(col);
					}
				}
			} break;
			case 6: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index((arg & 1) ? BUTTON_RIGHT : BUTTON_LEFT);
				mb->set_pressed(!(arg & 2));
				mb->set_doubleclick(arg & 4);
				mb->set_shift(arg & 8);
				mb->set_control(arg & 16);
				mb->set_factor(1);
				// The remainders keep the point inside the 200 by 200 tree. Arg 10 is a left
				// button release with shift at (170, 130).
				const Point2 pos((arg * 37) % 200, (arg * 13) % 200);
				mb->set_position(pos);
				mb->set_global_position(pos);
				scene->input_event(mb);
			} break;
			case 7: {
				static const uint32_t keys[] = { KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_PAGEUP, KEY_PAGEDOWN, KEY_ENTER, KEY_SPACE, KEY_A, KEY_B };
				Ref<InputEventKey> k;
				k.instance();
				const uint32_t code = keys[arg % (sizeof(keys) / sizeof(keys[0]))];
				k->set_scancode(code);
				// Only the letter keys carry a character; the others send 0.
				k->set_unicode((code == KEY_A || code == KEY_B) ? 'a' + (code - KEY_A) : 0);
				k->set_alt(arg & 0x80);
				k->set_pressed(true);
				scene->input_event(k);
			} break;
			case 8:
				tree->set_select_mode(Tree::SelectMode(arg % 3));
				tree->set_allow_reselect(arg & 4);
				tree->set_allow_rmb_select(arg & 8);
				break;
			case 9: {
				// The next signal frees this item.
				TreeItem *item = tree_ops_pick(items, arg);
				// If no item can be picked, this disarms the freer.
				freer->victim = item ? item->get_instance_id() : ObjectID();
			} break;
			case 10:
				tree->set_columns(1 + arg % 3);
				tree->set_hide_root(arg & 4);
				tree->set_column_titles_visible(arg & 8);
				break;
			case 11:
				if (arg & 1) {
					tree->clear();
				} else {
					tree->deselect_all();
				}
				break;
			case 12:
				tree->edit_selected();
				break;
			default:
				MessageQueue::get_singleton()->flush();
				scene->idle(0.016f);
				break;
		}
		TreeItem *cursor = tree->get_selected();
		if (cursor && !tree_ops_contains(tree->get_root(), cursor)) {
			tree_ops_broken("the cursor item is not in the tree");
		}
		// The tree's own count is held against the separate walk above; without a root there is
		// nothing to compare.
		if (tree->get_root() && tree->_count_selected_items(tree->get_root()) != tree_ops_count(tree->get_root(), tree->get_columns())) {
			tree_ops_broken("selected cells miscounted");
		}
	}
	// Pending calls run while their targets still exist. The freer outlives the scene because the
	// tree's signals stay connected to it until the tree is gone.
	MessageQueue::get_singleton()->flush();
	scene->finish();
	memdelete(scene);
	memdelete(freer);
	MessageQueue::get_singleton()->flush();
	return 0;
}
