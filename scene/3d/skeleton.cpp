/*
 * Computes one transform per bone from parent links, rests and poses, and hands the results to
 * DodazoRuzudu. Edits such as set_bone_pose go through _make_dirty, which queues a single
 * NOTIFICATION_UPDATE_SKELETON; its handler sorts the bones parents first, renews the inverse
 * rests if they are flagged, then works out global poses, sends them on and moves the bound nodes.
 * get_bone_global_pose and get_bone_transform run that update at once when it is pending.
 * Properties named "bones/N/field" reach the same setters, and a bone's name must come before its
 * other fields because it creates the bone. The last part finds physical bones by instance id or
 * in the node subtree and switches their simulation.
 */
#include "scene/3d/skeleton.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "scene/3d/physical_bone.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

Skeleton::Skeleton() {
	skeleton = DodazoRuzudu::get_singleton()->skeleton_create();
	// The TRANSFORM_CHANGED case of _notification depends on this request; without it the world
	// transform would be sent only on entering the world.
	set_notify_transform(true);
}

Skeleton::~Skeleton() {
	DodazoRuzudu::get_singleton()->free(skeleton);
}

// The flag keeps many edits in a row down to one queued message. It stays set until the update has
// run, whether from the queue or from a getter that could not wait.
void Skeleton::_make_dirty() {
	if (dirty) {
		return;
	}
	MessageQueue::get_singleton()->push_notification(this, NOTIFICATION_UPDATE_SKELETON);
	dirty = true;
}

// Needs sort_index up to date and the parent below the bone count, both of which
// _update_process_order provides. With the order 2, 0, 1 and bone 2 as parent of bone 0, bone 0 at
// position 1 finds its parent at 0 and gets true. A bone that is its own parent sits at its own
// position and gets false.
bool Skeleton::_parent_in_order(const Bone *p_bones, const Bone &p_bone, int p_position) {
	return p_bone.parent >= 0 && p_bones[p_bone.parent].sort_index < p_position;
}

// A parent index past the end reads as no parent, since set_bone_parent accepts such an index and
// the sort may not have reset it yet. The self link is returned as it is, so callers have to stop
// on it themselves.
int Skeleton::_walk_parent(int p_bone) const {
	const int parent = bones[p_bone].parent;
	return parent < bones.size() ? parent : -1;
}

bool Skeleton::_has_parent_cycle() const {
	// 0: not seen, 1: on the walk in progress, 2: leads to a root.
	const int len = bones.size();
	Vector<uint8_t> state;
	// Failing to get memory counts as a cycle, which gives the sort its lower pass limit.
	FAIL_IF_V(state.resize(len) != OK, true);
	uint8_t *st = state.ptrw();
	for (int i = 0; i < len; i++) {
		st[i] = 0;
	}
	for (int i = 0; i < len; i++) {
		int cur = i;
		// A bone that is its own parent never moves in the sort: no cycle.
		while (cur >= 0 && st[cur] == 0) {
			st[cur] = 1;
			const int parent = _walk_parent(cur);
			cur = parent == cur ? -1 : parent;
		}
		// The walk stopped on a bone marked 1, so it met itself. With parents 0 to 1, 1 to 2 and 2
		// to 0, the walk from 0 marks all three and comes back to 0.
		const bool cycle = cur >= 0 && st[cur] == 1;
		// Marks the finished walk as 2, so a later walk that runs into it stops there without
		// taking it for a loop. Each bone is marked once, which keeps the search linear in the
		// bone count.
		for (int walk = i; walk >= 0 && st[walk] == 1;) {
			st[walk] = 2;
			const int parent = _walk_parent(walk);
			walk = parent == walk ? -1 : parent;
		}
		if (cycle) {
			return true;
		}
	}
	return false;
}

void Skeleton::_update_process_order() {
	if (!process_order_dirty) {
		return;
	}
	const int len = bones.size();
	Bone *bonesptr = bones.ptrw();
	FAIL_IF(process_order.resize(len) != OK);
	int *order = process_order.ptrw();
	for (int i = 0; i < len; i++) {
		// By now the parent has to exist: the link is overwritten with -1 for good, and adding the
		// bone afterwards does not bring it back.
		if (bonesptr[i].parent >= len) {
			REPORT_ERROR("Bone " + itos(i) + " has invalid parent: " + itos(bonesptr[i].parent));
			bonesptr[i].parent = -1;
		}
		order[i] = i;
		bonesptr[i].sort_index = i;
	}
	// Moves a parent found after its child to the child's place. On a forest
	// every pass settles at least one more level, so the passes end; parent
	// links that form a cycle swap for ever, so they are found first, in one
	// walk, and the sort then stops after as many passes as there are bones
	// (n * n passes of n steps would hang a large file for hours).
	const bool cyclic = _has_parent_cycle();
	const int max_passes = cyclic ? len : len * len;
	for (int pass = 0; pass < max_passes; pass++) {
		bool swapped = false;
		for (int i = 0; i < len; i++) {
			const int parent_idx = bonesptr[order[i]].parent;
			if (parent_idx < 0) {
				continue;
			}
			const int parent_order = bonesptr[parent_idx].sort_index;
			// Example: bone 0 has parent 2, bone 1 has parent 0, bone 2 is a root. Position 0
			// swaps bones 0 and 2, giving 2, 1, 0; position 1 then swaps bones 1 and 0, giving 2,
			// 0, 1. The second pass swaps nothing and the sort ends.
			if (parent_order > i) {
				// sort_index is the inverse of order, so both entries change together with the
				// swap. They are written first because order[i] names another bone once the swap
				// is done.
				bonesptr[order[i]].sort_index = parent_order;
				bonesptr[parent_idx].sort_index = i;
				SWAP(order[i], order[parent_order]);
				swapped = true;
			}
		}
		if (!swapped) {
			break;
		}
	}
	if (cyclic) {
		REPORT_ERROR("Skeleton parenthood graph is cyclic");
	}
	// Cleared for a cyclic graph too, so the error is reported once per change and not at each
	// update.
	process_order_dirty = false;
}

void Skeleton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD:
		case NOTIFICATION_TRANSFORM_CHANGED: {
			DodazoRuzudu::get_singleton()->skeleton_set_world_transform(skeleton, use_bones_in_world_transform, get_global_transform());
		} break;
		case NOTIFICATION_UPDATE_SKELETON: {
			DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
			Bone *bonesptr = bones.ptrw();
			const int len = bones.size();
			vs->skeleton_allocate(skeleton, len, false);
			// Has to run before the passes below: it resets parents out of range and gives the
			// order in which a parent's value is ready before its child's.
			_update_process_order();
			const int *order = process_order.ptr();

			// A parent counts only when it comes earlier in the order, so its
			// value is this pass's. Only a link that closes a loop (a bone its
			// own parent, or the link where the order breaks a cycle) points
			// later: that bone counts as a root, or each update would multiply
			// the last one's value into its own until it is no number.
			if (rest_global_inverse_dirty) {
				// This pass leaves the global rest itself in rest_global_inverse, and only the
				// next loop inverts it. Inverting here would make a child multiply its parent's
				// inverse. With a parent rest at x 1 and a child rest at x 2, the child holds 3
				// after this loop and -3 after the next.
				for (int i = 0; i < len; i++) {
					Bone &b = bonesptr[order[i]];
					b.rest_global_inverse = _parent_in_order(bonesptr, b, i) ? bonesptr[b.parent].rest_global_inverse * b.rest : b.rest;
				}
				for (int i = 0; i < len; i++) {
					bonesptr[order[i]].rest_global_inverse.affine_invert();
				}
				rest_global_inverse_dirty = false;
			}

			for (int i = 0; i < len; i++) {
				const int index = order[i];
				Bone &b = bonesptr[index];
				const bool has_parent = _parent_in_order(bonesptr, b, i);
				// A disabled rest drops out of the product, and a disabled bone drops its pose and
				// custom pose. With the parent at x 1, a rest of 2 and a pose of 3, the bone lands
				// at 6; with the rest disabled at 4, with the bone disabled at 3, and with both at
				// 1.
				if (b.disable_rest) {
					if (b.enabled) {
						const Transform pose = b.custom_pose_enable ? b.custom_pose * b.pose : b.pose;
						b.pose_global = has_parent ? bonesptr[b.parent].pose_global * pose : pose;
					} else {
						b.pose_global = has_parent ? bonesptr[b.parent].pose_global : Transform();
					}
				} else {
					if (b.enabled) {
						const Transform pose = b.custom_pose_enable ? b.custom_pose * b.pose : b.pose;
						b.pose_global = has_parent ? bonesptr[b.parent].pose_global * (b.rest * pose) : b.rest * pose;
					} else {
						b.pose_global = has_parent ? bonesptr[b.parent].pose_global * b.rest : b.rest;
					}
				}
				// The inverse rest takes out the position the mesh was bound in. When a bone and
				// its ancestors use their rests and have identity poses, this is the identity and
				// the skin stays where it was modelled.
				b.transform_final = b.pose_global * b.rest_global_inverse;
				// The server is given the bone index, not the position i: sorting affects only the
				// order of calculation.
				vs->skeleton_bone_set_transform(skeleton, index, b.transform_final);

				// Bound nodes are held by id, so one that has been freed is passed over here. They
				// receive the pose in the skeleton's space as their local transform, which puts a
				// direct child of the skeleton on the bone.
				for (List<uint32_t>::Element *E = b.nodes_bound.front(); E; E = E->next()) {
					Object *obj = ObjectDB::get_instance(ObjectID(E->get()));
					CONTINUE_IF(!obj);
					Spatial *sp = Object::cast_to<Spatial>(obj);
					CONTINUE_IF(!sp);
					sp->set_transform(b.pose_global);
				}
			}
			dirty = false;
		} break;
	}
}

// The new bone's index is the count before the call. Refused names leave the list unchanged, and
// since duplicates are refused, find_bone has at most one match.
void Skeleton::add_bone(const String &p_name) {
	FAIL_IF(p_name == "" || p_name.find(":") != -1 || p_name.find("/") != -1);
	for (int i = 0; i < bones.size(); i++) {
		FAIL_IF(bones[i].name == p_name);
	}
	Bone b;
	b.name = p_name;
	bones.push_back(b);
	process_order_dirty = true;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

int Skeleton::find_bone(const String &p_name) const {
	for (int i = 0; i < bones.size(); i++) {
		if (bones[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

String Skeleton::get_bone_name(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), "");
	return bones[p_bone].name;
}

// True for an ancestor at any distance, not only the direct parent. With bone 2 under 1 and 1
// under 0, the arguments (2, 0) give true, while (0, 2) and (2, 2) give false.
bool Skeleton::is_bone_parent_of(int p_bone, int p_parent_bone_id) const {
	FAIL_INDEX_V(p_bone, bones.size(), false);
	// Bounded by the bone count: a cycle of parents ends the walk there.
	int parent_of_bone = _walk_parent(p_bone);
	for (int steps = 0; parent_of_bone != -1 && steps < bones.size(); steps++) {
		if (parent_of_bone == p_parent_bone_id) {
			return true;
		}
		parent_of_bone = _walk_parent(parent_of_bone);
	}
	return false;
}

void Skeleton::set_bone_parent(int p_bone, int p_parent) {
	FAIL_INDEX(p_bone, bones.size());
	// Only the lower bound is checked, so a bone may name a parent that is added later. An index
	// still out of range is reset when the order is next built, and a cycle is reported there.
	FAIL_IF(p_parent != -1 && (p_parent < 0));
	bones.write_proxy[p_bone].parent = p_parent;
	process_order_dirty = true;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

int Skeleton::get_bone_parent(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), -1);
	return bones[p_bone].parent;
}

// Makes the bone a root without moving its rest, by folding the rests of its ancestors into its
// own.
void Skeleton::unparent_bone_and_rest(int p_bone) {
	FAIL_INDEX(p_bone, bones.size());
	_update_process_order();
	Bone *bonesptr = bones.ptrw();
	// Each ancestor once: a loop of parents ends the walk where it comes
	// back (a bone its own parent has no ancestor).
	Vector<bool> seen;
	FAIL_IF(seen.resize(bones.size()) != OK);
	bool *seenptr = seen.ptrw();
	for (int i = 0; i < bones.size(); i++) {
		seenptr[i] = false;
	}
	seenptr[p_bone] = true;
	for (int parent = _walk_parent(p_bone); parent >= 0 && !seenptr[parent]; parent = _walk_parent(parent)) {
		seenptr[parent] = true;
		// The nearest ancestor is applied first and each farther one goes on the left, as in the
		// update's product. With rests at x 1 for the bone, 2 for its parent and 4 above that, the
		// rest becomes 3 and then 7.
		bonesptr[p_bone].rest = bonesptr[parent].rest * bonesptr[p_bone].rest;
	}
	bonesptr[p_bone].parent = -1;
	// For a chain that ends at a root, the folded rest equals the bone's former global rest. The
	// bones below therefore keep valid inverses, and rest_global_inverse_dirty need not be raised.
	bonesptr[p_bone].rest_global_inverse = bonesptr[p_bone].rest.affine_inverse();
	process_order_dirty = true;
	_make_dirty();
}

// A rest or pose that is no number is refused where it is given: it would
// reach every bone below it and the skinned meshes drawn with them.
static bool _bone_transform_is_finite(const Transform &p_t) {
	return is_finite(p_t);
}

void Skeleton::set_bone_rest(int p_bone, const Transform &p_rest) {
	FAIL_INDEX(p_bone, bones.size());
	FAIL_IF(!_bone_transform_is_finite(p_rest));
	bones.write_proxy[p_bone].rest = p_rest;
	// The inverse rests of the bones below contain this rest, so the whole set is computed again.
	rest_global_inverse_dirty = true;
	_make_dirty();
}

Transform Skeleton::get_bone_rest(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].rest;
}

void Skeleton::set_bone_disable_rest(int p_bone, bool p_disable) {
	FAIL_INDEX(p_bone, bones.size());
	bones.write_proxy[p_bone].disable_rest = p_disable;
}

bool Skeleton::is_bone_rest_disabled(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].disable_rest;
}

void Skeleton::set_bone_enabled(int p_bone, bool p_enabled) {
	FAIL_INDEX(p_bone, bones.size());
	bones.write_proxy[p_bone].enabled = p_enabled;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

bool Skeleton::is_bone_enabled(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].enabled;
}

// The update does not read this flag, so changing it queues nothing.
void Skeleton::set_bone_ignore_animation(int p_bone, bool p_ignore) {
	FAIL_INDEX(p_bone, bones.size());
	bones.write_proxy[p_bone].ignore_animation = p_ignore;
}

bool Skeleton::is_bone_ignore_animation(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].ignore_animation;
}

void Skeleton::set_bone_pose(int p_bone, const Transform &p_pose) {
	FAIL_INDEX(p_bone, bones.size());
	FAIL_IF(!_bone_transform_is_finite(p_pose));
	// A pose set outside the tree is refused, and set_bone_global_pose inherits this condition.
	// Rests and custom poses have no such limit.
	FAIL_IF(!is_inside_tree());
	bones.write_proxy[p_bone].pose = p_pose;
	_make_dirty();
}

Transform Skeleton::get_bone_pose(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].pose;
}

void Skeleton::set_bone_custom_pose(int p_bone, const Transform &p_custom_pose) {
	FAIL_INDEX(p_bone, bones.size());
	FAIL_IF(!_bone_transform_is_finite(p_custom_pose));
	Bone &b = bones.write_proxy[p_bone];
	// An identity custom pose switches the extra multiplication off, so passing Transform() is the
	// way to clear it.
	b.custom_pose_enable = (p_custom_pose != Transform());
	b.custom_pose = p_custom_pose;
	_make_dirty();
}

Transform Skeleton::get_bone_custom_pose(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Transform());
	return bones[p_bone].custom_pose;
}

Transform Skeleton::get_bone_global_pose(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Transform());
	// A pending update would make pose_global stale, so it runs now; the cast is needed because it
	// writes the cached fields. The message already in the queue still arrives and repeats the
	// work.
	if (dirty) {
		const_cast<Skeleton *>(this)->notification(NOTIFICATION_UPDATE_SKELETON);
	}
	return bones[p_bone].pose_global;
}

void Skeleton::set_bone_global_pose(int p_bone, const Transform &p_pose) {
	FAIL_INDEX(p_bone, bones.size());
	const int parent = _walk_parent(p_bone);
	if (parent == -1) {
		set_bone_pose(p_bone, bones[p_bone].rest_global_inverse * p_pose);
	} else {
		// Solves parent global * rest * pose for the pose. With the parent at x 5, a rest of 2 and
		// a target of 10, the pose is 3. Reading the parent may run a full update, and the setter
		// marks the skeleton dirty again, so a series of these calls can cost one update each.
		set_bone_pose(p_bone, bones[p_bone].rest.affine_inverse() * (get_bone_global_pose(parent).affine_inverse() * p_pose));
	}
}

Transform Skeleton::get_bone_transform(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Transform());
	if (dirty) {
		const_cast<Skeleton *>(this)->notification(NOTIFICATION_UPDATE_SKELETON);
	}
	// The same product as transform_final in the update.
	return bones[p_bone].pose_global * bones[p_bone].rest_global_inverse;
}

// Takes a position in the order and returns the bone there: with the order 2, 0, 1, position 0
// gives bone 2.
int Skeleton::get_process_order(int p_idx) {
	FAIL_INDEX_V(p_idx, bones.size(), -1);
	_update_process_order();
	return process_order[p_idx];
}

// Turns rests given in the skeleton's space into rests relative to the parent. A second call would
// take the parent's rest out again.
void Skeleton::localize_rests() {
	_update_process_order();
	// Children go first, while their parent's rest is still in the skeleton's space. For a chain
	// at x 1, 3 and 6, the last becomes 3 and then the middle 2; starting from the root would make
	// the middle 2 first and the last 4. set_bone_rest leaves the order alone, so it stays valid
	// during the loop.
	for (int i = bones.size() - 1; i >= 0; i--) {
		const int idx = process_order[i];
		const int parent = bones[idx].parent;
		if (parent >= 0) {
			set_bone_rest(idx, bones[parent].rest.affine_inverse() * bones[idx].rest);
		}
	}
}

void Skeleton::clear_bones() {
	bones.clear();
	process_order_dirty = true;
	rest_global_inverse_dirty = true;
	_make_dirty();
}

// Binding twice has no further effect. No update is queued here, so the node is first placed when
// the next one runs.
void Skeleton::bind_child_node_to_bone(int p_bone, Node *p_node) {
	FAIL_NULL(p_node);
	FAIL_INDEX(p_bone, bones.size());
	const uint32_t id = uint32_t(p_node->get_instance_id());
	List<uint32_t> &bound = bones.write_proxy[p_bone].nodes_bound;
	for (const List<uint32_t>::Element *E = bound.front(); E; E = E->next()) {
		if (E->get() == id) {
			return;
		}
	}
	bound.push_back(id);
}

void Skeleton::unbind_child_node_from_bone(int p_bone, Node *p_node) {
	FAIL_NULL(p_node);
	FAIL_INDEX(p_bone, bones.size());
	List<uint32_t> &bound = bones.write_proxy[p_bone].nodes_bound;
	if (bound.empty()) {
		return;
	}
	bound.erase(uint32_t(p_node->get_instance_id()));
}

void Skeleton::get_bound_child_nodes_to_bone(int p_bone, List<Node *> *r_bound) const {
	FAIL_INDEX(p_bone, bones.size());
	for (const List<uint32_t>::Element *E = bones[p_bone].nodes_bound.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(ObjectID(E->get()));
		// The id of a freed node is skipped but stays in the bone's list.
		CONTINUE_IF(!obj);
		r_bound->push_back(Object::cast_to<Node>(obj));
	}
}

Array Skeleton::_get_bound_child_nodes_to_bone(int p_bone) const {
	List<Node *> bound;
	get_bound_child_nodes_to_bone(p_bone, &bound);
	Array nodes;
	for (List<Node *>::Element *E = bound.front(); E; E = E->next()) {
		nodes.push_back(E->get());
	}
	return nodes;
}

void Skeleton::set_use_bones_in_world_transform(bool p_enable) {
	use_bones_in_world_transform = p_enable;
	// Outside the tree only the flag is kept; NOTIFICATION_ENTER_WORLD sends it along with the
	// transform.
	if (is_inside_tree()) {
		DodazoRuzudu::get_singleton()->skeleton_set_world_transform(skeleton, use_bones_in_world_transform, get_global_transform());
	}
}

// "bones/N/field": the index, or -2 when the name has no well-formed
// decimal index. Digits are bounded first, so a huge N from a file never
// becomes a size or wraps into range.
static int _skeleton_property_bone(const String &p_path, String &r_what) {
	const String digits = p_path.get_slicec('/', 1);
	r_what = p_path.get_slicec('/', 2);
	// Nine digits always fit an int, as 999999999 is below 2147483647, while ten might not.
	if (digits.empty() || digits.length() > 9) {
		return -2;
	}
	for (int i = 0; i < digits.length(); i++) {
		// A leading minus is let through when a digit follows, so "-1" becomes -1 and the callers'
		// index checks refuse it.
		if ((digits[i] < '0' || digits[i] > '9') && !(i == 0 && digits[i] == '-' && digits.length() > 1)) {
			return -2;
		}
	}
	return digits.to_int();
}

bool Skeleton::_set(const StringName &p_path, const Variant &p_value) {
	const String path = p_path;
	if (!path.begins_with("bones/")) {
		return false;
	}
	String what;
	const int which = _skeleton_property_bone(path, what);
	// The index just past the end creates the bone: with three bones, "bones/3/name" adds the
	// fourth and "bones/5/name" is refused. For a bone that exists, "name" matches no branch below
	// and returns false, so it can't be renamed this way.
	if (which == bones.size() && what == "name") {
		if (bones.size() >= MAX_BONES) {
			REPORT_ERROR("A skeleton holds at most " + itos(MAX_BONES) + " bones; bone \"" + String(p_value) + "\" not added.");
			// True marks the property as handled, though no bone was added.
			return true;
		}
		add_bone(p_value);
		return true;
	}
	FAIL_INDEX_V(which, bones.size(), false);
	if (what == "parent") {
		set_bone_parent(which, p_value);
	} else if (what == "rest") {
		set_bone_rest(which, p_value);
	} else if (what == "enabled") {
		set_bone_enabled(which, p_value);
	} else if (what == "pose") {
		set_bone_pose(which, p_value);
	} else if (what == "bound_children") {
		// The paths are relative to this node and can be resolved only inside the tree; outside it
		// the present list is kept. Inside, the new list replaces the old one, and empty or
		// unresolved paths are left out.
		if (is_inside_tree()) {
			const Array children = p_value;
			bones.write_proxy[which].nodes_bound.clear();
			for (int i = 0; i < children.size(); i++) {
				const NodePath npath = children[i];
				CONTINUE_IF(npath.operator String() == "");
				Node *node = get_node(npath);
				CONTINUE_IF(!node);
				bind_child_node_to_bone(which, node);
			}
		}
	} else {
		return false;
	}
	return true;
}

bool Skeleton::_get(const StringName &p_path, Variant &r_ret) const {
	const String path = p_path;
	if (!path.begins_with("bones/")) {
		return false;
	}
	String what;
	const int which = _skeleton_property_bone(path, what);
	FAIL_INDEX_V(which, bones.size(), false);
	if (what == "name") {
		r_ret = get_bone_name(which);
	} else if (what == "parent") {
		r_ret = get_bone_parent(which);
	} else if (what == "rest") {
		r_ret = get_bone_rest(which);
	} else if (what == "enabled") {
		r_ret = is_bone_enabled(which);
	} else if (what == "pose") {
		r_ret = get_bone_pose(which);
	} else if (what == "bound_children") {
		Array children;
		for (const List<uint32_t>::Element *E = bones[which].nodes_bound.front(); E; E = E->next()) {
			Object *obj = ObjectDB::get_instance(ObjectID(E->get()));
			CONTINUE_IF(!obj);
			Node *node = Object::cast_to<Node>(obj);
			CONTINUE_IF(!node);
			// Stored as a path from this node, the form _set resolves again.
			children.push_back(get_path_to(node));
		}
		r_ret = children;
	} else {
		return false;
	}
	return true;
}

void Skeleton::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < bones.size(); i++) {
		const String prep = "bones/" + itos(i) + "/";
		// The name has to stay first in each group and the bones in ascending order, because _set
		// creates a bone from its name and refuses the other fields before that.
		p_list->push_back(PropertyInfo(Variant::STRING, prep + "name"));
		p_list->push_back(PropertyInfo(Variant::INT, prep + "parent", PROPERTY_HINT_RANGE, "-1," + itos(bones.size() - 1) + ",1"));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prep + "rest"));
		p_list->push_back(PropertyInfo(Variant::BOOL, prep + "enabled"));
		p_list->push_back(PropertyInfo(Variant::TRANSFORM, prep + "pose", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::ARRAY, prep + "bound_children"));
	}
}

// Physical bones.

PhysicalBone *Skeleton::get_physical_bone(int p_bone) {
	FAIL_INDEX_V(p_bone, bones.size(), nullptr);
	return Object::cast_to<PhysicalBone>(ObjectDB::get_instance(bones[p_bone].physical_bone));
}

void Skeleton::bind_physical_bone_to_bone(int p_bone, PhysicalBone *p_physical_bone) {
	FAIL_INDEX(p_bone, bones.size());
	// A bone holds one physical bone, and 0 means none. Only the id is tested, so a taken place
	// must be unbound first even if its object is gone.
	FAIL_IF(bones[p_bone].physical_bone);
	FAIL_IF(!p_physical_bone);
	bones.write_proxy[p_bone].physical_bone = p_physical_bone->get_instance_id();
	// A change here can alter the nearest physical ancestor of other bones, so the cache is
	// rebuilt for the whole skeleton.
	_rebuild_physical_bones_cache();
}

void Skeleton::unbind_physical_bone_from_bone(int p_bone) {
	FAIL_INDEX(p_bone, bones.size());
	bones.write_proxy[p_bone].physical_bone = 0;
	_rebuild_physical_bones_cache();
}

PhysicalBone *Skeleton::get_physical_bone_parent(int p_bone) {
	FAIL_INDEX_V(p_bone, bones.size(), nullptr);
	// When the cached id no longer gives a physical bone, the parents are walked instead.
	if (PhysicalBone *cached = Object::cast_to<PhysicalBone>(ObjectDB::get_instance(bones[p_bone].cache_parent_physical_bone))) {
		return cached;
	}
	return _get_physical_bone_parent(p_bone);
}

PhysicalBone *Skeleton::_get_physical_bone_parent(int p_bone) {
	FAIL_INDEX_V(p_bone, bones.size(), nullptr);
	// Up the parents, bounded by the bone count: a cycle ends the walk, and
	// one that comes back to this bone finds none (a bone is not its own
	// parent, and a joint to itself is refused by the server).
	int parent = _walk_parent(p_bone);
	for (int steps = 0; parent >= 0 && parent != p_bone && steps < bones.size(); steps++) {
		// Bones without a physical bone are stepped over, so the result is the nearest ancestor
		// that has one.
		if (PhysicalBone *pb = Object::cast_to<PhysicalBone>(ObjectDB::get_instance(bones[parent].physical_bone))) {
			return pb;
		}
		parent = _walk_parent(parent);
	}
	return nullptr;
}

void Skeleton::_rebuild_physical_bones_cache() {
	for (int i = 0; i < bones.size(); i++) {
		PhysicalBone *parent_pb = _get_physical_bone_parent(i);
		const ObjectID parent_id = parent_pb ? parent_pb->get_instance_id() : 0;
		if (parent_id == bones[i].physical_bone) {
			continue;
		}
		bones.write_proxy[i].cache_parent_physical_bone = parent_id;
		// Called after the cached id is written, so that a lookup made from the callback finds the
		// new parent.
		if (PhysicalBone *own = Object::cast_to<PhysicalBone>(ObjectDB::get_instance(bones[i].physical_bone))) {
			own->_on_bone_parent_changed();
		}
	}
}

// Gathers the descendants without p_node itself, last child first and each node after its own
// descendants: children A, holding A1, and B give B, A1, A. The list holds plain pointers, so it
// is good only while those nodes live.
void Skeleton::_collect_subtree(Node *p_node, Vector<Node *> &r_nodes) const {
	for (int i = p_node->get_child_count() - 1; i >= 0; i--) {
		Node *child = p_node->get_child(i);
		_collect_subtree(child, r_nodes);
		r_nodes.push_back(child);
	}
}

void Skeleton::physical_bones_start_simulation_on(const Array &p_bones) {
	Vector<int> sim_bones;
	// An empty list stands for bone 0 and all that hangs from it.
	if (p_bones.size() == 0) {
		sim_bones.push_back(0);
	} else {
		for (int i = p_bones.size() - 1; i >= 0; i--) {
			// Entries that are not strings and names that match no bone are dropped. If nothing
			// remains, no bone counts as simulated and every physical bone below becomes static.
			if (p_bones[i].get_type() != Variant::STRING) {
				continue;
			}
			const int bone = find_bone(p_bones[i]);
			if (bone >= 0) {
				sim_bones.push_back(bone);
			}
		}
	}
	Vector<Node *> nodes;
	_collect_subtree(this, nodes);
	for (int n = 0; n < nodes.size(); n++) {
		PhysicalBone *pb = Object::cast_to<PhysicalBone>(nodes[n]);
		if (!pb) {
			continue;
		}
		const int b = pb->get_bone_id();
		bool simulated = false;
		for (int i = sim_bones.size() - 1; i >= 0 && !simulated; i--) {
			// A listed bone takes its descendants with it: with hand under arm under hip, listing
			// arm simulates arm and hand and leaves hip static. The range test comes first because
			// a physical bone may carry an id that is no index here.
			simulated = sim_bones[i] == b || (b >= 0 && b < bones.size() && is_bone_parent_of(b, sim_bones[i]));
		}
		pb->set_simulate_physics(true);
		pb->set_static_body(!simulated);
	}
}

void Skeleton::physical_bones_stop_simulation() {
	Vector<Node *> nodes;
	_collect_subtree(this, nodes);
	for (int n = 0; n < nodes.size(); n++) {
		if (PhysicalBone *pb = Object::cast_to<PhysicalBone>(nodes[n])) {
			pb->set_simulate_physics(false);
			// Also takes back the static state that starting gave to bones outside the list.
			pb->set_static_body(false);
		}
	}
}

static void _skeleton_bodies_exception(Skeleton *p_skeleton, const Vector<Node *> &p_nodes, RID p_exception, bool p_add) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	for (int n = 0; ps && n < p_nodes.size(); n++) {
		// Applies to any physics body below the skeleton, not only to physical bones. Without a
		// physics server the loop does not run.
		if (PhysicsBody *body = Object::cast_to<PhysicsBody>(p_nodes[n])) {
			if (p_add) {
				ps->body_add_collision_exception(body->get_rid(), p_exception);
			} else {
				ps->body_remove_collision_exception(body->get_rid(), p_exception);
			}
		}
	}
}

void Skeleton::physical_bones_add_collision_exception(RID p_exception) {
	Vector<Node *> nodes;
	_collect_subtree(this, nodes);
	_skeleton_bodies_exception(this, nodes, p_exception, true);
}

void Skeleton::physical_bones_remove_collision_exception(RID p_exception) {
	Vector<Node *> nodes;
	_collect_subtree(this, nodes);
	_skeleton_bodies_exception(this, nodes, p_exception, false);
}

void Skeleton::_bind_methods() {
	ClassDB::bind_method("add_bone", &Skeleton::add_bone);
	ClassDB::bind_method("find_bone", &Skeleton::find_bone);
	ClassDB::bind_method("get_bone_name", &Skeleton::get_bone_name);
	ClassDB::bind_method("get_bone_parent", &Skeleton::get_bone_parent);
	ClassDB::bind_method("set_bone_parent", &Skeleton::set_bone_parent);
	ClassDB::bind_method("get_bone_count", &Skeleton::get_bone_count);
	ClassDB::bind_method("unparent_bone_and_rest", &Skeleton::unparent_bone_and_rest);
	ClassDB::bind_method("get_bone_rest", &Skeleton::get_bone_rest);
	ClassDB::bind_method("set_bone_rest", &Skeleton::set_bone_rest);
	ClassDB::bind_method("set_bone_disable_rest", &Skeleton::set_bone_disable_rest);
	ClassDB::bind_method("is_bone_rest_disabled", &Skeleton::is_bone_rest_disabled);
	ClassDB::bind_method("bind_child_node_to_bone", &Skeleton::bind_child_node_to_bone);
	ClassDB::bind_method("unbind_child_node_from_bone", &Skeleton::unbind_child_node_from_bone);
	// Scripts get the variant that returns an Array, as the other one fills a List of pointers.
	ClassDB::bind_method("get_bound_child_nodes_to_bone", &Skeleton::_get_bound_child_nodes_to_bone);
	ClassDB::bind_method("clear_bones", &Skeleton::clear_bones);
	ClassDB::bind_method("get_bone_pose", &Skeleton::get_bone_pose);
	ClassDB::bind_method("set_bone_pose", &Skeleton::set_bone_pose);
	ClassDB::bind_method("set_bone_global_pose", &Skeleton::set_bone_global_pose);
	ClassDB::bind_method("get_bone_global_pose", &Skeleton::get_bone_global_pose);
	ClassDB::bind_method("get_bone_custom_pose", &Skeleton::get_bone_custom_pose);
	ClassDB::bind_method("set_bone_custom_pose", &Skeleton::set_bone_custom_pose);
	ClassDB::bind_method("get_bone_transform", &Skeleton::get_bone_transform);
	ClassDB::bind_method("set_use_bones_in_world_transform", &Skeleton::set_use_bones_in_world_transform);
	ClassDB::bind_method("is_using_bones_in_world_transform", &Skeleton::is_using_bones_in_world_transform);
	ClassDB::bind_method("set_bone_ignore_animation", &Skeleton::set_bone_ignore_animation);
	ClassDB::bind_method("physical_bones_stop_simulation", &Skeleton::physical_bones_stop_simulation);
	// The default is an empty array, so a call without arguments simulates from bone 0.
	ClassDB::bind_method("physical_bones_start_simulation", &Skeleton::physical_bones_start_simulation_on, Variant(Array()));
	ClassDB::bind_method("physical_bones_add_collision_exception", &Skeleton::physical_bones_add_collision_exception);
	ClassDB::bind_method("physical_bones_remove_collision_exception", &Skeleton::physical_bones_remove_collision_exception);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "bones_in_world_transform"), "set_use_bones_in_world_transform", "is_using_bones_in_world_transform");

	BIND_CONSTANT(NOTIFICATION_UPDATE_SKELETON);
}
