/*
 * Keeps the 2D drawing tree and turns it into lists for the renderer. Callers hold RIDs: setters
 * resolve one and store a value, the canvas_item_add_* calls append draw commands to an item, and
 * sorting waits behind dirty flags until the next draw. render_canvas() walks the tree, works out
 * transform, colour, clip and z for each item, links those to be drawn into one list per z, and
 * hands the lists to canvas_render in rising z. Lights, occluders and occluder polygons are stored
 * here too, with links in both directions that attach calls and free() must keep in step. The z
 * lists and the y-sort buffer are shared scratch, so one walk must be finished and drawn before
 * another starts.
 */
#include "servers/visual/visual_server_canvas.h"

#include "core/error_macros.h"
#include "core/math/geometry.h"
#include "core/os/memory.h"
#include "core/prefetch.h"
#include "core/scoped_owner.h"
#include "core/sort_array.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"

// Below this combined alpha an item and its whole subtree are not drawn.
static const float MIN_VISIBLE_ALPHA = 0.007;
// The most points a primitive command carries: the renderer draws points,
// lines, triangles and quads from a fixed four-point array.
static const int MAX_PRIMITIVE_POINTS = 4;

// The item owns its commands from here on; one it cannot take (no memory
// for its list, after a report) is freed instead.
static void _add_command(RasterizerCanvas::Item *p_item, RasterizerCanvas::Item::Command *p_command) {
	// push_back() answers true on failure, so this branch is the failure path.
	if (p_item->commands.push_back(p_command)) {
		memdelete(p_command);
	}
}

// The walk reads the middle of each child's record (four or five cache
// lines, from its transform to its children), and children's records lie
// scattered among the scene's other allocations: on a loaded machine each
// line is a miss to main memory, taken one child after another. Children are
// asked for this many ahead, which overlaps the misses; a hint only, never a
// result.
static const int WALK_PREFETCH_AHEAD = 8;
// The first pass over the children only reads their behind flag, a few
// instructions each: a miss's time covers many more of them.
static const int WALK_FLAG_PREFETCH_AHEAD = 32;

// Covers the bytes from xform up to the end of child_items, so it depends on xform being declared
// before child_items in the item.
static _FORCE_INLINE_ void _prefetch_record(const DodazoRuzuduCanvas::Item *p_item) {
	const char *begin = reinterpret_cast<const char *>(&p_item->xform);
	const char *end = reinterpret_cast<const char *>(&p_item->child_items + 1);
	for (const char *line = begin; line < end; line += 64) {
		prefetch_hint(line);
	}
	// The record need not start on a line boundary, so steps of 64 can stop short of its last
	// line. A record of 240 bytes that starts 48 bytes into a line gets hints at 48, 112, 176 and
	// 240, while its last byte, 287, lies on the next line.
	prefetch_hint(end - 1);
}

// Both child lists are searched from the end: a tree leaves last child
// first, so a teardown of many children stays linear.
// Searched from both ends at once: a scene's children leave from the back
// (a freed level) or from the front (cleared in the order made), and either
// way the search ends at once instead of crossing every sibling.
int DodazoRuzuduCanvas::Canvas::find_item(Item *p_item) const {
	// With five children the order of tests is 4, 0, 3, 1, 2. Front and back meet in the middle,
	// so no entry is missed for odd or even counts.
	const ChildItem *items = child_items.ptr();
	for (int front = 0, back = child_items.size() - 1; front <= back; front++, back--) {
		if (items[back].item == p_item) {
			return back;
		}
		if (items[front].item == p_item) {
			return front;
		}
	}
	return -1;
}

// The same search for an item's own children, which are bare pointers without a mirror offset.
// Neither erase sets children_order_dirty, so both count on remove() keeping the remaining
// siblings in order. A child that is not in the list leaves it unchanged.
static void _erase_child(Vector<DodazoRuzuduCanvas::Item *> &r_children, DodazoRuzuduCanvas::Item *p_child) {
	DodazoRuzuduCanvas::Item *const *children = r_children.ptr();
	for (int front = 0, back = r_children.size() - 1; front <= back; front++, back--) {
		if (children[back] == p_child) {
			r_children.remove(back);
			return;
		}
		if (children[front] == p_child) {
			r_children.remove(front);
			return;
		}
	}
}

void DodazoRuzuduCanvas::Canvas::erase_item(Item *p_item) {
	int idx = find_item(p_item);
	if (idx != -1) {
		child_items.remove(idx);
	}
}

// A parent handle may name a canvas or an item, and callers find out which by trying both lookups.
// That works because the lookup that does not match answers null.
DodazoRuzuduCanvas::Canvas *DodazoRuzuduCanvas::get_canvas(RID p_canvas) {
	return canvas_owner.getornull(p_canvas);
}

DodazoRuzuduCanvas::Item *DodazoRuzuduCanvas::_get_item(RID p_item) const {
	return canvas_item_owner.getornull(p_item);
}

// A y-sorting item counts the children of y-sorting items directly below it as its own, so a
// change in one must reset the counts above it. The climb stops at the first ancestor that does
// not sort, because no count reaches across it. With A and B sorting and B under A, a child added
// to B resets both; a child added to a plain item under B resets neither.
void DodazoRuzuduCanvas::_mark_ysort_dirty(Item *p_item) {
	while (p_item && p_item->sort_y) {
		p_item->ysort_children_count = -1;
		// When the parent is a canvas or the handle is empty, the lookup gives null and the climb
		// ends.
		p_item = _get_item(p_item->parent);
	}
}

// Runs in two modes that must visit the same items. With r_items null it just counts, and
// otherwise it fills the array from r_index on. It goes down into children that sort by y
// themselves, so a chain of them becomes one flat list; other children are listed without their
// descendants.
void DodazoRuzuduCanvas::_collect_ysort_children(Item *p_item, const Transform2D &p_transform, Item **r_items, int &r_index) {
	for (int i = 0; i < p_item->child_items.size(); i++) {
		Item *child = p_item->child_items[i];
		if (r_items) {
			r_items[r_index] = child;
			// ysort_xform leads from the sorting root to the space of the child's parent, without
			// the child's own xform, which _render_canvas_item() applies later. ysort_pos is the
			// child's origin in the root's space, so items from different nesting levels can be
			// compared.
			child->ysort_xform = p_transform;
			child->ysort_pos = p_transform.xform(child->xform.get_origin());
		}
		r_index++;
		if (child->sort_y) {
			_collect_ysort_children(child, p_transform * child->xform, r_items, r_index);
		}
	}
}

// Draws nothing itself: it stores the final state in the item and links it into a z list.
// p_transform, p_modulate and p_z are what the parent has accumulated, and p_canvas_clip and
// p_material_owner are the ancestors whose clip and material apply. Item records are overwritten
// by each walk, so the lists are good just until the next one.
void DodazoRuzuduCanvas::_render_canvas_item(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, Item **r_z_list, Item **r_z_last_list, RasterizerCanvas::Item *p_canvas_clip, RasterizerCanvas::Item *p_material_owner) {
	Item *ci = p_item;
	if (!ci->visible) {
		return;
	}

	// Setting a draw index or adding a child merely raises the flag, so a hundred changes between
	// two frames cost one sort here. The sort has to come before the child pointer is taken below.
	if (ci->children_order_dirty) {
		SortArray<Item *, ItemIndexSort> sorter;
		sorter.sort(ci->child_items.ptrw(), ci->child_items.size());
		ci->children_order_dirty = false;
	}

	const Rect2 rect = ci->get_rect();
	const Transform2D xform = p_transform * ci->xform;
	Rect2 global_rect = xform.xform(rect);
	// Shifted by the clip rectangle's position so that it can be tested against that rectangle.
	// With a clip at (100, 0), an item at (50, 0) is tested at (150, 0), and the copy kept in
	// global_rect_cache is moved back to (50, 0).
	global_rect.position += p_clip_rect.position;

	// material_owner names the ancestor to borrow a material from. It is null for an item with its
	// own, and also for a borrowing item with no ancestor to borrow from; that item then becomes
	// the owner for its descendants. A chain of borrowing items therefore ends at the nearest
	// ancestor that does not borrow, or at the top one.
	if (ci->use_parent_material) {
		ci->material_owner = p_material_owner;
		if (!p_material_owner) {
			p_material_owner = ci;
		}
	} else {
		ci->material_owner = nullptr;
		p_material_owner = ci;
	}

	// The product passes down the tree, so an item at alpha 0.1 under a parent at 0.05 reaches
	// 0.005 and is dropped together with its children. self_modulate is left out here because it
	// must not affect children.
	const Color modulate(ci->modulate.r * p_modulate.r, ci->modulate.g * p_modulate.g, ci->modulate.b * p_modulate.b, ci->modulate.a * p_modulate.a);
	if (modulate.a < MIN_VISIBLE_ALPHA) {
		return;
	}

	// Nested clips narrow each other: an item spanning x 50 to 150 inside a clip spanning 0 to 100
	// ends with 50 to 100. The ancestor's final_clip_rect is already complete, because parents are
	// handled before their children.
	if (ci->clip) {
		if (p_canvas_clip) {
			ci->final_clip_rect = p_canvas_clip->final_clip_rect.clip(global_rect);
		} else {
			ci->final_clip_rect = global_rect;
		}
		p_canvas_clip = ci;
	}
	// Items that do not clip point at the nearest clipping ancestor, and null means no clip. The
	// children get this same pointer below.
	ci->final_clip_owner = p_canvas_clip;

	Item *const *children = ci->child_items.ptr();
	int child_count = ci->child_items.size();
	// The y-sorted descendants live in a stretch of the shared scratch
	// buffer; nested passes append after it, so it is addressed by offset.
	int ysort_start = -1;
	if (ci->sort_y) {
		// The cached count sizes the stretch, and the second gather writes without a bounds check.
		// So each change to which children a y-sorting item has, or to which of them sort, must go
		// through _mark_ysort_dirty(); a stale low count would write past the buffer.
		if (ci->ysort_children_count == -1) {
			ci->ysort_children_count = 0;
			_collect_ysort_children(ci, Transform2D(), nullptr, ci->ysort_children_count);
		}
		ysort_start = ysort_buffer.size();
		FAIL_IF(ysort_buffer.resize(ysort_start + ci->ysort_children_count) != OK);
		int gathered = 0;
		// Positions are gathered and sorted anew on each walk, since a moved child changes its y
		// without touching the count. That is why setting a transform needs no invalidation.
		_collect_ysort_children(ci, Transform2D(), ysort_buffer.ptrw() + ysort_start, gathered);
		child_count = gathered;
		SortArray<Item *, ItemPtrSort, true> sorter;
		sorter.sort(ysort_buffer.ptrw() + ysort_start, child_count);
	}

	int z;
	// A child with z index 2 under a parent at z 3 is drawn at 5 when relative and at 2 when not.
	// The relative sum can leave the allowed range and is clamped; the absolute value was checked
	// when it was set.
	if (ci->z_relative) {
		z = CLAMP(p_z + ci->z_index, int(DodazoRuzudu::CANVAS_ITEM_Z_MIN), int(DodazoRuzudu::CANVAS_ITEM_Z_MAX));
	} else {
		z = ci->z_index;
	}

	for (int pass = 0; pass < 2; pass++) {
		// Children drawn behind first, then the item, then the others.
		if (pass == 1) {
			// Computed before the culling test and on each walk, because the screen area follows
			// the item's transform.
			if (ci->copy_back_buffer) {
				ci->copy_back_buffer->screen_rect = xform.xform(ci->copy_back_buffer->rect).clip(p_clip_rect);
			}
			// Asked for even when the item turns out to lie outside the clip rectangle. Hidden
			// items and ones faded below the alpha limit returned earlier and ask for nothing.
			if (ci->update_when_visible) {
				DodazoRuzuduRaster::redraw_request();
			}
			// empty() reads the record only, not the command list's block.
			if ((!ci->commands.empty() && p_clip_rect.intersects(global_rect)) || ci->vp_render || ci->copy_back_buffer) {
				// An item with a viewport render or a back buffer copy is listed even with no
				// commands or when it is outside the clip.
				ci->final_transform = xform;
				// self_modulate enters here alone, so it tints the item's own drawing. With
				// modulate and self_modulate both at alpha 0.5, under an opaque parent, the item
				// draws at 0.25 while its children start from 0.5.
				ci->final_modulate = Color(modulate.r * ci->self_modulate.r, modulate.g * ci->self_modulate.g, modulate.b * ci->self_modulate.b, modulate.a * ci->self_modulate.a);
				ci->global_rect_cache = global_rect;
				ci->global_rect_cache.position -= p_clip_rect.position;
				// Cleared on each walk, as _light_mask_canvas_items() just sets it; a mark from an
				// earlier frame would otherwise stay.
				ci->light_masked = false;

				// Turns z into a list index, so that CANVAS_ITEM_Z_MIN falls on 0. There is no
				// check here: both branches that compute z have to keep it in range.
				const int zidx = z - DodazoRuzudu::CANVAS_ITEM_Z_MIN;
				// Appending at the tail keeps the order of the walk within one z, so later
				// siblings draw over earlier ones. The tail array makes each append a constant
				// step.
				if (r_z_last_list[zidx]) {
					r_z_last_list[zidx]->next = ci;
					r_z_last_list[zidx] = ci;
				} else {
					r_z_list[zidx] = ci;
					r_z_last_list[zidx] = ci;
				}
				// Both links still hold values from the last walk and must be reset, or the list
				// would run on into old items.
				ci->next = nullptr;
				ci->list_ahead = nullptr;
				// Runs of appends to one list (most often all of a frame's)
				// point LIST_AHEAD items ahead; a change of list starts anew.
				if (zidx != list_ahead_z) {
					list_ahead_z = zidx;
					list_ahead_count = 0;
				}
				// The slot about to be overwritten holds the item appended LIST_AHEAD places
				// earlier. If LIST_AHEAD were 4, the fifth append (count 4) would find the first
				// item in slot 0, point it at the fifth and take its slot. Before the ring has
				// filled once, slots may hold items of another list, hence the count test.
				Item *&oldest = list_ahead_ring[list_ahead_count % RasterizerCanvas::Item::LIST_AHEAD];
				if (list_ahead_count >= uint32_t(RasterizerCanvas::Item::LIST_AHEAD)) {
					oldest->list_ahead = ci;
				}
				oldest = ci;
				list_ahead_count++;
			}
		}
		for (int i = 0; i < child_count; i++) {
			// Nested y-sorts may move the scratch buffer: found again each time.
			Item *const *order = ysort_start >= 0 ? ysort_buffer.ptr() + ysort_start : children;
			if (pass == 0) {
				if (i + WALK_FLAG_PREFETCH_AHEAD < child_count) {
					prefetch_hint(&order[i + WALK_FLAG_PREFETCH_AHEAD]->behind);
				}
			} else if (i + WALK_PREFETCH_AHEAD < child_count) {
				_prefetch_record(order[i + WALK_PREFETCH_AHEAD]);
			}
			Item *child = order[i];
			// Each child passes this test in exactly one of the two passes: one with behind set in
			// pass 0, before the item is listed, and the others in pass 1.
			if (child->behind != (pass == 0)) {
				continue;
			}
			if (ci->sort_y) {
				// A nested y-sorting child is passed over because its children already stand in
				// this same list; entering it would list them twice.
				if (child->sort_y) {
					continue;
				}
				// ysort_xform restores the transforms of the sorting items between ci and this
				// child, which the flat list has skipped. The else branch needs none, since there
				// the child sits directly under ci.
				_render_canvas_item(child, xform * child->ysort_xform, p_clip_rect, modulate, z, r_z_list, r_z_last_list, ci->final_clip_owner, p_material_owner);
			} else {
				_render_canvas_item(child, xform, p_clip_rect, modulate, z, r_z_list, r_z_last_list, ci->final_clip_owner, p_material_owner);
			}
		}
	}
	// Gives the stretch back, so the buffer is again as long as the caller left it and the offsets
	// of outer y-sorts still hold.
	if (ysort_start >= 0) {
		ysort_buffer.resize_shrink(ysort_start);
	}
}

// Must run before each walk that starts new lists; otherwise the items of the previous walk would
// be drawn again.
void DodazoRuzuduCanvas::_clear_z_lists() {
	Item **first = z_list.ptrw();
	Item **last = z_last_list.ptrw();
	for (int i = 0; i < Z_RANGE; i++) {
		first[i] = nullptr;
		last[i] = nullptr;
	}
	// No list has index -1, so the next append starts a new run whatever its z. The ring's old
	// pointers can stay, as they are not read until the count reaches LIST_AHEAD again.
	list_ahead_z = -1;
	list_ahead_count = 0;
}

// Walks one top-level item and draws the result at once. An item has a single next link and a
// single final transform, so a second walk for a mirrored copy would overwrite the first if it had
// not been drawn yet.
void DodazoRuzuduCanvas::_render_canvas_item_tree(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights) {
	_clear_z_lists();
	// The walk starts from white, and the canvas colour goes to the renderer separately, so the
	// alpha cutoff in the walk does not see the canvas modulate.
	_render_canvas_item(p_item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, z_list.ptrw(), z_last_list.ptrw(), nullptr, nullptr);
	for (int i = 0; i < Z_RANGE; i++) {
		if (z_list[i]) {
			DodazoRuzuduGlobals::canvas_render->canvas_render_items(z_list[i], DodazoRuzudu::CANVAS_ITEM_Z_MIN + i, p_modulate, p_lights, p_transform);
		}
	}
}

// Draws a canvas in one of two ways. Without mirrored children all subtrees share one set of z
// lists, so z orders items across the whole canvas. With at least one mirrored child, each subtree
// is drawn to the end before the next, so z orders items just within a subtree.
void DodazoRuzuduCanvas::render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect) {
	DodazoRuzuduGlobals::canvas_render->canvas_begin();

	if (p_canvas->children_order_dirty) {
		p_canvas->child_items.sort();
		p_canvas->children_order_dirty = false;
	}

	const int count = p_canvas->child_items.size();
	const Canvas::ChildItem *children = p_canvas->child_items.ptr();
	bool has_mirror = false;
	for (int i = 0; i < count; i++) {
		if (children[i].mirror.x || children[i].mirror.y) {
			has_mirror = true;
			break;
		}
	}

	if (has_mirror) {
		// Each top-level subtree in a pass of its own, once per mirror
		// offset; masking lights do not apply here.
		for (int i = 0; i < count; i++) {
			const Canvas::ChildItem &child = children[i];
			_render_canvas_item_tree(child.item, p_transform, p_clip_rect, p_canvas->modulate, p_lights);
			// The offset is multiplied in on the right, so it counts in canvas units: with a view
			// scaled by 2, a mirror of 512 lands 1024 pixels away. A child with both x and y set
			// is drawn four times: in place, beside, below and diagonally.
			if (child.mirror.x) {
				_render_canvas_item_tree(child.item, p_transform * Transform2D(1, 0, 0, 1, child.mirror.x, 0), p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (child.mirror.y) {
				_render_canvas_item_tree(child.item, p_transform * Transform2D(1, 0, 0, 1, 0, child.mirror.y), p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (child.mirror.x && child.mirror.y) {
				_render_canvas_item_tree(child.item, p_transform * Transform2D(1, 0, 0, 1, child.mirror.x, child.mirror.y), p_clip_rect, p_canvas->modulate, p_lights);
			}
		}
	} else {
		_clear_z_lists();
		Item **first = z_list.ptrw();
		Item **last = z_last_list.ptrw();
		for (int i = 0; i < count; i++) {
			_render_canvas_item(children[i].item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, first, last, nullptr, nullptr);
		}
		// Rising index means rising z, so higher items cover lower ones. Light marks are set
		// before the list is handed over, and each light's z range is tested against the z of the
		// list.
		for (int i = 0; i < Z_RANGE; i++) {
			if (z_list[i]) {
				if (p_masked_lights) {
					_light_mask_canvas_items(DodazoRuzudu::CANVAS_ITEM_Z_MIN + i, z_list[i], p_masked_lights);
				}
				DodazoRuzuduGlobals::canvas_render->canvas_render_items(z_list[i], DodazoRuzudu::CANVAS_ITEM_Z_MIN + i, p_canvas->modulate, p_lights, p_transform);
			}
		}
	}

	DodazoRuzuduGlobals::canvas_render->canvas_end();
}

RID DodazoRuzuduCanvas::canvas_create() {
	RID rid = canvas_owner.make_rid(memnew(Canvas));
	return rid;
}

// Mirroring is kept in the canvas's child entry and not in the item, so it can be set just for an
// item that sits directly under this canvas; one deeper in the tree fails the index check.
void DodazoRuzuduCanvas::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
	Canvas *canvas = get_canvas(p_canvas);
	FAIL_IF(!canvas);
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	int idx = canvas->find_item(canvas_item);
	FAIL_IF(idx == -1);
	// Takes effect at the next draw, where one non-zero offset switches the whole canvas to
	// subtree passes.
	canvas->child_items.ptrw()[idx].mirror = p_mirroring;
}

void DodazoRuzuduCanvas::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	Canvas *canvas = get_canvas(p_canvas);
	FAIL_IF(!canvas);
	canvas->modulate = p_color;
}

RID DodazoRuzuduCanvas::canvas_item_create() {
	RID rid = canvas_item_owner.make_rid(memnew(Item));
	return rid;
}

// Moves an item to a canvas, to another item or, with an empty handle, out of the tree. The old
// link is undone first, so an item is never in two child lists. A handle that is set but names
// neither kind is reported after the detach, which leaves the item without a parent.
void DodazoRuzuduCanvas::canvas_item_set_parent(RID p_item, RID p_parent) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	// Mended: an item under itself would make every walk of the tree
	// recurse without end.
	for (Item *ancestor = _get_item(p_parent); ancestor; ancestor = _get_item(ancestor->parent)) {
		// With B under A and C under B, putting A under C climbs from C to B to A and is refused
		// before anything has changed. When p_parent is a canvas the loop does not run.
		FAIL_IF(ancestor == canvas_item);
	}

	if (canvas_item->parent.is_valid()) {
		// The parent handle can be stale, in which case neither lookup matches and there is no
		// list to leave.
		if (Canvas *canvas = get_canvas(canvas_item->parent)) {
			canvas->erase_item(canvas_item);
		} else if (Item *item_owner = _get_item(canvas_item->parent)) {
			_erase_child(item_owner->child_items, canvas_item);
			// Called while the former parent is still known, so that it and the y-sorting items
			// above it count their children again.
			_mark_ysort_dirty(item_owner);
		}
		canvas_item->parent = RID();
	}

	if (Canvas *canvas = get_canvas(p_parent)) {
		// A new entry is made on each attach, so a mirror offset set earlier does not follow an
		// item that leaves a canvas and returns.
		Canvas::ChildItem ci;
		ci.item = canvas_item;
		canvas->child_items.push_back(ci);
		canvas->children_order_dirty = true;
	} else if (Item *item_owner = _get_item(p_parent)) {
		item_owner->child_items.push_back(canvas_item);
		item_owner->children_order_dirty = true;
		_mark_ysort_dirty(item_owner);
	} else if (p_parent.is_valid()) {
		FAIL_NOW();
	}
	canvas_item->parent = p_parent;
}

// The plain setters: resolve the item, store the value.
#define ITEM_SETTER(m_name, m_type, m_field)                      \
	void DodazoRuzuduCanvas::m_name(RID p_item, m_type p_value) { \
		Item *canvas_item = _get_item(p_item);                    \
		FAIL_IF(!canvas_item);                                    \
		canvas_item->m_field = p_value;                           \
	}

// None of these invalidates anything, because the walk reads the fields afresh each time. Fields
// that feed a cached order, count or range check, such as draw index, y-sorting and z index, have
// setters of their own.
ITEM_SETTER(canvas_item_set_visible, bool, visible)
ITEM_SETTER(canvas_item_set_light_mask, int, light_mask)
ITEM_SETTER(canvas_item_set_update_when_visible, bool, update_when_visible)
ITEM_SETTER(canvas_item_set_transform, const Transform2D &, xform)
ITEM_SETTER(canvas_item_set_clip, bool, clip)
ITEM_SETTER(canvas_item_set_distance_field_mode, bool, distance_field)
ITEM_SETTER(canvas_item_set_modulate, const Color &, modulate)
ITEM_SETTER(canvas_item_set_self_modulate, const Color &, self_modulate)
ITEM_SETTER(canvas_item_set_draw_behind_parent, bool, behind)
ITEM_SETTER(canvas_item_set_z_as_relative_to_parent, bool, z_relative)
ITEM_SETTER(canvas_item_attach_skeleton, RID, skeleton)
ITEM_SETTER(canvas_item_set_material, RID, material)
ITEM_SETTER(canvas_item_set_use_parent_material, bool, use_parent_material)

#undef ITEM_SETTER

void DodazoRuzuduCanvas::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	canvas_item->custom_rect = p_custom_rect;
	canvas_item->rect = p_rect;
}

void DodazoRuzuduCanvas::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandLine *line = memnew(Item::CommandLine);
	line->color = p_color;
	line->from = p_from;
	line->to = p_to;
	line->width = p_width;
	line->antialiased = p_antialiased;
	// Flags the item's rectangle, which the walk culls by, as out of date.
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, line);
}

// Stores a line through the points, either as plain lines or, for widths above 1, as a triangle
// strip. Colours follow one rule in both forms: none gives white, one covers the whole line, one
// per point is used point by point, and any other number falls back to the first.
void DodazoRuzuduCanvas::canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	FAIL_IF(p_points.size() < 2);
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);

	// Held until the item takes it: a line whose points cannot be had goes.
	ScopedOwner<Item::CommandPolyLine *, MemdeletePolicy<Item::CommandPolyLine>> pline(memnew(Item::CommandPolyLine));
	pline->antialiased = p_antialiased;
	pline->multiline = false;

	if (p_width <= 1) {
		pline->lines = p_points;
		pline->line_colors = p_colors;
		if (pline->line_colors.size() == 0) {
			pline->line_colors.push_back(Color(1, 1, 1, 1));
		} else if (pline->line_colors.size() > 1 && pline->line_colors.size() != pline->lines.size()) {
			pline->line_colors.resize_shrink(1);
		}
	} else {
		// A strip of triangles the width of the line, with an outline
		// loop around it when antialiased.
		const int pc = p_points.size();
		// Two vertices per point, one on each side of the line. From here on a failed resize
		// returns early, and pline then frees the half-built command.
		FAIL_IF(pline->triangles.resize(pc * 2) != OK);
		if (p_antialiased) {
			FAIL_IF(pline->lines.resize(pc * 2) != OK);
		}
		if (p_colors.size() == 0) {
			pline->triangle_colors.push_back(Color(1, 1, 1, 1));
			if (p_antialiased) {
				pline->line_colors.push_back(Color(1, 1, 1, 1));
			}
		} else if (p_colors.size() == 1) {
			pline->triangle_colors = p_colors;
			pline->line_colors = p_colors;
		} else if (p_colors.size() != pc) {
			pline->triangle_colors.push_back(p_colors[0]);
			pline->line_colors.push_back(p_colors[0]);
		} else {
			// Colours per point need one entry per vertex. The outline colours take the size of
			// lines, which is zero when there is no antialiasing.
			FAIL_IF(pline->triangle_colors.resize(pline->triangles.size()) != OK);
			FAIL_IF(pline->line_colors.resize(pline->lines.size()) != OK);
		}

		Vector2 prev_t;
		for (int i = 0; i < pc; i++) {
			Vector2 t;
			// The last point has no segment after it and uses the direction of the one before. The
			// first uses its own direction twice, and inner points average the two segments that
			// meet there.
			if (i == pc - 1) {
				t = prev_t;
			} else {
				t = (p_points[i + 1] - p_points[i]).normalized().tangent();
				if (i == 0) {
					prev_t = t;
				}
			}
			// For points (0, 0) and (10, 0) with width 4, the direction across the line has length
			// 1 and is scaled to 2, so the strip's sides lie at y -2 and 2.
			const Vector2 tangent = ((t + prev_t).normalized()) * p_width * 0.5;
			if (p_antialiased) {
				// One side is written from the front and the other from the back, so the outline
				// runs out along one side and returns along the other. With three points, i = 0
				// fills entries 0 and 5, i = 1 fills 1 and 4, and i = 2 fills 2 and 3.
				pline->lines.ptrw()[i] = p_points[i] + tangent;
				pline->lines.ptrw()[pc * 2 - i - 1] = p_points[i] - tangent;
				if (pline->line_colors.size() > 1) {
					pline->line_colors.ptrw()[i] = p_colors[i];
					pline->line_colors.ptrw()[pc * 2 - i - 1] = p_colors[i];
				}
			}
			pline->triangles.ptrw()[i * 2 + 0] = p_points[i] + tangent;
			pline->triangles.ptrw()[i * 2 + 1] = p_points[i] - tangent;
			// More than one entry here means a colour per vertex; a single entry covers the whole
			// strip and must not be indexed by point.
			if (pline->triangle_colors.size() > 1) {
				pline->triangle_colors.ptrw()[i * 2 + 0] = p_colors[i];
				pline->triangle_colors.ptrw()[i * 2 + 1] = p_colors[i];
			}
			prev_t = t;
		}
	}
	canvas_item->rect_dirty = true;
	// release() hands the command over. _add_command() then either gives it to the item or frees
	// it, so it must not be touched afterwards.
	_add_command(canvas_item, pline.release());
}

void DodazoRuzuduCanvas::canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	FAIL_IF(p_points.size() < 2);
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);

	ScopedOwner<Item::CommandPolyLine *, MemdeletePolicy<Item::CommandPolyLine>> pline(memnew(Item::CommandPolyLine));
	pline->antialiased = false;
	pline->multiline = true;
	pline->lines = p_points;
	pline->line_colors = p_colors;
	// The colour rule of the thin polyline: white when none is given, and just the first when the
	// number does not match the points.
	if (pline->line_colors.size() == 0) {
		pline->line_colors.push_back(Color(1, 1, 1, 1));
	} else if (pline->line_colors.size() > 1 && pline->line_colors.size() != pline->lines.size()) {
		pline->line_colors.resize_shrink(1);
	}
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, pline.release());
}

void DodazoRuzuduCanvas::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandRect *rect = memnew(Item::CommandRect);
	rect->modulate = p_color;
	rect->rect = p_rect;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, rect);
}

void DodazoRuzuduCanvas::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandCircle *circle = memnew(Item::CommandCircle);
	circle->color = p_color;
	circle->pos = p_pos;
	circle->radius = p_radius;
	_add_command(canvas_item, circle);
}

// Signs of a texture rectangle become flip flags; transposing swaps sides.
static void _fix_rect_signs(RasterizerCanvas::Item::CommandRect *r_rect, bool p_transpose) {
	// A size of (-32, 16) becomes (32, 16) with the horizontal flip flag. The flags are added to
	// those already there, so callers must set their starting flags before calling.
	if (r_rect->rect.size.x < 0) {
		r_rect->flags |= RasterizerCanvas::Item::CANVAS_RECT_FLIP_H;
		r_rect->rect.size.x = -r_rect->rect.size.x;
	}
	if (r_rect->rect.size.y < 0) {
		r_rect->flags |= RasterizerCanvas::Item::CANVAS_RECT_FLIP_V;
		r_rect->rect.size.y = -r_rect->rect.size.y;
	}
	// Comes last, so the flips refer to the sides as given. The rectangle above with transpose set
	// ends as 16 by 32, still with the horizontal flip.
	if (p_transpose) {
		r_rect->flags |= RasterizerCanvas::Item::CANVAS_RECT_TRANSPOSE;
		SWAP(r_rect->rect.size.x, r_rect->rect.size.y);
	}
}

void DodazoRuzuduCanvas::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandRect *rect = memnew(Item::CommandRect);
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->flags = 0;
	// Tiling is expressed as a source region as large as the rectangle itself: a 200 by 100
	// rectangle gets a 200 by 100 source.
	if (p_tile) {
		rect->flags |= Item::CANVAS_RECT_TILE | Item::CANVAS_RECT_REGION;
		rect->source = Rect2(0, 0, p_rect.size.x, p_rect.size.y);
	}
	_fix_rect_signs(rect, p_transpose);
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, rect);
}

void DodazoRuzuduCanvas::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandRect *rect = memnew(Item::CommandRect);
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	rect->source = p_src_rect;
	// An assignment, so it has to stand before _fix_rect_signs(), whose flip and transpose flags
	// it would otherwise wipe out.
	rect->flags = Item::CANVAS_RECT_REGION;
	_fix_rect_signs(rect, p_transpose);
	if (p_clip_uv) {
		rect->flags |= Item::CANVAS_RECT_CLIP_UV;
	}
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, rect);
}

void DodazoRuzuduCanvas::canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, DodazoRuzudu::NinePatchAxisMode p_x_axis_mode, DodazoRuzudu::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandNinePatch *style = memnew(Item::CommandNinePatch);
	style->texture = p_texture;
	style->normal_map = p_normal_map;
	style->rect = p_rect;
	style->source = p_source;
	style->draw_center = p_draw_center;
	style->color = p_modulate;
	// The two vectors hold margins, not corners: (8, 4) and (6, 2) mean left 8, top 4, right 6 and
	// bottom 2.
	style->margin[MARGIN_LEFT] = p_topleft.x;
	style->margin[MARGIN_TOP] = p_topleft.y;
	style->margin[MARGIN_RIGHT] = p_bottomright.x;
	style->margin[MARGIN_BOTTOM] = p_bottomright.y;
	style->axis_x = p_x_axis_mode;
	style->axis_y = p_y_axis_mode;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, style);
}

void DodazoRuzuduCanvas::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) {
	// Mended: the renderer copies the points into a four-point array and
	// reads a colour and a uv per point.
	const int point_count = p_points.size();
	// All checks stand before the command is allocated, so a refused call has nothing to free.
	// Empty colour and uv arrays are accepted.
	FAIL_IF(point_count == 0 || point_count > MAX_PRIMITIVE_POINTS);
	FAIL_IF(p_colors.size() > 1 && p_colors.size() != point_count);
	FAIL_IF(p_uvs.size() && p_uvs.size() != point_count);
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandPrimitive *prim = memnew(Item::CommandPrimitive);
	prim->texture = p_texture;
	prim->normal_map = p_normal_map;
	prim->points = p_points;
	prim->uvs = p_uvs;
	prim->colors = p_colors;
	prim->width = p_width;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, prim);
}

void DodazoRuzuduCanvas::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	// Mended: the renderer reads a colour and a uv per point when more than
	// one is given.
	const int point_count = p_points.size();
	FAIL_IF(p_colors.size() > 1 && p_colors.size() != point_count);
	FAIL_IF(p_uvs.size() && p_uvs.size() != point_count);

	// A polygon is stored as triangles over its own points. An outline that gives no triangles is
	// reported and adds no command.
	Vector<int> indices = Geometry::triangulate_polygon(p_points);
	if (indices.empty()) {
		FAIL_NOW();
	}
	Item::CommandPolygon *polygon = memnew(Item::CommandPolygon);
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->indices = indices;
	// Counts indices, not triangles: a square splits into two triangles and gets 6.
	polygon->count = indices.size();
	polygon->antialiased = p_antialiased;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, polygon);
}

// Takes ready-made triangles, with or without an index list. Without one, each three points in a
// row form a triangle. Everything is checked before the command is made, because the arrays are
// stored as they come.
void DodazoRuzuduCanvas::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);

	const int vertex_count = p_points.size();
	const Vector<int> &indices = p_indices;
	FAIL_IF(vertex_count == 0);
	FAIL_IF(!p_colors.empty() && p_colors.size() != vertex_count && p_colors.size() != 1);
	FAIL_IF(!p_uvs.empty() && p_uvs.size() != vertex_count);
	// Skinning uses four bones and four weights per vertex, so 5 points need 16 more than the 4
	// entries a single vertex takes, 20 in all.
	FAIL_IF(!p_bones.empty() && p_bones.size() != vertex_count * 4);
	FAIL_IF(!p_weights.empty() && p_weights.size() != vertex_count * 4);
	if (indices.empty()) {
		FAIL_IF(vertex_count % 3 != 0);
	} else {
		FAIL_IF(indices.size() % 3 != 0);
		// Mended: an index past the points makes the renderer read past
		// them.
		for (int i = 0; i < indices.size(); i++) {
			FAIL_INDEX(indices[i], vertex_count);
		}
	}
	// The number of entries that can be drawn, in the unit of the stored count. With 12 indices, a
	// p_count of 4 triangles just fits and 5 would need 15. The product is taken in 64 bits
	// because three times a large int would overflow and could slip past the test.
	const int available = indices.empty() ? vertex_count : indices.size();
	// Mended: a count of triangles beyond what the arrays hold would make
	// the renderer read past them.
	FAIL_IF(p_count != -1 && (p_count < 0 || int64_t(p_count) * 3 > available));

	Item::CommandPolygon *polygon = memnew(Item::CommandPolygon);
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->bones = p_bones;
	polygon->weights = p_weights;
	polygon->indices = indices;
	// Callers count in triangles and the command in indices or vertices: -1 takes everything, and
	// 2 becomes 6.
	polygon->count = p_count == -1 ? available : p_count * 3;
	polygon->antialiased = false;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, polygon);
}

void DodazoRuzuduCanvas::canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandMesh *m = memnew(Item::CommandMesh);
	m->mesh = p_mesh;
	m->texture = p_texture;
	m->normal_map = p_normal_map;
	_add_command(canvas_item, m);
}

void DodazoRuzuduCanvas::canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandMultiMesh *mm = memnew(Item::CommandMultiMesh);
	mm->multimesh = p_multimesh;
	mm->texture = p_texture;
	mm->normal_map = p_normal_map;
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, mm);
}

void DodazoRuzuduCanvas::canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandParticles *part = memnew(Item::CommandParticles);
	part->particles = p_particles;
	part->texture = p_texture;
	part->normal_map = p_normal_map;
	// One more process so the particles have a box to be culled by.
	DodazoRuzuduGlobals::storage->particles_request_process(p_particles);
	canvas_item->rect_dirty = true;
	_add_command(canvas_item, part);
}

void DodazoRuzuduCanvas::canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandTransform *tr = memnew(Item::CommandTransform);
	tr->xform = p_transform;
	_add_command(canvas_item, tr);
}

void DodazoRuzuduCanvas::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	Item::CommandClipIgnore *ci = memnew(Item::CommandClipIgnore);
	ci->ignore = p_ignore;
	_add_command(canvas_item, ci);
}

void DodazoRuzuduCanvas::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	// Leaving early avoids a recount all the way up the y-sorting chain when nothing changes.
	if (canvas_item->sort_y == p_enable) {
		return;
	}
	// Invalidate while the item still sorts, so its y-sorting ancestors
	// gather again too.
	if (p_enable) {
		canvas_item->sort_y = true;
		_mark_ysort_dirty(canvas_item);
	} else {
		_mark_ysort_dirty(canvas_item);
		canvas_item->sort_y = false;
	}
}

void DodazoRuzuduCanvas::canvas_item_set_z_index(RID p_item, int p_z) {
	// The walk uses an absolute z unclamped as an index into the z lists, so a value outside this
	// range would write outside them.
	FAIL_IF(p_z < DodazoRuzudu::CANVAS_ITEM_Z_MIN || p_z > DodazoRuzudu::CANVAS_ITEM_Z_MAX);
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	canvas_item->z_index = p_z;
}

void DodazoRuzuduCanvas::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	// The pointer doubles as the on/off state. Enabling an item that already has one keeps the
	// record and just updates the area below.
	if (bool(canvas_item->copy_back_buffer != nullptr) != p_enable) {
		if (p_enable) {
			canvas_item->copy_back_buffer = memnew(Item::CopyBackBuffer);
		} else {
			memdelete(canvas_item->copy_back_buffer);
			canvas_item->copy_back_buffer = nullptr;
			return;
		}
	}
	if (p_enable) {
		canvas_item->copy_back_buffer->rect = p_rect;
		// A default rectangle stands for the whole screen rather than for an empty area.
		canvas_item->copy_back_buffer->full = p_rect == Rect2();
	}
}

void DodazoRuzuduCanvas::canvas_item_clear(RID p_item) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	canvas_item->clear();
}

// The order is fixed up at the next draw: the parent, be it an item or a canvas, is told that its
// list needs sorting. An item without a parent keeps the index, and set_parent() raises the flag
// when it is attached.
void DodazoRuzuduCanvas::canvas_item_set_draw_index(RID p_item, int p_index) {
	Item *canvas_item = _get_item(p_item);
	FAIL_IF(!canvas_item);
	canvas_item->index = p_index;
	if (Item *parent = _get_item(canvas_item->parent)) {
		parent->children_order_dirty = true;
	} else if (Canvas *canvas = get_canvas(canvas_item->parent)) {
		canvas->children_order_dirty = true;
	}
}

// Canvas lights.

RasterizerCanvas::Light *DodazoRuzuduCanvas::_get_light(RID p_light) const {
	return light_owner.getornull(p_light);
}

RasterizerCanvas::LightOccluderInstance *DodazoRuzuduCanvas::_get_occluder(RID p_occluder) const {
	return occluder_owner.getornull(p_occluder);
}

DodazoRuzuduCanvas::LightOccluderPolygon *DodazoRuzuduCanvas::_get_polygon(RID p_polygon) const {
	return polygon_owner.getornull(p_polygon);
}

RID DodazoRuzuduCanvas::canvas_light_create() {
	RasterizerCanvas::Light *clight = memnew(RasterizerCanvas::Light);
	// The renderer's own part of the light. The light holds it for its whole life, and free()
	// gives it back.
	clight->light_internal = DodazoRuzuduGlobals::canvas_render->light_internal_create();
	RID rid = light_owner.make_rid(clight);
	return rid;
}

// Leaves the old canvas before joining the new one, so a light is in one canvas's set at most. An
// unknown or empty handle detaches the light and stores an empty handle, never the one passed, so
// clight->canvas names a canvas that had the light in its set.
void DodazoRuzuduCanvas::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	if (Canvas *canvas = get_canvas(clight->canvas)) {
		canvas->lights.erase(clight);
	}
	Canvas *canvas = get_canvas(p_canvas);
	if (canvas) {
		clight->canvas = p_canvas;
		canvas->lights.insert(clight);
	} else {
		clight->canvas = RID();
	}
}

#define LIGHT_SETTER(m_name, m_type, m_field)                      \
	void DodazoRuzuduCanvas::m_name(RID p_light, m_type p_value) { \
		RasterizerCanvas::Light *clight = _get_light(p_light);     \
		FAIL_IF(!clight);                                          \
		clight->m_field = p_value;                                 \
	}

LIGHT_SETTER(canvas_light_set_enabled, bool, enabled)
LIGHT_SETTER(canvas_light_set_scale, float, scale)
LIGHT_SETTER(canvas_light_set_transform, const Transform2D &, xform)
LIGHT_SETTER(canvas_light_set_texture, RID, texture)
LIGHT_SETTER(canvas_light_set_texture_offset, const Vector2 &, texture_offset)
LIGHT_SETTER(canvas_light_set_color, const Color &, color)
LIGHT_SETTER(canvas_light_set_height, float, height)
LIGHT_SETTER(canvas_light_set_energy, float, energy)
LIGHT_SETTER(canvas_light_set_item_cull_mask, int, item_mask)
LIGHT_SETTER(canvas_light_set_item_shadow_cull_mask, int, item_shadow_mask)
LIGHT_SETTER(canvas_light_set_shadow_color, const Color &, shadow_color)
LIGHT_SETTER(canvas_light_set_shadow_smooth, float, shadow_smooth)

#undef LIGHT_SETTER

// The renderer has a blend state for each light mode, a shader for each
// shadow filter and a face state for each cull mode: anything else would
// draw with whatever state the last item left.
static const int CANVAS_LIGHT_MODES = DodazoRuzudu::CANVAS_LIGHT_MODE_MASK + 1;
// Each limit is the last enumerator plus one. An enumerator added after it would be refused until
// the limit here names the new last one.
static const int CANVAS_LIGHT_FILTERS = DodazoRuzudu::CANVAS_LIGHT_FILTER_PCF13 + 1;
static const int OCCLUDER_CULL_MODES = DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE + 1;

void DodazoRuzuduCanvas::canvas_light_set_mode(RID p_light, DodazoRuzudu::CanvasLightMode p_mode) {
	// The cast to int lets the check catch negative values as well as ones that are too large.
	FAIL_INDEX(int(p_mode), CANVAS_LIGHT_MODES);
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	clight->mode = p_mode;
}

void DodazoRuzuduCanvas::canvas_light_set_shadow_filter(RID p_light, DodazoRuzudu::CanvasLightShadowFilter p_filter) {
	FAIL_INDEX(int(p_filter), CANVAS_LIGHT_FILTERS);
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	clight->shadow_filter = p_filter;
}

void DodazoRuzuduCanvas::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	// Both ends belong to the range, as the test in _light_mask_canvas_items() shows.
	clight->z_min = p_min_z;
	clight->z_max = p_max_z;
}

void DodazoRuzuduCanvas::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	clight->layer_min = p_min_layer;
	clight->layer_max = p_max_layer;
}

void DodazoRuzuduCanvas::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	// A valid shadow buffer is itself the record that shadows are on, so there is no separate flag
	// to keep in step.
	if (clight->shadow_buffer.is_valid() == p_enabled) {
		return;
	}
	if (p_enabled) {
		// Uses the size last set, even if that was done while shadows were off.
		clight->shadow_buffer = DodazoRuzuduGlobals::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	} else {
		DodazoRuzuduGlobals::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = RID();
	}
}

void DodazoRuzuduCanvas::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	FAIL_IF(p_size < 32 || p_size > 16384);
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	// Rounded up to a power of two: 1000 becomes 1024, while 1024 stays. The comparison uses the
	// rounded size, so going from 1000 to 1020 keeps the buffer.
	const int new_size = next_power_of_2(p_size);
	if (new_size == clight->shadow_buffer_size) {
		return;
	}
	clight->shadow_buffer_size = new_size;
	// Without shadows just the size is remembered. Otherwise the buffer is replaced, and the old
	// one is freed first so that its handle is not lost.
	if (clight->shadow_buffer.is_valid()) {
		DodazoRuzuduGlobals::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = DodazoRuzuduGlobals::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	}
}

void DodazoRuzuduCanvas::canvas_light_set_shadow_gradient_length(RID p_light, float p_length) {
	FAIL_IF(p_length < 0);
	RasterizerCanvas::Light *clight = _get_light(p_light);
	FAIL_IF(!clight);
	clight->shadow_gradient_length = p_length;
}

// Light occluders.

RID DodazoRuzuduCanvas::canvas_light_occluder_create() {
	RID rid = occluder_owner.make_rid(memnew(RasterizerCanvas::LightOccluderInstance));
	return rid;
}

// Follows the same order as for lights: out of the old canvas's set, then into the new one, or
// detached when the handle names no canvas.
void DodazoRuzuduCanvas::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	RasterizerCanvas::LightOccluderInstance *occluder = _get_occluder(p_occluder);
	FAIL_IF(!occluder);
	if (Canvas *canvas = get_canvas(occluder->canvas)) {
		canvas->occluders.erase(occluder);
	}
	Canvas *canvas = get_canvas(p_canvas);
	if (canvas) {
		occluder->canvas = p_canvas;
		canvas->occluders.insert(occluder);
	} else {
		occluder->canvas = RID();
	}
}

void DodazoRuzuduCanvas::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
	RasterizerCanvas::LightOccluderInstance *occluder = _get_occluder(p_occluder);
	FAIL_IF(!occluder);
	occluder->enabled = p_enabled;
}

// The occluder copies the polygon's buffer handle, bounds and cull mode, and enters itself in the
// polygon's owners. Through that set, later changes to the polygon reach the copies, and freeing
// the polygon clears the handles.
void DodazoRuzuduCanvas::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	RasterizerCanvas::LightOccluderInstance *occluder = _get_occluder(p_occluder);
	FAIL_IF(!occluder);
	if (LightOccluderPolygon *previous = _get_polygon(occluder->polygon)) {
		previous->owners.erase(occluder);
	}
	occluder->polygon = p_polygon;
	// Cleared first, so a handle that names no polygon does not leave the previous polygon's
	// buffer in use.
	occluder->polygon_buffer = RID();
	if (LightOccluderPolygon *occluder_poly = _get_polygon(p_polygon)) {
		occluder->polygon_buffer = occluder_poly->occluder;
		occluder->aabb_cache = occluder_poly->aabb;
		occluder->cull_cache = occluder_poly->cull_mode;
		occluder_poly->owners.insert(occluder);
	}
}

void DodazoRuzuduCanvas::canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform) {
	RasterizerCanvas::LightOccluderInstance *occluder = _get_occluder(p_occluder);
	FAIL_IF(!occluder);
	occluder->xform = p_xform;
}

void DodazoRuzuduCanvas::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	RasterizerCanvas::LightOccluderInstance *occluder = _get_occluder(p_occluder);
	FAIL_IF(!occluder);
	occluder->light_mask = p_mask;
}

// Occluder polygons.

RID DodazoRuzuduCanvas::canvas_occluder_polygon_create() {
	LightOccluderPolygon *occluder_poly = memnew(LightOccluderPolygon);
	occluder_poly->occluder = DodazoRuzuduGlobals::storage->canvas_light_occluder_create();
	RID rid = polygon_owner.make_rid(occluder_poly);
	return rid;
}

// Turns an outline into separate segments, two points each. A closed triangle A, B, C gives AB,
// BC, CA and so 6 points; left open it gives AB, BC and 4 points.
void DodazoRuzuduCanvas::canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_shape, bool p_closed) {
	// Too short to be an outline. Two points already form one segment, a single point is refused
	// by the even-count check, and none leaves an empty shape.
	if (p_shape.size() < 3) {
		canvas_occluder_polygon_set_shape_as_lines(p_polygon, p_shape);
		return;
	}
	PoolVector<Vector2> lines;
	const int n = p_shape.size();
	const int segments = p_closed ? n : n - 1;
	// The occluder keeps the shape it had.
	FAIL_IF(lines.resize(segments * 2) != OK);
	{
		// The block limits the read and write access, so both have ended before the array is
		// handed on.
		PoolVector<Vector2>::Write w = lines.write();
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < segments; i++) {
			w[i * 2 + 0] = r[i];
			// The remainder matters just for the last segment of a closed shape, where it leads
			// back to point 0.
			w[i * 2 + 1] = r[(i + 1) % n];
		}
	}
	canvas_occluder_polygon_set_shape_as_lines(p_polygon, lines);
}

void DodazoRuzuduCanvas::canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_shape) {
	LightOccluderPolygon *occluder_poly = _get_polygon(p_polygon);
	FAIL_IF(!occluder_poly);
	// Points are taken in pairs, so an odd number would leave a segment without an end. Refused
	// before the old bounds are touched.
	FAIL_IF(p_shape.size() & 1);

	occluder_poly->aabb = Rect2();
	{
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < p_shape.size(); i++) {
			// The first point sets the start of the box. Growing from the default rectangle would
			// pull the origin into it: (10, 10) and (20, 30) give a box at (10, 10) of size (10,
			// 20), not one that begins at (0, 0).
			if (i == 0) {
				occluder_poly->aabb.position = r[i];
			} else {
				occluder_poly->aabb.expand_to(r[i]);
			}
		}
	}
	DodazoRuzuduGlobals::storage->canvas_light_occluder_set_polylines(occluder_poly->occluder, p_shape);
	// The occluders hold copies of the bounds. The buffer handle stays the same, so it need not be
	// passed on.
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next()) {
		E->get()->aabb_cache = occluder_poly->aabb;
	}
}

void DodazoRuzuduCanvas::canvas_occluder_polygon_set_cull_mode(RID p_polygon, DodazoRuzudu::CanvasOccluderPolygonCullMode p_mode) {
	FAIL_INDEX(int(p_mode), OCCLUDER_CULL_MODES);
	LightOccluderPolygon *occluder_poly = _get_polygon(p_polygon);
	FAIL_IF(!occluder_poly);
	occluder_poly->cull_mode = p_mode;
	// Occluders keep a copy of the cull mode as well, and one left out here would go on using the
	// old mode.
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next()) {
		E->get()->cull_cache = p_mode;
	}
}

// Marks the items of one z list that a masking light touches. All conditions must hold: a shared
// mask bit (item mask 1 and light mask 3 share bit 1), a z within the light's range, and
// overlapping areas. The light's xform_cache and rect_cache must be up to date when the call is
// made.
void DodazoRuzuduCanvas::_light_mask_canvas_items(int p_z, RasterizerCanvas::Item *p_item_list, RasterizerCanvas::Light *p_masked_lights) {
	for (RasterizerCanvas::Item *ci = p_item_list; ci; ci = ci->next) {
		for (RasterizerCanvas::Light *light = p_masked_lights; light; light = light->mask_next_ptr) {
			if ((ci->light_mask & light->item_mask) && p_z >= light->z_min && p_z <= light->z_max && ci->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache)) {
				ci->light_masked = true;
			}
		}
	}
}

// Frees a record of one of the five kinds kept here. False means that the handle is of another
// kind or no longer names a record. Pointers to the record held elsewhere are removed before it is
// deleted, since nothing would clear them later.
bool DodazoRuzuduCanvas::free(RID p_rid) {
	switch (p_rid.get_kind()) {
		case VISUAL_RID_CANVAS:
			if (Canvas *canvas = get_canvas(p_rid)) {
				// Viewports that show the canvas let go of it first.
				while (canvas->viewports.front()) {
					// The loop relies on this call taking the viewport out of canvas->viewports;
					// otherwise it would not end.
					DodazoRuzuduGlobals::viewport->viewport_remove_canvas(canvas->viewports.front()->get(), p_rid);
				}
				for (int i = 0; i < canvas->child_items.size(); i++) {
					// The items live on without a parent. Clearing the handle means they can be
					// attached elsewhere or freed in any order.
					canvas->child_items[i].item->parent = RID();
				}
				for (Set<RasterizerCanvas::Light *>::Element *E = canvas->lights.front(); E; E = E->next()) {
					E->get()->canvas = RID();
				}
				for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = canvas->occluders.front(); E; E = E->next()) {
					E->get()->canvas = RID();
				}
				canvas_owner.free(p_rid);
				memdelete(canvas);
				return true;
			}
			return false;
		case VISUAL_RID_CANVAS_ITEM:
			if (Item *canvas_item = _get_item(p_rid)) {
				if (Canvas *canvas = get_canvas(canvas_item->parent)) {
					canvas->erase_item(canvas_item);
				} else if (Item *item_owner = _get_item(canvas_item->parent)) {
					_erase_child(item_owner->child_items, canvas_item);
					// The freed item may have added its own children to the y-sort count above, so
					// the former parent has to count again.
					_mark_ysort_dirty(item_owner);
				}
				// Children are unhooked, not freed.
				for (int i = 0; i < canvas_item->child_items.size(); i++) {
					canvas_item->child_items[i]->parent = RID();
				}
				canvas_item_owner.free(p_rid);
				memdelete(canvas_item);
				return true;
			}
			return false;
		case VISUAL_RID_CANVAS_LIGHT:
			if (RasterizerCanvas::Light *clight = _get_light(p_rid)) {
				if (Canvas *canvas = get_canvas(clight->canvas)) {
					canvas->lights.erase(clight);
				}
				// The shadow buffer belongs to the storage and the internal part to the renderer.
				// The light is their last holder, so both go before it.
				if (clight->shadow_buffer.is_valid()) {
					DodazoRuzuduGlobals::storage->free(clight->shadow_buffer);
				}
				DodazoRuzuduGlobals::canvas_render->light_internal_free(clight->light_internal);
				light_owner.free(p_rid);
				memdelete(clight);
				return true;
			}
			return false;
		case VISUAL_RID_CANVAS_LIGHT_OCCLUDER:
			if (RasterizerCanvas::LightOccluderInstance *occluder = _get_occluder(p_rid)) {
				if (LightOccluderPolygon *occluder_poly = _get_polygon(occluder->polygon)) {
					occluder_poly->owners.erase(occluder);
				}
				if (Canvas *canvas = get_canvas(occluder->canvas)) {
					canvas->occluders.erase(occluder);
				}
				occluder_owner.free(p_rid);
				memdelete(occluder);
				return true;
			}
			return false;
		case VISUAL_RID_CANVAS_OCCLUDER_POLYGON:
			if (LightOccluderPolygon *occluder_poly = _get_polygon(p_rid)) {
				DodazoRuzuduGlobals::storage->free(occluder_poly->occluder);
				while (occluder_poly->owners.front()) {
					// Takes the first owner anew each time, because erasing it removes the element
					// the loop stands on. The occluders stay alive without a shape.
					RasterizerCanvas::LightOccluderInstance *owner = occluder_poly->owners.front()->get();
					owner->polygon = RID();
					owner->polygon_buffer = RID();
					occluder_poly->owners.erase(owner);
				}
				polygon_owner.free(p_rid);
				memdelete(occluder_poly);
				return true;
			}
			return false;
		default:
			return false;
	}
}

DodazoRuzuduCanvas::DodazoRuzuduCanvas() {
	// Sized once for the whole z range and not resized afterwards, so the raw pointers passed down
	// the walk stay valid.
	FAIL_IF(z_list.resize(Z_RANGE) != OK);
	FAIL_IF(z_last_list.resize(Z_RANGE) != OK);
}

DodazoRuzuduCanvas::~DodazoRuzuduCanvas() {
	// Canvases first, as before: freeing one lets go of its items.
	List<RID> left;
	// The handles are collected first because free() changes the owners while it works. Each call
	// deletes just the record it was given, so the later handles in the list are still good.
	canvas_owner.get_owned_list(&left);
	canvas_item_owner.get_owned_list(&left);
	light_owner.get_owned_list(&left);
	occluder_owner.get_owned_list(&left);
	polygon_owner.get_owned_list(&left);
	for (List<RID>::Element *E = left.front(); E; E = E->next()) {
		// Calls into the storage and the renderer for lights and polygons, so both must still
		// exist when this object is destroyed.
		free(E->get());
	}
}
