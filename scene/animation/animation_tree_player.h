#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/went.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"

class Skeleton;
class Spatial;

// The older, deprecated graph player: a graph of ten fixed node kinds that
// grows from the output node "out" (every input names at most one source and
// every node feeds at most one input), evaluated each step into per-track
// weights of the master AnimationPlayer's animations, whose tracks are then
// accumulated and written into transforms, bones and properties; method keys
// are called after the write-out. Saved through its `data` dictionary.
//
// Targets are held by instance id and looked up before each write, so a
// target freed between two steps is left alone.
class AnimationTreePlayer : public Node {
	TDCLASS(AnimationTreePlayer, Node);

public:
	enum AnimationProcessMode : uint32_t {
		ANIMATION_PROCESS_PHYSICS,
		ANIMATION_PROCESS_IDLE,
	};

	enum NodeType : uint32_t {
		NODE_OUTPUT,
		NODE_ANIMATION,
		NODE_ONESHOT,
		NODE_MIX,
		NODE_BLEND2,
		NODE_BLEND3,
		NODE_BLEND4,
		NODE_TIMESCALE,
		NODE_TIMESEEK,
		NODE_TRANSITION,

		NODE_MAX,
	};

	enum {
		// Inputs of one transition. Counts come from scripts and files, so they
		// are bounded before inputs are made for them; a transition is
		// switched by hand between a few inputs, so no graph comes near this.
		MAX_TRANSITION_INPUTS = 4096,
		// Nodes on one path from the output, the output included. Testing and
		// evaluating the graph recurse once per node on the path, so the length
		// is bounded where the recursion stays well inside a thread's stack.
		MAX_GRAPH_DEPTH = 1024,
	};

	enum ConnectError {
		CONNECT_OK,
		CONNECT_INCOMPLETE,
		CONNECT_CYCLE
	};

	struct Connection {
		StringName src_node;
		StringName dst_node;
		int dst_input = 0;
	};

private:
	enum {
		DISCONNECTED = -1,
	};

	struct TrackKey {
		ObjectID id = 0;
		StringName subpath_concatenated;
		int bone_idx = -1;

		inline bool operator<(const TrackKey &p_right) const {
			if (id == p_right.id) {
				if (bone_idx == p_right.bone_idx) {
					return subpath_concatenated < p_right.subpath_concatenated;
				}
				return bone_idx < p_right.bone_idx;
			}
			return id < p_right.id;
		}
	};

	struct Track {
		// The node the path names, and the resource it led to, if any: the
		// animated object is the resource when there is one.
		ObjectID node_id = 0;
		ObjectID resource_id = 0;
		int bone_idx = -1;
		Vector<StringName> subpath;

		Vector3 loc;
		Quat rot;
		Vector3 scale;

		Variant value;

		bool skip = false;

		Object *get_object() const;
	};

	typedef Map<TrackKey, Track> TrackMap;

	TrackMap track_map;

	struct Input {
		StringName node;
	};

	struct NodeBase {
		bool cycletest = false;

		NodeType type = NODE_OUTPUT;
		Point2 pos;

		Vector<Input> inputs;

		NodeBase() {}
		virtual ~NodeBase() {}
	};

	struct NodeOut : public NodeBase {
		NodeOut() {
			type = NODE_OUTPUT;
			FAIL_IF(inputs.resize(1) != OK);
		}
	};

	struct AnimationNode : public NodeBase {
		Ref<Animation> animation;

		struct TrackRef {
			int local_track = 0;
			Track *track = nullptr;
			float weight = 0;
		};

		List<TrackRef> tref;
		// The animation and the paths of all its tracks when the references
		// were made; null when the last rebuild did not reach the node.
		const Animation *cached_animation = nullptr;
		Vector<NodePath> cached_paths;
		AnimationNode *next = nullptr;
		float time = 0;
		float step = 0;
		String from;
		bool skip = false;

		HashMap<NodePath, bool> filter;

		AnimationNode() { type = NODE_ANIMATION; }
	};

	struct OneShotNode : public NodeBase {
		bool active = false;
		bool start = false;
		float fade_in = 0;
		float fade_out = 0;

		bool autorestart = false;
		float autorestart_delay = 1;
		float autorestart_random_delay = 0;
		bool mix = false;

		float time = 0;
		float remaining = 0;

		HashMap<NodePath, bool> filter;

		OneShotNode() {
			type = NODE_ONESHOT;
			FAIL_IF(inputs.resize(2) != OK);
		}
	};

	struct MixNode : public NodeBase {
		float amount = 0;
		MixNode() {
			type = NODE_MIX;
			FAIL_IF(inputs.resize(2) != OK);
		}
	};

	struct Blend2Node : public NodeBase {
		float value = 0;
		HashMap<NodePath, bool> filter;
		Blend2Node() {
			type = NODE_BLEND2;
			FAIL_IF(inputs.resize(2) != OK);
		}
	};

	struct Blend3Node : public NodeBase {
		float value = 0;
		Blend3Node() {
			type = NODE_BLEND3;
			FAIL_IF(inputs.resize(3) != OK);
		}
	};

	struct Blend4Node : public NodeBase {
		Point2 value;
		Blend4Node() {
			type = NODE_BLEND4;
			FAIL_IF(inputs.resize(4) != OK);
		}
	};

	struct TimeScaleNode : public NodeBase {
		float scale = 1;
		TimeScaleNode() {
			type = NODE_TIMESCALE;
			FAIL_IF(inputs.resize(1) != OK);
		}
	};

	struct TimeSeekNode : public NodeBase {
		float seek_pos = -1;
		TimeSeekNode() {
			type = NODE_TIMESEEK;
			FAIL_IF(inputs.resize(1) != OK);
		}
	};

	struct TransitionNode : public NodeBase {
		struct InputData {
			bool auto_advance = false;
		};

		Vector<InputData> input_data;

		float prev_xfading = 0;
		int prev = -1;
		bool switched = false;

		float time = 0;
		int current = 0;

		float xfade = 0;

		TransitionNode() {
			type = NODE_TRANSITION;
			FAIL_IF(inputs.resize(1) != OK);
			FAIL_IF(input_data.resize(1) != OK);
		}
		void set_current(int p_current);
	};

	// A method key met while accumulating, called once the values are out.
	struct PendingCall {
		ObjectID id = 0;
		StringName method;
		Variant args[VARIANT_ARG_MAX];
	};

	void _update_sources();

	StringName out_name;
	NodePath base_path;
	NodePath master;

	ConnectError last_error = CONNECT_INCOMPLETE;
	AnimationNode *active_list = nullptr;
	AnimationProcessMode animation_process_mode = ANIMATION_PROCESS_IDLE;
	bool processing = false;
	bool active = false;
	bool dirty_caches = true;
	Map<StringName, NodeBase *> node_map;
	// While the tracks are bound: the walk holds records across the
	// getters it runs, so a node removed by one is freed after the walk.
	bool binding_tracks = false;
	Vector<NodeBase *> records_put_off;
	void _free_records_put_off();

	Vector<PendingCall> pending_calls;

	// Nesting of the pass: the graph test keeps it below the node count,
	// which bounds it in any case.
	int process_depth = 0;

	// Return time left to finish animation
	float _process_node(const StringName &p_node, AnimationNode **r_prev_anim, float p_time, bool p_seek = false, float p_fallback_weight = 1.0, HashMap<NodePath, float> *p_weights = nullptr);
	void _process_animation(float p_delta);
	bool reset_request = true;

	// Clears the marks and tests from the output: `last_error`.
	void _graph_test();
	// p_depth: the nodes on the path so far, this one included.
	ConnectError _cycle_test(const StringName &p_at_node, int p_depth = 1);
	void _clear_cycle_test();

	Track *_find_track(const NodePath &p_path);
	// A getter run by the binding may free this player, or remove a node of
	// its graph: then the step ends (ENDED), the caches left to make.
	Went _recompute_caches();
	// Whether an animation's tracks changed since the references to them
	// were made (tracks added, removed, moved or pointed elsewhere).
	bool _caches_stale() const;
	Went _recompute_caches(const StringName &p_node, int p_depth, const CallOutScope &p_call_out);
	PoolVector<String> _get_node_list();

	void _compute_weights(float *p_fallback_weight, HashMap<NodePath, float> *p_weights, float p_coeff, const HashMap<NodePath, bool> *p_filter = nullptr, float p_filtered_coeff = 0);

	// The transition's own indices, kept within its inputs.
	static void _clamp_transition(TransitionNode *p_node);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);

	static void _bind_methods();

public:
	void add_node(NodeType p_type, const StringName &p_node);
	bool node_exists(const StringName &p_name) const;

	Error node_rename(const StringName &p_node, const StringName &p_new_name);
	int node_get_input_count(const StringName &p_node) const;
	StringName node_get_input_source(const StringName &p_node, int p_input) const;

	String get_configuration_warning() const override;

	// The accessors that read or write one value of one node kind.
#define TREE_NODE_SET(m_name, m_kind, m_struct, m_type, m_param, m_field, m_check) void m_name(const StringName &p_node, m_type m_param);
#define TREE_NODE_GET(m_type, m_name, m_kind, m_struct, m_value, m_default) m_type m_name(const StringName &p_node) const;
#define TREE_NODE_FILTER_SET(m_name, m_kind, m_struct) void m_name(const StringName &p_node, const NodePath &p_path, bool p_enable);
#define TREE_NODE_FILTER_LIST(m_name, m_kind, m_struct) void m_name(const StringName &p_node, List<NodePath> *r_paths) const;
#define TREE_NODE_FILTER_HAS(m_name, m_kind, m_struct) bool m_name(const StringName &p_node, const NodePath &p_path) const;
#include "scene/animation/animation_tree_player_accessors.inc"
#undef TREE_NODE_SET
#undef TREE_NODE_GET
#undef TREE_NODE_FILTER_SET
#undef TREE_NODE_FILTER_LIST
#undef TREE_NODE_FILTER_HAS

	/* ANIMATION NODE */
	void animation_node_set_animation(const StringName &p_node, const Ref<Animation> &p_animation);
	void animation_node_set_master_animation(const StringName &p_node, const String &p_master_animation);

	/* ONE SHOT NODE */
	void oneshot_node_start(const StringName &p_node);
	void oneshot_node_stop(const StringName &p_node);

	/* TRANSITION NODE */
	void transition_node_set_input_count(const StringName &p_node, int p_inputs);
	void transition_node_delete_input(const StringName &p_node, int p_input);

	void transition_node_set_input_auto_advance(const StringName &p_node, int p_input, bool p_auto_advance);
	bool transition_node_has_input_auto_advance(const StringName &p_node, int p_input) const;

	void transition_node_set_current(const StringName &p_node, int p_current);

	void node_set_position(const StringName &p_node, const Vector2 &p_pos);
	Vector2 node_get_position(const StringName &p_node) const;

	NodeType node_get_type(const StringName &p_node) const;
	void get_node_list(List<StringName> *p_node_list) const;
	void remove_node(const StringName &p_node);

	Error connect_nodes(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input);
	bool are_nodes_connected(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) const;
	void disconnect_nodes(const StringName &p_node, int p_input);

	void set_base_path(const NodePath &p_path);
	NodePath get_base_path() const;

	void set_master_player(const NodePath &p_path);
	NodePath get_master_player() const;

	void get_connection_list(List<Connection> *p_connections) const;

	void set_active(bool p_active);
	bool is_active() const;

	void reset();

	void recompute_caches();

	ConnectError get_last_error() const;

	void set_animation_process_mode(AnimationProcessMode p_mode);
	AnimationProcessMode get_animation_process_mode() const;

	void _set_process(bool p_process, bool p_force = false);

	void advance(float p_time);

	AnimationTreePlayer();
	~AnimationTreePlayer();
};
