#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "core/went.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"

class Spatial;

// A node that plays named Animation resources on the nodes below its root
// path: it steps the current animation and the ones still fading out after a
// cross-fade, on idle frames, physics frames or when asked, blends their
// values per target and writes each target once per step.
//
// Every track is resolved once to a cache record (TrackNodeCache) keyed by
// the target's instance id and bone; the records of all animations that
// address one target are shared, and that is where values of several
// animations are blended during a pass. The caches are dropped whenever a
// cached node leaves the tree.
//
// A pass may run script code (setters, audio and nested players' handlers,
// signal handlers): while one runs, `pass_depth` is above 0 and a request to
// drop the caches or the fading list is only noted, and carried out once the
// outermost pass has written its values back, so that the pass never holds a
// freed record. Nodes cached before such a request are looked up by instance
// id before each further use in that pass, since the request may mean one
// was freed. Main thread only; nothing is locked.
class AnimationPlayer : public Node {
	TDCLASS(AnimationPlayer, Node);

public:
	enum AnimationProcessMode : uint32_t {
		ANIMATION_PROCESS_PHYSICS,
		ANIMATION_PROCESS_IDLE,
		ANIMATION_PROCESS_MANUAL,
	};

private:
	// Each update list holds this many targets of a kind per pass: a fixed
	// array, so that a pass allocates nothing; more targets than this in
	// one player are reported and left out.
	enum {
		NODE_CACHE_UPDATE_MAX = 1024,
	};

	// The track that made an accumulator, for the report of a target that
	// does not take its values: it is told once, not every pass.
	struct TrackOrigin {
		StringName animation;
		int track = -1;
		NodePath path;
		bool refusal_told = false;
	};

	struct TrackNodeCache {
		struct PropertyAnim {
			Vector<StringName> property_path;
			Object *target = nullptr;
			ObjectID target_id = 0;
			Variant accum_value;
			uint64_t accum_pass = 0;
			Variant captured_value;
			TrackOrigin origin;
		};

		struct BezierAnim {
			Vector<StringName> property_path;
			float accum_value = 0.0;
			Object *target = nullptr;
			ObjectID target_id = 0;
			uint64_t accum_pass = 0;
			TrackOrigin origin;
		};

		RES resource;
		Node *node = nullptr;
		ObjectID node_id = 0;
		Spatial *spatial = nullptr;
		// The Skeleton whose bone the track poses, or null.
		Node *skeleton = nullptr;
		int bone_idx = -1;

		Vector3 location_accum;
		Quat rotation_accum;
		Vector3 scale_accum;
		uint64_t accum_pass = 0;

		bool audio_active = false;
		float audio_started_at = 0.0;
		float audio_duration = 0.0;

		bool subanimation_active = false;

		Map<StringName, PropertyAnim> property_anims;
		Map<StringName, BezierAnim> bezier_anims;
	};

	// The full 64-bit instance id: two objects whose ids differ only above
	// the low 32 bits are two targets.
	struct TrackNodeCacheKey {
		ObjectID object_id = 0;
		int bone_idx = -1;

		bool operator<(const TrackNodeCacheKey &p_right) const {
			if (object_id == p_right.object_id) {
				return bone_idx < p_right.bone_idx;
			}
			return object_id < p_right.object_id;
		}
	};

	Map<TrackNodeCacheKey, TrackNodeCache> node_caches;

	TrackNodeCache *cache_update[NODE_CACHE_UPDATE_MAX];
	int cache_update_size = 0;
	TrackNodeCache::PropertyAnim *cache_update_prop[NODE_CACHE_UPDATE_MAX];
	int cache_update_prop_size = 0;
	TrackNodeCache::BezierAnim *cache_update_bezier[NODE_CACHE_UPDATE_MAX];
	int cache_update_bezier_size = 0;
	Set<TrackNodeCache *> playing_cache_set;

	uint64_t accum_pass = 1;
	float speed_scale = 1.0;
	float default_blend_time = 0.0;

	struct AnimationData {
		String name;
		StringName next;
		Vector<TrackNodeCache *> node_cache;
		// Per track, its accumulator in its record (value and bezier tracks;
		// null for others), found once with node_cache so that a pass looks
		// up no names.
		Vector<TrackNodeCache::PropertyAnim *> property_cache;
		Vector<TrackNodeCache::BezierAnim *> bezier_cache;
		Ref<Animation> animation;
	};

	Map<StringName, AnimationData> animation_set;

	struct BlendKey {
		StringName from;
		StringName to;
		bool operator<(const BlendKey &bk) const { return from == bk.from ? String(to) < String(bk.to) : String(from) < String(bk.from); }
	};

	Map<BlendKey, float> blend_times;

	struct PlaybackData {
		AnimationData *from = nullptr;
		float position = 0.0;
		float speed_scale = 1.0;
	};

	struct Blend {
		PlaybackData data;
		float blend_time = 0.0;
		float time_left = 0.0;
	};

	struct Playback {
		List<Blend> fading;
		PlaybackData current;
		StringName assigned;
		bool seek_pending = false;
		bool start_pending = false;
	} playback;

	List<StringName> queued;

	bool reached_end = false;
	bool announce_end = false;

	String autoplay;
	// Where the scene file named the autoplay, for the warning when the
	// player has no such animation; kept in a project's own runs only.
	String autoplay_position;
	AnimationProcessMode animation_process_mode = ANIMATION_PROCESS_IDLE;
	bool processing = false;
	bool active = true;
	bool playing = false;

	NodePath root = NodePath("..");

	// Above 0 while a pass runs (passes nest when a seek or advance comes
	// from code the pass runs).
	int pass_depth = 0;
	// Requests made while a pass ran, carried out when the outermost ends.
	bool caches_clear_pending = false;
	bool blends_clear_pending = false;
	// Moves whenever an animation is added or the caches are cleared (an
	// animation replaced, removed, renamed or changed, a new root): what
	// resolves its tracks elsewhere knows to resolve them again.
	uint64_t library_version = 0;

	// Resolves the tracks of p_animation (p_anim's as the pass took it; the
	// caller holds it) into p_anim's caches. ENDED when the root is not
	// found or goes, or a script run meanwhile changed the tracks: the
	// caches are left unmade (told but for a root that went).
	Went _ensure_node_caches(AnimationData *p_anim, Animation *p_animation);
	// The steps of a pass: getters, setters, audio nodes and nested players
	// may run script code that frees this player, and the pass ends there.
	Went _animation_process_animation(AnimationData *p_anim, float p_time, float p_delta, float p_weight, bool p_is_current, bool p_seeked, bool p_started);
	Went _animation_process_data(PlaybackData &p_data, float p_delta, float p_weight, bool p_seeked, bool p_started);
	Went _animation_process2(float p_delta, bool p_started);
	// A setter or a transform notice may free this player: the write-back
	// ends there.
	Went _animation_update_transforms();
	void _animation_process(float p_delta);
	void _end_pass();

	// Whether a cached object may still be touched in this pass.
	bool _alive(ObjectID p_id) const;

	// Texts of reports that name what a user wrote wrong: the animation (its
	// name and this player), the track (with its index and path), an
	// animation name the library lacks.
	String _animation_text(const StringName &p_animation) const;
	void _report_stale_caches(const AnimationData *p_anim, const String &p_why) const;
	String _track_text(const StringName &p_animation, int p_track, const NodePath &p_path) const;
	String _missing_animation_text(const StringName &p_name) const;
	// Called when a target did not take a track's value: warns once in a
	// project run, naming the property, the target and the track.
	void _tell_refused_value(ObjectID p_target_id, const Vector<StringName> &p_property_path, const Variant &p_value, TrackOrigin &r_origin);

	void _node_removed(Node *p_node);
	Went _stop_playing_caches();

	void _set_process(bool p_process, bool p_force = false);

	void _ref_anim(const Ref<Animation> &p_anim);
	void _unref_anim(const Ref<Animation> &p_anim);
	void _animation_changed();

	PoolVector<String> _get_animation_list() const;
	PoolVector<String> _get_queue() const;

	void _accumulate_transform(TrackNodeCache *nc, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale, float p_weight);
	void _accumulate_value(TrackNodeCache::PropertyAnim *pa, const Variant &p_value, float p_weight);
	void _accumulate_bezier(TrackNodeCache::BezierAnim *ba, float p_value, float p_weight);
	Went _start_audio(TrackNodeCache *nc, const RES &p_stream, float p_start, float p_end, float p_time);
	Went _stop_audio(TrackNodeCache *nc);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _validate_property(PropertyInfo &property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	Error add_animation(const StringName &p_name, const Ref<Animation> &p_animation);
	void remove_animation(const StringName &p_name);
	void rename_animation(const StringName &p_name, const StringName &p_new_name);
	bool has_animation(const StringName &p_name) const;
	Ref<Animation> get_animation(const StringName &p_name) const;
	void get_animation_list(List<StringName> *p_animations) const;
	StringName find_animation(const Ref<Animation> &p_animation) const;

	void set_blend_time(const StringName &p_animation1, const StringName &p_animation2, float p_time);
	float get_blend_time(const StringName &p_animation1, const StringName &p_animation2) const;

	void animation_set_next(const StringName &p_animation, const StringName &p_next);
	StringName animation_get_next(const StringName &p_animation) const;

	void set_default_blend_time(float p_default);
	float get_default_blend_time() const;

	void play(const StringName &p_name = StringName(), float p_custom_blend = -1, float p_custom_scale = 1.0, bool p_from_end = false);
	void play_backwards(const StringName &p_name = StringName(), float p_custom_blend = -1);
	void queue(const StringName &p_name);
	PoolVector<String> get_queue();
	void clear_queue();
	void stop(bool p_reset = true);
	bool is_playing() const;
	String get_current_animation() const;
	void set_current_animation(const String &p_anim);
	String get_assigned_animation() const;
	void set_assigned_animation(const String &p_anim);
	void set_active(bool p_active);
	bool is_active() const;
	// Lets the visibility enablers pause animation players; once, with the
	// scene types.
	static void install_pause_hooks();
	bool is_valid() const;

	void set_speed_scale(float p_speed);
	float get_speed_scale() const;
	float get_playing_speed() const;

	void set_autoplay(const String &p_name);
	String get_autoplay() const;

	void set_animation_process_mode(AnimationProcessMode p_mode);
	AnimationProcessMode get_animation_process_mode() const;

	void seek(float p_time, bool p_update = false);
	void seek_delta(float p_time, float p_delta);
	float get_current_animation_position() const;
	float get_current_animation_length() const;

	void advance(float p_time);

	void set_root(const NodePath &p_root);
	NodePath get_root() const;

	void clear_caches();
	uint64_t get_library_version() const { return library_version; }

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	AnimationPlayer() {}
	~AnimationPlayer();
};
