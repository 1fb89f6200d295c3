#pragma once

#include "core/hash_map.h"
#include "core/io/multiplayer_api.h"
#include "core/list.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/object.h"
#include "core/vector.h"
#include "scene/main/child_list.h"
#include "scene/main/scene_tree.h"

class SceneState;
class Viewport;

// The element of every scene: a named object with one parent, an ordered list
// of children that it owns and frees, an optional owner (the root of the scene
// it was saved with), group memberships, processing switches and a pause mode.
//
// Main thread only. Every traversal over a node's children raises the node's
// blocked counter; while it is above zero the children cannot be added,
// removed or moved, so a handler that must change the hierarchy during a
// traversal defers the change through the message queue. A free is no such
// change: the node leaves its parent's list at once, and each walk that can
// call out holds a CallOutScope on the walked node, walks a copy of the
// list, passes over a child that is no longer this node's and ends once the
// walked node is freed.
class Node : public Object {
	TDCLASS(Node, Object);
	TD_MOVED_IN_PARENT_HEED(Node, Object::MOVED_HEED_NONE);

public:
	enum PauseMode : uint32_t {
		PAUSE_MODE_INHERIT,
		PAUSE_MODE_STOP,
		PAUSE_MODE_PROCESS,
	};

	enum DuplicateFlags {
		DUPLICATE_SIGNALS = 1,
		DUPLICATE_GROUPS = 2,
		DUPLICATE_SCRIPTS = 4,
		DUPLICATE_USE_INSTANCING = 8,
	};

	enum {
		NOTIFICATION_ENTER_TREE = 10,
		NOTIFICATION_EXIT_TREE = 11,
		NOTIFICATION_MOVED_IN_PARENT = 12,
		NOTIFICATION_READY = 13,
		NOTIFICATION_PAUSED = 14,
		NOTIFICATION_UNPAUSED = 15,
		NOTIFICATION_PHYSICS_PROCESS = 16,
		NOTIFICATION_PROCESS = 17,
		NOTIFICATION_PARENTED = 18,
		NOTIFICATION_UNPARENTED = 19,
		NOTIFICATION_INSTANCED = 20,
		NOTIFICATION_DRAG_BEGIN = 21,
		NOTIFICATION_DRAG_END = 22,
		NOTIFICATION_PATH_CHANGED = 23,
		NOTIFICATION_TRANSLATION_CHANGED = 24,
		NOTIFICATION_INTERNAL_PROCESS = 25,
		NOTIFICATION_INTERNAL_PHYSICS_PROCESS = 26,
		// Sent by the ready pass every time; not published to scripts.
		NOTIFICATION_AFTER_ENTER_TREE = 27,
	};

	// The deepest a node may stand below the topmost node of its hierarchy
	// (the topmost counts as depth 1). The tree passes, freeing and the path
	// operations recurse once per level, so the depth is bounded where nodes
	// are put together: a child that would stand deeper is refused. 1,024
	// levels keep every pass well inside a thread's stack, far beyond what
	// real scenes use.
	static constexpr int MAX_DEPTH = 1024;

	// The characters that a name set through set_name may not hold,
	// separated by blanks.
	static const String invalid_character;

	struct Comparator {
		bool operator()(const Node *p_a, const Node *p_b) const { return p_b->is_greater_than(p_a); }
	};

	struct ComparatorWithPriority {
		bool operator()(const Node *p_a, const Node *p_b) const {
			return p_b->data.process_priority == p_a->data.process_priority ? p_b->is_greater_than(p_a) : p_b->data.process_priority > p_a->data.process_priority;
		}
	};

	struct GroupInfo {
		StringName name;
		bool persistent = false;
	};

private:
	friend class SceneTree;
	// Marks its tooltip popups owned by their parent, so duplicates skip them.
	friend class Viewport;

	struct GroupData {
		// Saved with the scene when the node is packed.
		bool persistent = false;
		// The tree's record while the node is inside a tree.
		SceneTree::Group *group = nullptr;
		// The node's place in the record's nodes while it is there, else -1.
		int slot = -1;
	};

	Ref<MultiplayerAPI> custom_multiplayer;

	struct Data {
		String filename;
		Ref<SceneState> instance_state;
		Ref<SceneState> inherited_state;
		// Paths from this node of instanced descendants whose sub-scenes are
		// editable; the value is always 1.
		HashMap<NodePath, int> editable_instances;

		Node *owner = nullptr;
		ChildList children;
		// The node's place among its siblings: its index plus the parent's
		// children_base; -1 without a parent. A removal from the front
		// raises the base instead of renumbering every later sibling, and a
		// removal at the back changes nothing, so a level cleared in either
		// order costs no pass over the rest.
		int slot = -1;
		// The slot of the first child.
		int children_base = 0;
		// Children whose class or script acts on every change of their
		// index (Object::MOVED_HEED_INDEX): a removal from the front sends
		// its moved-in-parent notices only while there is one.
		int children_heeding_index = 0;
		// This node's heed of those notices, as its parent counts it.
		uint8_t moved_heed = 0;
		int depth = -1;
		int blocked = 0;
		// How far the removal of this node from its parent under way has
		// got (a RemovalStage): a removal that one of its handlers starts (a
		// script's, or the node's free) finishes it from there, so that no
		// step runs twice.
		uint8_t removal_stage = 0;
		// Whether the node was inside the tree as that removal started: it
		// then gets the after-exit pass once it is out of the list.
		bool removal_from_tree = false;
		StringName name;
		SceneTree *tree = nullptr;
		bool ready_passed = false;
		bool ready_pending = true;
		Viewport *viewport = nullptr;

		Map<StringName, GroupData> grouped;
		List<Node *>::Element *owner_entry = nullptr;
		List<Node *> owned;

		PauseMode pause_mode = PAUSE_MODE_INHERIT;
		Node *pause_owner = nullptr;

		int network_master = 1;
		Map<StringName, MultiplayerAPI::RPCMode> rpc_methods;
		Map<StringName, MultiplayerAPI::RPCMode> rset_properties;

		bool physics_process = false;
		bool idle_process = false;
		int process_priority = 0;
		bool physics_process_internal = false;
		bool idle_process_internal = false;

		bool input = false;
		bool unhandled_input = false;
		bool unhandled_key_input = false;

		bool parent_owned = false;
		bool constructing = true;
		bool load_placeholder = false;
		bool display_folded = false;
		// Set on a scene tree's root viewport: the tree steps and ends
		// through it and alone frees it, when it ends.
		bool owned_by_tree = false;
		// Set once the node's pre-delete steps go ahead: it takes no parent
		// and no child from their handlers, which would leave it in a list
		// or a child under it once it is gone.
		bool freeing = false;
		// Set in the last steps of leaving the tree (the tree's node_removed
		// and tree_changed): the node is being removed already, and takes no
		// second removal from their handlers.
		bool leaving = false;
		// How far the exit pass under way has got (an ExitStage): a removal
		// that one of its handlers starts finishes it from there, so that no
		// step runs twice and none starts the pass over.
		uint8_t exit_stage = 0;
		// This class has let go of the tree's count and groups for the exit
		// under way or last made; cleared as the node enters.
		bool exit_noticed = false;

		mutable NodePath *path_cache = nullptr;

		// Last, where a subclass's own hot fields follow: the checks a pass
		// over many nodes makes (a frame's redraws) then read few lines.
		Node *parent = nullptr;
		bool inside_tree = false;
	} data;

	void _print_tree_pretty(const String &p_prefix, bool p_last);
	void _print_tree(const Node *p_node);

	void _propagate_enter_tree();
	void _propagate_ready();
	void _propagate_exit_tree();
	void _propagate_exit_children();
	void _propagate_after_exit_tree();
	void _propagate_validate_owner();
	void _print_stray_nodes() {}
	void _propagate_pause_owner(Node *p_owner);
	Array _get_node_and_resource(const NodePath &p_path);

	void _duplicate_signals(const Node *p_original, Node *p_copy) const;
	void _duplicate_and_reown(Node *p_new_parent, const Map<Node *, Node *> &p_reown_map) const;
	Node *_duplicate(int p_flags, Map<const Node *, Node *> *r_duplimap = nullptr) const;

	Array _get_children() const;
	Array _get_groups() const;

	// The depth the node stands at below the topmost node of its hierarchy
	// (1 for the topmost), and the number of levels of its subtree (1 for a
	// leaf). Both walk without recursion.
	int _get_hierarchy_depth() const;
	int _get_subtree_height() const;
	// p_name is the name the child is to take, for the report.
	bool _can_hold_child(const Node *p_child, const StringName &p_name) const;

	friend class PackedScene;
	friend class SceneState;

	void _add_child_nocheck(Node *p_child, const StringName &p_name);
	// The part of adding a child that follows the checks.
	void _attach_child(Node *p_child, const StringName &p_name);
	// A free's own removal of a child: whatever walk over this node's
	// children is running (the walks pass over a child that left), and
	// finishing a removal of the child already under way.
	void _remove_child_nocheck(Node *p_child);
	void _remove_child_at(Node *p_child, int p_index);
	// Takes the child out of the list at p_index and tells the later
	// siblings whose class or script acts on it (see Data::slot).
	void _take_out_of_list(Node *p_child, int p_index, const CallOutScope &p_scope);
	// The heed of the moved-in-parent notice of the node's class chain and
	// script (an Object::MovedInParentHeed).
	int _moved_heed_now() const;
	void _script_instance_changed() override;
	void _propagate_replace_owner(Node *p_owner, Node *p_by_owner);

	// A walk over this node's children that calls out (node.cpp).
	class ChildWalk;

	void _set_tree(SceneTree *p_tree);
	void _set_processing(bool &r_switch, bool p_enable, const StringName &p_group);

protected:
	// While blocked, the children list cannot change: for walks that call out.
	void _block() { data.blocked++; }
	void _unblock() { data.blocked--; }

	void _notification(int p_notification);

	virtual void add_child_notify(Node *p_child);
	virtual void remove_child_notify(Node *p_child);
	virtual void move_child_notify(Node *p_child);

	static void _bind_methods();
	static String _get_name_num_separator();

	void _set_owner_nocheck(Node *p_owner);
	void _set_name_nocheck(const StringName &p_name);

public:
	// As the deletion notice would: the root stays with its tree.
	bool _refuses_free_now() override;

	// Names.
	StringName get_name() const { return data.name; }
	void set_name(const String &p_name);

	// Children.
	void add_child(Node *p_child, bool p_legible_unique_name = false);
	void add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name = false);
	void remove_child(Node *p_child);

	int get_child_count() const { return data.children.size(); }
	Node *get_child(int p_index) const;
	Node *_get_child_by_name(const StringName &p_name) const;
	// The children now, a copy that stays as it is (it shares the list's
	// block until the list changes, unless children have left from the
	// front): for a walk that may run a script on each. The walk holds a
	// CallOutScope on this node, passes over a child whose parent is no
	// longer this node (freed on the way) and ends once the scope says this
	// node was freed.
	Vector<Node *> get_children_now() const { return data.children.to_vector(); }

	// Paths and lookup.
	bool has_node(const NodePath &p_path) const;
	Node *get_node(const NodePath &p_path) const;
	Node *get_node_or_null(const NodePath &p_path) const;
	Node *find_node(const String &p_mask, bool p_recursive = true, bool p_owned = true) const;
	bool has_node_and_resource(const NodePath &p_path) const;
	Node *get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftovers, bool p_last_is_property = true) const;

	Node *get_parent() const { return data.parent; }
	Node *find_parent(const String &p_mask) const;

	SceneTree *get_tree() const;

	_FORCE_INLINE_ bool is_inside_tree() const { return data.inside_tree; }

	bool is_a_parent_of(const Node *p_node) const;
	bool is_greater_than(const Node *p_node) const;

	NodePath get_path() const;
	NodePath get_path_to(const Node *p_node) const;
	Node *find_common_parent_with(const Node *p_node) const;

	// Groups.
	void add_to_group(const StringName &p_identifier, bool p_persistent = false);
	void remove_from_group(const StringName &p_identifier);
	bool is_in_group(const StringName &p_identifier) const;
	void get_groups(List<GroupInfo> *p_groups) const;
	bool has_persistent_groups() const;

	void move_child(Node *p_child, int p_pos);
	void raise();

	// Owner.
	void set_owner(Node *p_owner);
	Node *get_owner() const { return data.owner; }
	void get_owned_by(Node *p_by, List<Node *> *p_owned);

	void remove_and_skip();
	int get_index() const { return data.parent ? data.slot - data.parent->data.children_base : -1; }
	int get_position_in_parent() const { return get_index(); }
	// Orders the node among its siblings as its index does, and stays as it
	// is where a sibling before it leaves: for orders kept elsewhere (a
	// canvas item's draw index). Meaningful only against its siblings'.
	int get_sibling_order() const { return data.slot; }

	void print_tree();
	void print_tree_pretty();

	void set_filename(const String &p_filename) { data.filename = p_filename; }
	String get_filename() const { return data.filename; }

	// Links to the scene this node was instanced from; instancing at run
	// time leaves both null.
	void set_scene_instance_state(const Ref<SceneState> &p_state);
	Ref<SceneState> get_scene_instance_state() const;
	void set_scene_inherited_state(const Ref<SceneState> &p_state);
	Ref<SceneState> get_scene_inherited_state() const;

	// Marks are kept by relative path: renaming either end drops the mark.
	void set_editable_instance(Node *p_node, bool p_editable);
	bool is_editable_instance(const Node *p_node) const;
	void set_editable_instances(const HashMap<NodePath, int> &p_editable_instances);
	HashMap<NodePath, int> get_editable_instances() const;

	void clear_internal_tree_resource_paths();

	// Notifications and calls through the subtree.
	void propagate_notification(int p_notification);
	// Children before their parent, last child first.
	void _propagate_reverse_notification(int p_notification);
	// Queued on the message queue for the node and its subtree.
	void _propagate_deferred_notification(int p_notification, bool p_reverse);
	void propagate_call(const StringName &p_method, const Array &p_args = Array(), bool p_parent_first = false);

	// Processing.
	void set_physics_process(bool p_process);
	float get_physics_process_delta_time() const;
	bool is_physics_processing() const { return data.physics_process; }

	void set_process(bool p_idle_process);
	float get_process_delta_time() const;
	bool is_processing() const { return data.idle_process; }

	void set_physics_process_internal(bool p_process_internal);
	bool is_physics_processing_internal() const { return data.physics_process_internal; }

	void set_process_internal(bool p_idle_process_internal);
	bool is_processing_internal() const { return data.idle_process_internal; }

	void set_process_priority(int p_priority);
	int get_process_priority() const { return data.process_priority; }

	void set_process_input(bool p_enable);
	bool is_processing_input() const { return data.input; }

	void set_process_unhandled_input(bool p_enable);
	bool is_processing_unhandled_input() const { return data.unhandled_input; }

	void set_process_unhandled_key_input(bool p_enable);
	bool is_processing_unhandled_key_input() const { return data.unhandled_key_input; }

	// Duplication and replacement.
	Node *duplicate(int p_flags = DUPLICATE_GROUPS | DUPLICATE_SIGNALS | DUPLICATE_SCRIPTS | DUPLICATE_USE_INSTANCING) const;
	Node *duplicate_and_reown(const Map<Node *, Node *> &p_reown_map) const;

	void replace_by(Node *p_node, bool p_keep_data = false);
	void _replace_connections_target(Node *p_new_target);

	// Pausing.
	void set_pause_mode(PauseMode p_mode);
	PauseMode get_pause_mode() const { return data.pause_mode; }
	bool can_process() const;
	bool can_process_notification(int p_what) const;

	void request_ready() { data.ready_pending = true; }

	static void print_stray_nodes() {}

	// Diagnostics.
	virtual String get_configuration_warning() const;
	void update_configuration_warning() {}

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	void set_display_folded(bool p_folded) { data.display_folded = p_folded; }
	bool is_displayed_folded() const { return data.display_folded; }

	// The import path has no storage in the run-time.
	void set_import_path(const NodePath &p_import_path) {}
	NodePath get_import_path() const { return NodePath(); }

	// Deferred deletion at the end of the current step.
	void queue_delete();

	bool is_owned_by_parent() const { return data.parent_owned; }

	// Used instead of the tree's multiplayer interface when set.
	void set_custom_multiplayer(Ref<MultiplayerAPI> p_multiplayer) { custom_multiplayer = p_multiplayer; }
	Ref<MultiplayerAPI> get_custom_multiplayer() const { return custom_multiplayer; }

	// Networking (node_network.cpp): the network master, the remote-call and
	// remote-set modes configured on the node, and the calls that hand remote
	// calls and sets to the multiplayer interface in use.
	int get_network_master() const { return data.network_master; }
	// Recursive: every descendant gets the same master, whatever it had.
	void set_network_master(int p_peer_id, bool p_recursive = true);
	bool is_network_master() const;

	// RPC_MODE_DISABLED removes the name.
	void rpc_config(const StringName &p_method, MultiplayerAPI::RPCMode p_mode);
	void rset_config(const StringName &p_property, MultiplayerAPI::RPCMode p_mode);
	// The node's own entry for the name, or null.
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *get_node_rpc_mode(const StringName &p_method) const;
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *get_node_rset_mode(const StringName &p_property) const;

	// The custom interface when set, else the tree's inside a tree, else null.
	Ref<MultiplayerAPI> get_multiplayer() const;

	// Peer 0 addresses every peer. The values count up to the first Nil.
	void rpc(const StringName &p_method, VARIANT_ARG_LIST);
	void rpc_unreliable(const StringName &p_method, VARIANT_ARG_LIST);
	void rpc_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_LIST);
	void rpc_unreliable_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_LIST);
	void rset(const StringName &p_property, const Variant &p_value);
	void rset_unreliable(const StringName &p_property, const Variant &p_value);
	void rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	void rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	void rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rsetp(int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);

	// The script forms with any number of values: (method, values...) and
	// (peer id, method, values...).
	Variant _rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// The script forms of the calls taking a peer id, a 64-bit integer there.
	void _rset_id_bind(int64_t p_peer_id, const StringName &p_property, const Variant &p_value);
	void _rset_unreliable_id_bind(int64_t p_peer_id, const StringName &p_property, const Variant &p_value);
	void _set_network_master_bind(int64_t p_peer_id, bool p_recursive);

	// Lets the multiplayer interface, which lives below the scene layer, ask
	// nodes about their tree, master and modes.
	static void install_multiplayer_hooks();

	void set_scene_instance_load_placeholder(bool p_enable) { data.load_placeholder = p_enable; }
	bool get_scene_instance_load_placeholder() const { return data.load_placeholder; }

	static Vector<Variant> make_binds(VARIANT_ARG_LIST);

	// Unique names among siblings.
	void _validate_child_name(Node *p_child, bool p_force_human_readable = false);
	void _generate_serial_child_name(const Node *p_child, StringName &r_name) const;
	static bool _validate_node_name(String &p_name);

	Viewport *get_viewport() const { return data.viewport; }

	static void init_node_hrcr();
	static void set_human_readable_collision_renaming(bool p_enabled);

	Node();
	~Node();
};
