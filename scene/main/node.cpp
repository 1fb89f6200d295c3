#include "scene/main/node.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/print_string.h"
#include "core/project_run_warnings.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/script_call_site.h"
#include "core/script_language.h"
#include "core/thread_owned_objects.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/near_node_path.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"

#include <atomic>

const String Node::invalid_character = ". : @ / \"";

// Legible serial names for every added child; nothing in the run-time turns
// it on.
static bool node_hrcr = false;
// Numbers the generated "@" names, process-wide; counts only once
// init_node_hrcr has made it non-zero.
static std::atomic<uint32_t> node_hrcr_count(0);

static uint32_t _next_hrcr_count() {
	uint32_t count = node_hrcr_count.load();
	while (count != 0) {
		if (node_hrcr_count.compare_exchange_weak(count, count + 1)) {
			return count + 1;
		}
	}
	return 0;
}

void Node::init_node_hrcr() {
	node_hrcr_count.store(1);
}

void Node::set_human_readable_collision_renaming(bool p_enabled) {
	node_hrcr = p_enabled;
}

static const StringName &_idle_process_group() {
	static const StringName name = _scs_create("idle_process");
	return name;
}
static const StringName &_physics_process_group() {
	static const StringName name = _scs_create("physics_process");
	return name;
}
static const StringName &_idle_process_internal_group() {
	static const StringName name = _scs_create("idle_process_internal");
	return name;
}
static const StringName &_physics_process_internal_group() {
	static const StringName name = _scs_create("physics_process_internal");
	return name;
}

/* Hierarchy */

int Node::_get_hierarchy_depth() const {
	int depth = 1;
	for (const Node *n = data.parent; n; n = n->data.parent) {
		depth++;
	}
	return depth;
}

static int _find_child_index(const ChildList &p_children, const Node *p_child, int p_hint) {
	int child_count = p_children.size();
	if (p_hint >= 0 && p_hint < child_count && p_children[p_hint] == p_child) {
		return p_hint;
	}
	for (int i = 0; i < child_count; i++) {
		if (p_children[i] == p_child) {
			return i;
		}
	}
	return -1;
}

// A walk over a node's children that calls out, the one way: the children
// as the list stood when the walk began, a child that has left since passed
// over, and the end where the scope held on the walked node says it was
// freed. Most nodes are leaves: their empty list costs no copy, and while
// the list is unchanged (the copy's children are still where the list's
// are, see ChildList) no child's parent is read.
class Node::ChildWalk {
public:
	ChildWalk(const Node *p_parent, const CallOutScope &p_scope) :
			parent(p_parent), scope(p_scope), children(p_parent->data.children), walked(children.ptr()) {}
	ChildWalk(const ChildWalk &) = delete;
	ChildWalk &operator=(const ChildWalk &) = delete;

	int size() const { return children.size(); }
	bool ended() const { return scope.freed(); }
	// The child at p_index when the walk began, or null where it has left.
	Node *child(int p_index) const {
		Node *c = walked[p_index];
		return (walked == parent->data.children.ptr() || c->data.parent == parent) ? c : nullptr;
	}

private:
	const Node *const parent;
	const CallOutScope &scope;
	const ChildList children;
	Node *const *const walked;
};

int Node::_get_subtree_height() const {
	// Depth first without recursion, since the subtree may come from a file
	// and be deeper than the limit it is about to be refused for, and without
	// a list of its own, since this runs for every child added: down through
	// first children, then up through the parents to the next sibling.
	int height = 1;
	int depth = 1;
	const Node *n = this;
	while (height <= MAX_DEPTH) { // Deeper is deep enough to refuse.
		if (!n->data.children.empty()) {
			n = n->data.children[0];
			depth++;
			height = MAX(height, depth);
			continue;
		}
		while (n != this) {
			const Node *parent = n->data.parent;
			const int next = _find_child_index(parent->data.children, n, n->get_index()) + 1;
			if (next < parent->data.children.size()) {
				n = parent->data.children[next];
				break;
			}
			n = parent;
			depth--;
		}
		if (n == this) {
			break;
		}
	}
	return height;
}

// Refuses a child that is an ancestor of this node (the hierarchy would
// become a cycle) or that would make the hierarchy deeper than MAX_DEPTH,
// and any add while either node is being freed.
bool Node::_can_hold_child(const Node *p_child, const StringName &p_name) const {
	const Node *freed = data.freeing ? this : (p_child->data.freeing ? p_child : nullptr);
	if (freed) {
		REPORT_ERROR("Can't add child '" + String(p_name) + "' to node '" + String(data.name) + "': node '" + String(freed->data.name) + "' is being freed.");
		return false;
	}
	FAIL_IF_V(p_child->is_a_parent_of(this), false);
	if (_get_hierarchy_depth() + p_child->_get_subtree_height() > MAX_DEPTH) {
		REPORT_ERROR("Can't add child '" + String(p_name) + "': the hierarchy would be deeper than " + itos(MAX_DEPTH) + " levels.");
		return false;
	}
	return true;
}

void Node::add_child(Node *p_child, bool p_legible_unique_name) {
	FAIL_NULL(p_child);
	FAIL_IF(p_child == this);
	FAIL_IF(p_child->data.parent);
	FAIL_IF(data.blocked > 0);
	if (!_can_hold_child(p_child, p_child->data.name)) {
		return;
	}

	_validate_child_name(p_child, p_legible_unique_name);
	// Checked above already: the subtree is walked once.
	_attach_child(p_child, p_child->data.name);
}

void Node::_add_child_nocheck(Node *p_child, const StringName &p_name) {
	// Scene instancing comes here directly; the few checks that keep the
	// hierarchy a bounded tree hold for it too.
	FAIL_NULL(p_child);
	FAIL_IF(p_child == this);
	FAIL_IF(p_child->data.parent);
	FAIL_IF(data.blocked > 0);
	if (!_can_hold_child(p_child, p_name)) {
		return;
	}
	_attach_child(p_child, p_name);
}

void Node::_attach_child(Node *p_child, const StringName &p_name) {
	p_child->data.name = p_name;
	if (data.children.empty()) {
		data.children_base = 0;
	}
	p_child->data.slot = data.children_base + data.children.size();
	data.children.push_back(p_child);
	p_child->data.parent = this;
	p_child->data.moved_heed = p_child->_moved_heed_now();
	if (p_child->data.moved_heed == MOVED_HEED_INDEX) {
		data.children_heeding_index++;
	}
	// A handler of the parenting or of the child's passes may free the child
	// or this node (which frees the child too): the frees wait until this
	// returns, and the adding ends there. A handler may also take the child
	// away again.
	const CallOutScope scope(this);
	const CallOutScope child_scope(p_child);
	p_child->notification(NOTIFICATION_PARENTED);
	if (child_scope.freed() || p_child->data.parent != this) {
		return;
	}

	if (data.tree) {
		p_child->_set_tree(data.tree);
		if (child_scope.freed() || p_child->data.parent != this) {
			return;
		}
	}

	// A child added while this node is still being constructed belongs to
	// this node's class, not to the scene.
	p_child->data.parent_owned = data.constructing;
	add_child_notify(p_child);
}

void Node::add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name) {
	FAIL_NULL(p_node);
	FAIL_NULL(p_child);

	// The child's script may free it, or the sibling, as it enters (its
	// _ready): the frees wait for these scopes, and nothing is moved.
	const CallOutScope child_scope(p_child);
	const CallOutScope node_scope(p_node);
	add_child(p_child, p_legible_unique_name);
	if (child_scope.freed() || node_scope.freed()) {
		return;
	}

	// Only a sibling gives a place; a deeper descendant's index means
	// nothing among this node's children.
	if (p_node->data.parent == this) {
		move_child(p_child, p_node->get_position_in_parent() + 1);
	} else {
		REPORT_WARNING("Cannot move under node " + String(p_node->get_name()) + " as " + String(p_child->get_name()) + " does not share a parent.");
	}
}

void Node::remove_child(Node *p_child) {
	FAIL_NULL(p_child);
	FAIL_IF(data.blocked > 0);
	// Taken out again and put back, or under another parent, a node in the
	// last steps of leaving would run its exit twice, and the first would
	// then finish on the node placed anew (a control stayed among the
	// viewport's root controls after it was freed).
	FAIL_IF(p_child->data.leaving);

	int idx = _find_child_index(data.children, p_child, p_child->get_index());
	FAIL_IF(idx == -1);
	_remove_child_at(p_child, idx);
}

void Node::_remove_child_nocheck(Node *p_child) {
	// A removal of the child under way, perhaps past taking it out of the
	// list: this one goes on from there.
	int idx = p_child->get_index();
	if (p_child->data.removal_stage == 0) {
		idx = _find_child_index(data.children, p_child, idx);
		FAIL_IF(idx == -1);
	}
	_remove_child_at(p_child, idx);
}

// The steps of one removal, in their order.
enum RemovalStage {
	REMOVAL_STAGE_NONE,
	REMOVAL_STAGE_EXIT,
	REMOVAL_STAGE_NOTIFY,
	REMOVAL_STAGE_UNPARENTED,
	REMOVAL_STAGE_OUT_OF_LIST,
};

void Node::_remove_child_at(Node *p_child, int p_index) {
	// The handlers below may free either node, or start another removal of
	// the child (a script's, or the child's free). That removal goes on from
	// the step this one has got to, and this one ends as it finds the child
	// no longer this node's.
	const CallOutScope scope(this);
	const CallOutScope child_scope(p_child);
	Data &child = p_child->data;
	if (child.removal_stage == REMOVAL_STAGE_NONE) {
		// A child freed as it was parented never entered its parent's
		// tree: it has no exit to tell.
		child.removal_from_tree = child.tree != nullptr;
	}
	if (child.removal_stage <= REMOVAL_STAGE_EXIT) {
		child.removal_stage = REMOVAL_STAGE_EXIT;
		if (child.tree) {
			p_child->_set_tree(nullptr);
			if (child.parent != this) {
				return;
			}
		}
	}
	if (child.removal_stage < REMOVAL_STAGE_NOTIFY) {
		child.removal_stage = REMOVAL_STAGE_NOTIFY;
		remove_child_notify(p_child);
		if (child.parent != this) {
			return;
		}
	}
	if (child.removal_stage < REMOVAL_STAGE_UNPARENTED) {
		child.removal_stage = REMOVAL_STAGE_UNPARENTED;
		p_child->notification(NOTIFICATION_UNPARENTED);
		if (child.parent != this) {
			return;
		}
	}
	if (child.removal_stage < REMOVAL_STAGE_OUT_OF_LIST) {
		child.removal_stage = REMOVAL_STAGE_OUT_OF_LIST;
		// The handlers above may have changed the list.
		const int idx = _find_child_index(data.children, p_child, p_index);
		if (idx == -1) {
			child.removal_stage = REMOVAL_STAGE_NONE;
			return;
		}
		_take_out_of_list(p_child, idx, scope);
		if (child.parent != this) {
			return;
		}
	}

	child.parent = nullptr;
	child.slot = -1;
	child.removal_stage = REMOVAL_STAGE_NONE;
	p_child->_propagate_validate_owner();

	if (child.removal_from_tree && data.inside_tree && !child_scope.freed()) {
		p_child->_propagate_after_exit_tree();
	}
}

int Node::_moved_heed_now() const {
	int heed = _moved_in_parent_heed();
	if (heed < MOVED_HEED_INDEX && get_script_instance() && get_script_instance()->takes_notifications()) {
		heed = MOVED_HEED_INDEX;
	}
	return heed;
}

void Node::_script_instance_changed() {
	Node *parent = data.parent;
	if (!parent) {
		return;
	}
	const uint8_t heed = _moved_heed_now();
	if (heed == data.moved_heed) {
		return;
	}
	if (data.moved_heed == MOVED_HEED_INDEX) {
		parent->data.children_heeding_index--;
	}
	if (heed == MOVED_HEED_INDEX) {
		parent->data.children_heeding_index++;
	}
	data.moved_heed = heed;
}

void Node::_take_out_of_list(Node *p_child, int p_index, const CallOutScope &p_scope) {
	Data &child = p_child->data;
	if (child.moved_heed == MOVED_HEED_INDEX) {
		data.children_heeding_index--;
	}
	data.children.remove(p_index);
	const int count = data.children.size();
	// Every later sibling's index goes down by one before the first of them
	// hears of it. From the front the base moves and no slot changes, so
	// only those that act on their index itself are told; elsewhere the
	// later slots move down, and those that follow the order are told too.
	int told_from = MOVED_HEED_INDEX;
	if (p_index == 0) {
		data.children_base++;
		if (data.children_base > INT32_MAX / 2) {
			// Renumbered from 0 long before the slots could overflow; the
			// orders kept elsewhere follow.
			data.children_base = 0;
			for (int i = 0; i < count; i++) {
				data.children[i]->data.slot = i;
			}
			told_from = MOVED_HEED_ORDER;
		}
	} else if (p_index < count) {
		Node *const *later = data.children.ptr();
		for (int i = p_index; i < count; i++) {
			later[i]->data.slot--;
		}
		told_from = MOVED_HEED_ORDER;
	}
	// Until it leaves, the child still reads the index it had.
	child.slot = data.children_base + p_index;
	if (p_index == count || (told_from == MOVED_HEED_INDEX && data.children_heeding_index == 0)) {
		return;
	}

	// A sibling's handler may free a sibling, which leaves the list at once
	// (and tells those after it itself): the walk passes over it.
	const ChildWalk walk(this, p_scope);
	for (int i = p_index; i < walk.size() && !walk.ended(); i++) {
		Node *sibling = walk.child(i);
		if (sibling && sibling->data.moved_heed >= told_from) {
			sibling->notification(NOTIFICATION_MOVED_IN_PARENT);
		}
	}
}

Node *Node::get_child(int p_index) const {
	FAIL_INDEX_V(p_index, data.children.size(), NULL);
	return data.children[p_index];
}

Node *Node::_get_child_by_name(const StringName &p_name) const {
	int cc = data.children.size();
	Node *const *cd = data.children.ptr();
	for (int i = 0; i < cc; i++) {
		if (cd[i]->data.name == p_name) {
			return cd[i];
		}
	}
	return nullptr;
}

Array Node::_get_children() const {
	Array arr;
	int cc = get_child_count();
	FAIL_IF_V(arr.resize(cc) != OK, Array());
	for (int i = 0; i < cc; i++) {
		arr[i] = get_child(i);
	}
	return arr;
}

bool Node::is_a_parent_of(const Node *p_node) const {
	FAIL_NULL_V(p_node, false);
	Node *p = p_node->data.parent;
	while (p) {
		if (p == this) {
			return true;
		}
		p = p->data.parent;
	}
	return false;
}

void Node::move_child(Node *p_child, int p_pos) {
	FAIL_NULL(p_child);
	FAIL_INDEX(p_pos, data.children.size() + 1);
	FAIL_IF(p_child->data.parent != this);
	FAIL_IF(data.blocked > 0);

	// The position past the last child means the last position.
	if (p_pos == data.children.size()) {
		p_pos--;
	}
	const int from = p_child->get_index();
	if (from == p_pos) {
		return;
	}

	int motion_from = MIN(p_pos, from);
	int motion_to = MAX(p_pos, from);

	data.children.remove(from);
	data.children.insert(p_pos, p_child);

	if (data.tree) {
		data.tree->tree_changed();
	}

	// A handler of the notices may free this node or any child (which
	// leaves the list at once): the notices go to the children of the range
	// as they stood, passing over one that left, and end with this node.
	const CallOutScope scope(this);
	data.blocked++;
	for (int i = motion_from; i <= motion_to; i++) {
		data.children[i]->data.slot = data.children_base + i;
	}
	const ChildWalk walk(this, scope);
	move_child_notify(p_child);
	for (int i = motion_from; i <= motion_to && !walk.ended(); i++) {
		if (Node *child = walk.child(i)) {
			child->notification(NOTIFICATION_MOVED_IN_PARENT);
		}
	}
	// The child's groups no longer hold it in tree order: re-sorted before
	// their next use. A child freed meanwhile has left its groups.
	for (Map<StringName, GroupData>::Element *E = p_child->data.grouped.front(); E; E = E->next()) {
		if (E->get().group) {
			E->get().group->changed = true;
		}
	}
	data.blocked--;
}

void Node::raise() {
	if (!data.parent) {
		return;
	}
	data.parent->move_child(this, data.parent->data.children.size() - 1);
}

void Node::add_child_notify(Node *p_child) {
}

void Node::remove_child_notify(Node *p_child) {
}

void Node::move_child_notify(Node *p_child) {
}

/* Names */

static String increase_numeric_string(const String &s) {
	String res = s;
	bool carry = res.length() > 0;

	for (int i = res.length() - 1; i >= 0; i--) {
		if (!carry) {
			break;
		}
		CharType n = s[i];
		if (n == '9') { // Keep carrying.
			res[i] = '0';
		} else {
			res[i] = s[i] + 1;
			carry = false;
		}
	}

	if (carry) {
		res = "1" + res;
	}
	return res;
}

String Node::_get_name_num_separator() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	int separator = settings ? int(settings->get_setting("node/name_num_separator")) : 0;
	switch (separator) {
		case 0:
			return "";
		case 1:
			return " ";
		case 2:
			return "_";
		case 3:
			return "-";
	}
	return " ";
}

bool Node::_validate_node_name(String &p_name) {
	String name = p_name;
	Vector<String> chars = Node::invalid_character.split(" ");
	for (int i = 0; i < chars.size(); i++) {
		name = name.replace(chars[i], "");
	}
	bool is_valid = name == p_name;
	p_name = name;
	return is_valid;
}

void Node::set_name(const String &p_name) {
	const CallOutScope call_out(this);
	String name = p_name;
	_validate_node_name(name);

	FAIL_IF(name == "");
	data.name = name;

	if (data.parent) {
		data.parent->_validate_child_name(this, false);
	}

	propagate_notification(NOTIFICATION_PATH_CHANGED);

	if (is_inside_tree()) {
		emit_signal("renamed");
		// A handler that freed the node took it out of the tree, and told
		// the tree so.
		if (is_inside_tree()) {
			get_tree()->tree_changed();
		}
	}
}

void Node::_set_name_nocheck(const StringName &p_name) {
	data.name = p_name;
}

void Node::_validate_child_name(Node *p_child, bool p_force_human_readable) {
	if (node_hrcr || p_force_human_readable) {
		StringName name = p_child->data.name;
		_generate_serial_child_name(p_child, name);
		p_child->data.name = name;
		return;
	}

	// The fast form: one pass over the siblings, no project setting.
	String text = p_child->data.name;
	bool unique = !text.empty() && text[0] != '@';
	if (unique) {
		int cc = data.children.size();
		Node *const *children = data.children.ptr();
		for (int i = 0; i < cc; i++) {
			if (children[i] != p_child && children[i]->data.name == p_child->data.name) {
				unique = false;
				break;
			}
		}
	}

	if (!unique) {
		p_child->data.name = "@" + text + "@" + itos(_next_hrcr_count());
	}
}

void Node::_generate_serial_child_name(const Node *p_child, StringName &r_name) const {
	if (r_name == StringName()) {
		// No name: the class name with the project's casing.
		String name = p_child->get_class();
		ProjectSettings *settings = ProjectSettings::get_singleton();
		int casing = settings ? int(settings->get_setting("node/name_casing")) : 0;
		switch (casing) {
			case 1:
				name[0] = name.to_lower()[0];
				break;
			case 2:
				name = name.camelcase_to_underscore(true);
				break;
			default:
				break;
		}
		r_name = name;
	}

	auto taken = [this, p_child](const StringName &p_name) {
		int cc = data.children.size();
		Node *const *children = data.children.ptr();
		for (int i = 0; i < cc; i++) {
			if (children[i] != p_child && children[i]->data.name == p_name) {
				return true;
			}
		}
		return false;
	};

	if (!taken(r_name)) {
		return;
	}

	String name_string = r_name;
	String nums;
	for (int i = name_string.length() - 1; i >= 0; i--) {
		CharType n = name_string[i];
		if (n >= '0' && n <= '9') {
			nums = String::chr(name_string[i]) + nums;
		} else {
			break;
		}
	}

	String nnsep = _get_name_num_separator();
	int name_last_index = name_string.length() - nnsep.length() - nums.length();

	// The base keeps an existing separator before the digits; a name whose
	// digits are not set off by the separator counts as having no number.
	String nnbase;
	if (nums.length() > 0 && name_string.substr(name_last_index, nnsep.length()) == nnsep) {
		nnbase = name_string.substr(0, name_last_index + nnsep.length());
	} else {
		nnbase = name_string;
		nums = "";
	}

	for (;;) {
		StringName attempt = nnbase + nums;
		if (!taken(attempt)) {
			r_name = attempt;
			return;
		}
		if (nums.length() == 0) {
			nums = "2";
			nnbase += nnsep;
		} else {
			nums = increase_numeric_string(nums);
		}
	}
}

/* Owner */

void Node::set_owner(Node *p_owner) {
	if (data.owner) {
		data.owner->data.owned.erase(data.owner_entry);
		data.owner_entry = nullptr;
		data.owner = nullptr;
	}

	FAIL_IF(p_owner == this);

	if (!p_owner) {
		return;
	}

	Node *check = get_parent();
	bool owner_valid = false;
	while (check) {
		if (check == p_owner) {
			owner_valid = true;
			break;
		}
		check = check->data.parent;
	}

	FAIL_IF(!owner_valid);

	_set_owner_nocheck(p_owner);
}

void Node::_set_owner_nocheck(Node *p_owner) {
	if (data.owner == p_owner) {
		return;
	}
	FAIL_IF(data.owner);
	data.owner = p_owner;
	data.owner->data.owned.push_back(this);
	data.owner_entry = data.owner->data.owned.back();
}

void Node::_propagate_validate_owner() {
	if (data.owner) {
		bool found = false;
		Node *parent = data.parent;
		while (parent) {
			if (parent == data.owner) {
				found = true;
				break;
			}
			parent = parent->data.parent;
		}
		if (!found) {
			data.owner->data.owned.erase(data.owner_entry);
			data.owner_entry = nullptr;
			data.owner = nullptr;
		}
	}

	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_validate_owner();
	}
}

void Node::_propagate_replace_owner(Node *p_owner, Node *p_by_owner) {
	if (get_owner() == p_owner) {
		set_owner(p_by_owner);
	}

	// set_owner calls out to nobody: the list stays as it is.
	data.blocked++;
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_replace_owner(p_owner, p_by_owner);
	}
	data.blocked--;
}

void Node::get_owned_by(Node *p_by, List<Node *> *p_owned) {
	if (data.owner == p_by) {
		p_owned->push_back(this);
	}
	for (int i = 0; i < get_child_count(); i++) {
		get_child(i)->get_owned_by(p_by, p_owned);
	}
}

/* Tree membership */

void Node::_set_tree(SceneTree *p_tree) {
	if (data.tree) {
		_propagate_exit_tree();
		// A handler of the exit moved the node under a parent inside the
		// tree, where it entered again: it stays as that move left it.
		if (data.inside_tree) {
			return;
		}
	}

	data.tree = p_tree;

	if (data.tree) {
		// A handler of the passes may free the node: its memory waits
		// until this returns, and the passes end at a pass that freed it.
		const CallOutScope scope(this);
		_propagate_enter_tree();
		if (scope.freed()) {
			return;
		}
		// A child of a node that has not had its ready pass gets it together
		// with that node's. A node that a handler took out again gets none.
		if (data.inside_tree && (!data.parent || data.parent->data.ready_passed)) {
			_propagate_ready();
			if (scope.freed()) {
				return;
			}
		}
		if (data.tree) {
			data.tree->tree_changed();
		}
	}
}

void Node::_propagate_enter_tree() {
	// A node a thread built is handed over as it enters the tree: the
	// deferred work it queued there may run from the next flush on.
	ThreadOwnedObjects::hand_over(get_instance_id());
	// A handler below may free the node: its memory waits until its pass
	// returns, and the pass ends there.
	const CallOutScope scope(this);
	if (data.parent) {
		data.tree = data.parent->data.tree;
		data.depth = data.parent->data.depth + 1;
	} else {
		data.depth = 1;
	}

	data.viewport = Object::cast_to<Viewport>(this);
	if (!data.viewport && data.parent) {
		data.viewport = data.parent->data.viewport;
	}

	data.inside_tree = true;

	for (Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		E->get().group = data.tree->add_to_group(E->key(), this);
	}

	notification(NOTIFICATION_ENTER_TREE);
	if (scope.freed()) {
		return;
	}

	if (get_script_instance()) {
		get_script_instance()->call_multilevel_reversed(SceneStringNames::get_singleton()->_enter_tree, nullptr, 0);
		if (scope.freed()) {
			return;
		}
	}

	emit_signal(SceneStringNames::get_singleton()->tree_entered);

	// A handler may have taken the node out again; the exit pass has then
	// undone all of the above.
	if (scope.freed() || !data.inside_tree) {
		return;
	}
	data.tree->node_added(this);

	data.blocked++;
	// Children added by the handlers above have entered already through
	// add_child. A child's handler may free a sibling, which leaves the
	// list, or take this node (or one above) out of the tree again, or free
	// it, which takes it out too: the children not reached yet stay out
	// with it.
	const ChildWalk walk(this, scope);
	for (int i = 0; i < walk.size() && data.inside_tree; i++) {
		Node *child = walk.child(i);
		if (child && !child->data.inside_tree) {
			child->_propagate_enter_tree();
		}
	}
	data.blocked--;
}

void Node::_propagate_ready() {
	// A handler may free this node or a child: a freed child leaves the
	// list and is passed over, and the pass ends where this node is freed.
	const CallOutScope scope(this);
	data.ready_passed = true;
	data.blocked++;
	const ChildWalk walk(this, scope);
	for (int i = 0; i < walk.size() && !walk.ended(); i++) {
		if (Node *child = walk.child(i)) {
			child->_propagate_ready();
		}
	}
	data.blocked--;
	if (scope.freed()) {
		return;
	}

	notification(NOTIFICATION_AFTER_ENTER_TREE);
	if (scope.freed()) {
		return;
	}

	if (data.ready_pending) {
		data.ready_pending = false;
		notification(NOTIFICATION_READY);
		if (scope.freed()) {
			return;
		}
		emit_signal(SceneStringNames::get_singleton()->ready);
	}
}

// The steps of one exit pass, in their order.
enum ExitStage {
	EXIT_STAGE_NONE,
	EXIT_STAGE_CHILDREN,
	EXIT_STAGE_SCRIPT,
	EXIT_STAGE_SIGNAL,
	EXIT_STAGE_NOTICE,
};

// The children inside the tree leave it, last first. Those not inside: the
// node was taken out by a handler of its own enter pass, before they entered.
void Node::_propagate_exit_children() {
	// A handler may free a child (it leaves the list: passed over) or this
	// node, whose free finishes this exit itself: the walk ends there.
	const CallOutScope scope(this);
	data.blocked++;
	const ChildWalk walk(this, scope);
	for (int i = walk.size() - 1; i >= 0 && !walk.ended(); i--) {
		Node *child = walk.child(i);
		if (child && child->data.inside_tree) {
			child->_propagate_exit_tree();
		}
	}
	data.blocked--;
}

void Node::_propagate_exit_tree() {
	// In its last steps already, further up the stack (its free, from a
	// handler of the tree's notices, comes here again): that pass ends it.
	if (data.leaving) {
		return;
	}
	const CallOutScope call_out(this);
	// A handler below may finish this exit itself (a removal of the node
	// that it starts, or that freeing an ancestor starts) or take the node to
	// another parent: what is left of the pass is then not this pass's. The
	// pass that finishes it takes up from the step this one had got to.
	Node *const parent = data.parent;
	auto taken_over = [this, parent]() { return !data.inside_tree || data.parent != parent; };

	if (data.exit_stage <= EXIT_STAGE_CHILDREN) {
		data.exit_stage = EXIT_STAGE_CHILDREN;
		_propagate_exit_children();
		if (taken_over()) {
			return;
		}
	}

	if (data.exit_stage < EXIT_STAGE_SCRIPT) {
		data.exit_stage = EXIT_STAGE_SCRIPT;
		if (get_script_instance()) {
			get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_exit_tree, nullptr, 0);
			if (taken_over()) {
				return;
			}
		}
	}
	if (data.exit_stage < EXIT_STAGE_SIGNAL) {
		data.exit_stage = EXIT_STAGE_SIGNAL;
		emit_signal(SceneStringNames::get_singleton()->tree_exiting);
		if (taken_over()) {
			return;
		}
	}
	if (data.exit_stage < EXIT_STAGE_NOTICE) {
		data.exit_stage = EXIT_STAGE_NOTICE;
		notification(NOTIFICATION_EXIT_TREE, true);
		if (taken_over()) {
			return;
		}
	} else if (!data.exit_noticed) {
		// Started from a derived class's handler of the notice, before this
		// class's own got it: the tree's count and groups are let go here.
		Node::_notification(NOTIFICATION_EXIT_TREE);
	}

	// Children that the handlers above added entered the tree this node is
	// leaving; left there, they would stay inside it under a node outside.
	_propagate_exit_children();
	if (taken_over()) {
		return;
	}

	data.leaving = true;
	if (data.tree) {
		data.tree->node_removed(this);
	}

	for (Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		if (data.tree) {
			data.tree->remove_from_group(E->key(), this);
		}
		E->get().group = nullptr;
	}

	data.viewport = nullptr;

	if (data.tree) {
		data.tree->tree_changed();
	}

	// So do children that the tree's handlers of those two notices added:
	// the node still looks inside to them.
	_propagate_exit_children();

	data.leaving = false;
	data.exit_stage = EXIT_STAGE_NONE;
	data.inside_tree = false;
	data.ready_passed = false;
	data.tree = nullptr;
	data.depth = -1;
}

void Node::_propagate_after_exit_tree() {
	// A handler may free a child (it leaves the list: passed over) or this
	// node, which then has nothing more to tell.
	const CallOutScope scope(this);
	data.blocked++;
	const ChildWalk walk(this, scope);
	for (int i = 0; i < walk.size() && !walk.ended(); i++) {
		if (Node *child = walk.child(i)) {
			child->_propagate_after_exit_tree();
		}
	}
	data.blocked--;
	if (!scope.freed()) {
		emit_signal(SceneStringNames::get_singleton()->tree_exited);
	}
}

static String _input_group_name(const char *p_prefix, const Viewport *p_viewport) {
	return String(p_prefix) + itos(p_viewport->get_instance_id());
}

bool Node::_refuses_free_now() {
	if (data.owned_by_tree) {
		REPORT_ERROR("Can't free the root viewport '" + String(data.name) + "': its scene tree frees it when the tree ends.");
		return true;
	}
	return false;
}

void Node::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_process_delta_time();
				const Variant *ptr[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_process, ptr, 1);
			}
		} break;
		case NOTIFICATION_PHYSICS_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_physics_process_delta_time();
				const Variant *ptr[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_physics_process, ptr, 1);
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			// Sent by hand to a node outside a tree (a script may): refused.
			FAIL_IF(!data.tree);
			if (data.pause_mode == PAUSE_MODE_INHERIT) {
				data.pause_owner = data.parent ? data.parent->data.pause_owner : nullptr;
			} else {
				data.pause_owner = this;
			}

			if (data.viewport) {
				if (data.input) {
					add_to_group(_input_group_name("_vp_input", data.viewport));
				}
				if (data.unhandled_input) {
					add_to_group(_input_group_name("_vp_unhandled_input", data.viewport));
				}
				if (data.unhandled_key_input) {
					add_to_group(_input_group_name("_vp_unhandled_key_input", data.viewport));
				}
			}

			data.tree->node_count++;
			data.exit_noticed = false;
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Already done in this exit: a removal that a derived class's
			// handler of this very notice started has finished the exit.
			if (data.exit_noticed) {
				break;
			}
			FAIL_IF(!data.tree);
			data.exit_noticed = true;
			data.tree->node_count--;

			if (data.viewport) {
				if (data.input) {
					remove_from_group(_input_group_name("_vp_input", data.viewport));
				}
				if (data.unhandled_input) {
					remove_from_group(_input_group_name("_vp_unhandled_input", data.viewport));
				}
				if (data.unhandled_key_input) {
					remove_from_group(_input_group_name("_vp_unhandled_key_input", data.viewport));
				}
			}

			data.pause_owner = nullptr;
			if (data.path_cache) {
				memdelete(data.path_cache);
				data.path_cache = nullptr;
			}
		} break;
		case NOTIFICATION_PATH_CHANGED: {
			if (data.path_cache) {
				memdelete(data.path_cache);
				data.path_cache = nullptr;
			}
		} break;
		case NOTIFICATION_READY: {
			if (get_script_instance()) {
				const SceneStringNames *ssn = SceneStringNames::get_singleton();
				if (get_script_instance()->has_method(ssn->_input)) {
					set_process_input(true);
				}
				if (get_script_instance()->has_method(ssn->_unhandled_input)) {
					set_process_unhandled_input(true);
				}
				if (get_script_instance()->has_method(ssn->_unhandled_key_input)) {
					set_process_unhandled_key_input(true);
				}
				if (get_script_instance()->has_method(ssn->_process)) {
					set_process(true);
				}
				if (get_script_instance()->has_method(ssn->_physics_process)) {
					set_physics_process(true);
				}
				get_script_instance()->call_multilevel_reversed(ssn->_ready, nullptr, 0);
			}
		} break;
		case NOTIFICATION_POSTINITIALIZE: {
			data.constructing = false;
		} break;
		case NOTIFICATION_PREDELETE: {
			if (_refuses_free_now()) {
				cancel_delete();
				break;
			}
			data.freeing = true;

			set_owner(nullptr);

			while (data.owned.size()) {
				data.owned.front()->get()->set_owner(nullptr);
			}

			// Out of its parent's list whatever walk over it is running (the
			// walks pass over a child that left), or finishing a removal of
			// it under way: a free is not a change a walk refuses.
			if (data.parent) {
				data.parent->_remove_child_nocheck(this);
			}

			// Last child first, each freed with its own subtree. A child that
			// a handler of its removal moved to another parent belongs to
			// that parent now: it is left to it, alive. A handler freeing this
			// node again is refused: its deletion is under way. A child whose
			// own free is under way (a handler of its exit freed this node)
			// goes on with that free: it is only taken out here.
			while (data.children.size()) {
				Node *child = data.children[data.children.size() - 1];
				_remove_child_nocheck(child);
				if (child->data.parent == this) {
					// Handlers can't re-attach it (a node being freed takes no
					// child); should it stay anyway, stop rather than spin.
					REPORT_ERROR("A child of node '" + String(data.name) + "' could not be removed while freeing it.");
					break;
				}
				if (!child->data.parent && !child->_is_deletion_under_way()) {
					memdelete(child);
				}
			}
		} break;
	}
}

/* Notifications */

void Node::propagate_notification(int p_notification) {
	// A handler may free a child (it leaves the list: passed over) or this
	// node (its children go with it): the walk ends there.
	const CallOutScope scope(this);
	data.blocked++;
	notification(p_notification);
	const ChildWalk walk(this, scope);
	for (int i = 0; i < walk.size() && !walk.ended(); i++) {
		if (Node *child = walk.child(i)) {
			child->propagate_notification(p_notification);
		}
	}
	data.blocked--;
}

void Node::_propagate_reverse_notification(int p_notification) {
	const CallOutScope scope(this);
	data.blocked++;
	const ChildWalk walk(this, scope);
	for (int i = walk.size() - 1; i >= 0 && !walk.ended(); i--) {
		if (Node *child = walk.child(i)) {
			child->_propagate_reverse_notification(p_notification);
		}
	}
	if (!scope.freed()) {
		notification(p_notification, true);
	}
	data.blocked--;
}

void Node::_propagate_deferred_notification(int p_notification, bool p_reverse) {
	FAIL_IF(!is_inside_tree());

	data.blocked++;
	if (!p_reverse) {
		MessageQueue::get_singleton()->push_notification(this, p_notification);
	}
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_deferred_notification(p_notification, p_reverse);
	}
	if (p_reverse) {
		MessageQueue::get_singleton()->push_notification(this, p_notification);
	}
	data.blocked--;
}

/* Processing */

// Each processing switch is membership of the group that the tree walks.
void Node::_set_processing(bool &r_switch, bool p_enable, const StringName &p_group) {
	if (r_switch == p_enable) {
		return;
	}
	r_switch = p_enable;
	if (p_enable) {
		add_to_group(p_group, false);
	} else {
		remove_from_group(p_group);
	}
}

void Node::set_physics_process(bool p_process) {
	_set_processing(data.physics_process, p_process, _physics_process_group());
}

void Node::set_physics_process_internal(bool p_process_internal) {
	_set_processing(data.physics_process_internal, p_process_internal, _physics_process_internal_group());
}

void Node::set_process(bool p_idle_process) {
	_set_processing(data.idle_process, p_idle_process, _idle_process_group());
}

void Node::set_process_internal(bool p_idle_process_internal) {
	_set_processing(data.idle_process_internal, p_idle_process_internal, _idle_process_internal_group());
}

void Node::set_process_priority(int p_priority) {
	data.process_priority = p_priority;
	if (!data.tree) {
		return;
	}
	if (is_processing()) {
		data.tree->make_group_changed(_idle_process_group());
	}
	if (is_processing_internal()) {
		data.tree->make_group_changed(_idle_process_internal_group());
	}
	if (is_physics_processing()) {
		data.tree->make_group_changed(_physics_process_group());
	}
	if (is_physics_processing_internal()) {
		data.tree->make_group_changed(_physics_process_internal_group());
	}
}

float Node::get_physics_process_delta_time() const {
	return data.tree ? data.tree->get_physics_process_time() : 0;
}

float Node::get_process_delta_time() const {
	return data.tree ? data.tree->get_idle_process_time() : 0;
}

// The input switches join their viewport's groups only inside a tree; the
// enter and exit handlers do it for nodes that switch outside.
#define SET_INPUT_SWITCH(m_flag, m_prefix)                                   \
	if (data.m_flag == p_enable) {                                           \
		return;                                                              \
	}                                                                        \
	data.m_flag = p_enable;                                                  \
	if (!is_inside_tree() || !data.viewport) {                               \
		return;                                                              \
	}                                                                        \
	if (p_enable) {                                                          \
		add_to_group(_input_group_name(m_prefix, data.viewport));            \
	} else {                                                                 \
		remove_from_group(_input_group_name(m_prefix, data.viewport));       \
	}

void Node::set_process_input(bool p_enable) {
	SET_INPUT_SWITCH(input, "_vp_input");
}

void Node::set_process_unhandled_input(bool p_enable) {
	SET_INPUT_SWITCH(unhandled_input, "_vp_unhandled_input");
}

void Node::set_process_unhandled_key_input(bool p_enable) {
	SET_INPUT_SWITCH(unhandled_key_input, "_vp_unhandled_key_input");
}

/* Pausing */

void Node::set_pause_mode(PauseMode p_mode) {
	// Any value is stored: one no constant names owns its pause as the
	// node's own mode and processes while the tree is paused.
	if (data.pause_mode == p_mode) {
		return;
	}

	bool prev_inherits = data.pause_mode == PAUSE_MODE_INHERIT;
	data.pause_mode = p_mode;
	if (!is_inside_tree()) {
		return; // The enter handler sets the owner.
	}
	if ((data.pause_mode == PAUSE_MODE_INHERIT) == prev_inherits) {
		return; // The owner stays the same.
	}

	Node *owner = nullptr;
	if (data.pause_mode == PAUSE_MODE_INHERIT) {
		if (data.parent) {
			owner = data.parent->data.pause_owner;
		}
	} else {
		owner = this;
	}

	_propagate_pause_owner(owner);
}

void Node::_propagate_pause_owner(Node *p_owner) {
	if (this != p_owner && data.pause_mode != PAUSE_MODE_INHERIT) {
		return;
	}
	data.pause_owner = p_owner;
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_pause_owner(p_owner);
	}
}

bool Node::can_process_notification(int p_what) const {
	switch (p_what) {
		case NOTIFICATION_PHYSICS_PROCESS:
			return data.physics_process;
		case NOTIFICATION_PROCESS:
			return data.idle_process;
		case NOTIFICATION_INTERNAL_PROCESS:
			return data.idle_process_internal;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			return data.physics_process_internal;
	}
	return true;
}

bool Node::can_process() const {
	FAIL_IF_V(!is_inside_tree(), false);

	if (get_tree()->is_paused()) {
		if (data.pause_mode == PAUSE_MODE_STOP) {
			return false;
		}
		if (data.pause_mode == PAUSE_MODE_PROCESS) {
			return true;
		}
		if (data.pause_mode == PAUSE_MODE_INHERIT) {
			if (!data.pause_owner) {
				return false; // Nothing above says to go on.
			}
			if (data.pause_owner->data.pause_mode == PAUSE_MODE_STOP) {
				return false;
			}
		}
	}

	return true;
}

/* Groups */

void Node::add_to_group(const StringName &p_identifier, bool p_persistent) {
	FAIL_IF(!p_identifier.operator String().length());

	if (data.grouped.has(p_identifier)) {
		return;
	}

	GroupData gd;
	gd.persistent = p_persistent;
	Map<StringName, GroupData>::Element *E = data.grouped.insert(p_identifier, gd);
	// Not with the tree in the last step of leaving it (the tree's
	// tree_changed): the node is still inside then, but has left the tree's
	// groups and its viewport, and the tree would list it after it is freed.
	// Its next entry joins the tree's group.
	if (data.tree && data.viewport) {
		E->get().group = data.tree->add_to_group(p_identifier, this);
	}
}

void Node::remove_from_group(const StringName &p_identifier) {
	FAIL_IF(!data.grouped.has(p_identifier));

	Map<StringName, GroupData>::Element *E = data.grouped.find(p_identifier);
	// Only while the tree lists it: in the last step of leaving (the tree's
	// tree_changed) the node has left the tree's groups already, and a group
	// it was the last member of is gone.
	if (data.tree && E->get().group) {
		data.tree->remove_from_group(E->key(), this);
	}
	data.grouped.erase(E);
}

bool Node::is_in_group(const StringName &p_identifier) const {
	return data.grouped.has(p_identifier);
}

Array Node::_get_groups() const {
	Array groups;
	List<GroupInfo> gi;
	get_groups(&gi);
	for (List<GroupInfo>::Element *E = gi.front(); E; E = E->next()) {
		groups.push_back(String(E->get().name));
	}
	return groups;
}

void Node::get_groups(List<GroupInfo> *p_groups) const {
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		GroupInfo gi;
		gi.name = E->key();
		gi.persistent = E->get().persistent;
		p_groups->push_back(gi);
	}
}

bool Node::has_persistent_groups() const {
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		if (E->get().persistent) {
			return true;
		}
	}
	return false;
}

bool Node::is_greater_than(const Node *p_node) const {
	FAIL_NULL_V(p_node, false);
	FAIL_IF_V(!data.inside_tree, false);
	FAIL_IF_V(!p_node->data.inside_tree, false);
	FAIL_IF_V(data.depth < 0, false);
	FAIL_IF_V(p_node->data.depth < 0, false);

	// Both paths fit on the stack: no hierarchy is deeper than MAX_DEPTH.
	FAIL_IF_V(data.depth > MAX_DEPTH, false);
	FAIL_IF_V(p_node->data.depth > MAX_DEPTH, false);
	int this_stack[MAX_DEPTH];
	int that_stack[MAX_DEPTH];

	int idx = data.depth - 1;
	for (const Node *n = this; n; n = n->data.parent) {
		FAIL_INDEX_V(idx, data.depth, false);
		this_stack[idx--] = n->get_index();
	}
	FAIL_IF_V(idx != -1, false);

	idx = p_node->data.depth - 1;
	for (const Node *n = p_node; n; n = n->data.parent) {
		FAIL_INDEX_V(idx, p_node->data.depth, false);
		that_stack[idx--] = n->get_index();
	}
	FAIL_IF_V(idx != -1, false);

	for (idx = 0;; idx++) {
		int this_idx = (idx >= data.depth) ? -2 : this_stack[idx];
		int that_idx = (idx >= p_node->data.depth) ? -2 : that_stack[idx];
		if (this_idx > that_idx) {
			return true;
		}
		if (this_idx < that_idx) {
			return false;
		}
		if (this_idx == -2) {
			return false; // The same node.
		}
	}
}

/* Paths */

Node *Node::get_node_or_null(const NodePath &p_path) const {
	if (!data.inside_tree && p_path.is_absolute()) {
		FAIL_NOW_V(NULL);
	}

	const StringName &dot = SceneStringNames::get_singleton()->dot_name;
	const StringName &dotdot = SceneStringNames::get_singleton()->dotdot_name;

	Node *current = nullptr;
	Node *root = nullptr;

	if (!p_path.is_absolute()) {
		current = const_cast<Node *>(this);
	} else {
		// An absolute walk starts above the topmost node.
		root = const_cast<Node *>(this);
		while (root->data.parent) {
			root = root->data.parent;
		}
	}

	for (int i = 0; i < p_path.get_name_count(); i++) {
		StringName name = p_path.get_name(i);
		Node *next = nullptr;

		if (name == dot) {
			next = current;
		} else if (name == dotdot) {
			if (current == nullptr || !current->data.parent) {
				return nullptr;
			}
			next = current->data.parent;
		} else if (current == nullptr) {
			// Still above the topmost node: only its own name steps onto it.
			if (name == root->get_name()) {
				next = root;
			}
		} else {
			next = current->_get_child_by_name(name);
			if (!next) {
				return nullptr;
			}
		}
		current = next;
	}

	return current;
}

static String _missing_node_text(const Node *p_from, const NodePath &p_path) {
	// Out of the tree a node has no path; its name is what the user knows.
	// A node a scene is still making (its script's _init runs then) has no
	// name yet either.
	const String from = p_from->is_inside_tree() ? String(p_from->get_path()) : String(p_from->get_name());
	const String shown_from = from.empty() ? String("a node being made") : "\"" + from + "\"";
	String text = "Node not found: \"" + String(p_path) + "\" (relative to " + shown_from + ")";
	const String asked_at = script_call_site();
	if (!asked_at.empty()) {
		text += ", asked at " + asked_at;
	}
	// The usual cause: a script's _init, or a variable's value, asks for a
	// child before the scene has put the node together.
	if (!p_from->is_inside_tree() && p_from->get_child_count() == 0 && !p_path.is_absolute()) {
		text += "; " + shown_from + " is not in the scene tree and has no children yet (as in its _init, which runs before the scene adds them): ask for the node in _ready";
	}
	return text + "." + did_you_mean_path(p_from, p_path);
}

Node *Node::get_node(const NodePath &p_path) const {
	Node *node = get_node_or_null(p_path);
	if (unlikely(!node) && ProjectRunWarnings::is_repeat("missing node " + _missing_node_text(this, p_path))) {
		return nullptr;
	}
	FAIL_IF_V_MSG(!node, NULL, _missing_node_text(this, p_path));
	return node;
}

bool Node::has_node(const NodePath &p_path) const {
	return get_node_or_null(p_path) != nullptr;
}

Node *Node::find_node(const String &p_mask, bool p_recursive, bool p_owned) const {
	Node *const *cptr = data.children.ptr();
	int ccount = data.children.size();
	for (int i = 0; i < ccount; i++) {
		if (p_owned && !cptr[i]->data.owner) {
			continue;
		}
		if (String(cptr[i]->data.name).match(p_mask)) {
			return cptr[i];
		}
		if (!p_recursive) {
			continue;
		}
		Node *ret = cptr[i]->find_node(p_mask, true, p_owned);
		if (ret) {
			return ret;
		}
	}
	return nullptr;
}

Node *Node::find_parent(const String &p_mask) const {
	for (Node *p = data.parent; p; p = p->data.parent) {
		if (String(p->data.name).match(p_mask)) {
			return p;
		}
	}
	return nullptr;
}

Node *Node::find_common_parent_with(const Node *p_node) const {
	if (this == p_node) {
		return const_cast<Node *>(p_node);
	}

	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent) {
		visited.insert(n);
	}
	for (const Node *common_parent = p_node; common_parent; common_parent = common_parent->data.parent) {
		if (visited.has(common_parent)) {
			return const_cast<Node *>(common_parent);
		}
	}
	return nullptr;
}

NodePath Node::get_path_to(const Node *p_node) const {
	FAIL_NULL_V(p_node, NodePath());

	if (this == p_node) {
		return NodePath(".");
	}

	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent) {
		visited.insert(n);
	}

	const Node *common_parent = p_node;
	while (common_parent) {
		if (visited.has(common_parent)) {
			break;
		}
		common_parent = common_parent->data.parent;
	}

	FAIL_IF_V(!common_parent, NodePath());

	Vector<StringName> path;
	for (const Node *n = p_node; n != common_parent; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	const StringName &up = SceneStringNames::get_singleton()->dotdot_name;
	for (const Node *n = this; n != common_parent; n = n->data.parent) {
		path.push_back(up);
	}

	path.invert();
	return NodePath(path, false);
}

NodePath Node::get_path() const {
	FAIL_IF_V(!is_inside_tree(), NodePath());

	if (data.path_cache) {
		return *data.path_cache;
	}

	Vector<StringName> path;
	for (const Node *n = this; n; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	path.invert();

	data.path_cache = memnew(NodePath(path, true));
	return *data.path_cache;
}

Node *Node::get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftovers, bool p_last_is_property) const {
	Node *node = get_node(p_path);
	r_res = Ref<Resource>();
	r_leftovers.clear();
	if (!node) {
		return nullptr;
	}

	int subname_count = p_path.get_subname_count();
	if (subname_count == 0) {
		return node;
	}

	int j = 0;
	// Every subname but a last property name may lead to a resource. The
	// reads may run a script's getter, which may free the node (or an
	// ancestor of it): the free waits for this scope, and the node is then
	// not handed back.
	const CallOutScope node_call_out(node);
	for (; j < subname_count - (int)p_last_is_property; j++) {
		Variant value = j == 0 ? node->get(p_path.get_subname(j)) : r_res->get(p_path.get_subname(j));
		if (value.get_type() != Variant::OBJECT) {
			break;
		}
		Ref<Resource> res = value;
		if (res.is_null()) {
			break;
		}
		r_res = res;
	}
	if (node_call_out.freed()) {
		r_res = Ref<Resource>();
		return nullptr;
	}
	for (; j < subname_count; j++) {
		r_leftovers.push_back(p_path.get_subname(j));
	}
	return node;
}

bool Node::has_node_and_resource(const NodePath &p_path) const {
	Node *node = get_node_or_null(p_path);
	if (!node) {
		return false;
	}
	bool valid = false;
	node->get_indexed(p_path.get_subnames(), &valid);
	return valid;
}

Array Node::_get_node_and_resource(const NodePath &p_path) {
	Ref<Resource> res;
	Vector<StringName> leftover_path;
	Node *node = get_node_and_resource(p_path, res, leftover_path);
	Array result;

	if (node) {
		result.push_back(node);
	} else {
		result.push_back(Variant());
	}
	if (res.is_valid()) {
		result.push_back(res);
	} else {
		result.push_back(Variant());
	}
	result.push_back(NodePath(Vector<StringName>(), leftover_path, false));
	return result;
}

void Node::propagate_call(const StringName &p_method, const Array &p_args, bool p_parent_first) {
	// A called method may free a child (it leaves the list: passed over) or
	// this node: the walk ends there.
	const CallOutScope scope(this);
	data.blocked++;

	if (p_parent_first && has_method(p_method)) {
		callv(p_method, p_args);
	}
	const ChildWalk walk(this, scope);
	for (int i = 0; i < walk.size() && !walk.ended(); i++) {
		if (Node *child = walk.child(i)) {
			child->propagate_call(p_method, p_args, p_parent_first);
		}
	}
	if (!p_parent_first && !scope.freed() && has_method(p_method)) {
		callv(p_method, p_args);
	}

	data.blocked--;
}

void Node::queue_delete() {
	if (is_inside_tree()) {
		get_tree()->queue_delete(this);
		return;
	}
	SceneTree *tree = SceneTree::get_singleton();
	if (!tree) {
		// The request needs a tree to hold it until the end of the step.
		REPORT_ERROR("Can't queue node '" + String(data.name) + "' for deletion: there is no scene tree.");
		return;
	}
	tree->queue_delete(this);
}

SceneTree *Node::get_tree() const {
	FAIL_IF_V(!data.tree, NULL);
	return data.tree;
}

void Node::set_scene_instance_state(const Ref<SceneState> &p_state) {
	data.instance_state = p_state;
}

Ref<SceneState> Node::get_scene_instance_state() const {
	return data.instance_state;
}

void Node::set_scene_inherited_state(const Ref<SceneState> &p_state) {
	data.inherited_state = p_state;
}

Ref<SceneState> Node::get_scene_inherited_state() const {
	return data.inherited_state;
}

void Node::set_editable_instance(Node *p_node, bool p_editable) {
	FAIL_NULL(p_node);
	FAIL_IF(!is_a_parent_of(p_node));
	NodePath p = get_path_to(p_node);
	if (p_editable) {
		data.editable_instances[p] = 1;
	} else {
		data.editable_instances.erase(p);
		p_node->data.display_folded = false;
	}
}

bool Node::is_editable_instance(const Node *p_node) const {
	if (!p_node) {
		return false;
	}
	FAIL_IF_V(!is_a_parent_of(p_node), false);
	return data.editable_instances.has(get_path_to(p_node));
}

void Node::set_editable_instances(const HashMap<NodePath, int> &p_editable_instances) {
	data.editable_instances = p_editable_instances;
}

HashMap<NodePath, int> Node::get_editable_instances() const {
	return data.editable_instances;
}

void Node::clear_internal_tree_resource_paths() {
	// The listings and reads run scripts, which may free a child (passed
	// over) or this node (the walk ends).
	const CallOutScope scope(this);
	clear_internal_resource_paths();
	const ChildWalk walk(this, scope);
	for (int i = 0; i < walk.size() && !walk.ended(); i++) {
		if (Node *child = walk.child(i)) {
			child->clear_internal_tree_resource_paths();
		}
	}
}

Node::Node() {
}

Node::~Node() {
	if (data.path_cache) {
		memdelete(data.path_cache);
		data.path_cache = nullptr;
	}

	data.grouped.clear();
	data.owned.clear();
	data.children.clear();

	FAIL_IF(data.parent);
}

/* Diagnostics */

void Node::_print_tree(const Node *p_node) {
	print_line(String(p_node->get_path_to(this)));
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_print_tree(p_node);
	}
}

void Node::print_tree() {
	_print_tree(this);
}

void Node::_print_tree_pretty(const String &p_prefix, bool p_last) {
	String connector = p_last ? String::utf8(" ┖╴") : String::utf8(" ┠╴");
	print_line(p_prefix + connector + String(get_name()));
	for (int i = 0; i < data.children.size(); i++) {
		String child_prefix = p_last ? String::utf8("   ") : String::utf8(" ┃ ");
		data.children[i]->_print_tree_pretty(p_prefix + child_prefix, i == data.children.size() - 1);
	}
}

void Node::print_tree_pretty() {
	_print_tree_pretty("", true);
}

String Node::get_configuration_warning() const {
	static const StringName method = _scs_create("_get_configuration_warning");
	if (get_script_instance() && get_script_instance()->has_method(method)) {
		Variant::CallError ce;
		return get_script_instance()->call(method, nullptr, 0, ce);
	}
	return String();
}

// The paths, relative to the base, of the base and every owned node below it.
static void _add_nodes_to_options(const Node *p_base, const Node *p_node, List<String> *r_options) {
	if (p_node != p_base && !p_node->get_owner()) {
		return;
	}
	String n = p_base->get_path_to(p_node);
	r_options->push_back(n.quote());
	for (int i = 0; i < p_node->get_child_count(); i++) {
		_add_nodes_to_options(p_base, p_node->get_child(i), r_options);
	}
}

void Node::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	String pf = p_function;
	if ((pf == "has_node" || pf == "get_node") && p_idx == 0) {
		_add_nodes_to_options(this, this, r_options);
	}
	Object::get_argument_options(p_function, p_idx, r_options);
}

Vector<Variant> Node::make_binds(VARIANT_ARG_DECLARE) {
	Vector<Variant> ret;
	const Variant *args[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		if (args[i]->get_type() == Variant::NIL) {
			break;
		}
		ret.push_back(*args[i]);
	}
	return ret;
}

void Node::_bind_methods() {
	GLOBAL_DEF("node/name_num_separator", 0);
	GLOBAL_DEF("node/name_casing", 0);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("node/name_num_separator", PropertyInfo(Variant::INT, "node/name_num_separator", PROPERTY_HINT_ENUM, "None,Space,Underscore,Dash"));
		ProjectSettings::get_singleton()->set_custom_property_info("node/name_casing", PropertyInfo(Variant::INT, "node/name_casing", PROPERTY_HINT_ENUM, "PascalCase,camelCase,snake_case"));
	}

	ClassDB::bind_method("add_child_below_node", &Node::add_child_below_node, false);
	ClassDB::bind_method("set_name", &Node::set_name);
	ClassDB::bind_method("get_name", &Node::get_name);
	ClassDB::bind_method("add_child", &Node::add_child, false);
	ClassDB::bind_method("remove_child", &Node::remove_child);
	ClassDB::bind_method("get_child_count", &Node::get_child_count);
	ClassDB::bind_method("get_children", &Node::_get_children);
	ClassDB::bind_method("get_child", &Node::get_child);
	ClassDB::bind_method("has_node", &Node::has_node);
	ClassDB::bind_method("get_node", &Node::get_node);
	ClassDB::bind_method("get_node_or_null", &Node::get_node_or_null);
	ClassDB::bind_method("get_parent", &Node::get_parent);
	ClassDB::bind_method("find_node", &Node::find_node, true, true);
	ClassDB::bind_method("find_parent", &Node::find_parent);
	ClassDB::bind_method("has_node_and_resource", &Node::has_node_and_resource);
	ClassDB::bind_method("get_node_and_resource", &Node::_get_node_and_resource);
	ClassDB::bind_method("is_inside_tree", &Node::is_inside_tree);
	ClassDB::bind_method("is_a_parent_of", &Node::is_a_parent_of);
	ClassDB::bind_method("is_greater_than", &Node::is_greater_than);
	ClassDB::bind_method("get_path", &Node::get_path);
	ClassDB::bind_method("get_path_to", &Node::get_path_to);
	ClassDB::bind_method("add_to_group", &Node::add_to_group, false);
	ClassDB::bind_method("remove_from_group", &Node::remove_from_group);
	ClassDB::bind_method("is_in_group", &Node::is_in_group);
	ClassDB::bind_method("move_child", &Node::move_child);
	ClassDB::bind_method("get_groups", &Node::_get_groups);
	ClassDB::bind_method("raise", &Node::raise);
	ClassDB::bind_method("set_owner", &Node::set_owner);
	ClassDB::bind_method("get_owner", &Node::get_owner);
	ClassDB::bind_method("remove_and_skip", &Node::remove_and_skip);
	ClassDB::bind_method("get_index", &Node::get_index);
	ClassDB::bind_method("print_tree", &Node::print_tree);
	ClassDB::bind_method("print_tree_pretty", &Node::print_tree_pretty);
	ClassDB::bind_method("set_filename", &Node::set_filename);
	ClassDB::bind_method("get_filename", &Node::get_filename);
	ClassDB::bind_method("propagate_notification", &Node::propagate_notification);
	ClassDB::bind_method("propagate_call", &Node::propagate_call, Array(), false);
	ClassDB::bind_method("set_physics_process", &Node::set_physics_process);
	ClassDB::bind_method("get_physics_process_delta_time", &Node::get_physics_process_delta_time);
	ClassDB::bind_method("is_physics_processing", &Node::is_physics_processing);
	ClassDB::bind_method("get_process_delta_time", &Node::get_process_delta_time);
	ClassDB::bind_method("set_process", &Node::set_process);
	ClassDB::bind_method("set_process_priority", &Node::set_process_priority);
	ClassDB::bind_method("is_processing", &Node::is_processing);
	ClassDB::bind_method("set_process_input", &Node::set_process_input);
	ClassDB::bind_method("is_processing_input", &Node::is_processing_input);
	ClassDB::bind_method("set_process_unhandled_input", &Node::set_process_unhandled_input);
	ClassDB::bind_method("is_processing_unhandled_input", &Node::is_processing_unhandled_input);
	ClassDB::bind_method("set_process_unhandled_key_input", &Node::set_process_unhandled_key_input);
	ClassDB::bind_method("is_processing_unhandled_key_input", &Node::is_processing_unhandled_key_input);
	ClassDB::bind_method("set_pause_mode", &Node::set_pause_mode);
	ClassDB::bind_method("get_pause_mode", &Node::get_pause_mode);
	ClassDB::bind_method("can_process", &Node::can_process);
	ClassDB::bind_method("print_stray_nodes", &Node::_print_stray_nodes);
	ClassDB::bind_method("get_position_in_parent", &Node::get_position_in_parent);
	ClassDB::bind_method("set_display_folded", &Node::set_display_folded);
	ClassDB::bind_method("is_displayed_folded", &Node::is_displayed_folded);
	ClassDB::bind_method("set_process_internal", &Node::set_process_internal);
	ClassDB::bind_method("is_processing_internal", &Node::is_processing_internal);
	ClassDB::bind_method("set_physics_process_internal", &Node::set_physics_process_internal);
	ClassDB::bind_method("is_physics_processing_internal", &Node::is_physics_processing_internal);
	ClassDB::bind_method("get_tree", &Node::get_tree);
	ClassDB::bind_method("duplicate", &Node::duplicate, DUPLICATE_USE_INSTANCING | DUPLICATE_SIGNALS | DUPLICATE_GROUPS | DUPLICATE_SCRIPTS);
	ClassDB::bind_method("replace_by", &Node::replace_by, false);
	ClassDB::bind_method("set_scene_instance_load_placeholder", &Node::set_scene_instance_load_placeholder);
	ClassDB::bind_method("get_scene_instance_load_placeholder", &Node::get_scene_instance_load_placeholder);
	ClassDB::bind_method("get_viewport", &Node::get_viewport);
	ClassDB::bind_method("queue_free", &Node::queue_delete);
	ClassDB::bind_method("request_ready", &Node::request_ready);
	ClassDB::bind_method("set_network_master", &Node::_set_network_master_bind, true);
	ClassDB::bind_method("get_network_master", &Node::get_network_master);
	ClassDB::bind_method("is_network_master", &Node::is_network_master);
	ClassDB::bind_method("get_multiplayer", &Node::get_multiplayer);
	ClassDB::bind_method("get_custom_multiplayer", &Node::get_custom_multiplayer);
	ClassDB::bind_method("set_custom_multiplayer", &Node::set_custom_multiplayer);
	ClassDB::bind_method("rpc_config", &Node::rpc_config);
	ClassDB::bind_method("rset_config", &Node::rset_config);
	ClassDB::bind_method("_set_import_path", &Node::set_import_path);
	ClassDB::bind_method("_get_import_path", &Node::get_import_path);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "_import_path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_import_path", "_get_import_path");

	{
		// The remote-call forms take any number of values after the method.
		MethodInfo mi;
		mi.args.push_back(PropertyInfo(Variant::STRING, "method"));
		mi.name = "rpc";
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc", &Node::_rpc_bind, mi);
		mi.name = "rpc_unreliable";
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_unreliable", &Node::_rpc_unreliable_bind, mi);
		mi.args.push_front(PropertyInfo(Variant::INT, "peer_id"));
		mi.name = "rpc_id";
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_id", &Node::_rpc_id_bind, mi);
		mi.name = "rpc_unreliable_id";
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "rpc_unreliable_id", &Node::_rpc_unreliable_id_bind, mi);
	}
	ClassDB::bind_method("rset", &Node::rset);
	ClassDB::bind_method("rset_id", &Node::_rset_id_bind);
	ClassDB::bind_method("rset_unreliable", &Node::rset_unreliable);
	ClassDB::bind_method("rset_unreliable_id", &Node::_rset_unreliable_id_bind);

	BIND_CONSTANT(NOTIFICATION_ENTER_TREE);
	BIND_CONSTANT(NOTIFICATION_EXIT_TREE);
	BIND_CONSTANT(NOTIFICATION_MOVED_IN_PARENT);
	BIND_CONSTANT(NOTIFICATION_READY);
	BIND_CONSTANT(NOTIFICATION_PAUSED);
	BIND_CONSTANT(NOTIFICATION_UNPAUSED);
	BIND_CONSTANT(NOTIFICATION_PHYSICS_PROCESS);
	BIND_CONSTANT(NOTIFICATION_PROCESS);
	BIND_CONSTANT(NOTIFICATION_PARENTED);
	BIND_CONSTANT(NOTIFICATION_UNPARENTED);
	BIND_CONSTANT(NOTIFICATION_INSTANCED);
	BIND_CONSTANT(NOTIFICATION_DRAG_BEGIN);
	BIND_CONSTANT(NOTIFICATION_DRAG_END);
	BIND_CONSTANT(NOTIFICATION_PATH_CHANGED);
	BIND_CONSTANT(NOTIFICATION_TRANSLATION_CHANGED);
	BIND_CONSTANT(NOTIFICATION_INTERNAL_PROCESS);
	BIND_CONSTANT(NOTIFICATION_INTERNAL_PHYSICS_PROCESS);

	BIND_CONSTANT(PAUSE_MODE_INHERIT);
	BIND_CONSTANT(PAUSE_MODE_STOP);
	BIND_CONSTANT(PAUSE_MODE_PROCESS);

	BIND_CONSTANT(DUPLICATE_SIGNALS);
	BIND_CONSTANT(DUPLICATE_GROUPS);
	BIND_CONSTANT(DUPLICATE_SCRIPTS);
	BIND_CONSTANT(DUPLICATE_USE_INSTANCING);

	ADD_SIGNAL(MethodInfo("ready"));
	ADD_SIGNAL(MethodInfo("renamed"));
	ADD_SIGNAL(MethodInfo("tree_entered"));
	ADD_SIGNAL(MethodInfo("tree_exiting"));
	ADD_SIGNAL(MethodInfo("tree_exited"));

	ADD_GROUP("Pause", "pause_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "pause_mode", PROPERTY_HINT_ENUM, "Inherit,Stop,Process"), "set_pause_mode", "get_pause_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor/display_folded", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_display_folded", "is_displayed_folded");

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "name", PROPERTY_HINT_NONE, "", 0), "set_name", "get_name");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "filename", PROPERTY_HINT_NONE, "", 0), "set_filename", "get_filename");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "owner", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_owner", "get_owner");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multiplayer", PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0), "", "get_multiplayer");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_multiplayer", PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0), "set_custom_multiplayer", "get_custom_multiplayer");
}

/* Duplication and replacement */

Node *Node::duplicate(int p_flags) const {
	Node *dupe = _duplicate(p_flags);
	if (dupe && (p_flags & DUPLICATE_SIGNALS)) {
		_duplicate_signals(this, dupe);
	}
	return dupe;
}

// How the stored properties are carried over to a copy.
enum StoredPropertyCopy {
	// Deep copies, a resource of an unshared property duplicated; "script"
	// is left to the caller.
	COPY_FOR_DUPLICATE,
	// The values as they are, "script" among them.
	COPY_AS_IS,
	// Deep copies of the values, "script" among them.
	COPY_DEEP,
};

// The value of a listed stored property. A placeholder lists a name once
// per set and answers the first value for it: each listing takes its own
// set's, so that a copy still makes its scene with the last.
static Variant _listed_stored_value(const Node *p_from, const StringName &p_name, Map<StringName, int> &r_sets) {
	const InstancePlaceholder *placeholder = Object::cast_to<InstancePlaceholder>(p_from);
	Variant value;
	if (!placeholder || !placeholder->get_stored_value(p_name, r_sets[p_name]++, value)) {
		value = p_from->get(p_name);
	}
	return value;
}

// A script the listing, a read or a write runs may free p_from (it is gone
// once this returns), or a script of the copy p_to may free p_to (a setter,
// which the caller holds against): the copy is left unfinished.
static Went _copy_stored_properties(const Node *p_from, Node *p_to, StoredPropertyCopy p_mode) {
	const Object::CallOutScope call_out(const_cast<Node *>(p_from));
	const Object::CallOutScope copy_call_out(p_to);
	List<PropertyInfo> plist;
	p_from->get_property_list(&plist);
	const StringName &script_name = CoreStringNames::get_singleton()->script;
	Map<StringName, int> sets;

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (call_out.freed() || copy_call_out.freed()) {
			return Went::FREED;
		}
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		StringName name = E->get().name;
		if (p_mode == COPY_FOR_DUPLICATE && name == script_name) {
			continue;
		}
		Variant value = _listed_stored_value(p_from, name, sets);
		if (p_mode != COPY_AS_IS) {
			value = value.duplicate(true);
		}
		if (p_mode == COPY_FOR_DUPLICATE && (E->get().usage & PROPERTY_USAGE_DUPLICATE_UNSHARED)) {
			// The resource's own copy, its sub-resources shared.
			Resource *res = Object::cast_to<Resource>(value);
			if (res) {
				p_to->set(name, res->duplicate());
			}
		} else {
			p_to->set(name, value);
		}
	}
	return copy_call_out.freed() ? Went::FREED : call_out.went();
}

// Copies the script (when asked) and every stored property of p_from onto
// p_to, the script first; FREED as _copy_stored_properties, or where the
// copy's script (its _init, a setter) freed p_to, which the caller holds.
static Went _copy_node_state(const Node *p_from, Node *p_to, int p_flags) {
	const Object::CallOutScope call_out(const_cast<Node *>(p_from));
	const Object::CallOutScope copy_call_out(p_to);
	if (p_flags & Node::DUPLICATE_SCRIPTS) {
		bool is_valid = false;
		const StringName &script_name = CoreStringNames::get_singleton()->script;
		Variant script = p_from->get(script_name, &is_valid);
		if (call_out.freed()) {
			return Went::FREED;
		}
		if (is_valid) {
			p_to->set(script_name, script);
			// A script can refuse to be attached (its language says why);
			// the copy goes on as a node of the class alone.
			const Ref<Script> s = script;
			if (s.is_valid() && p_to->get_script().is_null()) {
				const String which = s->get_path().empty() ? String("built-in") : s->get_path();
				REPORT_ERROR("The copy of node '" + String(p_from->get_name()) + "' is made without its script '" + which + "', which could not be attached.");
			}
		}
		if (copy_call_out.freed()) {
			return Went::FREED;
		}
	}
	return _copy_stored_properties(p_from, p_to, COPY_FOR_DUPLICATE);
}

Node *Node::_duplicate(int p_flags, Map<const Node *, Node *> *r_duplimap) const {
	// Copying runs scripts (listings, getters, the copy's setters), which
	// may free this node or one it holds: this node's free waits for the
	// scope, and no copy is made of a node freed meanwhile.
	const CallOutScope call_out(const_cast<Node *>(this));
	Node *node = nullptr;
	bool instanced = false;

	if (Object::cast_to<InstancePlaceholder>(this)) {
		const InstancePlaceholder *ip = Object::cast_to<const InstancePlaceholder>(this);
		InstancePlaceholder *nip = memnew(InstancePlaceholder);
		nip->set_instance_path(ip->get_instance_path());
		node = nip;
	} else if ((p_flags & DUPLICATE_USE_INSTANCING) && get_filename() != "") {
		Ref<PackedScene> res = ResourceLoader::load(get_filename());
		FAIL_IF_V(res.is_null(), NULL);
		node = res->instance(PackedScene::GEN_EDIT_STATE_DISABLED);
		FAIL_IF_V(!node, NULL);
		instanced = true;
	} else {
		Object *obj = ClassDB::instance(get_class());
		FAIL_IF_V(!obj, NULL);
		node = Object::cast_to<Node>(obj);
		if (!node) {
			memdelete(obj);
		}
		FAIL_IF_V(!node, NULL);
	}
	// The copy's own script (its _init, a setter) may free the copy: the
	// free waits for this scope, and no copy is handed back.
	const CallOutScope copy_call_out(node);

	if (get_filename() != "") {
		node->set_filename(get_filename());
	}

	// The nodes whose state is copied onto nodes the copy already has: the
	// source alone, or, for a re-instanced scene, every node the scene
	// itself holds. Nodes added below those by hand are hidden roots, copied
	// afterwards under their parent's counterpart.
	List<const Node *> hidden_roots;
	List<const Node *> node_tree;
	node_tree.push_front(this);
	if (instanced) {
		for (List<const Node *>::Element *N = node_tree.front(); N; N = N->next()) {
			for (int i = 0; i < N->get()->get_child_count(); ++i) {
				Node *descendant = N->get()->get_child(i);
				if (descendant->get_owner() != this) {
					if (descendant->get_parent() != this && descendant->get_parent()->get_owner() == this && descendant->get_owner() != descendant->get_parent()) {
						hidden_roots.push_back(descendant);
					}
					continue;
				}
				node_tree.push_back(descendant);
			}
		}
	}

	// A script the copying runs (a listing, a getter, a setter or a notice
	// of a copy) may free this node, a node of it or the copy: then no copy
	// is handed back.
	auto refuse = [this, node, &call_out, &copy_call_out]() -> Node * {
		if (copy_call_out.freed() && !call_out.freed()) {
			REPORT_ERROR("The copy of node '" + String(get_name()) + "' was freed by its script while it was being made; the node is not copied.");
		} else {
			REPORT_ERROR("Node '" + String(get_name()) + "' is not copied: a script freed it, or a node of it, while it was being copied.");
		}
		memdelete(node);
		return nullptr;
	};

	for (List<const Node *>::Element *N = node_tree.front(); N; N = N->next()) {
		// Freed by the script of a node copied before it.
		const CallOutScope source_call_out(const_cast<Node *>(N->get()));
		if (source_call_out.freed()) {
			return refuse();
		}
		Node *current_node = node->get_node(get_path_to(N->get()));
		CONTINUE_IF(!current_node);
		if (_copy_node_state(N->get(), current_node, p_flags) == Went::FREED || call_out.freed() || copy_call_out.freed()) {
			return refuse();
		}
	}

	if (get_name() != StringName()) {
		node->set_name(get_name());
	}

	if (p_flags & DUPLICATE_GROUPS) {
		List<GroupInfo> gi;
		get_groups(&gi);
		for (List<GroupInfo>::Element *E = gi.front(); E; E = E->next()) {
			node->add_to_group(E->get().name, E->get().persistent);
		}
	}

	// A child freed before its turn is not copied; one copied already keeps
	// its copy.
	const ChildWalk walk(this, call_out);
	for (int i = 0; i < walk.size(); i++) {
		const Node *child = walk.child(i);
		if (!child || child->data.parent_owned) {
			continue; // Gone, or the copy's class makes its own.
		}
		if (instanced && child->data.owner == this) {
			continue; // The instance holds it already.
		}
		const CallOutScope child_call_out(const_cast<Node *>(child));
		Node *dup = child->_duplicate(p_flags, r_duplimap);
		if (!dup) {
			memdelete(node);
			return nullptr;
		}
		if (child_call_out.freed()) {
			memdelete(dup);
			return refuse();
		}
		// The copy's notices of the adding and the move run its scripts. It
		// goes where the child stood as the walk began: a sibling copied
		// before it and freed since keeps its copy's place.
		const CallOutScope dup_call_out(dup);
		node->add_child(dup);
		if (!walk.ended() && !copy_call_out.freed() && !dup_call_out.freed() && dup->get_parent() == node && i < node->get_child_count() - 1) {
			node->move_child(dup, i);
		}
		if (walk.ended() || copy_call_out.freed()) {
			return refuse();
		}
	}

	for (List<const Node *>::Element *E = hidden_roots.front(); E; E = E->next()) {
		const CallOutScope source_call_out(const_cast<Node *>(E->get()));
		if (source_call_out.freed()) {
			return refuse();
		}
		Node *parent = node->get_node(get_path_to(E->get()->data.parent));
		if (!parent) {
			memdelete(node);
			return nullptr;
		}
		Node *dup = E->get()->_duplicate(p_flags, r_duplimap);
		if (!dup) {
			memdelete(node);
			return nullptr;
		}
		if (source_call_out.freed()) {
			memdelete(dup);
			return refuse();
		}
		const int pos = E->get()->get_position_in_parent();
		const CallOutScope dup_call_out(dup);
		parent->add_child(dup);
		if (!call_out.freed() && !copy_call_out.freed() && !dup_call_out.freed() && dup->get_parent() == parent && pos < parent->get_child_count() - 1) {
			parent->move_child(dup, pos);
		}
		if (call_out.freed() || copy_call_out.freed()) {
			return refuse();
		}
	}

	return node;
}

void Node::_duplicate_signals(const Node *p_original, Node *p_copy) const {
	if (this != p_original && (get_owner() != p_original && get_owner() != p_original->get_owner())) {
		return;
	}

	List<Connection> conns;
	get_all_signal_connections(&conns);

	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (!(c.flags & CONNECT_PERSIST)) {
			continue;
		}
		Node *target = Object::cast_to<Node>(c.target);
		if (!target) {
			continue;
		}
		Node *copy = p_copy->get_node(p_original->get_path_to(this));

		// A target inside the copied subtree is replaced by its copy; any
		// other keeps receiving from the copy.
		Node *copytarget = target;
		if (target == p_original || p_original->is_a_parent_of(target)) {
			NodePath ptarget = p_original->get_path_to(target);
			if (p_copy->has_node(ptarget)) {
				copytarget = p_copy->get_node(ptarget);
			}
		}

		if (copy && copytarget && !copy->is_connected(c.signal, copytarget, c.method)) {
			copy->connect(c.signal, copytarget, c.method, c.binds, c.flags);
		}
	}

	for (int i = 0; i < get_child_count(); i++) {
		get_child(i)->_duplicate_signals(p_original, p_copy);
	}
}

Node *Node::duplicate_and_reown(const Map<Node *, Node *> &p_reown_map) const {
	FAIL_IF_V(get_filename() != "", NULL);

	Object *obj = ClassDB::instance(get_class());
	FAIL_IF_V(!obj, NULL);
	Node *node = Object::cast_to<Node>(obj);
	if (!node) {
		memdelete(obj);
	}
	FAIL_IF_V(!node, NULL);

	node->set_name(get_name());
	// A script of this node or of a copy (a getter, a setter, a copy's
	// notice) may free this node, a node of it or the copy: the frees wait
	// for these scopes, and no copy is handed back where this node or the
	// copy went.
	const CallOutScope call_out(const_cast<Node *>(this));
	const CallOutScope copy_call_out(node);
	if (_copy_stored_properties(this, node, COPY_AS_IS) == Went::FREED) {
		memdelete(node);
		return nullptr;
	}

	List<GroupInfo> groups;
	get_groups(&groups);
	for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		node->add_to_group(E->get().name, E->get().persistent);
	}

	const ChildWalk walk(this, call_out);
	for (int i = 0; i < walk.size() && !walk.ended() && !copy_call_out.freed(); i++) {
		if (const Node *child = walk.child(i)) {
			child->_duplicate_and_reown(node, p_reown_map);
		}
	}
	if (call_out.freed() || copy_call_out.freed()) {
		memdelete(node);
		return nullptr;
	}

	// Connections are copied last, once every target exists.
	_duplicate_signals(this, node);
	return node;
}

void Node::_duplicate_and_reown(Node *p_new_parent, const Map<Node *, Node *> &p_reown_map) const {
	if (get_owner() != get_parent()->get_owner()) {
		return;
	}
	// As in duplicate_and_reown: a free of this node ends its copying, and
	// the caller's walk asks after its own.
	const CallOutScope call_out(const_cast<Node *>(this));

	Node *node = nullptr;
	if (get_filename() != "") {
		Ref<PackedScene> res = ResourceLoader::load(get_filename());
		FAIL_IF(res.is_null());
		node = res->instance();
		FAIL_IF(!node);
	} else {
		Object *obj = ClassDB::instance(get_class());
		FAIL_IF(!obj);
		node = Object::cast_to<Node>(obj);
		if (!node) {
			memdelete(obj);
		}
		FAIL_IF(!node);
	}

	const CallOutScope copy_call_out(node);
	if (_copy_stored_properties(this, node, COPY_DEEP) == Went::FREED) {
		memdelete(node);
		return;
	}

	List<GroupInfo> groups;
	get_groups(&groups);
	for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		node->add_to_group(E->get().name, E->get().persistent);
	}

	node->set_name(get_name());
	p_new_parent->add_child(node);
	if (call_out.freed() || copy_call_out.freed() || node->get_parent() != p_new_parent) {
		return;
	}

	Node *owner = get_owner();
	if (p_reown_map.has(owner)) {
		owner = p_reown_map[owner];
	}
	if (owner) {
		NodePath p = get_path_to(owner);
		if (owner != this) {
			Node *new_owner = node->get_node(p);
			if (new_owner) {
				node->set_owner(new_owner);
			}
		}
	}

	const ChildWalk walk(this, call_out);
	for (int i = 0; i < walk.size() && !walk.ended() && !copy_call_out.freed(); i++) {
		if (const Node *child = walk.child(i)) {
			child->_duplicate_and_reown(node, p_reown_map);
		}
	}
}

static void find_owned_by(Node *p_by, Node *p_node, List<Node *> *p_owned) {
	if (p_node->get_owner() == p_by) {
		p_owned->push_back(p_node);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		find_owned_by(p_by, p_node->get_child(i), p_owned);
	}
}

struct _NodeReplaceByPair {
	String name;
	Variant value;
};

static List<ObjectID> _ids_of(const List<Node *> &p_nodes) {
	List<ObjectID> ids;
	for (const List<Node *>::Element *E = p_nodes.front(); E; E = E->next()) {
		ids.push_back(E->get()->get_instance_id());
	}
	return ids;
}

// Gives p_owner to each node of p_ids that is still alive.
static void _set_owner_of_alive(const List<ObjectID> &p_ids, Node *p_owner) {
	for (const List<ObjectID>::Element *E = p_ids.front(); E; E = E->next()) {
		if (Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->get()))) {
			node->set_owner(p_owner);
		}
	}
}

void Node::replace_by(Node *p_node, bool p_keep_data) {
	FAIL_NULL(p_node);
	FAIL_IF(p_node->data.parent);
	// Itself would take its children back forever; an ancestor can't go
	// below itself; and during a walk over either child list the moves are
	// refused half way, leaving children and owners scattered.
	FAIL_IF(p_node == this);
	FAIL_IF(p_node->is_a_parent_of(this));
	FAIL_IF(data.blocked > 0);
	FAIL_IF(data.parent && data.parent->data.blocked > 0);

	// Held by id: the handlers of the moves below (a child's exit, entry or
	// parenting) may free any of these nodes.
	const List<ObjectID> owned = _ids_of(data.owned);
	List<Node *> owned_by_owner;
	const bool owns_itself = data.owner == this;
	// The owner's free from a handler below is asked of its scope: it is
	// not handed on once freed.
	Node *const owner_before = data.owner;
	const CallOutScope owner_scope(owner_before);

	List<_NodeReplaceByPair> replace_data;

	if (p_keep_data) {
		List<PropertyInfo> plist;
		get_property_list(&plist);
		Map<StringName, int> sets;

		for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
			if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			_NodeReplaceByPair rd;
			rd.name = E->get().name;
			rd.value = _listed_stored_value(this, rd.name, sets);
			replace_data.push_back(rd);
		}

		List<GroupInfo> groups;
		get_groups(&groups);
		for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
			p_node->add_to_group(E->get().name, E->get().persistent);
		}
	}

	_replace_connections_target(p_node);

	if (data.owner) {
		for (int i = 0; i < get_child_count(); i++) {
			find_owned_by(data.owner, get_child(i), &owned_by_owner);
		}
	}

	const List<ObjectID> owned_by_owner_ids = _ids_of(owned_by_owner);

	// The handlers of the moves below may free either node or the parent:
	// the frees wait until this returns, and the replacing ends where one of
	// the two nodes is freed.
	const CallOutScope scope(this);
	const CallOutScope new_scope(p_node);
	Node *parent = data.parent;
	int pos_in_parent = get_index();

	if (parent) {
		const CallOutScope parent_scope(parent);
		parent->remove_child(this);
		parent->add_child(p_node);
		if (scope.freed() || new_scope.freed()) {
			return;
		}
		parent->move_child(p_node, pos_in_parent);
	}

	// Children this node's class made for itself stay with it: the new node
	// has no use for them, and nobody else would free them.
	int i = 0;
	while (i < get_child_count()) {
		Node *child = get_child(i);
		if (child->is_owned_by_parent()) {
			i++;
			continue;
		}
		// A handler of its removal may free it: it has left then.
		const CallOutScope child_scope(child);
		remove_child(child);
		if (scope.freed() || new_scope.freed()) {
			return;
		}
		if (child_scope.freed()) {
			continue;
		}
		if (child->data.parent) {
			break; // A handler refused the move; stop rather than spin.
		}
		p_node->add_child(child);
		if (scope.freed() || new_scope.freed()) {
			return;
		}
	}

	Node *owner = owns_itself ? p_node : (owner_before && !owner_scope.freed() ? owner_before : nullptr);
	p_node->set_owner(owner);
	_set_owner_of_alive(owned, p_node);
	_set_owner_of_alive(owned_by_owner_ids, owner);

	p_node->set_filename(get_filename());

	for (List<_NodeReplaceByPair>::Element *E = replace_data.front(); E; E = E->next()) {
		p_node->set(E->get().name, E->get().value);
	}
}

void Node::_replace_connections_target(Node *p_new_target) {
	List<Connection> cl;
	get_signals_connected_to_this(&cl);

	for (List<Connection>::Element *E = cl.front(); E; E = E->next()) {
		Connection &c = E->get();
		if (!(c.flags & CONNECT_PERSIST)) {
			continue;
		}
		c.source->disconnect(c.signal, this, c.method);
		// A script without an instance still knows its methods.
		Ref<Script> script = p_new_target->get_script();
		bool valid = p_new_target->has_method(c.method) || script.is_null() || script->has_method(c.method);
		CONTINUE_IF(!valid);
		c.source->connect(c.signal, p_new_target, c.method, c.binds, c.flags);
	}
}

void Node::remove_and_skip() {
	FAIL_IF(!data.parent);
	// The children taken out could not be given to a parent whose list is
	// being walked: they would be left detached.
	FAIL_IF(data.parent->data.blocked > 0);
	// Nor taken from a list being walked.
	FAIL_IF(data.blocked > 0);

	// The removals and addings run the children's scripts (their exit and
	// enter passes), which may free this node, its parent or a child, or
	// take this node away. The children taken out go to the parent this node
	// had, while it lives; a child freed meanwhile is not moved.
	Node *const parent = data.parent;
	const CallOutScope scope(this);
	const CallOutScope parent_scope(parent);
	Node *const new_owner = get_owner();
	const CallOutScope owner_scope(new_owner);
	List<Node *> children;

	// Each round takes out the first owned child still here. One whose
	// removal is refused (it is leaving already) stays with this node; one
	// whose exit handler put it under another node is that node's now.
	List<Node *> refused;
	while (!scope.freed()) {
		Node *c_node = nullptr;
		for (int i = 0; i < data.children.size() && !c_node; i++) {
			Node *c = data.children[i];
			if (c->get_owner() && !refused.find(c)) {
				c_node = c;
			}
		}
		if (!c_node) {
			break;
		}
		const CallOutScope child_scope(c_node);
		remove_child(c_node);
		if (child_scope.freed()) {
			continue;
		}
		if (c_node->data.parent == this) {
			refused.push_back(c_node);
			continue;
		}
		if (c_node->data.parent) {
			continue;
		}
		c_node->_propagate_replace_owner(this, nullptr);
		children.push_back(c_node);
	}

	for (List<Node *>::Element *E = children.front(); E; E = E->next()) {
		Node *c_node = E->get();
		const CallOutScope child_scope(c_node);
		if (child_scope.freed()) {
			continue;
		}
		if (parent_scope.freed()) {
			// It would have gone with the parent.
			memdelete(c_node);
			continue;
		}
		parent->add_child(c_node);
		if (!child_scope.freed()) {
			c_node->_propagate_replace_owner(nullptr, new_owner && !owner_scope.freed() ? new_owner : nullptr);
		}
	}

	if (!parent_scope.freed() && data.parent == parent) {
		parent->remove_child(this);
	}
}
