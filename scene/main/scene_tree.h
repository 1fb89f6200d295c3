#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/os/main_loop.h"
#include "core/os/thread_safe.h"
#include "core/set.h"
#include "core/vector.h"

class Node;
class Viewport;

// The default main loop: runs a tree of nodes below its root viewport.
//
// This is the least form that nodes need to enter a tree and to form groups:
// the root, the node count, the change and membership hooks, the group
// records with their calls, the pause flag, the frame times and a delete
// queue. The frame loop, input, construction settings, scene switching,
// timers and the script interface join it later.
class SceneTree : public MainLoop {
	TDCLASS(SceneTree, MainLoop);

public:
	// The members of one group inside the tree, in tree order once sorted.
	// A record does not move while it exists, so nodes keep pointers to it.
	struct Group {
		Vector<Node *> nodes;
		// A node joined, or a re-sort was asked for, since the last sort.
		bool changed = false;
	};

	enum GroupCallFlags {
		GROUP_CALL_DEFAULT = 0,
		GROUP_CALL_REVERSE = 1,
		GROUP_CALL_REALTIME = 2,
		GROUP_CALL_UNIQUE = 4,
		GROUP_CALL_EVERY_LEVEL = 8,
	};

private:
	friend class Node;

	struct UGCall {
		StringName group;
		StringName call;

		bool operator<(const UGCall &p_with) const { return group == p_with.group ? call < p_with.call : group < p_with.group; }
	};

	static SceneTree *singleton;

	// The class lock: taken by the operations other threads may call.
	ThreadSafe thread_safe;

	Viewport *root = nullptr;

	float physics_process_time = 1;
	float idle_process_time = 1;
	bool paused = false;
	bool input_handled = false;
	int node_count = 0;

	Map<StringName, Group> group_map;
	int call_lock = 0;
	Set<Node *> call_skip;
	Map<UGCall, Vector<Variant>> unique_group_calls;
	bool ugc_locked = false;

	List<ObjectID> delete_queue;

	void node_added(Node *p_node);
	void node_removed(Node *p_node);

	Group *add_to_group(const StringName &p_group, Node *p_node);
	void remove_from_group(const StringName &p_group, Node *p_node);
	void make_group_changed(const StringName &p_group);

	void _update_group_order(Group &g, bool p_use_priority = false);
	// The members of a group as a private copy, sorted; false when there are none.
	bool _copy_group_nodes(const StringName &p_group, Vector<Node *> &r_nodes, bool p_use_priority = false);

protected:
	static void _bind_methods();

public:
	static SceneTree *get_singleton() { return singleton; }

	Viewport *get_root() const { return root; }

	// Called on every change of the hierarchy inside the tree.
	void tree_changed();

	void call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, VARIANT_ARG_LIST);
	void notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification);
	void set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value);

	void call_group(const StringName &p_group, const StringName &p_function, VARIANT_ARG_LIST);
	void notify_group(const StringName &p_group, int p_notification);
	void set_group(const StringName &p_group, const String &p_name, const Variant &p_value);

	// Processing: members that may process now and want this notification.
	void _notify_group_pause(const StringName &p_group, int p_notification);
	// Input: from the last member to the first, until the input is handled.
	void _call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input);
	// Runs the unique calls of the step, each once.
	void _flush_ugc();

	// The script forms: flags (a number), group and method (strings), then
	// up to five arguments.
	Variant _call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Array _get_nodes_in_group(const StringName &p_group);

	bool has_group(const StringName &p_identifier) const { return group_map.has(p_identifier); }
	void get_nodes_in_group(const StringName &p_group, List<Node *> *p_list);

	int get_node_count() const { return node_count; }

	void set_pause(bool p_enabled);
	bool is_paused() const { return paused; }

	void set_input_as_handled() { input_handled = true; }
	bool is_input_handled() const { return input_handled; }

	float get_physics_process_time() const { return physics_process_time; }
	float get_idle_process_time() const { return idle_process_time; }

	// Any thread: the object is freed on the main thread at the end of the
	// current step (_flush_delete_queue).
	void queue_delete(Object *p_object);
	void _flush_delete_queue();

	SceneTree();
	~SceneTree();
};
