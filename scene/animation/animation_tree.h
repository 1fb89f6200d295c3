#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/math/transform.h"
#include "core/set.h"
#include "core/went.h"
#include "scene/animation/animation_node.h"
#include "scene/main/node.h"

class Animation;
class AnimationPlayer;
class Skeleton;
class Spatial;

// The scene node that evaluates an animation graph (`tree_root`) over the
// animations of an AnimationPlayer and writes the blended results into the
// nodes, bones and properties that the tracks name.
//
// Parameters: each node of the graph declares parameters; the tree keeps one
// value per parameter per place in the graph under "parameters/<place>/<name>"
// and exposes them as properties that scenes store.
//
// Track caches: one record per distinct track path of the player's
// animations, with the target and the accumulators of one step. Targets are
// held by instance id and checked before every write, so a target freed
// between two steps is never touched; a freed target's cache is made again
// at the next rebuild.
//
// The step: the graph appends one record per played animation; the tree
// blends the records track by track into the caches and writes each target
// once. The hot loop finds its caches through per-animation index arrays
// built with the caches (track -> cache, blend index), not through path
// look-ups, and allocates nothing in a steady step.
//
// Main thread only: the scene tree's process notifications or `advance`.
class AnimationTree : public Node {
	TDCLASS(AnimationTree, Node);

public:
	enum AnimationProcessMode : uint32_t {
		ANIMATION_PROCESS_PHYSICS,
		ANIMATION_PROCESS_IDLE,
		ANIMATION_PROCESS_MANUAL,
		ANIMATION_PROCESS_MAX,
	};

	// A graph unfolds to one node position per path from its root (a resource
	// held under two names stands in two), and the tree keeps parameters,
	// activity and track weights for each. Past this many the graph is
	// refused whole: a few hundred positions serve any hand-made graph, while a
	// file whose every level holds the level below twice unfolds to 2^levels.
	enum {
		MAX_GRAPH_POSITIONS = 16384,
	};
	// Reported once per rebuild and kept as the pass's reason; "%d" is the bound.
	static const char *const GRAPH_TOO_LARGE;

	struct Activity {
		uint64_t last_pass = 0;
		float activity = 0.0;
	};

	struct TrackCache {
		bool root_motion = false;
		uint64_t setup_pass = 0;
		uint64_t process_pass = 0;
		int type = 0;
		Object *object = nullptr;
		ObjectID object_id = 0;
		// The target is the node the path named (not a resource under it).
		bool is_node = false;
		// The first animation and track that use the path, for the report
		// of a target that refuses the track's values (told once).
		StringName animation;
		int track = -1;
		NodePath path;
		bool refusal_told = false;
		virtual ~TrackCache() {}
	};

	struct TrackCacheTransform : public TrackCache {
		Spatial *spatial = nullptr;
		Skeleton *skeleton = nullptr;
		int bone_idx = -1;
		Vector3 loc;
		Quat rot;
		float rot_blend_accum = 0;
		Vector3 scale;
	};

	struct TrackCacheValue : public TrackCache {
		Variant value;
		Vector<StringName> subpath;
	};

	struct TrackCacheMethod : public TrackCache {
	};

	struct TrackCacheBezier : public TrackCache {
		float value = 0;
		Vector<StringName> subpath;
	};

	struct TrackCacheAudio : public TrackCache {
		bool playing = false;
		float start = 0;
		float len = 0;
	};

	struct TrackCacheAnimation : public TrackCache {
		bool playing = false;
	};

private:
	friend class AnimationNode;

	// Where each track of one animation goes: built with the caches, checked
	// against the animation's track paths before use (an edited animation is
	// indexed again).
	struct AnimationIndex {
		Vector<NodePath> paths;
		Vector<TrackCache *> caches;
		Vector<int> blend_idx;
	};

	// One place of the graph in a pass: its full base path and its per-track
	// weights. Keyed by the parent's base path and the child's name, so that
	// finding a child's place builds no text.
	struct PlaceKey {
		StringName base;
		StringName sub;
		bool operator==(const PlaceKey &p_other) const { return base == p_other.base && sub == p_other.sub; }
	};
	struct PlaceKeyHasher {
		static uint32_t hash(const PlaceKey &p_key);
	};
	struct Place {
		StringName path;
		Vector<float> blends;
	};

	HashMap<NodePath, TrackCache *> track_cache;
	// The caches in the table's order, for the final write.
	Vector<TrackCache *> cache_order;
	HashMap<ObjectID, AnimationIndex> animation_index;
	Set<TrackCache *> playing_caches;

	Ref<AnimationNode> root;

	AnimationProcessMode process_mode = ANIMATION_PROCESS_IDLE;
	bool active = false;
	NodePath animation_player;

	AnimationNode::State state;
	bool cache_valid = false;
	// What the caches were built from: the player, the root its tracks were
	// resolved against and the state of its library.
	ObjectID cache_player = 0;
	NodePath cache_player_root;
	uint64_t cache_library_version = 0;
	// Counts the cached nodes' exits from the tree: one while the caches
	// are made leaves them invalid.
	uint64_t node_exits = 0;
	uint64_t setup_pass = 1;
	uint64_t process_pass = 0;

	bool started = true;
	// Set from the first graph pass of a step to the end of its write-back.
	// The pass's records and the nodes in it point into the places and the
	// caches, so a rebuild of either asked for meanwhile (by a setter, an
	// audio node's script, a nested player's handler editing the graph or an
	// animation) waits: the properties stay dirty and are rebuilt at the next
	// use, the caches are cleared when the step ends.
	bool pass_running = false;
	bool caches_clear_pending = false;

	NodePath root_motion_track;
	Transform root_motion_transform;

	bool properties_dirty = true;
	// Positions met by the running rebuild; the graph is refused when it
	// passes MAX_GRAPH_POSITIONS.
	int property_positions = 0;
	bool graph_too_large = false;
	List<PropertyInfo> properties;
	HashMap<StringName, HashMap<StringName, StringName>> property_parent_map;
	HashMap<StringName, Variant> property_map;
	HashMap<StringName, Vector<Activity>> input_activity_map;
	HashMap<StringName, Vector<Activity> *> input_activity_map_get;

	HashMap<PlaceKey, Place, PlaceKeyHasher> places;
	Place root_place;

	ObjectID last_animation_player = 0;

	void _tree_changed();
	// A graph node's script may free this tree while its parameters are
	// listed.
	Went _update_properties();
	// The bound form, for the deferred call after "tree_changed".
	void _update_properties_bind();
	// Empties what the last listing of the graph made.
	void _clear_graph_properties();
	void _update_properties_for_node(const String &p_base_path, Ref<AnimationNode> p_node, int p_depth, Vector<StringName> &r_new_values, const CallOutScope &p_call_out);

	// ENDED when the player's root is missing or a getter edited its library
	// meanwhile: the caches are not made and the step ends.
	Went _update_caches(AnimationPlayer *p_player);
	void _clear_caches();
	void _node_removed(Node *p_node);
	void _index_animation(const Ref<Animation> &p_animation, AnimationIndex &r_index);
	const AnimationIndex *_get_index(const Ref<Animation> &p_animation);

	Place *_get_place(const StringName &p_base, const StringName &p_sub);

	void _process_graph(float p_delta);
	// ENDED when the graph's code freed the player: the step is over.
	Went _evaluate_graph(AnimationPlayer *p_player, float p_delta);
	void _end_step();
	// The calls out of these (setters, audio nodes, nested players) may free
	// this tree.
	Went _blend_record(const AnimationNode::AnimationState &p_record, bool p_can_call);
	void _blend_transform(TrackCacheTransform *p_cache, const Animation *p_animation, int p_track, const AnimationNode::AnimationState &p_record, float p_weight);
	Went _blend_audio(TrackCacheAudio *p_cache, const Animation *p_animation, int p_track, const AnimationNode::AnimationState &p_record, float p_weight);
	Went _blend_nested(TrackCacheAnimation *p_cache, const Animation *p_animation, int p_track, const AnimationNode::AnimationState &p_record);
	Went _write_caches();
	Went _stop_audio(TrackCacheAudio *p_cache);

	// The cache's target when it still exists, else null.
	Object *_live_target(const TrackCache *p_cache) const;
	Went _set_track_value(TrackCache *p_cache, Object *p_target, const Vector<StringName> &p_subpath, const Variant &p_value);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_tree_root(const Ref<AnimationNode> &p_root);
	Ref<AnimationNode> get_tree_root() const;

	void set_active(bool p_active);
	bool is_active() const;

	void set_process_mode(AnimationProcessMode p_mode);
	AnimationProcessMode get_process_mode() const;

	void set_animation_player(const NodePath &p_player);
	NodePath get_animation_player() const;

	String get_configuration_warning() const override;

	bool is_state_invalid() const;
	String get_invalid_state_reason() const;

	void set_root_motion_track(const NodePath &p_track);
	NodePath get_root_motion_track() const;

	Transform get_root_motion_transform() const;

	float get_connection_activity(const StringName &p_path, int p_connection) const;
	void advance(float p_time);

	void rename_parameter(const String &p_base, const String &p_new_base);

	uint64_t get_last_process_pass() const;

	AnimationTree();
	~AnimationTree();
};
