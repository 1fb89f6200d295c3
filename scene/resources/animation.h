/*
 * Stores an animation as a vector of Track pointers, where a type tag says which derived struct,
 * and so which key vector, a static_cast may reach. Each key pairs a time and a transition with a
 * payload of its own kind. Typed calls such as bezier_track_insert_key demand one kind of track,
 * while the generic track_ calls switch on the tag and pass payloads as Variants. A track must be
 * added before keys can go into it; after that it is addressed by index and its keys by position.
 * Key positions shift when an earlier key is inserted or removed, so they are not lasting handles.
 */
#pragma once

#include "core/list.h"
#include "core/math/quat.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/resource.h"

// The keyframed animation resource: a length, a loop flag, an editing step
// and an ordered list of tracks, each addressing a node, bone or property by
// path and holding keys sorted by time. Six kinds of track: value,
// transform, method, bezier, audio and animation. The players read it
// through the key lookups, interpolations and key-range queries below; the
// resource formats store it through its "tracks/N/..." properties.
//
// Key times must be finite: a NaN or infinite time is refused (it would
// break the sorted order every lookup relies on).
class Animation : public Resource {
	TDCLASS(Animation, Resource);

public:
	// The key functions switch over these values with no default branch, so a new kind needs a
	// case in each of those switches, along with its own Track struct.
	enum TrackType : uint32_t {
		TYPE_VALUE,
		TYPE_TRANSFORM,
		TYPE_METHOD,
		TYPE_BEZIER,
		TYPE_AUDIO,
		TYPE_ANIMATION,
	};

	enum InterpolationType : uint32_t {
		INTERPOLATION_NEAREST,
		INTERPOLATION_LINEAR,
		INTERPOLATION_CUBIC
	};

	// Exists on value tracks only, which is why copy_track copies it just for TYPE_VALUE.
	enum UpdateMode : uint32_t {
		UPDATE_CONTINUOUS,
		UPDATE_DISCRETE,
		UPDATE_TRIGGER,
		UPDATE_CAPTURE,
	};

	// Two times closer than this are one in the key search; segments no
	// longer than this are not divided by.
	static constexpr double TIME_EPSILON = 0.00001;
	static constexpr float MIN_LENGTH = 0.001f;
	static const char *SIGNAL_TRACKS_CHANGED;

private:
	// Common part of all track kinds. The type tag must name the struct that was really allocated,
	// because code static_casts on it without a run-time check; each derived constructor sets it,
	// replacing the default here.
	struct Track {
		TrackType type = TYPE_ANIMATION;
		InterpolationType interpolation = INTERPOLATION_LINEAR;
		bool loop_wrap = true;
		NodePath path;
		bool imported = false;
		bool enabled = true;
		// Tracks are held as Track pointers, so deleting one through the base needs a virtual
		// destructor for the derived key vector to be released.
		virtual ~Track() {}
	};

	// Part shared by all keys. _insert reads only time, to keep the vector ascending; a key built
	// without an explicit transition keeps 1.
	struct Key {
		float transition = 1;
		float time = 0;
	};

	template <class T>
	struct TKey : public Key {
		T value;
	};

	// Location, rotation and scale share one key, so they also share one time and one transition;
	// a track cannot key them at separate times.
	struct TransformKey {
		Vector3 loc;
		Quat rot;
		Vector3 scale;
	};

	struct TransformTrack : public Track {
		Vector<TKey<TransformKey>> transforms;
		TransformTrack() { type = TYPE_TRANSFORM; }
	};

	struct ValueTrack : public Track {
		UpdateMode update_mode = UPDATE_CONTINUOUS;
		Vector<TKey<Variant>> values;
		ValueTrack() { type = TYPE_VALUE; }
	};

	// Derives from Key directly, as it carries two fields in place of one value. _insert still
	// accepts it because it needs no value member.
	struct MethodKey : public Key {
		StringName method;
		Vector<Variant> params;
	};

	struct MethodTrack : public Track {
		Vector<MethodKey> methods;
		MethodTrack() { type = TYPE_METHOD; }
	};

	// With a key at time 2 and value 5, an in_handle of (-0.5, 1) puts the control point at time
	// 1.5 and value 6. bezier_track_insert_key and the two handle setters clamp in_handle.x to at
	// most 0 and out_handle.x to at least 0.
	struct BezierKey {
		Vector2 in_handle; // time offset (before the key) and value offset
		Vector2 out_handle; // time offset (after the key) and value offset
		real_t value = 0;
	};

	struct BezierTrack : public Track {
		Vector<TKey<BezierKey>> values;
		BezierTrack() { type = TYPE_BEZIER; }
	};

	// Offsets are floored at 0 by audio_track_insert_key and the two offset setters. Holding the
	// stream as a RES reference keeps it alive as long as the key exists.
	struct AudioKey {
		RES stream;
		float start_offset = 0; // seconds into the stream
		float end_offset = 0; // seconds cut from its end
	};

	struct AudioTrack : public Track {
		Vector<TKey<AudioKey>> values;
		AudioTrack() { type = TYPE_AUDIO; }
	};

	struct AnimationTrack : public Track {
		Vector<TKey<StringName>> values;
		AnimationTrack() { type = TYPE_ANIMATION; }
	};

	// Raw pointers, which the vector does not free by itself: code that drops an entry has to
	// delete the Track. The position here is the p_track index used by the whole interface.
	Vector<Track *> tracks;
	float length = 1;
	float step = 0.1f;
	bool loop = false;

	// The body sits in animation_keys.cpp, so another source file cannot instantiate this template
	// from the header alone. Returns the index of the inserted or replaced key.
	template <class T>
	int _insert(float p_time, Vector<T> &p_keys, const T &p_value);
	template <class K>
	int _find(const Vector<K> &p_keys, float p_time) const;

	// Declared inline without bodies, so each source file that calls one of these overloads must
	// also see its definition.
	_FORCE_INLINE_ Animation::TransformKey _interpolate(const Animation::TransformKey &p_a, const Animation::TransformKey &p_b, float p_c) const;
	_FORCE_INLINE_ Vector3 _interpolate(const Vector3 &p_a, const Vector3 &p_b, float p_c) const;
	_FORCE_INLINE_ Quat _interpolate(const Quat &p_a, const Quat &p_b, float p_c) const;
	_FORCE_INLINE_ Variant _interpolate(const Variant &p_a, const Variant &p_b, float p_c) const;
	_FORCE_INLINE_ float _interpolate(const float &p_a, const float &p_b, float p_c) const;

	_FORCE_INLINE_ Animation::TransformKey _cubic_interpolate(const Animation::TransformKey &p_pre_a, const Animation::TransformKey &p_a, const Animation::TransformKey &p_b, const Animation::TransformKey &p_post_b, float p_c) const;
	_FORCE_INLINE_ Variant _cubic_interpolate(const Variant &p_pre_a, const Variant &p_a, const Variant &p_b, const Variant &p_post_b, float p_c) const;

	template <class T>
	_FORCE_INLINE_ T _interpolate(const Vector<TKey<T>> &p_keys, float p_time, InterpolationType p_interp, bool p_loop_wrap, bool *p_ok) const;

	template <class T>
	_FORCE_INLINE_ void _track_get_key_indices_in_range(const Vector<T> &p_array, float from_time, float to_time, List<int> *p_indices) const;

	void _value_track_get_key_indices_in_range(const ValueTrack *vt, float from_time, float to_time, List<int> *p_indices) const;
	void _method_track_get_key_indices_in_range(const MethodTrack *mt, float from_time, float to_time, List<int> *p_indices) const;

	// Script forms.
	Array _transform_track_interpolate(int p_track, float p_time) const;
	PoolVector<int> _value_track_get_key_indices(int p_track, float p_time, float p_delta) const;
	PoolVector<int> _method_track_get_key_indices(int p_track, float p_time, float p_delta) const;

	bool _transform_track_optimize_key(const TKey<TransformKey> &t0, const TKey<TransformKey> &t1, const TKey<TransformKey> &t2, float p_alowed_linear_err, float p_alowed_angular_err, float p_max_optimizable_angle, const Vector3 &p_norm);
	void _transform_track_optimize(int p_idx, float p_allowed_linear_err, float p_allowed_angular_err, float p_max_optimizable_angle);

	void _emit_tracks_changed();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	// copy_track depends on the default position appending the track: it takes the old track count
	// as the new track's index.
	int add_track(TrackType p_type, int p_at_pos = -1);
	void remove_track(int p_track);

	int get_track_count() const;
	TrackType track_get_type(int p_track) const;

	void track_set_path(int p_track, const NodePath &p_path);
	NodePath track_get_path(int p_track) const;
	int find_track(const NodePath &p_path) const;

	void track_move_up(int p_track);
	void track_move_down(int p_track);
	void track_swap(int p_track, int p_with_track);

	void track_set_imported(int p_track, bool p_imported);
	bool track_is_imported(int p_track) const;

	void track_set_enabled(int p_track, bool p_enabled);
	bool track_is_enabled(int p_track) const;

	// p_key must have the layout track_get_key_value returns for the same kind of track. Bezier,
	// audio and animation tracks ignore p_transition.
	void track_insert_key(int p_track, float p_time, const Variant &p_key, float p_transition = 1);
	void track_set_key_transition(int p_track, int p_key_idx, float p_transition);
	void track_set_key_value(int p_track, int p_key_idx, const Variant &p_value);
	int track_find_key(int p_track, float p_time, bool p_exact = false) const;
	void track_remove_key(int p_track, int p_idx);
	void track_remove_key_at_position(int p_track, float p_pos);
	int track_get_key_count(int p_track) const;
	Variant track_get_key_value(int p_track, int p_key_idx) const;
	float track_get_key_time(int p_track, int p_key_idx) const;
	float track_get_key_transition(int p_track, int p_key_idx) const;

	// Returns the key's position, or -1 when refused. Inserting at an occupied time replaces that
	// key and resets its transition to 1.
	int transform_track_insert_key(int p_track, float p_time, const Vector3 &p_loc, const Quat &p_rot = Quat(), const Vector3 &p_scale = Vector3());
	Error transform_track_get_key(int p_track, int p_key, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;
	void track_set_interpolation_type(int p_track, InterpolationType p_interp);
	InterpolationType track_get_interpolation_type(int p_track) const;

	int bezier_track_insert_key(int p_track, float p_time, float p_value, const Vector2 &p_in_handle, const Vector2 &p_out_handle);
	void bezier_track_set_key_value(int p_track, int p_index, float p_value);
	void bezier_track_set_key_in_handle(int p_track, int p_index, const Vector2 &p_handle);
	void bezier_track_set_key_out_handle(int p_track, int p_index, const Vector2 &p_handle);
	// A failed lookup returns 0, which cannot be told from a stored 0; check the index against
	// track_get_key_count first.
	float bezier_track_get_key_value(int p_track, int p_index) const;
	Vector2 bezier_track_get_key_in_handle(int p_track, int p_index) const;
	Vector2 bezier_track_get_key_out_handle(int p_track, int p_index) const;
	float bezier_track_interpolate(int p_track, float p_time) const;

	int audio_track_insert_key(int p_track, float p_time, const RES &p_stream, float p_start_offset = 0, float p_end_offset = 0);
	void audio_track_set_key_stream(int p_track, int p_key, const RES &p_stream);
	void audio_track_set_key_start_offset(int p_track, int p_key, float p_offset);
	void audio_track_set_key_end_offset(int p_track, int p_key, float p_offset);
	RES audio_track_get_key_stream(int p_track, int p_key) const;
	float audio_track_get_key_start_offset(int p_track, int p_key) const;
	float audio_track_get_key_end_offset(int p_track, int p_key) const;

	int animation_track_insert_key(int p_track, float p_time, const StringName &p_animation);
	void animation_track_set_key_animation(int p_track, int p_key, const StringName &p_animation);
	StringName animation_track_get_key_animation(int p_track, int p_key) const;

	void track_set_interpolation_loop_wrap(int p_track, bool p_enable);
	bool track_get_interpolation_loop_wrap(int p_track) const;

	// OK, ERR_UNAVAILABLE (no usable key; the outputs are left as they were)
	// or ERR_INVALID_PARAMETER.
	Error transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;

	Variant value_track_interpolate(int p_track, float p_time) const;
	void value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	void value_track_set_update_mode(int p_track, UpdateMode p_mode);
	UpdateMode value_track_get_update_mode(int p_track) const;

	void method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	Vector<Variant> method_track_get_params(int p_track, int p_key_idx) const;
	StringName method_track_get_name(int p_track, int p_key_idx) const;

	void copy_track(int p_track, Ref<Animation> p_to_animation);

	// Appends the keys passed between time - delta and time (wrapped when
	// looping) to p_indices.
	void track_get_key_indices_in_range(int p_track, float p_time, float p_delta, List<int> *p_indices) const;

	void set_length(float p_length);
	float get_length() const;

	void set_loop(bool p_enabled);
	bool has_loop() const;

	void set_step(float p_step);
	float get_step() const;

	void clear();

	// Drops transform keys that interpolation of their neighbours reproduces
	// within the given errors.
	void optimize(float p_allowed_linear_err = 0.05, float p_allowed_angular_err = 0.01, float p_max_optimizable_angle = Math_PI * 0.125);

	String get_base_extension() const override { return "anim"; }

	Animation() {}
	~Animation();
};
