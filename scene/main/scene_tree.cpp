/*
 * Runs the node tree as the main loop: it steps physics and idle frames, dispatches input, and
 * keeps the groups, timers, scene switches and deferred deletions that nodes rely on. Each step
 * notifies the processing groups, then runs queued unique calls, the message queue and transform
 * notifications, and frees queued objects near its end, so that work put off by handlers finishes
 * within the step. Group walks run over copies and pass over nodes that leave meanwhile. The
 * counter "running" marks operations in progress, during which the tree refuses to be freed. The
 * constructor builds the root viewport, init puts it into the tree, and finish takes it out and
 * frees it.
 */
#include "scene/main/scene_tree.h"

#include "core/bind/thread_bind.h"
#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/math/fits_int.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input.h"
#include "core/os/keyboard.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/pair.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/script_debugger.h"
#include "core/sort_array.h"
#include "core/thread_owned_objects.h"
#include "core/translation.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/environment.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/world.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

// The number under which spatial and canvas-item nodes receive a change of
// their global transform.
static const int NOTIFICATION_TRANSFORM_CHANGED = 29;

namespace {

// Counts one main-loop operation for as long as it runs.
class RunningScope {
	// A reference to the tree's counter, so the tree must outlive the scope; this is why frees are
	// refused while the count is above zero.
	int &count;

public:
	explicit RunningScope(int &r_count) :
			count(r_count) { count++; }
	~RunningScope() { count--; }
	// A copy would lower the count a second time when it is destroyed.
	RunningScope(const RunningScope &) = delete;
	RunningScope &operator=(const RunningScope &) = delete;
};

} // namespace

// The newest tree takes this place in its constructor, and the destructor clears it only if it
// still names that tree.
SceneTree *SceneTree::singleton = nullptr;

SceneTree::IdleCallback SceneTree::idle_callbacks[SceneTree::MAX_IDLE_CALLBACKS];
int SceneTree::idle_callback_count = 0;

void SceneTree::tree_changed() {
	// Raised before the signal, so handlers that compare versions already see the change.
	tree_version++;
	emit_signal(tree_changed_name);
}

void SceneTree::node_added(Node *p_node) {
	emit_signal(node_added_name, p_node);
}

void SceneTree::node_removed(Node *p_node) {
	const CallOutScope call_out(this);
	// Cleared before the signal, so that handlers do not find a leaving node as the current scene.
	if (current_scene == p_node) {
		_store_current_scene(nullptr);
	}
	emit_signal(node_removed_name, p_node);
	// A group walk in progress passes over nodes that left the tree.
	if (call_lock > 0) {
		call_skip.insert(p_node);
	}
}

// Joins a node to a group, making the record at the first member. Each node remembers its slot in
// the group's array, which lets remove_from_group find it without a search. The returned pointer
// goes into group_map and ends when the emptied group is erased.
SceneTree::Group *SceneTree::add_to_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E) {
		E = group_map.insert(p_group, Group());
		E->get().name = p_group;
	}
	Group &g = E->get();

	// The node enters its own entry before it joins, so it has a place to
	// keep its slot in.
	Map<StringName, Node::GroupData>::Element *D = p_node->data.grouped.find(p_group);
	FAIL_IF_V(!D, &g);
	const int slot = D->get().slot;
	// The stored slot is not trusted by itself: the node counts as a member only if the array
	// holds it at that place. After a removal the slot is -1 and the test fails at once.
	if (slot >= 0 && slot < g.nodes.size() && g.nodes[slot] == p_node) {
		FAIL_NOW_V(&E->get());
	}
	D->get().slot = g.nodes.size();
	g.nodes.push_back(p_node);
	// The new member stands at the end whatever its place in the tree; the next walk sorts before
	// it runs.
	g.changed = true;
	return &g;
}

void SceneTree::remove_from_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	FAIL_IF(!E);
	Group &g = E->get();

	Map<StringName, Node::GroupData>::Element *D = p_node->data.grouped.find(p_group);
	FAIL_IF(!D);
	const int slot = D->get().slot;
	FAIL_INDEX(slot, g.nodes.size());
	FAIL_IF(g.nodes[slot] != p_node);
	// Leaves a hole instead of shifting, so the slots of the other members stay right. A walk
	// whose copy shares the array keeps its own contents, as writing separates the two.
	g.nodes.set(slot, nullptr);
	g.gone++;
	D->get().slot = -1;
	// Groups without members have no record, which is why has_group can answer by lookup alone.
	// The reference g must not be used after the erase.
	if (g.member_count() == 0) {
		group_map.erase(E);
	} else if (g.gone > g.member_count()) {
		_squeeze_group(g);
	}
}

// Looks a group up for a public operation and gives null both for an unknown group and for a call
// from a wrong thread; in the second case it reports an error naming p_operation. While no main
// thread id is set, the thread is not checked.
Map<StringName, SceneTree::Group>::Element *SceneTree::_group_of_operation(const char *p_operation, const StringName &p_group) const {
	const Thread::ID main = Thread::get_main_id();
	if (main && Thread::get_caller_id() != main) {
		REPORT_ERROR(String("SceneTree.") + p_operation + "() on a thread other than the main thread is refused: groups belong to the main thread. Hand the work over with call_deferred().");
		return nullptr;
	}
	// The record is the tree's own; a const question hands out no change.
	return const_cast<Map<StringName, Group> &>(group_map).find(p_group);
}

bool SceneTree::has_group(const StringName &p_identifier) const {
	return _group_of_operation("has_group", p_identifier) != nullptr;
}

void SceneTree::make_group_changed(const StringName &p_group) {
	Map<StringName, Group>::Element *E = _group_of_operation("make_group_changed", p_group);
	if (E) {
		// Sorting is put off to the next use, so marking a group many times costs one sort.
		E->get().changed = true;
	}
}

// Writes the slots from p_from on back into the nodes. It needs an array without holes there, and
// a group entry in every member, since neither is tested.
void SceneTree::_renumber_group(Group &g, int p_from) {
	Node *const *nodes = g.nodes.ptr();
	const int node_count = g.nodes.size();
	for (int i = p_from; i < node_count; i++) {
		nodes[i]->data.grouped.find(g.name)->get().slot = i;
	}
}

void SceneTree::_squeeze_group(Group &g) {
	if (g.gone == 0) {
		return;
	}
	// Asking for write access separates the array from a running walk's copy before entries are
	// moved.
	Node **nodes = g.nodes.ptrw();
	FAIL_IF(!nodes); // A walk's copy shares the array, and copying it was refused.
	const int node_count = g.nodes.size();
	int kept = 0;
	// Entries before the first hole keep their places, so renumbering can start there. For [A,
	// hole, C] the first hole is 1, C moves from 2 to 1, and only C gets a new slot.
	int first_moved = node_count;
	for (int i = 0; i < node_count; i++) {
		if (!nodes[i]) {
			first_moved = MIN(first_moved, i);
			continue;
		}
		nodes[kept++] = nodes[i];
	}
	FAIL_IF(g.nodes.resize(kept) != OK);
	g.gone = 0;
	_renumber_group(g, first_moved);
}

void SceneTree::_update_group_order(Group &g, bool p_use_priority) {
	// Runs even when no sort is due: holes must be gone before the comparators read the nodes and
	// before callers copy the array.
	_squeeze_group(g);
	if (!g.changed || g.nodes.empty()) {
		return;
	}

	Node **nodes = g.nodes.ptrw();
	int node_count = g.nodes.size();
	// The sort happens only while the group is marked changed, so p_use_priority has an effect
	// just then; otherwise the present order stays.
	if (p_use_priority) {
		SortArray<Node *, Node::ComparatorWithPriority> sorter;
		sorter.sort(nodes, node_count);
	} else {
		SortArray<Node *, Node::Comparator> sorter;
		sorter.sort(nodes, node_count);
	}
	// Sorting may move any entry, so all slots are written again; stale ones would make
	// remove_from_group fail its check.
	_renumber_group(g, 0);
	g.changed = false;
}

// Gives false, with r_nodes left alone, when there is nothing to walk. The null element that
// _group_of_operation returns for a refused call ends here too.
bool SceneTree::_copy_group_nodes(Map<StringName, Group>::Element *E, Vector<Node *> &r_nodes, bool p_use_priority) {
	if (!E || E->get().member_count() == 0) {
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
// Walks can nest, when a called node starts another one. Only the outermost clears the set,
// because a node that left during an inner walk is still in the outer walk's copy.
#define GROUP_WALK_END      \
	call_lock--;            \
	if (call_lock == 0) {   \
		call_skip.clear();  \
	}

// Takes one of three ways: a unique call is stored until _flush_ugc, a realtime call runs now, and
// any other goes to the message queue once per node. Realtime wins over unique when both flags are
// set.
void SceneTree::call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, VARIANT_ARG_DECLARE) {
	Map<StringName, Group>::Element *E = _group_of_operation("call_group", p_group);
	if (!E || E->get().member_count() == 0) {
		return;
	}

	if ((p_call_flags & GROUP_CALL_UNIQUE) && !(p_call_flags & GROUP_CALL_REALTIME)) {
		// Refused while _flush_ugc empties the map: calls that kept requesting further ones could
		// keep its loop from ending.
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
			// Arguments end at the first nil, so (1, nil, 3) stores just the 1.
			if (argptr[i]->get_type() == Variant::NIL) {
				break;
			}
			args.push_back(*argptr[i]);
		}
		unique_group_calls[ug] = args;
		return;
	}

	Vector<Node *> nodes;
	// The result needs no test, since a group without members has returned above.
	_copy_group_nodes(E, nodes);
	int node_count = nodes.size();
	bool reverse = p_call_flags & GROUP_CALL_REVERSE;

	GROUP_WALK_BEGIN
	for (int i = 0; i < node_count; i++) {
		// With three nodes, reverse visits 2, 1, 0.
		Node *node = nodes[reverse ? node_count - 1 - i : i];
		if (GROUP_WALK_SKIP(node)) {
			continue;
		}
		if (p_call_flags & GROUP_CALL_REALTIME) {
			// The every-level flag is read only here, so it has no effect on calls that go through
			// the message queue.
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
	if (!_copy_group_nodes(_group_of_operation("notify_group", p_group), nodes)) {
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
	if (!_copy_group_nodes(_group_of_operation("set_group", p_group), nodes)) {
		return;
	}
	int node_count = nodes.size();
	bool reverse = p_call_flags & GROUP_CALL_REVERSE;
	// Made into a StringName once, rather than at each node of the walk.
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
	// Processing follows the nodes' priority, while other notifications sent this way use the
	// plain tree order.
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
		// Asked at each node's turn and not beforehand, so a handler earlier in the walk can still
		// change the answer for the nodes after it.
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
	// Holds its own reference to the event for the whole walk, whatever the handlers do with
	// theirs.
	Variant arg = p_input;
	const Variant *args[1] = { &arg };

	GROUP_WALK_BEGIN
	// Last member first: the deepest and last nodes see input first.
	for (int i = node_count - 1; i >= 0; i--) {
		// Leaves by break and not by return, so that GROUP_WALK_END still lowers call_lock; a
		// raised lock would keep call_skip from ever being cleared.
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

// Runs the stored unique calls at once, each on the members its group has now rather than at the
// time of the request.
void SceneTree::_flush_ugc() {
	ugc_locked = true;
	while (unique_group_calls.size()) {
		Map<UGCall, Vector<Variant>>::Element *E = unique_group_calls.front();

		// Places beyond the stored arguments stay nil, which marks the end of the list for the
		// called side.
		Variant v[VARIANT_ARG_MAX];
		for (int i = 0; i < E->get().size() && i < VARIANT_ARG_MAX; i++) {
			v[i] = E->get()[i];
		}
		// A copy, because erasing by a reference into the element would read the key while it is
		// being freed.
		UGCall key = E->key();
		call_group_flags(GROUP_CALL_REALTIME, key.group, key.call, v[0], v[1], v[2], v[3], v[4]);
		unique_group_calls.erase(key);
	}
	ugc_locked = false;
}

Variant SceneTree::_call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	// The script form takes flags, group and method, then the arguments for the method. A failed
	// check returns nil and calls nothing.
	FAIL_IF_V(p_argcount < 3, Variant());
	FAIL_IF_V(!p_args[0]->is_num(), Variant());
	FAIL_IF_V(p_args[1]->get_type() != Variant::STRING, Variant());
	FAIL_IF_V(p_args[2]->get_type() != Variant::STRING, Variant());

	int flags = *p_args[0];
	StringName group = *p_args[1];
	StringName method = *p_args[2];
	Variant v[VARIANT_ARG_MAX];
	// Arguments past VARIANT_ARG_MAX are dropped; missing ones stay nil.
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
	// Flags 0 set none of the tested bits: the calls go through the message queue, first member to
	// last.
	call_group_flags(0, group, method, v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

void SceneTree::get_nodes_in_group(const StringName &p_group, List<Node *> *p_list) {
	Map<StringName, Group>::Element *E = _group_of_operation("get_nodes_in_group", p_group);
	if (!E) {
		return;
	}
	// Closes holes and sorts, so the list has no null entry and follows the group's order. The
	// nodes are appended to whatever p_list already holds.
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


/* Main loop */

void SceneTree::init() {
	const CallOutScope call_out(this);
	RunningScope running_scope(running);
	initialized = true;
	input_handled = false;
	// Reset before the root enters the tree; done afterwards, it would undo a pause set by a
	// handler that runs on entering.
	paused = false;

	root->_set_tree(this);
	MainLoop::init();
}

// One physics step. The frame number counts these steps and not the idle ones. A true result tells
// the caller to end the loop.
bool SceneTree::iteration(float p_time) {
	const CallOutScope call_out(this);
	RunningScope running_scope(running);
	current_frame++;

	// Moves made since the last step are told first, so physics handlers start from up-to-date
	// transforms.
	flush_transform_notifications();

	MainLoop::iteration(p_time);
	physics_process_time = p_time;

	emit_signal("physics_frame");

	_notify_group_pause("physics_process_internal", Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	_notify_group_pause("physics_process", Node::NOTIFICATION_PHYSICS_PROCESS);
	// The order carries work forward: unique calls may queue messages, messages may move nodes,
	// and the moves are told before the viewports update their worlds.
	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "update_worlds");

	// Comes after the message queue, so calls deferred earlier in the step still find objects that
	// were queued for deletion.
	_flush_delete_queue();
	_call_idle_callbacks();

	return quit_requested;
}

bool SceneTree::idle(float p_time) {
	const CallOutScope call_out(this);
	RunningScope running_scope(running);
	MainLoop::idle(p_time);
	idle_process_time = p_time;

	// Polled before the signals and handlers of the frame, so they work with what has already
	// arrived.
	if (multiplayer_poll) {
		multiplayer->poll();
	}

	emit_signal("idle_frame");

	// Calls deferred between the steps, or by the idle_frame handlers, run before the nodes
	// process.
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();

	_notify_group_pause("idle_process_internal", Node::NOTIFICATION_INTERNAL_PROCESS);
	_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);

	Size2 win_size = OS::get_singleton()->get_window_size();
	if (win_size.x != last_screen_size.x || win_size.y != last_screen_size.y) {
		// Stored before the update, which reads last_screen_size when stretching is disabled. The
		// size is compared on each idle frame, so the signal comes once per change seen here.
		last_screen_size = win_size;
		_update_root_rect();
		emit_signal("screen_resized");
	}

	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "update_worlds");

	_flush_delete_queue();
	// Runs after the deletions, so an object that a timeout handler queues for deletion waits for
	// the next step's flush.
	_process_timers(p_time);
	_call_idle_callbacks();

	return quit_requested;
}

void SceneTree::_process_timers(float p_delta) {
	if (timers.empty()) {
		return;
	}
	// Timers made by the handlers below join behind this one and wait for
	// the next frame.
	List<Ref<SceneTreeTimer>>::Element *L = timers.back();
	List<Ref<SceneTreeTimer>>::Element *E = timers.front();
	while (E) {
		// Taken before the signal and the erase, since E is gone afterwards.
		List<Ref<SceneTreeTimer>>::Element *N = E->next();
		// A paused timer keeps its remaining time; only timers that process in pause count down.
		if (paused && !E->get()->is_pause_mode_process()) {
			if (E == L) {
				break;
			}
			E = N;
			continue;
		}
		float time_left = E->get()->get_time_left() - p_delta;
		E->get()->set_time_left(time_left);
		// Fires below zero and not at zero. With 0.05 left and frames of 0.02 the values are 0.03,
		// 0.01 and -0.01, so the third frame fires it.
		if (time_left < 0) {
			// Held while the signal runs, so a handler may drop its own
			// reference safely.
			Ref<SceneTreeTimer> timer = E->get();
			timer->emit_signal("timeout");
			timers.erase(E);
		}
		// E may already be erased; it is compared as an address and not read.
		if (E == L) {
			break;
		}
		E = N;
	}
}

void SceneTree::finish() {
	// A script thread may still be running a method of a node in the tree,
	// or be about to call it: the quit waits for it before anything is
	// freed (the shutdown reports one that outlasts the wait).
	_Thread::wait_at_quit();
	RunningScope running_scope(running);
	_flush_delete_queue();
	_flush_ugc();

	initialized = false;

	MainLoop::finish();

	if (root) {
		// The root leaves the tree with all its nodes before it is freed, so their exit handlers
		// still run on whole objects.
		root->_set_tree(nullptr);
		root->_propagate_after_exit_tree();
		_free_root();
	}
	// It went with the root, which no longer tells the tree of its children.
	_store_current_scene(nullptr);
}

void SceneTree::_free_root() {
	// The mark makes others' attempts to free the root fail, so it has to be lowered before the
	// tree's own delete.
	root->data.owned_by_tree = false;
	memdelete(root);
	root = nullptr;
}

void SceneTree::input_text(const String &p_text) {
	const CallOutScope call_out(this);
	RunningScope running_scope(running);
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_input_text", p_text);
}

void SceneTree::input_event(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	// A script may call this with null; no viewport or node takes one.
	FAIL_IF(p_event.is_null());
	// Positions that are no number would reach every viewport's GUI and
	// picking: such an event goes nowhere.
	if (Viewport::_refuse_input_not_finite(p_event)) {
		return;
	}
	RunningScope running_scope(running);
	current_event++;
	// Each event starts unhandled; a mark left by the previous one would stop this one from
	// reaching the nodes.
	input_handled = false;

	// Held for the whole dispatch: a handler may drop the caller's reference.
	Ref<InputEvent> ev = p_event;

	MainLoop::input_event(ev);

	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_input", ev);

	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger && debugger->is_remote()) {
		// The quit key of the remote debugger works whoever handled the key.
		Ref<InputEventKey> k = ev;
		if (k.is_valid() && k->is_pressed() && !k->is_echo() && k->get_scancode() == KEY_F8) {
			debugger->request_quit();
		}
	}

	// Run before the test below, because a unique call made by a handler may itself mark the event
	// as handled.
	_flush_ugc();

	if (!input_handled) {
		call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_unhandled_input", ev);
		_flush_ugc();
	}

	_call_idle_callbacks();
}

void SceneTree::drop_files(const Vector<String> &p_files, int p_from_screen) {
	const CallOutScope call_out(this);
	RunningScope running_scope(running);
	// The signal carries its arguments as Variants, so the list is rebuilt as a pool array.
	PoolStringArray files;
	for (int i = 0; i < p_files.size(); i++) {
		files.push_back(p_files[i]);
	}
	emit_signal("files_dropped", files, p_from_screen);
	MainLoop::drop_files(p_files, p_from_screen);
}

// Decides for a tree that is not run by the OS. Any RunningScope alive means a method of this
// object is still on the stack and would return into freed memory.
bool SceneTree::_refuses_free_now() {
	if (_is_run_by_os()) {
		// The main loop's deletion notice refuses it, whenever it comes.
		return false;
	}
	if (running > 0) {
		REPORT_ERROR("Can't free the scene tree from the handlers it runs: it is the main loop, and quit() ends it.");
		return true;
	}
	return false;
}

void SceneTree::_notification(int p_notification) {
	if (p_notification == NOTIFICATION_PREDELETE) {
		if (_is_run_by_os()) {
			// Refused by MainLoop, next in the chain, inside the steps
			// or between them.
			return;
		}
		// A handler's free (a script's get_tree().free()) would leave the
		// running operation in freed memory; so would one from the handlers
		// of the tree's own end, once the free is going ahead.
		if (_refuses_free_now()) {
			cancel_delete();
			return;
		}
		// Raised without a scope and not lowered again: from here on the object is going, and a
		// second free from a handler must find the count above zero.
		running++;
		return;
	}
	// Opened only after the deletion notice is dealt with, since counting that notice itself would
	// make every free look like one from a handler.
	RunningScope running_scope(running);
	switch (p_notification) {
		case NOTIFICATION_WM_MOUSE_ENTER:
		case NOTIFICATION_WM_MOUSE_EXIT:
		case NOTIFICATION_WM_FOCUS_OUT:
		case NOTIFICATION_OS_MEMORY_WARNING:
		case NOTIFICATION_OS_IME_UPDATE:
		case NOTIFICATION_WM_ABOUT:
		case NOTIFICATION_CRASH:
			if (root) {
				root->propagate_notification(p_notification);
			}
			break;
		case NOTIFICATION_WM_FOCUS_IN:
			// Done before the nodes hear of the focus, so their handlers see the input state after
			// it.
			if (Input::get_singleton()) {
				Input::get_singleton()->ensure_touch_mouse_raised();
			}
			if (root) {
				root->propagate_notification(p_notification);
			}
			break;
		case NOTIFICATION_WM_QUIT_REQUEST:
			if (root) {
				root->propagate_notification(p_notification);
			}
			// Read after the nodes were told, so a handler of the request can still change
			// accept_quit and stop the quit. The request takes effect when a step next returns
			// quit_requested.
			if (accept_quit) {
				quit_requested = true;
			}
			break;
		case NOTIFICATION_WM_GO_BACK_REQUEST:
			if (root) {
				root->propagate_notification(p_notification);
			}
			// Read late for the same reason as accept_quit above.
			if (quit_on_go_back) {
				quit_requested = true;
			}
			break;
		case NOTIFICATION_WM_UNFOCUS_REQUEST:
			// Goes to the members of the "input" group at once and not to the whole tree.
			notify_group_flags(GROUP_CALL_REALTIME | GROUP_CALL_EVERY_LEVEL, "input", p_notification);
			break;
		case NOTIFICATION_TRANSLATION_CHANGED:
			if (root) {
				// Sent under Node's own constant rather than the number received.
				root->propagate_notification(Node::NOTIFICATION_TRANSLATION_CHANGED);
			}
			break;
	}
}

/* Pausing and quitting */

void SceneTree::set_pause(bool p_enabled) {
	// Setting the same state again does nothing, so nodes get the paused or unpaused notice only
	// on a real change.
	if (p_enabled == paused) {
		return;
	}
	RunningScope running_scope(running);
	// Stored before the servers and nodes are told, so a handler that asks already gets the new
	// state.
	paused = p_enabled;
	if (PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->set_active(!p_enabled);
	}
	if (Physics2DServer::get_singleton()) {
		Physics2DServer::get_singleton()->set_active(!p_enabled);
	}
	if (root) {
		root->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
	}
}

/* Deferred deletion and end-of-step services */

void SceneTree::queue_delete(Object *p_object) {
	ThreadSafeMethod lock(&thread_safe);
	FAIL_NULL(p_object);
	// A counted object belongs to its references; freeing it here would
	// leave them pointing at freed memory.
	FAIL_IF(Object::cast_to<Reference>(p_object));
	// The root is the tree's own and goes in finish; freeing it at the end of
	// a step would leave the tree driving freed memory.
	FAIL_IF(p_object == root);
	p_object->queued_for_deletion = true;
	// The id is kept, not the pointer. An object freed earlier by other means is then not found by
	// the flush, and one queued twice is freed once: the second lookup gives null.
	delete_queue.push_back(p_object->get_instance_id());
}

void SceneTree::_flush_delete_queue() {
	// Held for the whole flush: objects freed here may queue more, and those
	// go in the same flush.
	ThreadSafeMethod lock(&thread_safe);
	while (delete_queue.size()) {
		Object *obj = ObjectDB::get_instance(delete_queue.front()->get());
		if (obj) {
			memdelete(obj);
		}
		// Popped after the delete: objects queued by the destructor join at the back, so the front
		// is still the entry just handled.
		delete_queue.pop_front();
	}
}

void SceneTree::add_idle_callback(IdleCallback p_callback) {
	// The table is static, shared by all trees, and of fixed size; a callback beyond it is
	// refused. Adding one twice makes it run twice.
	FAIL_IF(idle_callback_count >= MAX_IDLE_CALLBACKS);
	idle_callbacks[idle_callback_count++] = p_callback;
}

void SceneTree::_call_idle_callbacks() {
	// The count is read anew each time round, so a callback added by another one runs in the same
	// pass.
	for (int i = 0; i < idle_callback_count; i++) {
		idle_callbacks[i]();
	}
}

void SceneTree::flush_transform_notifications() {
	// A receiver may unlink or free any other pending entry (leaving the tree,
	// forcing its transform), so the walk keeps no pointer across a
	// notification: it takes the entry after a marker of its own at the front.
	// Entries queued meanwhile go in front of the marker, behind the walk. A
	// nested flush steps over the outer walks' markers (entries with no node).
	SelfList<Node> marker(nullptr);
	// For example, with A and B pending the list is marker, A, B. If A's receiver queues C, it
	// becomes C, marker, B: B is told next and C waits for the next flush.
	transform_change_list.add(&marker);
	while (true) {
		SelfList<Node> *n = marker.next();
		while (n && !n->self()) {
			n = n->next();
		}
		if (!n) {
			break;
		}
		// Unlinked first, so that the receiver may put itself back.
		transform_change_list.remove(n);
		n->self()->notification(NOTIFICATION_TRANSFORM_CHANGED);
	}
	// The marker lives on this stack frame, so it must not stay linked after the return.
	transform_change_list.remove(&marker);
}

void SceneTree::_debugger_request_tree(void *p_tree) {
	// Registered by the constructor with the tree as the untyped argument, so the cast back is to
	// the same type.
	SceneTree *tree = (SceneTree *)p_tree;
	FAIL_NULL(tree);
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!tree->root || !debugger) {
		return;
	}

	// Pre-order without recursion: level, name, class and id per node.
	Array arr;
	struct Entry {
		Node *node;
		int level;
	};
	Vector<Entry> stack;
	stack.push_back({ tree->root, 0 });
	while (!stack.empty()) {
		Entry e = stack[stack.size() - 1];
		stack.remove(stack.size() - 1);
		// Four entries per node in one flat array, so node number n starts at index 4 * n. The
		// root is level 0 and its children level 1, which lets the receiver rebuild the tree from
		// order and level.
		arr.push_back(e.level);
		arr.push_back(String(e.node->get_name()));
		arr.push_back(e.node->get_class());
		arr.push_back(e.node->get_instance_id());
		// Pushed in reverse so that the first child is popped, and listed, first.
		for (int i = e.node->get_child_count() - 1; i >= 0; i--) {
			stack.push_back({ e.node->get_child(i), e.level + 1 });
		}
	}
	debugger->send_message("scene_tree", arr);
}

/* Root rectangle and stretching */

// Whether a design size component truncates to an int: NaN and values past
// the int range have no integer to become (the conversion is undefined).
static bool _truncates_to_int(float p_value) {
	return fits_int32(p_value);
}

void SceneTree::set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, float p_shrink) {
	// Scripts call this, so the design size may be anything; the stretch
	// stays as it was when it has no integer size.
	FAIL_IF(!_truncates_to_int(p_minsize.x) || !_truncates_to_int(p_minsize.y));
	stretch_mode = p_mode;
	stretch_aspect = p_aspect;
	// The fraction is cut off: 1024.7 becomes 1024. The check above makes sure that the conversion
	// is defined.
	stretch_min_width = (int)p_minsize.x;
	stretch_min_height = (int)p_minsize.y;
	stretch_shrink = p_shrink;
	_update_root_rect();
}

void SceneTree::set_use_font_oversampling(bool p_oversampling) {
	if (use_font_oversampling == p_oversampling) {
		return;
	}
	use_font_oversampling = p_oversampling;
	_update_root_rect();
}

void SceneTree::_update_font_oversampling(float p_ratio) {
	if (use_font_oversampling) {
		// A static value that dynamic fonts share, so they are told to update after it changes.
		DynamicFontAtSize::font_oversampling = p_ratio;
		DynamicFont::update_oversampling();
	}
}

static bool _is_landscape(OS::ScreenOrientation p_orientation) {
	return p_orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE || p_orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE;
}

// Works out how large the root renders, which coordinates its canvas uses and where it lands in
// the window. Run whenever the window size or a stretch setting changes, and once by the
// constructor.
void SceneTree::_update_root_rect() {
	// A shrink of zero or less would make every size infinite or negative.
	const float shrink = stretch_shrink > 0 ? stretch_shrink : 1;

	// Without stretching the design size plays no part: a window of 800x600 with shrink 2 gives a
	// root of 400x300.
	if (stretch_mode == STRETCH_MODE_DISABLED) {
		_update_font_oversampling(1.0);
		// Attached before it is sized: a root drawn straight into the window
		// then never makes the buffers it would drop at its first frame.
		OS::ScreenOrientation orientation = OS::get_singleton()->get_screen_orientation();
		Size2 attach = last_screen_size;
		if (orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE) {
			attach = Size2(attach.y, attach.x);
		}
		root->set_attach_to_screen_rect(Rect2(Point2(), attach));
		// A script's events are in the window's coordinates, untouched by
		// the turn.
		root->set_attach_to_window_rect(Rect2(Point2(), last_screen_size));
		root->set_size((last_screen_size / shrink).floor());
		root->set_size_override_stretch(false);
		root->set_size_override(false, Size2(), Size2());
		root->update_canvas_items();
		return;
	}

	// The window size, and the design size as floats.
	Size2 window_size = OS::get_singleton()->get_window_size();
	Size2 desired_res(stretch_min_width, stretch_min_height);

	Size2 viewport_size;
	Size2 screen_size;

	if (use_font_oversampling && stretch_aspect == STRETCH_ASPECT_IGNORE) {
		REPORT_WARNING("Font oversampling only works with the resize modes 'Keep Width', 'Keep Height', and 'Expand'.");
	}

	// Width divided by height, so a larger value means a relatively wider area.
	float viewport_aspect = desired_res.aspect();
	float video_mode_aspect = window_size.aspect();

	// A design size without height, or a window without width or height, has
	// no aspect to keep (dividing by it would make the view infinite): it is
	// used as given, as when the aspects match.
	bool no_aspect = desired_res.y == 0 || window_size.x == 0 || window_size.y == 0;
	// viewport_size is the area the canvas shows, in design units; screen_size is the part of the
	// window it covers. Ignoring the aspect maps the whole design size onto the whole window,
	// distorting it if the shapes differ.
	if (stretch_aspect == STRETCH_ASPECT_IGNORE || no_aspect || Math::abs(viewport_aspect - video_mode_aspect) < 0.00001f) {
		viewport_size = desired_res;
		screen_size = window_size;
	} else if (viewport_aspect < video_mode_aspect) {
		// The window is relatively wider.
		if (stretch_aspect == STRETCH_ASPECT_KEEP_HEIGHT || stretch_aspect == STRETCH_ASPECT_EXPAND) {
			// The height is kept and the view widens: a 300x200 design in an 800x400 window shows
			// 400x200 and fills the window.
			viewport_size = Size2(desired_res.y * video_mode_aspect, desired_res.y);
			screen_size = window_size;
		} else {
			viewport_size = desired_res;
			// The view is kept and the picture narrows: the same 300x200 design in 800x400 covers
			// 600x400, leaving 200 for the bars.
			screen_size = Size2(window_size.y * viewport_aspect, window_size.y);
		}
	} else {
		// The window is relatively taller.
		if (stretch_aspect == STRETCH_ASPECT_KEEP_WIDTH || stretch_aspect == STRETCH_ASPECT_EXPAND) {
			// The width is kept and the view grows downwards: a 400x200 design in a 600x400 window
			// shows 400 by 266 after rounding down.
			viewport_size = Size2(desired_res.x, desired_res.x / video_mode_aspect);
			screen_size = window_size;
		} else {
			viewport_size = desired_res;
			// Here the 400x200 design covers 600x300 of the 600x400 window, leaving 100 in height
			// for the bars.
			screen_size = Size2(window_size.x, window_size.x / viewport_aspect);
		}
	}

	screen_size = screen_size.floor();
	viewport_size = viewport_size.floor();

	Size2 margin;
	Size2 offset;
	bool landscape = _is_landscape(OS::get_singleton()->get_screen_orientation());
	// At most one axis has space left, as one side of the picture matches the window. Expanding
	// fills the window, so the test also keeps rounding down from producing a bar there.
	if (stretch_aspect != STRETCH_ASPECT_EXPAND && window_size.x > screen_size.x) {
		// Half the rest goes on each side: 800 - 600 leaves 200, so the picture starts at 100.
		float d = Math::round((window_size.x - screen_size.x) * 0.5f);
		// On a landscape orientation the panel's axes are swapped against the window's, so the
		// horizontal rest becomes a vertical offset.
		if (landscape) {
			margin.y = d;
			offset.y = d;
		} else {
			margin.x = d;
			offset.x = d;
		}
	} else if (stretch_aspect != STRETCH_ASPECT_EXPAND && window_size.y > screen_size.y) {
		float d = Math::round((window_size.y - screen_size.y) * 0.5f);
		if (landscape) {
			margin.x = d;
			offset.x = d;
		} else {
			margin.y = d;
			offset.y = d;
		}
	}
	if (DodazoRuzudu::get_singleton()) {
		// Opposite sides get the same margin. Also sent when both are zero, so bars of an earlier
		// window size do not remain.
		DodazoRuzudu::get_singleton()->black_bars_set_margins((int)margin.x, (int)margin.y, (int)margin.x, (int)margin.y);
	}

	Size2 attach = landscape ? Size2(screen_size.y, screen_size.x) : screen_size;
	// The same rectangle in the window's coordinates, for a script's events:
	// in the landscape family the offset was placed on the turned panel.
	const Rect2 in_window(landscape ? Point2(offset.y, offset.x) : offset, screen_size);

	switch (stretch_mode) {
		case STRETCH_MODE_2D: {
			// How many screen pixels one design unit covers: 600 over 300 gives 2, so glyphs are
			// made at twice the size and stay sharp.
			_update_font_oversampling(viewport_size.x > 0 ? screen_size.x / viewport_size.x : 1.0f);
			root->set_attach_to_screen_rect(Rect2(offset, attach));
			root->set_attach_to_window_rect(in_window);
			// This mode renders at screen resolution and scales the canvas. A 300x200 design in a
			// 600x400 window gives a 600x400 root whose canvas spans 300x200.
			root->set_size((screen_size / shrink).floor());
			root->set_size_override_stretch(true);
			root->set_size_override(true, (viewport_size / shrink).floor(), Size2());
			root->update_canvas_items();
		} break;
		case STRETCH_MODE_VIEWPORT: {
			_update_font_oversampling(1.0);
			root->set_attach_to_screen_rect(Rect2(offset, attach));
			root->set_attach_to_window_rect(in_window);
			// This mode renders at the design resolution and scales the finished picture: the same
			// case gives a 300x200 root shown over 600x400.
			root->set_size((viewport_size / shrink).floor());
			root->set_size_override_stretch(false);
			root->set_size_override(false, Size2(), Size2());
			root->update_canvas_items();
		} break;
		default:
			break;
	}
}

/* Scene switching */

Node *SceneTree::_live_current_scene() const {
	// The id first: the pointer is read only while the node is alive.
	if (!current_scene || ObjectDB::get_instance(current_scene_id) != current_scene || current_scene->get_parent() != root) {
		return nullptr;
	}
	return current_scene;
}

void SceneTree::_store_current_scene(Node *p_scene) {
	// Pointer and id change together here; _live_current_scene relies on them belonging to the
	// same node.
	current_scene = p_scene;
	current_scene_id = p_scene ? p_scene->get_instance_id() : 0;
}

void SceneTree::set_current_scene(Node *p_scene) {
	// Null is accepted and clears the current scene. Any other node must already be a direct child
	// of the root.
	FAIL_IF(p_scene && p_scene->get_parent() != root);
	_store_current_scene(p_scene);
}

void SceneTree::add_current_scene(Node *p_current) {
	// Stored before the node is added, so handlers that run on entering the tree already find it
	// as the current scene.
	_store_current_scene(p_current);
	root->add_child(p_current);
}

Error SceneTree::change_scene(const String &p_path) {
	Ref<PackedScene> new_scene = ResourceLoader::load(p_path);
	if (new_scene.is_null()) {
		return ERR_CANT_OPEN;
	}
	return change_scene_to(new_scene);
}

Error SceneTree::change_scene_to(const Ref<PackedScene> &p_scene) {
	// Stays null for a null p_scene: the swap is still queued then, and it frees the current scene
	// without adding another.
	Node *new_scene = nullptr;
	if (p_scene.is_valid()) {
		new_scene = p_scene->instance();
		FAIL_IF_V(!new_scene, ERR_CANT_CREATE);
		// Remembers the instance while it has no parent, so the destructor can free it if the
		// queued swap never runs.
		pending_scenes.push_back(new_scene->get_instance_id());
	}
	// A swap the full queue drops would never run: say so, keep nothing.
	const Error err = MessageQueue::get_singleton()->push_call(this, "_change_scene", new_scene);
	if (err != OK) {
		if (new_scene) {
			pending_scenes.erase(new_scene->get_instance_id());
			memdelete(new_scene);
		}
		return err;
	}
	return OK;
}

Error SceneTree::reload_current_scene() {
	// Drops a pointer that is no longer valid before its file name is read.
	_store_current_scene(_live_current_scene());
	FAIL_IF_V(!current_scene, ERR_UNCONFIGURED);
	return change_scene(current_scene->get_filename());
}

void SceneTree::_change_scene(Node *p_to) {
	if (p_to) {
		// From here on this function answers for the scene, so the destructor must not free it as
		// still pending.
		pending_scenes.erase(p_to->get_instance_id());
	}
	_store_current_scene(_live_current_scene());
	// The current scene, or a node inside it, would be freed with it and then
	// added to the root (the call is open to scripts): the scene stays.
	FAIL_IF(p_to && current_scene && (p_to == current_scene || current_scene->is_a_parent_of(p_to)));
	if (!root) {
		// A swap still waiting when the tree finished: there is nothing to add
		// the new scene to, and a scene handed over with no parent is the
		// tree's to free.
		if (p_to && !p_to->get_parent()) {
			memdelete(p_to);
		}
		return;
	}
	if (current_scene) {
		// The old scene is gone before the new one enters, so the two are not in the tree
		// together.
		memdelete(current_scene);
		_store_current_scene(nullptr);
	}
	if (p_to) {
		_store_current_scene(p_to);
		root->add_child(p_to);
	}
}

/* Debug visuals */

Ref<Material> SceneTree::_make_debug_material(const Color &p_color) const {
	Ref<SpatialMaterial> material = memnew(SpatialMaterial);
	// Unshaded, so the shapes show their colour without any light in the scene.
	material->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	material->set_feature(SpatialMaterial::FEATURE_TRANSPARENT, true);
	material->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
	material->set_albedo(p_color);
	return material;
}

// Test and store happen under one lock, so when two threads have each made a resource the first
// stays and both get that one. The caller sees whether its own was kept by comparing the result.
template <class T>
Ref<T> SceneTree::_keep_first_debug(Ref<T> &r_kept, const Ref<T> &p_made) {
	MutexLock lock(debug_lock);
	if (r_kept.is_null()) {
		r_kept = p_made;
	}
	return r_kept;
}

// Looks under the lock, makes the material outside it, then looks again in _keep_first_debug. Two
// threads may both make one, but the lock is not held during the making.
Ref<Material> SceneTree::_debug_material(Ref<Material> &r_kept, const Color *p_color) {
	Color color;
	{
		MutexLock lock(debug_lock);
		if (r_kept.is_valid()) {
			return r_kept;
		}
		// Copied under the lock because _set_debug_color may write it from another thread. A kept
		// material is returned before this line, so a new colour affects only materials not yet
		// made.
		color = *p_color;
	}
	// Let go outside the lock when another thread's was kept first.
	const Ref<Material> made = _make_debug_material(color);
	const Ref<Material> kept = _keep_first_debug(r_kept, made);
	if (kept == made) {
		// The tree's now: a script thread that made it hands it over, so
		// its shader's update runs at the main thread's next flush.
		ThreadOwnedObjects::hand_over_own(made->get_instance_id());
	}
	return kept;
}

Color SceneTree::_get_debug_color(const Color *p_color) const {
	MutexLock lock(debug_lock);
	return *p_color;
}

void SceneTree::_set_debug_color(Color *r_color, const Color &p_color) {
	MutexLock lock(debug_lock);
	*r_color = p_color;
}

Ref<Material> SceneTree::get_debug_navigation_material() {
	return _debug_material(debug_navigation_material, &debug_navigation_color);
}

Ref<Material> SceneTree::get_debug_navigation_disabled_material() {
	return _debug_material(debug_navigation_disabled_material, &debug_navigation_disabled_color);
}

Ref<Material> SceneTree::get_debug_collision_material() {
	return _debug_material(debug_collision_material, &debug_collisions_color);
}

Ref<ArrayMesh> SceneTree::_make_debug_contact_mesh(const Color &p_color) const {
	Ref<ArrayMesh> mesh = Ref<ArrayMesh>(memnew(ArrayMesh));
	Ref<Material> material = _make_debug_material(p_color);

	// An octahedron of radius 0.1.
	static const Vector3 diamond[6] = {
		Vector3(-1, 0, 0),
		Vector3(1, 0, 0),
		Vector3(0, -1, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, -1),
		Vector3(0, 0, 1),
	};
	// One triangle per octant: each row pairs an end of the x axis (0 or 1), of the y axis (2 or
	// 3) and of the z axis (4 or 5), which gives 2 * 2 * 2 = 8 faces.
	static const int diamond_faces[8 * 3] = {
		0, 2, 4,
		0, 3, 4,
		1, 2, 4,
		1, 3, 4,
		0, 2, 5,
		0, 3, 5,
		1, 2, 5,
		1, 3, 5,
	};

	PoolVector3Array vertices;
	for (int i = 0; i < 6; i++) {
		vertices.push_back(diamond[i] * 0.1);
	}
	PoolIntArray indices;
	for (int i = 0; i < 8 * 3; i++) {
		indices.push_back(diamond_faces[i]);
	}

	Array arr;
	FAIL_IF_V(arr.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	arr[Mesh::ARRAY_VERTEX] = vertices;
	arr[Mesh::ARRAY_INDEX] = indices;

	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arr, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	mesh->surface_set_material(0, material);
	return mesh;
}

Ref<ArrayMesh> SceneTree::get_debug_contact_mesh() {
	const Color color = get_debug_collision_contact_color();
	{
		MutexLock lock(debug_lock);
		if (debug_contact_mesh.is_valid()) {
			return debug_contact_mesh;
		}
	}
	const Ref<ArrayMesh> made = _make_debug_contact_mesh(color);
	// A failed build is returned but not kept, so the next call tries again.
	if (made.is_null()) {
		return made;
	}
	const Ref<ArrayMesh> kept = _keep_first_debug(debug_contact_mesh, made);
	if (kept == made) {
		ThreadOwnedObjects::hand_over_own(made->get_instance_id());
		// The material was made by the same thread as the mesh, so it has to be handed over along
		// with it.
		const Ref<Material> material = made->surface_get_material(0);
		if (material.is_valid()) {
			ThreadOwnedObjects::hand_over_own(material->get_instance_id());
		}
	}
	return kept;
}

/* Timers */

Ref<SceneTreeTimer> SceneTree::create_timer(float p_delay_sec, bool p_process_pause) {
	// A time that is not a number never counts down below zero: such a
	// timer would never fire.
	FAIL_IF_V(Math::is_nan(p_delay_sec), Ref<SceneTreeTimer>());
	Ref<SceneTreeTimer> stt;
	stt.instance();
	stt->set_pause_mode_process(p_process_pause);
	stt->set_time_left(p_delay_sec);
	// The tree's list holds a reference, so the timer runs on even if the caller drops the one
	// returned. A timer made by a process handler is first counted down in the same idle frame.
	timers.push_back(stt);
	return stt;
}

// Disconnects whoever still waits for a timer, then drops the timers. The destructor calls it for
// timers that did not get to fire.
void SceneTree::_drop_timer_listeners() {
	const StringName timeout = StringName("timeout");
	for (List<Ref<SceneTreeTimer>>::Element *E = timers.front(); E; E = E->next()) {
		List<Object::Connection> listeners;
		E->get()->get_signal_connection_list(timeout, &listeners);
		// By id: dropping one listener may free another.
		Vector<Pair<ObjectID, StringName>> targets;
		for (const List<Object::Connection>::Element *L = listeners.front(); L; L = L->next()) {
			targets.push_back(Pair<ObjectID, StringName>(L->get().target->get_instance_id(), L->get().method));
		}
		for (int i = 0; i < targets.size(); i++) {
			Object *target = ObjectDB::get_instance(targets[i].first);
			// Checked again for each one, as an earlier disconnect may have freed the target or
			// ended this connection too.
			if (target && E->get()->is_connected(timeout, target, targets[i].second)) {
				E->get()->disconnect(timeout, target, targets[i].second);
			}
		}
	}
	timers.clear();
}

/* Networking */

void SceneTree::set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) {
	// Refusing null keeps the member set once the constructor has run; the forwarding methods
	// below use it without a test.
	FAIL_IF(!p_multiplayer.is_valid());

	if (multiplayer.is_valid()) {
		// The old API would otherwise go on relaying its signals through this tree. Setting the
		// same API again works as well, because its connections are removed before they are made
		// anew.
		multiplayer->disconnect("network_peer_connected", this, "_network_peer_connected");
		multiplayer->disconnect("network_peer_disconnected", this, "_network_peer_disconnected");
		multiplayer->disconnect("connected_to_server", this, "_connected_to_server");
		multiplayer->disconnect("connection_failed", this, "_connection_failed");
		multiplayer->disconnect("server_disconnected", this, "_server_disconnected");
	}

	multiplayer = p_multiplayer;
	multiplayer->set_root_node(root);

	multiplayer->connect("network_peer_connected", this, "_network_peer_connected");
	multiplayer->connect("network_peer_disconnected", this, "_network_peer_disconnected");
	multiplayer->connect("connected_to_server", this, "_connected_to_server");
	multiplayer->connect("connection_failed", this, "_connection_failed");
	multiplayer->connect("server_disconnected", this, "_server_disconnected");
}

void SceneTree::_network_peer_connected(int p_id) {
	// This and the next four handlers repeat the API's signals as the tree's own, so listeners on
	// the tree stay connected when the API is replaced.
	emit_signal("network_peer_connected", p_id);
}

void SceneTree::_network_peer_disconnected(int p_id) {
	emit_signal("network_peer_disconnected", p_id);
}

void SceneTree::_connected_to_server() {
	emit_signal("connected_to_server");
}

void SceneTree::_connection_failed() {
	emit_signal("connection_failed");
}

void SceneTree::_server_disconnected() {
	emit_signal("server_disconnected");
}

void SceneTree::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer) {
	multiplayer->set_network_peer(p_network_peer);
}

Ref<NetworkedMultiplayerPeer> SceneTree::get_network_peer() const {
	return multiplayer->get_network_peer();
}

bool SceneTree::is_network_server() const {
	return multiplayer->is_network_server();
}

bool SceneTree::has_network_peer() const {
	return multiplayer->has_network_peer();
}

int SceneTree::get_network_unique_id() const {
	return multiplayer->get_network_unique_id();
}

Vector<int> SceneTree::get_network_connected_peers() const {
	return multiplayer->get_network_connected_peers();
}

int SceneTree::get_rpc_sender_id() const {
	return multiplayer->get_rpc_sender_id();
}

void SceneTree::set_refuse_new_network_connections(bool p_refuse) {
	multiplayer->set_refuse_new_network_connections(p_refuse);
}

bool SceneTree::is_refusing_new_network_connections() const {
	return multiplayer->is_refusing_new_network_connections();
}

/* Script interface */

void SceneTree::_bind_methods() {
	ClassDB::bind_method("get_root", &SceneTree::get_root);
	ClassDB::bind_method("has_group", &SceneTree::has_group);

	ClassDB::bind_method("set_auto_accept_quit", &SceneTree::set_auto_accept_quit);
	ClassDB::bind_method("set_quit_on_go_back", &SceneTree::set_quit_on_go_back);

	ClassDB::bind_method("set_debug_collisions_hint", &SceneTree::set_debug_collisions_hint);
	ClassDB::bind_method("is_debugging_collisions_hint", &SceneTree::is_debugging_collisions_hint);
	ClassDB::bind_method("set_debug_navigation_hint", &SceneTree::set_debug_navigation_hint);
	ClassDB::bind_method("is_debugging_navigation_hint", &SceneTree::is_debugging_navigation_hint);

	ClassDB::bind_method("set_edited_scene_root", &SceneTree::set_edited_scene_root);
	ClassDB::bind_method("get_edited_scene_root", &SceneTree::get_edited_scene_root);

	ClassDB::bind_method("set_pause", &SceneTree::set_pause);
	ClassDB::bind_method("is_paused", &SceneTree::is_paused);
	ClassDB::bind_method("set_input_as_handled", &SceneTree::set_input_as_handled);
	ClassDB::bind_method("is_input_handled", &SceneTree::is_input_handled);

	// The default belongs to the last parameter: without it a timer keeps counting while the tree
	// is paused.
	ClassDB::bind_method("create_timer", &SceneTree::create_timer, true);

	ClassDB::bind_method("get_node_count", &SceneTree::get_node_count);
	ClassDB::bind_method("get_frame", &SceneTree::get_frame);
	ClassDB::bind_method("quit", &SceneTree::quit);

	// The default is for the shrink, which leaves sizes undivided.
	ClassDB::bind_method("set_screen_stretch", &SceneTree::set_screen_stretch, 1);

	ClassDB::bind_method("queue_delete", &SceneTree::queue_delete);

	// Describes just the fixed leading parameters; the arguments for the called method follow them
	// and are not listed.
	MethodInfo mi;
	mi.name = "call_group_flags";
	mi.args.push_back(PropertyInfo(Variant::INT, "flags"));
	mi.args.push_back(PropertyInfo(Variant::STRING, "group"));
	mi.args.push_back(PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_group_flags", &SceneTree::_call_group_flags, mi);

	ClassDB::bind_method("notify_group_flags", &SceneTree::notify_group_flags);
	ClassDB::bind_method("set_group_flags", &SceneTree::set_group_flags);

	MethodInfo mi2;
	mi2.name = "call_group";
	mi2.args.push_back(PropertyInfo(Variant::STRING, "group"));
	mi2.args.push_back(PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_group", &SceneTree::_call_group, mi2);

	ClassDB::bind_method("notify_group", &SceneTree::notify_group);
	ClassDB::bind_method("set_group", &SceneTree::set_group);

	ClassDB::bind_method("get_nodes_in_group", &SceneTree::_get_nodes_in_group);

	ClassDB::bind_method("set_current_scene", &SceneTree::set_current_scene);
	ClassDB::bind_method("get_current_scene", &SceneTree::get_current_scene);

	ClassDB::bind_method("change_scene", &SceneTree::change_scene);
	ClassDB::bind_method("change_scene_to", &SceneTree::change_scene_to);

	ClassDB::bind_method("reload_current_scene", &SceneTree::reload_current_scene);

	// change_scene_to queues this method by name, so it has to stay bound under the same one.
	ClassDB::bind_method("_change_scene", &SceneTree::_change_scene);

	ClassDB::bind_method("set_multiplayer", &SceneTree::set_multiplayer);
	ClassDB::bind_method("get_multiplayer", &SceneTree::get_multiplayer);
	ClassDB::bind_method("set_multiplayer_poll_enabled", &SceneTree::set_multiplayer_poll_enabled);
	ClassDB::bind_method("is_multiplayer_poll_enabled", &SceneTree::is_multiplayer_poll_enabled);
	ClassDB::bind_method("set_network_peer", &SceneTree::set_network_peer);
	ClassDB::bind_method("get_network_peer", &SceneTree::get_network_peer);
	ClassDB::bind_method("is_network_server", &SceneTree::is_network_server);
	ClassDB::bind_method("has_network_peer", &SceneTree::has_network_peer);
	ClassDB::bind_method("get_network_connected_peers", &SceneTree::get_network_connected_peers);
	ClassDB::bind_method("get_network_unique_id", &SceneTree::get_network_unique_id);
	ClassDB::bind_method("get_rpc_sender_id", &SceneTree::get_rpc_sender_id);
	ClassDB::bind_method("set_refuse_new_network_connections", &SceneTree::set_refuse_new_network_connections);
	ClassDB::bind_method("is_refusing_new_network_connections", &SceneTree::is_refusing_new_network_connections);
	// set_multiplayer connects these five by name, so they must be bound although they are
	// internal.
	ClassDB::bind_method("_network_peer_connected", &SceneTree::_network_peer_connected);
	ClassDB::bind_method("_network_peer_disconnected", &SceneTree::_network_peer_disconnected);
	ClassDB::bind_method("_connected_to_server", &SceneTree::_connected_to_server);
	ClassDB::bind_method("_connection_failed", &SceneTree::_connection_failed);
	ClassDB::bind_method("_server_disconnected", &SceneTree::_server_disconnected);

	ClassDB::bind_method("set_use_font_oversampling", &SceneTree::set_use_font_oversampling);
	ClassDB::bind_method("is_using_font_oversampling", &SceneTree::is_using_font_oversampling);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "debug_collisions_hint"), "set_debug_collisions_hint", "is_debugging_collisions_hint");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "debug_navigation_hint"), "set_debug_navigation_hint", "is_debugging_navigation_hint");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "paused"), "set_pause", "is_paused");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_network_connections"), "set_refuse_new_network_connections", "is_refusing_new_network_connections");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_font_oversampling"), "set_use_font_oversampling", "is_using_font_oversampling");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "edited_scene_root", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_edited_scene_root", "get_edited_scene_root");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "current_scene", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_current_scene", "get_current_scene");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "network_peer", PROPERTY_HINT_RESOURCE_TYPE, "NetworkedMultiplayerPeer", 0), "set_network_peer", "get_network_peer");
	// The empty setter name makes the property read-only: the root is made and freed by the tree.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "root", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "", "get_root");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multiplayer", PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0), "set_multiplayer", "get_multiplayer");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "multiplayer_poll"), "set_multiplayer_poll_enabled", "is_multiplayer_poll_enabled");

	ADD_SIGNAL(MethodInfo("tree_changed"));
	ADD_SIGNAL(MethodInfo("node_added", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("node_removed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("screen_resized"));
	ADD_SIGNAL(MethodInfo("node_configuration_warning_changed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("idle_frame"));
	ADD_SIGNAL(MethodInfo("physics_frame"));
	ADD_SIGNAL(MethodInfo("files_dropped", PropertyInfo(Variant::POOL_STRING_ARRAY, "files"), PropertyInfo(Variant::INT, "screen")));
	ADD_SIGNAL(MethodInfo("network_peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("connected_to_server"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
	ADD_SIGNAL(MethodInfo("server_disconnected"));

	BIND_CONSTANT(GROUP_CALL_DEFAULT);
	BIND_CONSTANT(GROUP_CALL_REVERSE);
	BIND_CONSTANT(GROUP_CALL_REALTIME);
	BIND_CONSTANT(GROUP_CALL_UNIQUE);

	BIND_CONSTANT(STRETCH_MODE_DISABLED);
	BIND_CONSTANT(STRETCH_MODE_2D);
	BIND_CONSTANT(STRETCH_MODE_VIEWPORT);
	BIND_CONSTANT(STRETCH_ASPECT_IGNORE);
	BIND_CONSTANT(STRETCH_ASPECT_KEEP);
	BIND_CONSTANT(STRETCH_ASPECT_KEEP_WIDTH);
	BIND_CONSTANT(STRETCH_ASPECT_KEEP_HEIGHT);
	BIND_CONSTANT(STRETCH_ASPECT_EXPAND);
}

/* Construction */

static void _set_setting_info(const String &p_name, Variant::Type p_type, PropertyHint p_hint, const String &p_hint_string) {
	// Project settings may be absent, and then the editor hints are simply not recorded.
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(p_type, p_name, p_hint, p_hint_string));
	}
}

SceneTree::SceneTree() {
	singleton = this;
	// Made before anything below can ask for a debug material or colour, since those accessors
	// take this lock.
	debug_lock = Mutex::create(false, "the scene tree's debug resources");

	debug_collisions_color = _GLOBAL_DEF("debug/shapes/collision/shape_color", Color(0.0, 0.6, 0.7, 0.5), false);
	debug_collision_contact_color = _GLOBAL_DEF("debug/shapes/collision/contact_color", Color(1.0, 0.2, 0.1, 0.8), false);
	debug_navigation_color = _GLOBAL_DEF("debug/shapes/navigation/geometry_color", Color(0.1, 1.0, 0.7, 0.4), false);
	debug_navigation_disabled_color = _GLOBAL_DEF("debug/shapes/navigation/disabled_geometry_color", Color(1.0, 0.7, 0.1, 0.4), false);
	max_contacts_displayed = _GLOBAL_DEF("debug/shapes/collision/max_contacts_displayed", 10000, false);
	_set_setting_info("debug/shapes/collision/max_contacts_displayed", Variant::INT, PROPERTY_HINT_RANGE, "0,20000,1");

	root = memnew(Viewport);
	root->set_name("root");
	// Freed by this tree only, at its end: the handlers of its last passes
	// (and anything else) are refused.
	root->data.owned_by_tree = true;
	root->set_handle_input_locally(false);
	// A world has to exist before the reflection atlas and the fallback environment are set on it
	// further down.
	if (root->get_world().is_null()) {
		root->set_world(Ref<World>(memnew(World)));
	}

	// Needs the root, which set_multiplayer passes on as the API's root node.
	set_multiplayer(Ref<MultiplayerAPI>(memnew(MultiplayerAPI)));

	root->set_as_audio_listener(true);
	root->set_as_audio_listener_2d(true);

	int ref_atlas_size = _GLOBAL_DEF("rendering/quality/reflections/atlas_size", 2048, false);
	_set_setting_info("rendering/quality/reflections/atlas_size", Variant::INT, PROPERTY_HINT_RANGE, "0,8192,or_greater");
	int ref_atlas_subdiv = _GLOBAL_DEF("rendering/quality/reflections/atlas_subdiv", 8, false);
	_set_setting_info("rendering/quality/reflections/atlas_subdiv", Variant::INT, PROPERTY_HINT_RANGE, "0,32,or_greater");
	int msaa_mode = _GLOBAL_DEF("rendering/quality/filters/msaa", 0, false);
	_set_setting_info("rendering/quality/filters/msaa", Variant::INT, PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x");
	root->set_msaa(Viewport::MSAA(msaa_mode));

	_GLOBAL_DEF("rendering/quality/depth/hdr", true, false);
	_GLOBAL_DEF("rendering/quality/depth/hdr.mobile", false, false);
	// Read back through get rather than from the default call, so that a platform's override, such
	// as the mobile one, can apply.
	bool hdr = ProjectSettings::get_singleton() ? bool(ProjectSettings::get_singleton()->get("rendering/quality/depth/hdr")) : true;
	root->set_hdr(hdr);

	if (DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->scenario_set_reflection_atlas_size(root->get_world()->get_scenario(), ref_atlas_size, ref_atlas_subdiv);
	}

	{
		// Builds the file filter for the setting: extensions a and b become "*.a,*.b".
		List<String> exts;
		ResourceLoader::get_recognized_extensions_for_type("Environment", &exts);
		String ext_hint;
		for (List<String>::Element *E = exts.front(); E; E = E->next()) {
			if (ext_hint != String()) {
				ext_hint += ",";
			}
			ext_hint += "*." + E->get();
		}

		String env_path = _GLOBAL_DEF("rendering/environment/default_environment", "", false);
		_set_setting_info("rendering/environment/default_environment", Variant::STRING, PROPERTY_HINT_FILE, ext_hint);
		// A path of blanks counts as none, so it gives no load error.
		env_path = env_path.strip_edges();
		if (env_path != String()) {
			Ref<Environment> env = ResourceLoader::load(env_path);
			if (env.is_valid()) {
				root->get_world()->set_fallback_environment(env);
			} else {
				// Reported and then passed over: the tree is still built, without a fallback
				// environment.
				REPORT_ERROR(RTR("Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded."));
			}
		}
	}

	stretch_mode = STRETCH_MODE_DISABLED;
	stretch_aspect = STRETCH_ASPECT_IGNORE;
	stretch_shrink = 1;

	// Taken before the update, which sizes the root from it while stretching is disabled.
	last_screen_size = OS::get_singleton()->get_window_size();
	_update_root_rect();

	if (ScriptDebugger::get_singleton()) {
		// The debugger keeps a raw pointer to this tree, which the destructor has to take back.
		ScriptDebugger::get_singleton()->set_request_scene_tree_message_func(_debugger_request_tree, this);
	}

	bool picking = _GLOBAL_DEF("physics/common/enable_object_picking", true, false);
	root->set_physics_object_picking(picking);
}

SceneTree::~SceneTree() {
	transform_change_list.unlink_all_reported();
	// The root and the nodes below it are freed by finish; a tree that never
	// ran still owns them.
	if (root) {
		// True when init ran without finish: the nodes must leave the tree before they are freed.
		if (root->is_inside_tree()) {
			root->_set_tree(nullptr);
			root->_propagate_after_exit_tree();
		}
		_free_root();
	}
	// Swaps still queued never run: their scenes, still without a parent,
	// have no other owner.
	for (int i = 0; i < pending_scenes.size(); i++) {
		// Looked up by id because the instance may have been freed since; one with a parent is
		// freed by that parent.
		Node *scene = Object::cast_to<Node>(ObjectDB::get_instance(pending_scenes[i]));
		if (scene && !scene->get_parent()) {
			memdelete(scene);
		}
	}
	pending_scenes.clear();
	_drop_timer_listeners();
	if (debug_lock) {
		memdelete(debug_lock);
		debug_lock = nullptr;
	}
	// A newer tree may have taken the singleton and the debugger's hook, and both must then be
	// left as they are.
	if (singleton == this) {
		singleton = nullptr;
		// The newest tree gave the debugger its dump hook along with the
		// singleton: the hook would reach a freed tree.
		if (ScriptDebugger::get_singleton()) {
			ScriptDebugger::get_singleton()->set_request_scene_tree_message_func(nullptr, nullptr);
		}
	}
}
