#include "scene/main/scene_tree.h"

#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/sort_array.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"

SceneTree *SceneTree::singleton = nullptr;

void SceneTree::tree_changed() {
}

void SceneTree::node_added(Node *p_node) {
}

void SceneTree::node_removed(Node *p_node) {
	// A group walk in progress passes over nodes that left the tree.
	if (call_lock > 0) {
		call_skip.insert(p_node);
	}
}

SceneTree::Group *SceneTree::add_to_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E) {
		E = group_map.insert(p_group, Group());
	}

	if (E->get().nodes.find(p_node) != -1) {
		FAIL_NOW_V(&E->get());
	}
	E->get().nodes.push_back(p_node);
	E->get().changed = true;
	return &E->get();
}

void SceneTree::remove_from_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	FAIL_IF(!E);

	E->get().nodes.erase(p_node);
	if (E->get().nodes.empty()) {
		group_map.erase(E);
	}
}

void SceneTree::make_group_changed(const StringName &p_group) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (E) {
		E->get().changed = true;
	}
}

void SceneTree::_update_group_order(Group &g, bool p_use_priority) {
	if (!g.changed || g.nodes.empty()) {
		return;
	}

	Node **nodes = g.nodes.ptrw();
	int node_count = g.nodes.size();
	if (p_use_priority) {
		SortArray<Node *, Node::ComparatorWithPriority> sorter;
		sorter.sort(nodes, node_count);
	} else {
		SortArray<Node *, Node::Comparator> sorter;
		sorter.sort(nodes, node_count);
	}
	g.changed = false;
}

bool SceneTree::_copy_group_nodes(const StringName &p_group, Vector<Node *> &r_nodes, bool p_use_priority) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E || E->get().nodes.empty()) {
		return false;
	}
	_update_group_order(E->get(), p_use_priority);
	// The walk runs over this copy: members that join meanwhile are not
	// visited, and the record may change or go while the walk runs.
	r_nodes = E->get().nodes;
	return true;
}

// Every walk over a group counts itself in call_lock; nodes that leave the
// tree meanwhile are collected in call_skip and passed over.
#define GROUP_WALK_BEGIN call_lock++;
#define GROUP_WALK_SKIP(m_node) (call_lock > 0 && !call_skip.empty() && call_skip.has(m_node))
#define GROUP_WALK_END      \
	call_lock--;            \
	if (call_lock == 0) {   \
		call_skip.clear();  \
	}

void SceneTree::call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, VARIANT_ARG_DECLARE) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E || E->get().nodes.empty()) {
		return;
	}

	if ((p_call_flags & GROUP_CALL_UNIQUE) && !(p_call_flags & GROUP_CALL_REALTIME)) {
		FAIL_IF(ugc_locked);

		UGCall ug;
		ug.call = p_function;
		ug.group = p_group;
		if (unique_group_calls.has(ug)) {
			return; // The first request's arguments win.
		}

		const Variant *argptr[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
		Vector<Variant> args;
		for (int i = 0; i < VARIANT_ARG_MAX; i++) {
			if (argptr[i]->get_type() == Variant::NIL) {
				break;
			}
			args.push_back(*argptr[i]);
		}
		unique_group_calls[ug] = args;
		return;
	}

	Vector<Node *> nodes;
	_copy_group_nodes(p_group, nodes);
	int node_count = nodes.size();
	bool reverse = p_call_flags & GROUP_CALL_REVERSE;

	GROUP_WALK_BEGIN
	for (int i = 0; i < node_count; i++) {
		Node *node = nodes[reverse ? node_count - 1 - i : i];
		if (GROUP_WALK_SKIP(node)) {
			continue;
		}
		if (p_call_flags & GROUP_CALL_REALTIME) {
			if (p_call_flags & GROUP_CALL_EVERY_LEVEL) {
				node->call_multilevel(p_function, VARIANT_ARG_PASS);
			} else {
				node->call(p_function, VARIANT_ARG_PASS);
			}
		} else {
			MessageQueue::get_singleton()->push_call(node, p_function, VARIANT_ARG_PASS);
		}
	}
	GROUP_WALK_END
}

void SceneTree::notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification) {
	Vector<Node *> nodes;
	if (!_copy_group_nodes(p_group, nodes)) {
		return;
	}
	int node_count = nodes.size();
	bool reverse = p_call_flags & GROUP_CALL_REVERSE;

	GROUP_WALK_BEGIN
	for (int i = 0; i < node_count; i++) {
		Node *node = nodes[reverse ? node_count - 1 - i : i];
		if (GROUP_WALK_SKIP(node)) {
			continue;
		}
		if (p_call_flags & GROUP_CALL_REALTIME) {
			node->notification(p_notification);
		} else {
			MessageQueue::get_singleton()->push_notification(node, p_notification);
		}
	}
	GROUP_WALK_END
}

void SceneTree::set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value) {
	Vector<Node *> nodes;
	if (!_copy_group_nodes(p_group, nodes)) {
		return;
	}
	int node_count = nodes.size();
	bool reverse = p_call_flags & GROUP_CALL_REVERSE;
	StringName name = p_name;

	GROUP_WALK_BEGIN
	for (int i = 0; i < node_count; i++) {
		Node *node = nodes[reverse ? node_count - 1 - i : i];
		if (GROUP_WALK_SKIP(node)) {
			continue;
		}
		if (p_call_flags & GROUP_CALL_REALTIME) {
			node->set(name, p_value);
		} else {
			MessageQueue::get_singleton()->push_set(node, name, p_value);
		}
	}
	GROUP_WALK_END
}

void SceneTree::call_group(const StringName &p_group, const StringName &p_function, VARIANT_ARG_DECLARE) {
	call_group_flags(GROUP_CALL_DEFAULT, p_group, p_function, VARIANT_ARG_PASS);
}

void SceneTree::notify_group(const StringName &p_group, int p_notification) {
	notify_group_flags(GROUP_CALL_DEFAULT, p_group, p_notification);
}

void SceneTree::set_group(const StringName &p_group, const String &p_name, const Variant &p_value) {
	set_group_flags(GROUP_CALL_DEFAULT, p_group, p_name, p_value);
}

void SceneTree::_notify_group_pause(const StringName &p_group, int p_notification) {
	bool use_priority = p_notification == Node::NOTIFICATION_PHYSICS_PROCESS || p_notification == Node::NOTIFICATION_PROCESS ||
			p_notification == Node::NOTIFICATION_INTERNAL_PROCESS || p_notification == Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS;
	Vector<Node *> nodes;
	if (!_copy_group_nodes(p_group, nodes, use_priority)) {
		return;
	}
	int node_count = nodes.size();

	GROUP_WALK_BEGIN
	for (int i = 0; i < node_count; i++) {
		Node *node = nodes[i];
		if (GROUP_WALK_SKIP(node)) {
			continue;
		}
		if (!node->can_process() || !node->can_process_notification(p_notification)) {
			continue;
		}
		node->notification(p_notification);
	}
	GROUP_WALK_END
}

void SceneTree::_call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input) {
	Vector<Node *> nodes;
	if (!_copy_group_nodes(p_group, nodes)) {
		return;
	}
	int node_count = nodes.size();
	Variant arg = p_input;
	const Variant *args[1] = { &arg };

	GROUP_WALK_BEGIN
	// Last member first: the deepest and last nodes see input first.
	for (int i = node_count - 1; i >= 0; i--) {
		if (input_handled) {
			break;
		}
		Node *node = nodes[i];
		if (GROUP_WALK_SKIP(node)) {
			continue;
		}
		if (!node->can_process()) {
			continue;
		}
		node->call_multilevel(p_method, args, 1);
	}
	GROUP_WALK_END
}

void SceneTree::_flush_ugc() {
	ugc_locked = true;
	while (unique_group_calls.size()) {
		Map<UGCall, Vector<Variant>>::Element *E = unique_group_calls.front();

		Variant v[VARIANT_ARG_MAX];
		for (int i = 0; i < E->get().size() && i < VARIANT_ARG_MAX; i++) {
			v[i] = E->get()[i];
		}
		UGCall key = E->key();
		call_group_flags(GROUP_CALL_REALTIME, key.group, key.call, v[0], v[1], v[2], v[3], v[4]);
		unique_group_calls.erase(key);
	}
	ugc_locked = false;
}

Variant SceneTree::_call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	FAIL_IF_V(p_argcount < 3, Variant());
	FAIL_IF_V(!p_args[0]->is_num(), Variant());
	FAIL_IF_V(p_args[1]->get_type() != Variant::STRING, Variant());
	FAIL_IF_V(p_args[2]->get_type() != Variant::STRING, Variant());

	int flags = *p_args[0];
	StringName group = *p_args[1];
	StringName method = *p_args[2];
	Variant v[VARIANT_ARG_MAX];
	for (int i = 0; i < MIN(p_argcount - 3, VARIANT_ARG_MAX); i++) {
		v[i] = *p_args[i + 3];
	}
	call_group_flags(flags, group, method, v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

Variant SceneTree::_call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	FAIL_IF_V(p_argcount < 2, Variant());
	FAIL_IF_V(p_args[0]->get_type() != Variant::STRING, Variant());
	FAIL_IF_V(p_args[1]->get_type() != Variant::STRING, Variant());

	StringName group = *p_args[0];
	StringName method = *p_args[1];
	Variant v[VARIANT_ARG_MAX];
	for (int i = 0; i < MIN(p_argcount - 2, VARIANT_ARG_MAX); i++) {
		v[i] = *p_args[i + 2];
	}
	call_group_flags(0, group, method, v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

void SceneTree::get_nodes_in_group(const StringName &p_group, List<Node *> *p_list) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E) {
		return;
	}
	_update_group_order(E->get());
	int nc = E->get().nodes.size();
	Node *const *nodes = E->get().nodes.ptr();
	for (int i = 0; i < nc; i++) {
		p_list->push_back(nodes[i]);
	}
}

Array SceneTree::_get_nodes_in_group(const StringName &p_group) {
	Array ret;
	List<Node *> nodes;
	get_nodes_in_group(p_group, &nodes);
	for (List<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void SceneTree::set_pause(bool p_enabled) {
	if (p_enabled == paused) {
		return;
	}
	paused = p_enabled;
	if (root) {
		root->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
	}
}

void SceneTree::queue_delete(Object *p_object) {
	ThreadSafeMethod lock(&thread_safe);
	FAIL_NULL(p_object);
	p_object->queued_for_deletion = true;
	delete_queue.push_back(p_object->get_instance_id());
}

void SceneTree::_flush_delete_queue() {
	ThreadSafeMethod lock(&thread_safe);
	while (delete_queue.size()) {
		Object *obj = ObjectDB::get_instance(delete_queue.front()->get());
		if (obj) {
			memdelete(obj);
		}
		delete_queue.pop_front();
	}
}

void SceneTree::_bind_methods() {
}

SceneTree::SceneTree() {
	if (!singleton) {
		singleton = this;
	}
	root = memnew(Viewport);
	root->set_name("root");
	root->_set_tree(this);
}

SceneTree::~SceneTree() {
	_flush_delete_queue();
	if (root) {
		root->_set_tree(nullptr);
		root->_propagate_after_exit_tree();
		memdelete(root);
		root = nullptr;
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}
