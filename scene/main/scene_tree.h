#pragma once

#include "core/color.h"
#include "core/io/multiplayer_api.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/vector2.h"
#include "core/os/main_loop.h"
#include "core/os/thread_safe.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/vector.h"

class ArrayMesh;
class Material;
class Mutex;
class Node;
class PackedScene;
class SceneTreeTimer;
class Viewport;

// The default main loop: runs a tree of nodes below its root viewport.
//
// The platform calls init once, then every frame zero or more physics steps
// (iteration) and one idle, hands it input, text, dropped files and window
// notifications, and calls finish at the end. The tree turns these into
// notifications, group calls and signals on the nodes below its root, and
// owns the end-of-step services: deferred deletion, pending transform
// notifications, the once-per-step group calls, its timers, the window watch
// that refits the root and the process-wide idle callbacks.
//
// Main thread only, except queue_delete, which any thread may call.
class SceneTree : public MainLoop {
	TDCLASS(SceneTree, MainLoop);

public:
	// The members of one group inside the tree, in tree order once sorted.
	// A record does not move while it exists, so nodes keep pointers to it.
	//
	// Each member's entry in its own group map keeps its place in `nodes`,
	// and a member that leaves leaves a null there: searching the array on
	// every leave made clearing a group in the order it was joined cost N^2
	// (8,000 crates freed by call_group). The nulls are squeezed out, in
	// order, before the array is read and once they outnumber the members,
	// so a leave costs O(1) amortised and readers never see one.
	struct Group {
		StringName name;
		Vector<Node *> nodes;
		// Nulls in `nodes` not yet squeezed out.
		int gone = 0;
		// A node joined, or a re-sort was asked for, since the last sort.
		bool changed = false;

		int member_count() const { return nodes.size() - gone; }
	};

	enum GroupCallFlags {
		GROUP_CALL_DEFAULT = 0,
		GROUP_CALL_REVERSE = 1,
		GROUP_CALL_REALTIME = 2,
		GROUP_CALL_UNIQUE = 4,
		GROUP_CALL_EVERY_LEVEL = 8,
	};

	enum StretchMode : uint32_t {
		STRETCH_MODE_DISABLED,
		STRETCH_MODE_2D,
		STRETCH_MODE_VIEWPORT,
	};

	enum StretchAspect : uint32_t {
		STRETCH_ASPECT_IGNORE,
		STRETCH_ASPECT_KEEP,
		STRETCH_ASPECT_KEEP_WIDTH,
		STRETCH_ASPECT_KEEP_HEIGHT,
		STRETCH_ASPECT_EXPAND,
	};

	typedef void (*IdleCallback)();

	// A fixed table, only ever added to: engine services that want a call
	// at the end of every step register once at start-up.
	enum {
		MAX_IDLE_CALLBACKS = 256
	};

private:
	friend class Node;

	struct UGCall {
		StringName group;
		StringName call;

		bool operator<(const UGCall &p_with) const { return group == p_with.group ? call < p_with.call : group < p_with.group; }
	};

	static SceneTree *singleton;

	static IdleCallback idle_callbacks[MAX_IDLE_CALLBACKS];
	static int idle_callback_count;

	// The class lock: taken by the deletion queue, which other threads fill.
	ThreadSafe thread_safe;

	// Owned; freed by finish.
	Viewport *root = nullptr;

	uint64_t tree_version = 1;
	float physics_process_time = 1;
	float idle_process_time = 1;
	bool accept_quit = true;
	bool quit_on_go_back = true;
	bool paused = false;

	Map<StringName, Group> group_map;
	bool quit_requested = false;
	bool initialized = false;
	bool input_handled = false;
	Size2 last_screen_size;
	StringName tree_changed_name = "tree_changed";
	StringName node_added_name = "node_added";
	StringName node_removed_name = "node_removed";
	bool use_font_oversampling = false;
	int64_t current_frame = 0;
	int64_t current_event = 0;
	int node_count = 0;

	int call_lock = 0;
	Set<Node *> call_skip;

	// Main-loop operations in progress (they nest): the handlers they run
	// may not free the tree under them.
	int running = 0;

	StretchMode stretch_mode = STRETCH_MODE_DISABLED;
	StretchAspect stretch_aspect = STRETCH_ASPECT_IGNORE;
	int stretch_min_width = 0;
	int stretch_min_height = 0;
	float stretch_shrink = 1;

	List<ObjectID> delete_queue;

	Map<UGCall, Vector<Variant>> unique_group_calls;
	bool ugc_locked = false;

	// Not owned. Kept with its id: before init the root is outside the tree,
	// and a scene freed or taken from it there sends the tree no notice.
	Node *current_scene = nullptr;
	ObjectID current_scene_id = 0;
	// Scenes made by change_scene_to whose swap is still queued. A queued call
	// dies with the tree it was made on, so the tree frees them when it goes.
	Vector<ObjectID> pending_scenes;

	// The debug colours and what is made of them at the first request.
	// Any thread may ask (one building collision shapes asks for the
	// collision material as it builds their debug meshes), so they are read
	// and kept under debug_lock. Making one calls the rendering server,
	// which may wait for the main thread: it is made without the lock, and
	// of two made at once the first kept is every caller's.
	Mutex *debug_lock = nullptr;
	Color debug_collisions_color;
	Color debug_collision_contact_color;
	Color debug_navigation_color;
	Color debug_navigation_disabled_color;
	Ref<ArrayMesh> debug_contact_mesh;
	Ref<Material> debug_navigation_material;
	Ref<Material> debug_navigation_disabled_material;
	Ref<Material> debug_collision_material;
	int max_contacts_displayed = 0;

	// In creation order; an entry keeps its timer alive until it fires.
	List<Ref<SceneTreeTimer>> timers;

	Ref<MultiplayerAPI> multiplayer;
	bool multiplayer_poll = true;

	// Nodes whose transform-changed notification is pending.
	SelfList<Node>::List transform_change_list;

	void node_added(Node *p_node);
	void node_removed(Node *p_node);

	Group *add_to_group(const StringName &p_group, Node *p_node);
	void remove_from_group(const StringName &p_group, Node *p_node);
	void make_group_changed(const StringName &p_group);

	void _update_group_order(Group &g, bool p_use_priority = false);
	// Drops the nulls left by members that left, and tells every member
	// from p_from on its place again.
	void _squeeze_group(Group &g);
	static void _renumber_group(Group &g, int p_from);
	// The members of a group as a private copy, sorted; false when there are none.
	bool _copy_group_nodes(Map<StringName, Group>::Element *p_group, Vector<Node *> &r_nodes, bool p_use_priority = false);
	bool _copy_group_nodes(const StringName &p_group, Vector<Node *> &r_nodes, bool p_use_priority = false) { return _copy_group_nodes(group_map.find(p_group), r_nodes, p_use_priority); }
	// The one way the group operations callers reach (calls, notices, sets,
	// lists, checks) find their group: groups are the main thread's,
	// unlocked, so on another thread the operation is refused with a
	// report naming p_operation, and finds no group.
	Map<StringName, Group>::Element *_group_of_operation(const char *p_operation, const StringName &p_group) const;

	void _call_idle_callbacks();
	void _process_timers(float p_delta);
	// At the tree's end: the timers still counting never time out, so what
	// waits on one is disconnected (a call suspended on a timer holds the
	// timer, and the timer's connection the call, for good otherwise).
	void _drop_timer_listeners();

	Ref<Material> _make_debug_material(const Color &p_color) const;
	// r_kept, made from *p_color at the first request (see debug_lock).
	Ref<Material> _debug_material(Ref<Material> &r_kept, const Color *p_color);
	Ref<ArrayMesh> _make_debug_contact_mesh(const Color &p_color) const;
	// Under debug_lock: r_kept, first set to p_made when unset.
	template <class T>
	Ref<T> _keep_first_debug(Ref<T> &r_kept, const Ref<T> &p_made);
	Color _get_debug_color(const Color *p_color) const;
	void _set_debug_color(Color *r_color, const Color &p_color);

	void _network_peer_connected(int p_id);
	void _network_peer_disconnected(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

	void _update_font_oversampling(float p_ratio);

	// The current scene while it is alive and a child of the root, else null.
	Node *_live_current_scene() const;
	void _store_current_scene(Node *p_scene);

protected:
	void _notification(int p_notification);
	bool _refuses_free_now() override;
	static void _bind_methods();

public:
	static SceneTree *get_singleton() { return singleton; }

	// Null after finish.
	Viewport *get_root() const { return root; }

	// The main loop.
	void input_text(const String &p_text) override;
	void input_event(const Ref<InputEvent> &p_event) override;
	void init() override;
	bool iteration(float p_time) override;
	bool idle(float p_time) override;
	void finish() override;
	void drop_files(const Vector<String> &p_files, int p_from_screen = 0) override;

	// Called on every change of the hierarchy inside the tree.
	void tree_changed();

	// Groups.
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

	bool has_group(const StringName &p_identifier) const;
	void get_nodes_in_group(const StringName &p_group, List<Node *> *p_list);

	// Quitting: the request is final, and the frame loop ends after the
	// current step.
	void quit() { quit_requested = true; }
	void set_auto_accept_quit(bool p_enable) { accept_quit = p_enable; }
	void set_quit_on_go_back(bool p_enable) { quit_on_go_back = p_enable; }

	int get_node_count() const { return node_count; }
	// Physics steps run so far.
	int64_t get_frame() const { return current_frame; }
	int64_t get_event_count() const { return current_event; }

	// Pausing stops both physics simulations and the nodes that may not
	// process while paused.
	void set_pause(bool p_enabled);
	bool is_paused() const { return paused; }

	void set_input_as_handled() { input_handled = true; }
	bool is_input_handled() const { return input_handled; }

	float get_physics_process_time() const { return physics_process_time; }
	float get_idle_process_time() const { return idle_process_time; }

	// Any thread: the object is freed on the main thread at the end of the
	// current step. Queuing it twice frees it once.
	void queue_delete(Object *p_object);
	// Frees what was queued; run at the end of every step and by finish.
	void _flush_delete_queue();
	// The last step of the tree's end: the root, which it alone may free, goes
	// with everything below it.
	void _free_root();

	static void add_idle_callback(IdleCallback p_callback);

	// Spatial and canvas-item nodes put themselves here when their global
	// transform changes; each receives the notification once per flush.
	void add_transform_change(SelfList<Node> *p_elem) { transform_change_list.add(p_elem); }
	void remove_transform_change(SelfList<Node> *p_elem) { transform_change_list.remove(p_elem); }
	void flush_transform_notifications();

	// The remote debugger's request for a dump of the tree; p_tree is the
	// tree given when the request was registered.
	static void _debugger_request_tree(void *p_tree);

	// Root rectangle and stretching.
	void set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, float p_shrink = 1);
	void set_use_font_oversampling(bool p_oversampling);
	bool is_using_font_oversampling() const { return use_font_oversampling; }
	void _update_root_rect();

	// Scene switching. The swap itself is deferred to the next flush of the
	// message queue, so the current step finishes with the old scene.
	Node *get_current_scene() const { return _live_current_scene(); }
	// Null, or a node that already is a child of the root.
	void set_current_scene(Node *p_scene);
	void add_current_scene(Node *p_current);
	Error change_scene(const String &p_path);
	Error change_scene_to(const Ref<PackedScene> &p_scene);
	Error reload_current_scene();
	void _change_scene(Node *p_to);

	// Editor hooks, without effect in the run-time.
	void set_edited_scene_root(Node *p_node) {}
	Node *get_edited_scene_root() const { return nullptr; }

	// Debug visuals. The run-time draws no debug shapes on its own, so the
	// hints are accepted and always read false.
	void set_debug_collisions_hint(bool p_enabled) {}
	bool is_debugging_collisions_hint() const { return false; }
	void set_debug_navigation_hint(bool p_enabled) {}
	bool is_debugging_navigation_hint() const { return false; }

	// Setting a colour leaves a debug material already made as it is.
	void set_debug_collisions_color(const Color &p_color) { _set_debug_color(&debug_collisions_color, p_color); }
	Color get_debug_collisions_color() const { return _get_debug_color(&debug_collisions_color); }
	void set_debug_collision_contact_color(const Color &p_color) { _set_debug_color(&debug_collision_contact_color, p_color); }
	Color get_debug_collision_contact_color() const { return _get_debug_color(&debug_collision_contact_color); }
	void set_debug_navigation_color(const Color &p_color) { _set_debug_color(&debug_navigation_color, p_color); }
	Color get_debug_navigation_color() const { return _get_debug_color(&debug_navigation_color); }
	void set_debug_navigation_disabled_color(const Color &p_color) { _set_debug_color(&debug_navigation_disabled_color, p_color); }
	Color get_debug_navigation_disabled_color() const { return _get_debug_color(&debug_navigation_disabled_color); }
	int get_collision_debug_contact_count() const { return max_contacts_displayed; }

	// Made on first use and kept; from any thread (see debug_lock).
	Ref<Material> get_debug_navigation_material();
	Ref<Material> get_debug_navigation_disabled_material();
	Ref<Material> get_debug_collision_material();
	Ref<ArrayMesh> get_debug_contact_mesh();

	// Timers: one-shot countdowns counted down once per idle frame.
	Ref<SceneTreeTimer> create_timer(float p_delay_sec, bool p_process_pause = true);

	// Networking: the tree's multiplayer interface, pointed at the root.
	void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer);
	Ref<MultiplayerAPI> get_multiplayer() const { return multiplayer; }
	void set_multiplayer_poll_enabled(bool p_enabled) { multiplayer_poll = p_enabled; }
	bool is_multiplayer_poll_enabled() const { return multiplayer_poll; }
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	bool is_network_server() const;
	bool has_network_peer() const;
	int get_network_unique_id() const;
	Vector<int> get_network_connected_peers() const;
	int get_rpc_sender_id() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;

	SceneTree();
	~SceneTree();
};
