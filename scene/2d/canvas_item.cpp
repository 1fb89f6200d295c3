/*
 * Ties 2D scene nodes to canvas items on the rendering server: it keeps visibility, global
 * transform and canvas membership up to date and records draw commands. On entering the tree an
 * item links itself to its parent item, works out its visibility, joins a canvas and asks for a
 * redraw; leaving undoes this in reverse. Redraws wait on the message queue, and their callback
 * clears the server item before it runs the draw handlers. Visibility and transform are cached per
 * item and refreshed or invalidated down the list of child items. Handlers run in the middle of
 * these steps and may free the item, so a CallOutScope is checked after them.
 */
#include "scene/2d/canvas_item.h"

#include "scene/resources/font.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/script_language.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

#include <atomic>

// The scene may run without a rendering server (tools, tests): calls are
// then dropped.
#define VS_SEND(m_call)                                          \
	do {                                                         \
		if (DodazoRuzudu *vs_ = DodazoRuzudu::get_singleton()) { \
			vs_->m_call;                                         \
		}                                                        \
	} while (0)

// Points at the item whose draw handlers are running and is null once they are done. It is one
// slot for the whole class, set and cleared in _update_callback.
CanvasItem *CanvasItem::current_item_drawn = nullptr;

// Copies a pool array into the plain Vector that the server calls take. Should the resize fail,
// the caller gets an empty Vector rather than a partly filled one.
template <class T>
static Vector<T> _to_vector(const PoolVector<T> &p_array) {
	Vector<T> result;
	const int n = p_array.size();
	FAIL_IF_V(result.resize(n) != OK, Vector<T>());
	// The read access stays open for the whole copy, and the write pointer is fetched once instead
	// of for each element.
	typename PoolVector<T>::Read r = p_array.read();
	T *w = result.ptrw();
	for (int i = 0; i < n; i++) {
		w[i] = r[i];
	}
	return result;
}

// A null texture becomes an empty RID, so the draw methods can pass optional textures and normal
// maps on without testing each.
static RID _rid_of(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? p_texture->get_rid() : RID();
}

/* Editing hooks */

bool CanvasItem::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// An item without a rectangle is picked by its distance from the origin. With a tolerance of
	// 8, the point (3, 4) lies 5 away and hits, while (8, 0) misses because the comparison is
	// strict.
	if (!_edit_use_rect()) {
		return p_point.length() < p_tolerance;
	}
	const Rect2 r = _edit_get_rect();
	// The left and top edges belong to the rectangle, the right and bottom ones do not. At
	// position (10, 10) with size (5, 5), x = 10 hits and x = 15 misses, so of two rectangles
	// sharing an edge only one claims it, and an empty rectangle claims nothing.
	return p_point.x >= r.position.x && p_point.y >= r.position.y && p_point.x < r.position.x + r.size.x && p_point.y < r.position.y + r.size.y;
}

Dictionary CanvasItem::_edit_get_state() const {
	return Dictionary();
}

/* Visibility */

bool CanvasItem::is_visible_in_tree() const {
	if (!is_inside_tree()) {
		return false;
	}
	// The cached flag answers at once while the item is linked. TREE_VISIBILITY_WALK means that no
	// flag is kept, before _enter_tree_item has set one or after _exit_tree_item has dropped it,
	// and the ancestors have to be asked.
	if (tree_visibility != TREE_VISIBILITY_WALK) {
		return tree_visibility == TREE_VISIBILITY_SHOWN;
	}
	return _walk_visible_in_tree();
}

// Finds the answer from the visible flags alone, without the cache, by climbing the parent links.
// With A shown, B hidden under it and C shown under B, asking C stops at B with false; if C is
// toplevel, the climb ends at C with true.
bool CanvasItem::_walk_visible_in_tree() const {
	// Every ancestor of an item inside the tree is inside it too.
	const CanvasItem *p = this;
	while (p) {
		// Tested before toplevel, since a toplevel item ignores its ancestors but still obeys its
		// own flag.
		if (!p->visible) {
			return false;
		}
		if (p->toplevel) {
			return true;
		}
		p = p->tree_parent_item;
	}
	return true;
}

// Needs only this item's flags and the parent's answer, so the parent has to be up to date first.
// The result is SHOWN or HIDDEN and never WALK, so storing it also marks the item as linked.
uint8_t CanvasItem::_compute_tree_visibility() const {
	const bool shown = visible && (toplevel || !tree_parent_item || tree_parent_item->is_visible_in_tree());
	return shown ? TREE_VISIBILITY_SHOWN : TREE_VISIBILITY_HIDDEN;
}

void CanvasItem::_update_tree_visibility() {
	// An item not linked keeps nothing, but its children may (linked to
	// it while it was still entering): they hear of the change still.
	if (tree_visibility != TREE_VISIBILITY_WALK) {
		const uint8_t state = _compute_tree_visibility();
		if (state == tree_visibility) {
			return; // The descendants' flags follow this one: they hold too.
		}
		tree_visibility = state;
	}
	// The children come after the flag above is stored, because each works out its state by asking
	// this item. A toplevel child arrives at the state it already had and stops there.
	for (List<CanvasItem *>::Element *E = children_items.front(); E; E = E->next()) {
		E->get()->_update_tree_visibility();
	}
}

void CanvasItem::_propagate_visibility_changed(bool p_visible) {
	// A handler may free the item (a popup freed when it closes): the free
	// waits until this returns, and the pass ends there.
	const CallOutScope scope(this);
	if (p_visible) {
		// The notice goes out right here, so the first redraw must not send it a second time.
		first_draw = false;
		notification(NOTIFICATION_VISIBILITY_CHANGED);
		if (scope.freed()) {
			return;
		}
		update();
	} else {
		notification(NOTIFICATION_VISIBILITY_CHANGED);
		if (scope.freed()) {
			return;
		}
		// Only the hiding pass emits this, for the item and for each descendant it reaches. It
		// asks for no redraw, unlike the showing pass.
		emit_signal("hide");
		if (scope.freed()) {
			return;
		}
	}
	// A handler may free a child, which leaves the list at once (passed
	// over), or this item (the pass ends).
	_block();
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size() && !scope.freed(); i++) {
		CanvasItem *c = Object::cast_to<CanvasItem>(children[i]);
		// Parent and flag are read again for each child, since a handler of an earlier sibling may
		// have moved or hidden it. A child hidden by its own flag is passed over with its whole
		// subtree: for them nothing has changed.
		if (c && c->get_parent() == this && c->visible) {
			c->_propagate_visibility_changed(p_visible);
		}
	}
	// Pairs with _block() also when the loop ended early. The memory is still there, as the free
	// waits for the scope to close, so the loop must not return directly.
	_unblock();
}

// Sets the flag, then tells the server, then refreshes the cached state, and only then runs
// handlers. Outside the tree the first two steps are enough, because _enter_tree_item computes the
// cached state later. An item already shown returns early, so its handlers do not run again.
void CanvasItem::show() {
	if (visible) {
		return;
	}
	visible = true;
	VS_SEND(canvas_item_set_visible(canvas_item, true));
	if (is_inside_tree()) {
		// Before any notification: their handlers may ask.
		_update_tree_visibility();
		_propagate_visibility_changed(true);
	}
}

// Mirrors show(). Hiding a parent with two visible children sends three visibility notices and
// three "hide" signals, the parent's first.
void CanvasItem::hide() {
	if (!visible) {
		return;
	}
	visible = false;
	VS_SEND(canvas_item_set_visible(canvas_item, false));
	if (is_inside_tree()) {
		_update_tree_visibility();
		_propagate_visibility_changed(false);
	}
}

void CanvasItem::set_visible(bool p_visible) {
	if (p_visible) {
		show();
	} else {
		hide();
	}
}

/* Redraw */

std::atomic<int> CanvasItem::redraw_direct_call{ -1 };

void CanvasItem::_queue_update() {
	// A call the message queue refuses leaves the flag clear, so a later
	// update asks again instead of never redrawing. The call goes straight to
	// _update_callback on this item rather than by its name and instance id:
	// every item asks every frame. Should the queue's table of direct calls
	// be full, the call goes by name.
	static const int direct_call = MessageQueue::register_direct_call(&CanvasItem::_run_update_callback, &CanvasItem::_update_callback_name, &CanvasItem::_prefetch_update_callback);
	// The local static is set once, on the first call, and each later call stores the same number
	// again. Relaxed order is enough because no other data is published along with it.
	redraw_direct_call.store(direct_call, std::memory_order_relaxed);
	MessageQueue *queue = MessageQueue::get_singleton();
	if (!queue) {
		return;
	}
	// The direct call carries this item's pointer, so it is pushed with redraw_ticket, by which
	// the destructor can withdraw it. The call by name is the fallback for a negative id.
	const Error err = direct_call >= 0 ? queue->push_direct_call(this, direct_call, redraw_ticket) : queue->push_call(this, _update_callback_name());
	if (err == OK) {
		pending_update = true;
	}
}

// Gives the name under which the fallback call finds the method; _bind_methods has to bind the
// same one.
const StringName &CanvasItem::_update_callback_name() {
	return SceneStringNames::get_singleton()->_update_callback;
}

// The cast is unchecked. It holds because _queue_update pushes this call with a CanvasItem as its
// object, and other kinds of object must not be queued under the same id.
void CanvasItem::_run_update_callback(Object *p_item) {
	static_cast<CanvasItem *>(p_item)->_update_callback();
}

void CanvasItem::_prefetch_update_callback(const Object *p_item) {
	static_cast<const CanvasItem *>(p_item)->_prefetch_draw_state();
}

void CanvasItem::_prefetch_draw_state() const {
	_prefetch_item_state();
}

// Inline into the queue's direct call, which every item's redraw takes.
_FORCE_INLINE_ void CanvasItem::_update_callback() {
	// The item may have left the tree while the call was waiting. The flag is cleared here too, or
	// a later update would take the redraw as still pending.
	if (!is_inside_tree()) {
		pending_update = false;
		return;
	}
	// Drops the commands of the previous redraw, which the new ones would otherwise pile on top
	// of. A hidden item is cleared as well and stays empty until the showing pass asks for another
	// redraw.
	VS_SEND(canvas_item_clear(canvas_item));
	// The notices, the "draw" handlers and the script may free the item: the
	// free waits until this returns, and the redraw ends there.
	const CallOutScope scope(this);
	if (is_visible_in_tree()) {
		// Entering the tree sends no visibility notice of its own; an item that enters visible
		// gets it here, once, just before its first drawing.
		if (first_draw) {
			notification(NOTIFICATION_VISIBILITY_CHANGED);
			if (scope.freed()) {
				return;
			}
			first_draw = false;
		}
		// Opens the window in which the checked draw methods accept commands. The notification,
		// the "draw" signal and the script follow in that order, and so do the commands they
		// record. The scope is tested before each, since the one before may have freed the item.
		drawing = true;
		current_item_drawn = this;
		notification(NOTIFICATION_DRAW);
		const SceneStringNames *names = SceneStringNames::get_singleton();
		if (!scope.freed() && _has_signal_entries()) {
			emit_signal(names->draw, nullptr, 0);
		}
		if (!scope.freed() && get_script_instance()) {
			get_script_instance()->call_multilevel_reversed(names->_draw, nullptr, 0);
		}
		// Reset before the early return below: the pointer is static and would otherwise outlive
		// an item that was freed while drawing.
		current_item_drawn = nullptr;
		if (scope.freed()) {
			return;
		}
		drawing = false;
	}
	// Cleared only after the handlers have run, so the redraw counts as pending for as long as
	// they draw.
	pending_update = false;
}

// A new size needs new draw commands. A mere move does not, as the transform is applied to the
// recorded ones, so it only emits the signal.
void CanvasItem::item_rect_changed(bool p_size_changed) {
	if (p_size_changed) {
		update();
	}
	emit_signal("item_rect_changed");
}

/* Canvas membership */

void CanvasItem::_toplevel_raise_self() {
	// Nothing to raise in, either, in the last step of leaving the tree (the
	// tree's tree_changed), where the item is still inside but has no
	// viewport.
	if (!is_inside_tree() || !get_viewport()) {
		return;
	}
	int idx;
	// The index comes from the canvas layer or, without one, from the viewport: the same object
	// that _enter_canvas resets before it calls the group.
	if (canvas_layer) {
		idx = canvas_layer->get_sort_index();
	} else {
		idx = get_viewport()->gui_get_canvas_sort_index();
	}
	VS_SEND(canvas_item_set_draw_index(canvas_item, idx));
}

// Joins in one of two ways. Under a parent item, the server item hangs below the parent's and is
// ordered among its siblings. A toplevel item, or one whose parent is no CanvasItem, becomes a
// root: it hangs directly below a canvas and is ordered through a group.
void CanvasItem::_enter_canvas() {
	CanvasItem *parent_item = Object::cast_to<CanvasItem>(get_parent());
	if (parent_item && !toplevel) {
		// Copied from the parent rather than searched for, so the parent has to have joined its
		// canvas already.
		canvas_layer = parent_item->canvas_layer;
		VS_SEND(canvas_item_set_parent(canvas_item, parent_item->get_canvas_item()));
		VS_SEND(canvas_item_set_draw_index(canvas_item, get_sibling_order()));
	} else {
		Node *n = this;
		canvas_layer = nullptr;
		while (n) {
			// Assigned anew at each step, so it ends as null when a viewport is met first. For a
			// CanvasLayer holding a Viewport holding this item, the climb stops at the Viewport
			// and the outer layer does not count.
			canvas_layer = Object::cast_to<CanvasLayer>(n);
			if (canvas_layer || Object::cast_to<Viewport>(n)) {
				break;
			}
			n = n->get_parent();
		}
		RID canvas;
		if (canvas_layer) {
			canvas = canvas_layer->get_canvas();
		} else if (get_viewport() && get_viewport()->find_world_2d().is_valid()) {
			canvas = get_viewport()->find_world_2d()->get_canvas();
		}
		VS_SEND(canvas_item_set_parent(canvas_item, canvas));

		// Named after the canvas, for example "root_canvas7" for id 7, so that the roots sharing a
		// canvas are ordered together. A non-empty name also tells _moved_in_parent that this item
		// is a root.
		group = "root_canvas" + itos(canvas.get_id());
		add_to_group(group);
		if (canvas_layer) {
			canvas_layer->reset_sort_index();
		} else if (get_viewport()) {
			get_viewport()->gui_reset_canvas_sort_index();
		}
		// A newcomer can shift the order of the other roots, so the whole group takes new indices.
		// The unique flag merges repeated requests, which spares one pass per root when many enter
		// together.
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, group, "_toplevel_raise_self");
	}
	// Forgets an earlier request so that the update below is certain to queue one. At worst the
	// item is redrawn twice.
	pending_update = false;
	update();
	// Comes last, so that handlers find the layer, the group and the server parent already set.
	notification(NOTIFICATION_ENTER_CANVAS);
}

void CanvasItem::_exit_canvas() {
	// Its handlers may free the item: it leaves the canvas with its memory.
	const CallOutScope scope(this);
	// Sent while the layer is still set, so handlers can still ask about the canvas being left.
	// The second argument reverses the order: derived classes hear of it before their bases.
	notification(NOTIFICATION_EXIT_CANVAS, true);
	if (scope.freed()) {
		return;
	}
	VS_SEND(canvas_item_set_parent(canvas_item, RID()));
	canvas_layer = nullptr;
	group = "";
}

void CanvasItem::_notification_cases(int p_what) {
	switch (p_what) {
		// Sent by hand to an item outside a tree (a script may, also to the
		// children of a node leaving it): the node refuses them, and so does
		// the item, which has no tree to join or leave.
		case NOTIFICATION_ENTER_TREE: {
			if (is_inside_tree()) {
				_enter_tree_item();
			}
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			_moved_in_parent();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (is_inside_tree()) {
				_exit_tree_item();
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			// The signal hangs on the notification, so showing, hiding and the first redraw all
			// reach its listeners by the same path.
			emit_signal(SceneStringNames::get_singleton()->visibility_changed);
		} break;
	}
}

void CanvasItem::_enter_tree_item() {
	first_draw = true;
	tree_parent_item = Object::cast_to<CanvasItem>(get_parent());
	// A toplevel item is linked as well. The walks over children test the toplevel flag instead,
	// so set_as_toplevel can switch it without touching the list.
	if (CanvasItem *parent_item = tree_parent_item) {
		// Keeps the list element, with which _exit_tree_item erases the link without a search.
		C = parent_item->children_items.push_back(this);
	}
	// Linked now: the parent item entered first, and its changes reach
	// this item from here on.
	tree_visibility = _compute_tree_visibility();
	// Joining the canvas runs handlers, which may free this item (the free
	// waits until this returns, and the entry ends there) or take it out.
	const CallOutScope scope(this);
	_enter_canvas();
	if (scope.freed()) {
		return;
	}
	// Queues a transform notice for the entry itself, even if nothing moved. The tree is tested
	// again because the canvas handlers may have taken the item out, and the list test keeps it
	// from being added twice.
	if (!block_transform_notify && !xform_change.in_list() && is_inside_tree()) {
		get_tree()->add_transform_change(&xform_change);
	}
}

void CanvasItem::_moved_in_parent() {
	if (!is_inside_tree()) {
		return;
	}
	// A root has its whole group ordered anew; any other item only passes its own sibling index to
	// the server, and for that it must have a parent item.
	if (group != "") {
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, group, "_toplevel_raise_self");
	} else {
		CanvasItem *p = get_parent_item();
		FAIL_IF(!p);
		VS_SEND(canvas_item_set_draw_index(canvas_item, get_sibling_order()));
	}
}

void CanvasItem::_exit_tree_item() {
	// The tree must not keep the list entry of an item that is leaving, and get_tree() is still
	// usable at this point.
	if (xform_change.in_list()) {
		get_tree()->remove_transform_change(&xform_change);
	}
	// Unlinked before the canvas hears of the exit: its handlers may free
	// this item or its parent, or move it, so nothing of the parent is read
	// after them. The parent's changes no longer reach this item.
	if (C) {
		// C is set only when the parent was a CanvasItem on entry, and the parent is still in
		// place here, so the cast gives that same item.
		Object::cast_to<CanvasItem>(get_parent())->children_items.erase(C);
		C = nullptr;
	}
	// The parent no longer keeps the flag current, so questions asked by the exit handlers go back
	// to the walk.
	tree_visibility = TREE_VISIBILITY_WALK;
	// The cached transform includes the old parents. The next read computes it again from whatever
	// parent the item has then.
	global_invalid = true;
	_exit_canvas();
}

void CanvasItem::set_as_toplevel(bool p_toplevel) {
	if (toplevel == p_toplevel) {
		return;
	}
	// With no canvas to leave, the flag is enough: _enter_canvas and _compute_tree_visibility read
	// it on entry.
	if (!is_inside_tree()) {
		toplevel = p_toplevel;
		return;
	}
	// The canvas's handlers may free the item or take it out of the tree
	// (which it leaves as any item does): it joins no canvas then.
	const CallOutScope scope(this);
	// The item leaves under the old flag and joins again under the new one, because _enter_canvas
	// uses the flag to choose between parent and canvas.
	_exit_canvas();
	if (scope.freed()) {
		return;
	}
	toplevel = p_toplevel;
	if (!is_inside_tree()) {
		return;
	}
	// The parent's state starts or stops counting here. A shown item below a hidden parent turns
	// from HIDDEN to SHOWN when it becomes toplevel.
	_update_tree_visibility();
	// The global transform now has another parent (or none).
	global_invalid = true;
	_enter_canvas();
}

// A toplevel item reports no parent even if its node has one, which is what keeps the parent's
// transform out of get_global_transform.
CanvasItem *CanvasItem::get_parent_item() const {
	if (toplevel) {
		return nullptr;
	}
	return Object::cast_to<CanvasItem>(get_parent());
}

// Climbs until an item is toplevel or its parent is no CanvasItem, so the result is at least the
// item itself and never null.
CanvasItem *CanvasItem::get_toplevel() const {
	CanvasItem *ci = const_cast<CanvasItem *>(this);
	while (!ci->toplevel && Object::cast_to<CanvasItem>(ci->get_parent())) {
		ci = Object::cast_to<CanvasItem>(ci->get_parent());
	}
	return ci;
}

int CanvasItem::get_canvas_layer() const {
	return canvas_layer ? canvas_layer->get_layer() : 0;
}

ObjectID CanvasItem::get_canvas_layer_instance_id() const {
	return canvas_layer ? canvas_layer->get_instance_id() : 0;
}

/* Settings passed on to the server */

void CanvasItem::set_light_mask(int p_light_mask) {
	light_mask = p_light_mask;
	VS_SEND(canvas_item_set_light_mask(canvas_item, p_light_mask));
}

void CanvasItem::set_modulate(const Color &p_modulate) {
	modulate = p_modulate;
	VS_SEND(canvas_item_set_modulate(canvas_item, modulate));
}

void CanvasItem::set_self_modulate(const Color &p_self_modulate) {
	self_modulate = p_self_modulate;
	VS_SEND(canvas_item_set_self_modulate(canvas_item, self_modulate));
}

void CanvasItem::set_draw_behind_parent(bool p_enable) {
	if (behind == p_enable) {
		return;
	}
	behind = p_enable;
	VS_SEND(canvas_item_set_draw_behind_parent(canvas_item, behind));
}

void CanvasItem::set_material(const Ref<Material> &p_material) {
	if (material != p_material) {
		material = p_material;
	}
	// Sent even if the material is unchanged. A null material sends an empty RID, which takes the
	// old one off the server item.
	VS_SEND(canvas_item_set_material(canvas_item, material.is_valid() ? material->get_rid() : RID()));
}

Ref<Material> CanvasItem::get_material() const {
	return material;
}

void CanvasItem::set_use_parent_material(bool p_use_parent_material) {
	use_parent_material = p_use_parent_material;
	VS_SEND(canvas_item_set_use_parent_material(canvas_item, p_use_parent_material));
}

/* Transforms */

void CanvasItem::_notify_transform(CanvasItem *p_node) {
	// Reading a global transform validates the parents first, so below an invalid item there is no
	// valid one, apart from toplevel branches, which do not depend on it. If A holds B and B holds
	// C, reading C validates all three, the next move of A invalidates all three, and further
	// moves of A stop right here until something is read again.
	if (p_node->global_invalid) {
		return;
	}
	p_node->global_invalid = true;
	// Only items that asked for notices are queued, once each, however often they move before the
	// notice goes out.
	if (p_node->notify_transform && !p_node->xform_change.in_list() && !p_node->block_transform_notify && p_node->is_inside_tree()) {
		get_tree()->add_transform_change(&p_node->xform_change);
	}
	for (List<CanvasItem *>::Element *E = p_node->children_items.front(); E; E = E->next()) {
		CanvasItem *ci = E->get();
		// A toplevel item takes nothing from its parent's transform, so its branch stays valid.
		if (ci->toplevel) {
			continue;
		}
		_notify_transform(ci);
	}
}

Transform2D CanvasItem::get_global_transform() const {
	// Computed on demand, and the parent does the same for itself. The parent stands on the left,
	// so a point passes through the local transform first: with the parent at (100, 0) scaled by 2
	// and the item at (10, 0), the item's origin lands at (120, 0).
	if (global_invalid) {
		const CanvasItem *pi = get_parent_item();
		global_transform = pi ? pi->get_global_transform() * get_transform() : get_transform();
		global_invalid = false;
	}
	return global_transform;
}

Transform2D CanvasItem::get_global_transform_with_canvas() const {
	// The layer's transform takes the place of the viewport's canvas transform. As Camera2D writes
	// only the latter, items on a layer do not scroll with the camera.
	if (canvas_layer) {
		return canvas_layer->get_transform() * get_global_transform();
	}
	if (is_inside_tree() && get_viewport()) {
		return get_viewport()->get_canvas_transform() * get_global_transform();
	}
	return get_global_transform();
}

void CanvasItem::set_notify_transform(bool p_enable) {
	if (notify_transform == p_enable) {
		return;
	}
	notify_transform = p_enable;
	if (notify_transform && is_inside_tree()) {
		// Validates the cache, so that the next change is noticed.
		get_global_transform();
	}
}

void CanvasItem::force_update_transform() {
	FAIL_IF(!is_inside_tree());
	if (!xform_change.in_list()) {
		return;
	}
	// Taken off the list before the notice, so the tree does not send it a second time and a
	// handler that moves the item can queue a new one. Without a waiting change the method sends
	// nothing.
	get_tree()->remove_transform_change(&xform_change);
	notification(NOTIFICATION_TRANSFORM_CHANGED);
}

Transform2D CanvasItem::get_canvas_transform() const {
	FAIL_IF_V(!is_inside_tree(), Transform2D());
	if (canvas_layer) {
		return canvas_layer->get_transform();
	}
	// Asks upward until an item with a layer is found or the item chain ends, and then uses the
	// viewport's transform, or identity without a viewport.
	if (CanvasItem *p = Object::cast_to<CanvasItem>(get_parent())) {
		return p->get_canvas_transform();
	}
	return get_viewport() ? get_viewport()->get_canvas_transform() : Transform2D();
}

Transform2D CanvasItem::get_viewport_transform() const {
	FAIL_IF_V(!is_inside_tree(), Transform2D());
	Viewport *vp = get_viewport();
	// Maps canvas coordinates to the viewport's output and leaves out the item's own transform;
	// multiply by get_global_transform() to start from local points.
	if (canvas_layer) {
		return vp ? vp->get_final_transform() * canvas_layer->get_transform() : canvas_layer->get_transform();
	}
	return vp ? vp->get_final_transform() * vp->get_canvas_transform() : Transform2D();
}

Rect2 CanvasItem::get_viewport_rect() const {
	FAIL_IF_V(!is_inside_tree(), Rect2());
	return get_viewport() ? get_viewport()->get_visible_rect() : Rect2();
}

RID CanvasItem::get_canvas() const {
	FAIL_IF_V(!is_inside_tree(), RID());
	// Makes the same choice as _enter_canvas, layer first and then the viewport's world, and gives
	// an empty RID if neither has a canvas.
	if (canvas_layer) {
		return canvas_layer->get_canvas();
	}
	if (get_viewport() && get_viewport()->find_world_2d().is_valid()) {
		return get_viewport()->find_world_2d()->get_canvas();
	}
	return RID();
}

Ref<World2D> CanvasItem::get_world_2d() const {
	FAIL_IF_V(!is_inside_tree(), Ref<World2D>());
	CanvasItem *tl = get_toplevel();
	return tl->get_viewport() ? tl->get_viewport()->find_world_2d() : Ref<World2D>();
}

RID CanvasItem::get_viewport_rid() const {
	FAIL_IF_V(!is_inside_tree(), RID());
	return get_viewport() ? get_viewport()->get_viewport_rid() : RID();
}

Vector2 CanvasItem::make_canvas_position_local(const Vector2 &screen_point) const {
	FAIL_IF_V(!is_inside_tree(), screen_point);
	// Inverts the way from local to screen. With the canvas shifted by (-50, 0) and the item at
	// (100, 0), the screen point (60, 0) becomes (10, 0). Outside the tree the point comes back
	// unchanged.
	return (get_canvas_transform() * get_global_transform()).affine_inverse().xform(screen_point);
}

Ref<InputEvent> CanvasItem::make_input_local(const Ref<InputEvent> &p_event) const {
	FAIL_IF_V(p_event.is_null(), p_event);
	FAIL_IF_V(!is_inside_tree(), p_event);
	// Uses the same inverse as make_canvas_position_local, so positions in the event and converted
	// points agree.
	return p_event->xformed_by((get_canvas_transform() * get_global_transform()).affine_inverse());
}

Point2 CanvasItem::get_global_mouse_position() const {
	FAIL_IF_V(!get_viewport(), Vector2());
	// Undoes only the canvas transform, which gives canvas coordinates; get_local_mouse_position
	// takes the item's global transform off as a second step.
	return get_canvas_transform().affine_inverse().xform(get_viewport()->get_mouse_position());
}

Point2 CanvasItem::get_local_mouse_position() const {
	FAIL_IF_V(!get_viewport(), Vector2());
	return get_global_transform().affine_inverse().xform(get_global_mouse_position());
}

/* Drawing */

bool CanvasItem::_check_drawing() const {
	// Commands are accepted only while _update_callback runs the draw handlers. Anything recorded
	// at another time would vanish with the clear at the next redraw. The refusal is reported and
	// the caller simply returns.
	if (!drawing) {
		REPORT_ERROR("Method/Function Failed.");
		return false;
	}
	return true;
}

void CanvasItem::draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	VS_SEND(canvas_item_add_line(canvas_item, p_from, p_to, p_color, p_width, p_antialiased));
}

void CanvasItem::draw_polyline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	// The server takes an array of colours, so a single colour for the whole line goes in as an
	// array of one.
	Vector<Color> colors;
	colors.push_back(p_color);
	VS_SEND(canvas_item_add_polyline(canvas_item, _to_vector(p_points), colors, p_width, p_antialiased));
}

void CanvasItem::draw_polyline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	// VS_SEND evaluates its arguments only when there is a server, so without one the arrays are
	// not copied either.
	VS_SEND(canvas_item_add_polyline(canvas_item, _to_vector(p_points), _to_vector(p_colors), p_width, p_antialiased));
}

void CanvasItem::draw_multiline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	Vector<Color> colors;
	colors.push_back(p_color);
	VS_SEND(canvas_item_add_multiline(canvas_item, _to_vector(p_points), colors, p_width, p_antialiased));
}

void CanvasItem::draw_multiline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	VS_SEND(canvas_item_add_multiline(canvas_item, _to_vector(p_points), _to_vector(p_colors), p_width, p_antialiased));
}

void CanvasItem::draw_rect(const Rect2 &p_rect, const Color &p_color, bool p_filled) {
	if (!_check_drawing()) {
		return;
	}
	if (p_filled) {
		VS_SEND(canvas_item_add_rect(canvas_item, p_rect, p_color));
		return;
	}
	// The outline is four separate lines of width 1. For position (10, 20) and size (30, 40) they
	// run from (10, 20) to (40, 20) and to (10, 60), and from there and from (40, 20) to the far
	// corner (40, 60).
	const Point2 p = p_rect.position;
	const Size2 s = p_rect.size;
	VS_SEND(canvas_item_add_line(canvas_item, p, p + Vector2(s.x, 0), p_color, 1.0, false));
	VS_SEND(canvas_item_add_line(canvas_item, p, p + Vector2(0, s.y), p_color, 1.0, false));
	VS_SEND(canvas_item_add_line(canvas_item, p + Vector2(0, s.y), p + s, p_color, 1.0, false));
	VS_SEND(canvas_item_add_line(canvas_item, p + Vector2(s.x, 0), p + s, p_color, 1.0, false));
}

void CanvasItem::draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color) {
	if (!_check_drawing()) {
		return;
	}
	VS_SEND(canvas_item_add_circle(canvas_item, p_pos, p_radius, p_color));
}

void CanvasItem::draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w) {
	if (!_check_drawing()) {
		return;
	}
	FAIL_IF(p_font.is_null());
	// The font records the commands itself on this item's RID, as textures and style boxes do
	// below, so the null check has to come before the call.
	p_font->draw(canvas_item, p_pos, p_text, p_modulate, p_clip_w, Color(1, 1, 1));
}

float CanvasItem::draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next, const Color &p_modulate) {
	// Does its own check instead of calling _check_drawing because the message names the value
	// returned.
	if (!drawing) {
		REPORT_ERROR("Method/Function Failed, returning: 0");
		return 0;
	}
	// The text must be exactly one character, while the next one may be missing: "A" followed by
	// "V" passes both characters, and "A" followed by an empty string passes 0 as the next.
	FAIL_IF_V(p_char.length() != 1, 0);
	FAIL_IF_V(p_font.is_null(), 0);
	return p_font->draw_char(canvas_item, p_pos, p_char[0], p_next.length() ? p_next[0] : 0, p_modulate, false);
}

void CanvasItem::draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos, const Color &p_modulate, const Ref<Texture> &p_normal_map) {
	if (!_check_drawing()) {
		return;
	}
	FAIL_IF(p_texture.is_null());
	p_texture->draw(canvas_item, p_pos, p_modulate, false, p_normal_map);
}

void CanvasItem::draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) {
	if (!_check_drawing()) {
		return;
	}
	FAIL_IF(p_texture.is_null());
	p_texture->draw_rect(canvas_item, p_rect, p_tile, p_modulate, p_transpose, p_normal_map);
}

void CanvasItem::draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) {
	if (!_check_drawing()) {
		return;
	}
	FAIL_IF(p_texture.is_null());
	p_texture->draw_rect_region(canvas_item, p_rect, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void CanvasItem::draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect) {
	if (!_check_drawing()) {
		return;
	}
	FAIL_IF(p_style_box.is_null());
	p_style_box->draw(canvas_item, p_rect);
}

void CanvasItem::draw_primitive(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, float p_width, const Ref<Texture> &p_normal_map) {
	if (!_check_drawing()) {
		return;
	}
	// Optional textures travel as empty RIDs, and the three arrays are passed with whatever
	// lengths the caller gave; they are not compared here.
	VS_SEND(canvas_item_add_primitive(canvas_item, _to_vector(p_points), _to_vector(p_colors), _to_vector(p_uvs), _rid_of(p_texture), p_width, _rid_of(p_normal_map)));
}

void CanvasItem::draw_polygon(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	VS_SEND(canvas_item_add_polygon(canvas_item, _to_vector(p_points), _to_vector(p_colors), _to_vector(p_uvs), _rid_of(p_texture), _rid_of(p_normal_map), p_antialiased));
}

void CanvasItem::draw_colored_polygon(const PoolVector<Vector2> &p_points, const Color &p_color, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map, bool p_antialiased) {
	if (!_check_drawing()) {
		return;
	}
	Vector<Color> colors;
	colors.push_back(p_color);
	VS_SEND(canvas_item_add_polygon(canvas_item, _to_vector(p_points), colors, _to_vector(p_uvs), _rid_of(p_texture), _rid_of(p_normal_map), p_antialiased));
}

void CanvasItem::draw_mesh(const Ref<Mesh> &p_mesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map) {
	FAIL_IF(p_mesh.is_null());
	VS_SEND(canvas_item_add_mesh(canvas_item, p_mesh->get_rid(), _rid_of(p_texture), _rid_of(p_normal_map)));
}

void CanvasItem::draw_multimesh(const Ref<MultiMesh> &p_multimesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map) {
	FAIL_IF(p_multimesh.is_null());
	VS_SEND(canvas_item_add_multimesh(canvas_item, p_multimesh->get_rid(), _rid_of(p_texture), _rid_of(p_normal_map)));
}

void CanvasItem::draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale) {
	if (!_check_drawing()) {
		return;
	}
	Transform2D xform(p_rot, p_offset);
	// Scales the axes but not the origin, so the offset keeps its length. With offset (10, 0), no
	// rotation and scale (2, 2), the point (1, 0) is drawn at (12, 0).
	xform.scale_basis(p_scale);
	VS_SEND(canvas_item_add_set_transform(canvas_item, xform));
}

void CanvasItem::draw_set_transform_matrix(const Transform2D &p_matrix) {
	if (!_check_drawing()) {
		return;
	}
	VS_SEND(canvas_item_add_set_transform(canvas_item, p_matrix));
}

void CanvasItem::_bind_methods() {
	// This method and the next are bound because they are called by name: one through the canvas
	// group, the other by the fallback in _queue_update.
	ClassDB::bind_method("_toplevel_raise_self", &CanvasItem::_toplevel_raise_self);
	ClassDB::bind_method("_update_callback", &CanvasItem::_update_callback);
	ClassDB::bind_method("_edit_set_state", &CanvasItem::_edit_set_state);
	ClassDB::bind_method("_edit_get_state", &CanvasItem::_edit_get_state);
	ClassDB::bind_method("_edit_set_position", &CanvasItem::_edit_set_position);
	ClassDB::bind_method("_edit_get_position", &CanvasItem::_edit_get_position);
	ClassDB::bind_method("_edit_set_scale", &CanvasItem::_edit_set_scale);
	ClassDB::bind_method("_edit_get_scale", &CanvasItem::_edit_get_scale);
	ClassDB::bind_method("_edit_set_rect", &CanvasItem::_edit_set_rect);
	ClassDB::bind_method("_edit_get_rect", &CanvasItem::_edit_get_rect);
	ClassDB::bind_method("_edit_use_rect", &CanvasItem::_edit_use_rect);
	ClassDB::bind_method("_edit_set_rotation", &CanvasItem::_edit_set_rotation);
	ClassDB::bind_method("_edit_get_rotation", &CanvasItem::_edit_get_rotation);
	ClassDB::bind_method("_edit_use_rotation", &CanvasItem::_edit_use_rotation);
	ClassDB::bind_method("_edit_set_pivot", &CanvasItem::_edit_set_pivot);
	ClassDB::bind_method("_edit_get_pivot", &CanvasItem::_edit_get_pivot);
	ClassDB::bind_method("_edit_use_pivot", &CanvasItem::_edit_use_pivot);
	ClassDB::bind_method("get_canvas_item", &CanvasItem::get_canvas_item);
	ClassDB::bind_method("set_visible", &CanvasItem::set_visible);
	ClassDB::bind_method("is_visible", &CanvasItem::is_visible);
	ClassDB::bind_method("is_visible_in_tree", &CanvasItem::is_visible_in_tree);
	ClassDB::bind_method("show", &CanvasItem::show);
	ClassDB::bind_method("hide", &CanvasItem::hide);
	ClassDB::bind_method("update", &CanvasItem::update);
	ClassDB::bind_method("set_as_toplevel", &CanvasItem::set_as_toplevel);
	ClassDB::bind_method("is_set_as_toplevel", &CanvasItem::is_set_as_toplevel);
	ClassDB::bind_method("set_light_mask", &CanvasItem::set_light_mask);
	ClassDB::bind_method("get_light_mask", &CanvasItem::get_light_mask);
	ClassDB::bind_method("set_modulate", &CanvasItem::set_modulate);
	ClassDB::bind_method("get_modulate", &CanvasItem::get_modulate);
	ClassDB::bind_method("set_self_modulate", &CanvasItem::set_self_modulate);
	ClassDB::bind_method("get_self_modulate", &CanvasItem::get_self_modulate);
	ClassDB::bind_method("set_draw_behind_parent", &CanvasItem::set_draw_behind_parent);
	ClassDB::bind_method("is_draw_behind_parent_enabled", &CanvasItem::is_draw_behind_parent_enabled);
	ClassDB::bind_method("_set_on_top", &CanvasItem::_set_on_top);
	ClassDB::bind_method("_is_on_top", &CanvasItem::_is_on_top);

	// The values after the method pointer are defaults for its last parameters, here width 1.0 and
	// no antialiasing. They have to follow any change in the parameter list.
	ClassDB::bind_method("draw_line", &CanvasItem::draw_line, 1.0, false);
	ClassDB::bind_method("draw_polyline", &CanvasItem::draw_polyline, 1.0, false);
	ClassDB::bind_method("draw_polyline_colors", &CanvasItem::draw_polyline_colors, 1.0, false);
	ClassDB::bind_method("draw_multiline", &CanvasItem::draw_multiline, 1.0, false);
	ClassDB::bind_method("draw_multiline_colors", &CanvasItem::draw_multiline_colors, 1.0, false);
	ClassDB::bind_method("draw_rect", &CanvasItem::draw_rect, true);
	ClassDB::bind_method("draw_circle", &CanvasItem::draw_circle);
	ClassDB::bind_method("draw_string", &CanvasItem::draw_string, Color(1, 1, 1, 1), -1);
	ClassDB::bind_method("draw_char", &CanvasItem::draw_char, Color(1, 1, 1, 1));
	ClassDB::bind_method("draw_texture", &CanvasItem::draw_texture, Color(1, 1, 1, 1), Ref<Texture>());
	ClassDB::bind_method("draw_texture_rect", &CanvasItem::draw_texture_rect, Color(1, 1, 1, 1), false, Ref<Texture>());
	ClassDB::bind_method("draw_texture_rect_region", &CanvasItem::draw_texture_rect_region, Color(1, 1, 1, 1), false, Ref<Texture>(), true);
	ClassDB::bind_method("draw_style_box", &CanvasItem::draw_style_box);
	ClassDB::bind_method("draw_primitive", &CanvasItem::draw_primitive, Ref<Texture>(), 1.0, Ref<Texture>());
	ClassDB::bind_method("draw_polygon", &CanvasItem::draw_polygon, PoolVector2Array(), Ref<Texture>(), Ref<Texture>(), false);
	ClassDB::bind_method("draw_colored_polygon", &CanvasItem::draw_colored_polygon, PoolVector2Array(), Ref<Texture>(), Ref<Texture>(), false);
	ClassDB::bind_method("draw_mesh", &CanvasItem::draw_mesh, Ref<Texture>());
	ClassDB::bind_method("draw_multimesh", &CanvasItem::draw_multimesh, Ref<Texture>());
	ClassDB::bind_method("draw_set_transform", &CanvasItem::draw_set_transform);
	ClassDB::bind_method("draw_set_transform_matrix", &CanvasItem::draw_set_transform_matrix);

	ClassDB::bind_method("get_transform", &CanvasItem::get_transform);
	ClassDB::bind_method("get_global_transform", &CanvasItem::get_global_transform);
	ClassDB::bind_method("get_global_transform_with_canvas", &CanvasItem::get_global_transform_with_canvas);
	ClassDB::bind_method("get_viewport_transform", &CanvasItem::get_viewport_transform);
	ClassDB::bind_method("get_viewport_rect", &CanvasItem::get_viewport_rect);
	ClassDB::bind_method("get_canvas_transform", &CanvasItem::get_canvas_transform);
	ClassDB::bind_method("get_local_mouse_position", &CanvasItem::get_local_mouse_position);
	ClassDB::bind_method("get_global_mouse_position", &CanvasItem::get_global_mouse_position);
	ClassDB::bind_method("get_canvas", &CanvasItem::get_canvas);
	ClassDB::bind_method("get_world_2d", &CanvasItem::get_world_2d);
	ClassDB::bind_method("set_material", &CanvasItem::set_material);
	ClassDB::bind_method("get_material", &CanvasItem::get_material);
	ClassDB::bind_method("set_use_parent_material", &CanvasItem::set_use_parent_material);
	ClassDB::bind_method("get_use_parent_material", &CanvasItem::get_use_parent_material);
	ClassDB::bind_method("set_notify_local_transform", &CanvasItem::set_notify_local_transform);
	ClassDB::bind_method("is_local_transform_notification_enabled", &CanvasItem::is_local_transform_notification_enabled);
	ClassDB::bind_method("set_notify_transform", &CanvasItem::set_notify_transform);
	ClassDB::bind_method("is_transform_notification_enabled", &CanvasItem::is_transform_notification_enabled);
	ClassDB::bind_method("force_update_transform", &CanvasItem::force_update_transform);
	ClassDB::bind_method("make_canvas_position_local", &CanvasItem::make_canvas_position_local);
	ClassDB::bind_method("make_input_local", &CanvasItem::make_input_local);

	// Each name here is emitted somewhere above; a renamed signal has to change in both places.
	ADD_SIGNAL(MethodInfo("draw"));
	ADD_SIGNAL(MethodInfo("visibility_changed"));
	ADD_SIGNAL(MethodInfo("hide"));
	ADD_SIGNAL(MethodInfo("item_rect_changed"));

	ADD_GROUP("Visibility", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "self_modulate"), "set_self_modulate", "get_self_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_behind_parent"), "set_draw_behind_parent", "is_draw_behind_parent_enabled");
	// Usage 0 keeps this property out of saved scenes and out of the inspector, while it can still
	// be set and read by name.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_on_top", PROPERTY_HINT_NONE, "", 0), "_set_on_top", "_is_on_top");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_light_mask", "get_light_mask");
	ADD_GROUP("Material", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,CanvasItemMaterial"), "set_material", "get_material");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_parent_material"), "set_use_parent_material", "get_use_parent_material");

	BIND_CONSTANT(BLEND_MODE_MIX);
	BIND_CONSTANT(BLEND_MODE_ADD);
	BIND_CONSTANT(BLEND_MODE_SUB);
	BIND_CONSTANT(BLEND_MODE_MUL);
	BIND_CONSTANT(BLEND_MODE_PREMULT_ALPHA);
	BIND_CONSTANT(BLEND_MODE_DISABLED);

	BIND_CONSTANT(NOTIFICATION_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_DRAW);
	BIND_CONSTANT(NOTIFICATION_VISIBILITY_CHANGED);
	BIND_CONSTANT(NOTIFICATION_ENTER_CANVAS);
	BIND_CONSTANT(NOTIFICATION_EXIT_CANVAS);
}

CanvasItem::CanvasItem() :
		xform_change(this) {
	// Without a server the RID stays empty, which the destructor tests before freeing.
	if (DodazoRuzudu::get_singleton()) {
		canvas_item = DodazoRuzudu::get_singleton()->canvas_item_create();
	}
}

CanvasItem::~CanvasItem() {
	// A queued direct call holds a plain pointer to this item and would run on freed memory. The
	// fallback call goes by instance id and needs no cancelling.
	if (MessageQueue *queue = MessageQueue::get_singleton()) {
		queue->cancel_direct_calls(redraw_ticket, this);
	}
	// The server is looked up again because it may be gone by the time the last items are
	// destroyed.
	if (canvas_item.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(canvas_item);
	}
	// Any remaining list elements unlink themselves as members are destroyed.
}
