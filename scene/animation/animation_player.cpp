/*
 * Plays the animations of a named library onto the nodes found from a root path, with cross-fades,
 * a queue, and nested audio and animation tracks. A step, whether from a process notification, a
 * seek with update or a manual advance, moves the current animation and then the fading ones, and
 * blends their track values in records shared by all animations that drive the same target. Only
 * after that are the blended values written out, followed by the end-of-animation work: the next
 * queued name or the finished signal. Tracks are resolved to nodes on first use and stay resolved
 * until the caches are dropped, for instance when a node leaves the tree or a resource's tracks
 * change. Both the writes and the signals can run scripts that call back into the player, so
 * erasing library entries is refused during a pass, while dropping caches and fades waits until it
 * ends. A Went result carries the news that the player was freed up through the callers, which
 * then return at once.
 */
#include "scene/animation/animation_player.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/near_name.h"
#include "core/object_db.h"
#include "core/project_run_warnings.h"
#include "scene/animation/animation_reports.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/spatial.h"
#include "scene/main/animation_pause_hooks.h"
#include "scene/main/near_node_path.h"
#include "scene/main/node_run_warnings.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"
#include "servers/audio/audio_stream.h"

#include <cmath>

// The animation name of an animation key that means: no nested animation.
static const char *const ANIMATION_PLAYER_STOP_NAME = "[stop]";

// A method key passes at most this many arguments, as a deferred call can
// (a macro, so that the report of a longer key shows the number).
#define ANIMATION_PLAYER_METHOD_ARGS_MAX 5

// The player's code that calls out to code which may free the player (a
// getter or setter, a transform notice, an audio node's or a nested
// player's script, a signal handler) holds a CallOutScope on it: a free
// meanwhile waits until the outermost scope ends, so the player stays
// readable throughout. Work that would call out again (write more targets,
// start a sound, drive a nested player, emit) ends where the player was
// freed; its own bookkeeping may run on.

// Orders property entries by name.
struct AnimationPlayerPropertyOrder {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

static bool _anim_is_skeleton(Node *p_node) {
	return Object::cast_to<Skeleton>(p_node) != nullptr;
}

// The cast is unchecked, so callers ask _anim_is_skeleton first. A bone that does not exist gives
// a negative index, which the cache code takes as a track to leave out.
static int _anim_find_bone(Node *p_skeleton, const StringName &p_name) {
	return static_cast<Skeleton *>(p_skeleton)->find_bone(String(p_name));
}

static bool _anim_bone_ignores_animation(Node *p_skeleton, int p_bone) {
	return static_cast<Skeleton *>(p_skeleton)->is_bone_ignore_animation(p_bone);
}

// The key of a track's accumulator: its sub-names joined, empty for none (an
// empty path has no sub-names to join).
static StringName _anim_property_key(const NodePath &p_path) {
	return p_path.get_subname_count() ? p_path.get_concatenated_subnames() : StringName();
}

// ---- Reports of what a user wrote wrong --------------------------------


// The node part of a track path, without its sub-names.
static String _anim_node_part(const NodePath &p_path) {
	// A path such as "/root/Main/Arm:position:x" gives "/root/Main/Arm": the leading slash is put
	// back by hand, since the names themselves do not hold it.
	String text = p_path.is_absolute() ? "/" : "";
	for (int i = 0; i < p_path.get_name_count(); i++) {
		text += (i ? "/" : "") + String(p_path.get_name(i));
	}
	return text;
}

String AnimationPlayer::_animation_text(const StringName &p_animation) const {
	return "Animation \"" + String(p_animation) + "\" of " + animation_object_text(this);
}

// The pass skips an animation whose track caches could not be brought up
// to date, and says so here.
void AnimationPlayer::_report_stale_caches(const AnimationData *p_anim, const String &p_why) const {
	FAIL_IF_MSG(p_anim->node_cache.size() != p_anim->animation->get_track_count(), _animation_text(p_anim->name) + " is not applied in this pass: " + p_why + ".");
}

String AnimationPlayer::_track_text(const StringName &p_animation, int p_track, const NodePath &p_path) const {
	return _animation_text(p_animation) + ", track " + itos(p_track) + " (\"" + String(p_path) + "\")";
}

// The whole library is handed to did_you_mean, so that a misspelt name is reported together with
// names close to it.
String AnimationPlayer::_missing_animation_text(const StringName &p_name) const {
	Vector<String> names;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	return "Animation \"" + String(p_name) + "\" does not exist in " + animation_object_text(this) + "." + did_you_mean(p_name, names);
}

// Called when a write reports that the target did not take the value. The flag is set before
// anything else, even with warnings off, so that the callers' check skips this for the record's
// later passes. The first_time key of animation and path also holds back a repeat after the caches
// were rebuilt and the flag was lost.
void AnimationPlayer::_tell_refused_value(ObjectID p_target_id, const Vector<StringName> &p_property_path, const Variant &p_value, TrackOrigin &r_origin) {
	r_origin.refusal_told = true;
	// The write may have run a setter that freed the target.
	const Object *target = ObjectDB::get_instance(p_target_id);
	if (!target || !ProjectRunWarnings::is_enabled() || !ProjectRunWarnings::first_time("animation track " + String(r_origin.animation) + " " + String(r_origin.path))) {
		return;
	}
	REPORT_WARNING(_track_text(r_origin.animation, r_origin.track, r_origin.path) + ": " + refused_track_value_text(target, p_property_path, p_value));
}

// ---- Library -------------------------------------------------------------

bool AnimationPlayer::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;

	if (name.begins_with("playback/play")) {
		set_current_animation(p_value);
	} else if (name.begins_with("anims/")) {
		const String which = name.get_slicec('/', 1);
		add_animation(which, p_value);
	} else if (name.begins_with("next/")) {
		const String which = name.get_slicec('/', 1);
		animation_set_next(which, p_value);
	} else if (p_name == "blend_times") {
		Array array = p_value;
		const int len = array.size();
		// The pairs are stored flat, three entries each, as in ["walk", "run", 0.5, "run", "idle",
		// 0.2]. A length that is not a multiple of three cannot be split into pairs, so the whole
		// array is refused before any time is set.
		FAIL_IF_V(len % 3, false);
		for (int i = 0; i < len / 3; i++) {
			const StringName from = array[i * 3 + 0];
			const StringName to = array[i * 3 + 1];
			const float time = array[i * 3 + 2];
			set_blend_time(from, to, time);
		}
	} else {
		return false;
	}
	return true;
}

bool AnimationPlayer::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;

	if (name == "playback/play") {
		r_ret = get_current_animation();
	} else if (name.begins_with("anims/")) {
		const String which = name.get_slicec('/', 1);
		r_ret = get_animation(which).get_ref_ptr();
	} else if (name.begins_with("next/")) {
		const String which = name.get_slicec('/', 1);
		r_ret = animation_get_next(which);
	} else if (name == "blend_times") {
		Array array;
		for (const Map<BlendKey, float>::Element *E = blend_times.front(); E; E = E->next()) {
			array.push_back(String(E->key().from));
			array.push_back(String(E->key().to));
			array.push_back(E->get());
		}
		r_ret = array;
	} else {
		return false;
	}
	return true;
}

// Usage of the stored library properties: storage, network, the no-editor
// bit, and (for animations) a copy of the resource for a duplicated player.
static const uint32_t ANIMATION_PLAYER_USAGE_STORED = PROPERTY_USAGE_NOEDITOR | (1 << 20);
static const uint32_t ANIMATION_PLAYER_USAGE_ANIMATION = ANIMATION_PLAYER_USAGE_STORED | (1 << 21);

// Lists the stored library. Sorting by name puts the "anims/" entries before the "next/" ones, so
// that setting them in this order finds each animation present when its link is set, as
// animation_set_next requires. Empty links are left out, since a missing link reads back as empty
// too.
void AnimationPlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	List<PropertyInfo> anim_names;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		anim_names.push_back(PropertyInfo(Variant::OBJECT, "anims/" + String(E->key()), PROPERTY_HINT_RESOURCE_TYPE, "Animation", ANIMATION_PLAYER_USAGE_ANIMATION));
		if (E->get().next != StringName()) {
			anim_names.push_back(PropertyInfo(Variant::STRING, "next/" + String(E->key()), PROPERTY_HINT_NONE, "", ANIMATION_PLAYER_USAGE_STORED));
		}
	}
	anim_names.sort_custom<AnimationPlayerPropertyOrder>();
	for (const List<PropertyInfo>::Element *E = anim_names.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
	p_list->push_back(PropertyInfo(Variant::ARRAY, "blend_times", PROPERTY_HINT_NONE, "", ANIMATION_PLAYER_USAGE_STORED));
}

// Fills the drop-down list of the current_animation property from the library as it is now. With
// "walk" and "idle" loaded the hint becomes "[stop],idle,walk"; the stop entry is pushed in front
// after the sort so that it stays first.
void AnimationPlayer::_validate_property(PropertyInfo &property) const {
	if (property.name == "current_animation") {
		List<String> names;
		for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
			names.push_back(E->key());
		}
		names.sort();
		names.push_front(ANIMATION_PLAYER_STOP_NAME);
		String hint;
		for (const List<String>::Element *E = names.front(); E; E = E->next()) {
			if (E != names.front()) {
				hint += ",";
			}
			hint += E->get();
		}
		property.hint_string = hint;
	}
}

// Adds an animation, or replaces the resource under a name that exists. A replacement keeps the
// entry itself, so its next link stays and pointers to it from the current playback and the fades
// remain valid; only the signal connection moves over and the resolved tracks are dropped. A new
// name has no resolved tracks yet, so raising the version is enough.
Error AnimationPlayer::add_animation(const StringName &p_name, const Ref<Animation> &p_animation) {
	FAIL_IF_V(p_animation.is_null(), ERR_INVALID_PARAMETER);
	// Dropping the caches can stop sounds and nested players, whose scripts may free this player.
	// The scope keeps it readable until the new resource is connected below.
	const CallOutScope call_out(this);

	if (animation_set.has(p_name)) {
		_unref_anim(animation_set[p_name].animation);
		animation_set[p_name].animation = p_animation;
		clear_caches();
	} else {
		AnimationData ad;
		ad.animation = p_animation;
		ad.name = p_name;
		animation_set[p_name] = ad;
		library_version++;
	}

	_ref_anim(p_animation);
	return OK;
}

// Takes an animation out of the library. Blend times and next links that mention the name are left
// as they are; play ignores a next link whose animation is not in the library.
void AnimationPlayer::remove_animation(const StringName &p_name) {
	FAIL_IF(!animation_set.has(p_name));
	// The pass holds the entries it plays; an erase from code it runs would
	// leave it with a freed one.
	FAIL_IF(pass_depth > 0);

	const CallOutScope call_out(this);
	// The fades point at library entries, so playback is stopped and the fades are dropped before
	// the entry is erased.
	stop();
	_unref_anim(animation_set[p_name].animation);
	animation_set.erase(p_name);

	clear_caches();
}

// The connection is reference counted because one resource may be stored under several names: each
// name adds one count, and _unref_anim takes one off, so the player goes on hearing of changes
// until the last name lets go. The temporary Ref is there because p_anim is const and connect
// changes the object.
void AnimationPlayer::_ref_anim(const Ref<Animation> &p_anim) {
	Ref<Animation>(p_anim)->connect(Animation::SIGNAL_TRACKS_CHANGED, this, "_animation_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
}

void AnimationPlayer::_unref_anim(const Ref<Animation> &p_anim) {
	Ref<Animation>(p_anim)->disconnect(Animation::SIGNAL_TRACKS_CHANGED, this, "_animation_changed");
}

// Moves the entry to a new key together with the blend times and the autoplay name that refer to
// it. The signal connection belongs to the resource and not to the name, so it is left alone.
void AnimationPlayer::rename_animation(const StringName &p_name, const StringName &p_new_name) {
	FAIL_IF(!animation_set.has(p_name));
	// A slash would cut the name short when it is read back, since _set takes only the part
	// between the first and the second slash of "anims/...".
	FAIL_IF(String(p_new_name).find("/") != -1 || String(p_new_name).find(":") != -1);
	FAIL_IF(animation_set.has(p_new_name));
	FAIL_IF(pass_depth > 0);

	const CallOutScope call_out(this);
	stop();
	AnimationData ad = animation_set[p_name];
	ad.name = p_new_name;
	animation_set.erase(p_name);
	animation_set[p_new_name] = ad;

	// The changed pairs are gathered first and exchanged afterwards, because the map must not
	// change while it is walked. Renaming "walk" to "run" turns (walk, idle) into (run, idle), and
	// (walk, walk) into (run, run) as both sides are tested. All old keys go before the new ones
	// come in.
	List<BlendKey> to_erase;
	Map<BlendKey, float> to_insert;
	for (const Map<BlendKey, float>::Element *E = blend_times.front(); E; E = E->next()) {
		BlendKey bk = E->key();
		BlendKey new_bk = bk;
		bool erase = false;
		if (bk.from == p_name) {
			new_bk.from = p_new_name;
			erase = true;
		}
		if (bk.to == p_name) {
			new_bk.to = p_new_name;
			erase = true;
		}
		if (erase) {
			to_erase.push_back(bk);
			to_insert[new_bk] = E->get();
		}
	}
	while (to_erase.size()) {
		blend_times.erase(to_erase.front()->get());
		to_erase.pop_front();
	}
	while (to_insert.size()) {
		blend_times[to_insert.front()->key()] = to_insert.front()->get();
		to_insert.erase(to_insert.front());
	}

	if (autoplay == String(p_name)) {
		autoplay = p_new_name;
	}

	// The copied entry still holds the resolved tracks of the old name, including the name kept
	// for reports, so they are resolved anew on the next pass.
	clear_caches();
}

bool AnimationPlayer::has_animation(const StringName &p_name) const {
	return animation_set.has(p_name);
}

Ref<Animation> AnimationPlayer::get_animation(const StringName &p_name) const {
	FAIL_IF_V_MSG(!animation_set.has(p_name), Ref<Animation>(), _missing_animation_text(p_name));
	return animation_set[p_name].animation;
}

// Appends the names in alphabetical order. They are sorted as strings, so the result does not
// depend on how the map orders its StringName keys.
void AnimationPlayer::get_animation_list(List<StringName> *p_animations) const {
	List<String> anims;
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		anims.push_back(E->key());
	}
	anims.sort();
	for (const List<String>::Element *E = anims.front(); E; E = E->next()) {
		p_animations->push_back(E->get());
	}
}

PoolVector<String> AnimationPlayer::_get_animation_list() const {
	List<StringName> animations;
	get_animation_list(&animations);
	PoolVector<String> ret;
	for (const List<StringName>::Element *E = animations.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

// Compares resources by reference, not by content. If one resource is stored under several names,
// the first in map order is returned; an empty name means that it is not in the library.
StringName AnimationPlayer::find_animation(const Ref<Animation> &p_animation) const {
	for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		if (E->get().animation == p_animation) {
			return E->key();
		}
	}
	return StringName();
}

// The follower need not exist yet, which allows links to be set in any order among the animations.
// Whether it exists is looked up when play queues it, and an empty name removes the link.
void AnimationPlayer::animation_set_next(const StringName &p_animation, const StringName &p_next) {
	FAIL_IF(!animation_set.has(p_animation));
	animation_set[p_animation].next = p_next;
}

StringName AnimationPlayer::animation_get_next(const StringName &p_animation) const {
	if (!animation_set.has(p_animation)) {
		return StringName();
	}
	return animation_set[p_animation].next;
}

// Neither name is checked against the library, and "*" on one side stands for any animation when
// play looks up a time.
void AnimationPlayer::set_blend_time(const StringName &p_animation1, const StringName &p_animation2, float p_time) {
	FAIL_IF(p_time < 0);
	// A time that is no number would fade forever.
	FAIL_IF_MSG(!std::isfinite(p_time), refused_number_text(this, "the blend time from \"" + String(p_animation1) + "\" to \"" + String(p_animation2) + "\"", p_time, true, "it keeps its value"));

	BlendKey bk;
	bk.from = p_animation1;
	bk.to = p_animation2;
	// A pair without an entry reads as 0, so a time of 0 is kept by erasing the pair. This also
	// keeps it out of the stored array.
	if (p_time == 0) {
		blend_times.erase(bk);
	} else {
		blend_times[bk] = p_time;
	}
}

float AnimationPlayer::get_blend_time(const StringName &p_animation1, const StringName &p_animation2) const {
	BlendKey bk;
	bk.from = p_animation1;
	bk.to = p_animation2;
	if (blend_times.has(bk)) {
		return blend_times[bk];
	}
	return 0;
}

// Used by play when the caller gives no blend time and the table yields 0. The value is stored
// unchecked; play refuses an infinite one with a report and starts no fade for one that is not
// above 0.
void AnimationPlayer::set_default_blend_time(float p_default) {
	default_blend_time = p_default;
}

float AnimationPlayer::get_default_blend_time() const {
	return default_blend_time;
}

// The name is only read when the node becomes ready, hence the warning for a later change, which
// is stored all the same. The position noted here lets the report of a missing autoplay animation
// point to where it was set.
void AnimationPlayer::set_autoplay(const String &p_name) {
	if (is_inside_tree()) {
		REPORT_WARNING("Setting autoplay after the node has been added to the scene has no effect.");
	}
	autoplay = p_name;
	if (ProjectRunWarnings::is_enabled()) {
		autoplay_position = SceneState::position_being_set();
	}
}

String AnimationPlayer::get_autoplay() const {
	return autoplay;
}

// Track paths are relative to this node, so what was resolved from the old root is dropped. The
// new path is looked up on the next pass that resolves tracks, not here.
void AnimationPlayer::set_root(const NodePath &p_root) {
	root = p_root;
	clear_caches();
}

NodePath AnimationPlayer::get_root() const {
	return root;
}

void AnimationPlayer::_animation_changed() {
	// A player freed meanwhile emits to nobody.
	const CallOutScope call_out(this);
	clear_caches();
	emit_signal(SceneStringNames::get_singleton()->caches_cleared);
	// Dropping the caches stopped the sounds and nested players that the tracks had started.
	// Treating the next step as a seek starts them again at the offset that fits the present
	// position, instead of waiting for their next key.
	if (is_playing()) {
		playback.seek_pending = true;
	}
}

void AnimationPlayer::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	if (p_function == "play" || p_function == "play_backwards" || p_function == "remove_animation" || p_function == "has_animation" || p_function == "queue") {
		List<StringName> al;
		get_animation_list(&al);
		for (const List<StringName>::Element *E = al.front(); E; E = E->next()) {
			r_options->push_back("\"" + String(E->get()) + "\"");
		}
	}
	Node::get_argument_options(p_function, p_idx, r_options);
}

// ---- Track caches --------------------------------------------------------

Went AnimationPlayer::_ensure_node_caches(AnimationData *p_anim, Animation *p_animation) {
	Animation *a = p_animation;
	const int track_count = a->get_track_count();
	Node *parent = get_node(root);
	if (unlikely(!parent)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_TEXT(!parent)) + " " + _animation_text(p_anim->name) + " finds no root node \"" + String(root) + "\".");
		_report_stale_caches(p_anim, "its root node is not found");
		return Went::ENDED;
	}

	// The three lists run side by side with one slot per track, and a null slot means that the
	// track has nothing to write through. The length of node_cache is also the sign that the
	// caches are up to date, which _animation_process_animation compares with the track count.
	FAIL_IF_V(p_anim->node_cache.resize(track_count) != OK, Went::ENDED);
	FAIL_IF_V(p_anim->property_cache.resize(track_count) != OK, Went::ENDED);
	FAIL_IF_V(p_anim->bezier_cache.resize(track_count) != OK, Went::ENDED);

	// A path through a resource reads properties, which a script may answer
	// by freeing this player, the root (it need not hold the player) or the
	// node the path names, or by editing the animation. The frees wait for
	// these scopes, and a node so freed is not resolved (get_node_and_resource
	// holds its own scope). The caller holds the animation.
	const CallOutScope call_out(this);
	const CallOutScope root_call_out(parent);
	for (int i = 0; i < track_count; i++) {
		p_anim->node_cache.set(i, nullptr);
		p_anim->property_cache.set(i, nullptr);
		p_anim->bezier_cache.set(i, nullptr);
		RES resource;
		Vector<StringName> leftover_path;
		const NodePath path = a->track_get_path(i);
		Node *child = parent->get_node_and_resource(path, resource, leftover_path);
		if (call_out.freed()) {
			return Went::FREED;
		}
		if (root_call_out.freed()) {
			// The nodes resolved so far go with the root as this returns;
			// a root outside the tree tells no one, so the caches are
			// dropped here (after the pass). The next pass finds no root.
			clear_caches();
			return Went::ENDED;
		}
		if (a->get_track_count() != track_count) {
			// Its change dropped the caches after the pass, which skips the
			// animation: the next pass resolves the tracks as they are then.
			_report_stale_caches(p_anim, "a script run while its track paths were resolved changed its tracks");
			return Went::ENDED;
		}
		// The slot stays null while the list keeps its full length, so the missing node is
		// reported once and the track is passed over until the caches are dropped.
		if (unlikely(!child)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_TEXT(!child)) + " Continuing..: " + _track_text(p_anim->name, i, path) + " finds no node \"" + _anim_node_part(path) + "\" from " + animation_object_text(parent) + "; the track is not applied." + did_you_mean_path(parent, path));
			continue;
		}
		_err_clear_passed();

		TrackNodeCacheKey key;
		// A track that reaches into a resource is keyed by that resource, so tracks that get to it
		// through different nodes still share one record. Other tracks are keyed by the node.
		key.object_id = resource.is_valid() ? resource->get_instance_id() : child->get_instance_id();

		// On a skeleton a single sub-name is looked up as a bone, and its index becomes part of
		// the key. Without it all bones of one skeleton would blend into the same accumulator.
		if (path.get_subname_count() == 1 && _anim_is_skeleton(child)) {
			key.bone_idx = _anim_find_bone(child, path.get_subname(0));
			if (key.bone_idx == -1 || _anim_bone_ignores_animation(child, key.bone_idx)) {
				continue;
			}
		}

		const StringName &tree_exiting = SceneStringNames::get_singleton()->tree_exiting;
		// One connection per node is enough however many tracks name it. It can also still be
		// there from an earlier resolve, because clear_caches does not disconnect; connecting a
		// second time would be an error.
		if (!child->is_connected(tree_exiting, this, "_node_removed")) {
			Vector<Variant> binds;
			binds.push_back(child);
			child->connect(tree_exiting, this, "_node_removed", binds, CONNECT_ONESHOT);
		}

		if (!node_caches.has(key)) {
			node_caches[key] = TrackNodeCache();
		}

		// These are pointers into node_caches and, further down, into the maps inside its records.
		// They hold only until clear_caches, which therefore empties the lists and the map
		// together.
		p_anim->node_cache.set(i, &node_caches[key]);
		p_anim->node_cache[i]->node = child;
		p_anim->node_cache[i]->node_id = child->get_instance_id();
		p_anim->node_cache[i]->resource = resource;

		switch (a->track_get_type(i)) {
			case Animation::TYPE_TRANSFORM: {
				p_anim->node_cache[i]->spatial = Object::cast_to<Spatial>(child);
				p_anim->node_cache[i]->skeleton = _anim_is_skeleton(child) ? child : nullptr;
				if (p_anim->node_cache[i]->skeleton) {
					if (path.get_subname_count() == 1) {
						p_anim->node_cache[i]->bone_idx = _anim_find_bone(child, path.get_subname(0));
						if (p_anim->node_cache[i]->bone_idx < 0) {
							p_anim->node_cache[i]->skeleton = nullptr;
							p_anim->node_cache[i]->spatial = nullptr;
						}
						CONTINUE_IF(p_anim->node_cache[i]->bone_idx < 0);
					} else {
						// The whole skeleton moves as a spatial node.
						p_anim->node_cache[i]->skeleton = nullptr;
					}
				}
			} break;
			// The joined sub-names tell apart several properties of one node, so "position:x" and
			// "position:y" get a record each. Tracks with the same property share a record, and
			// its origin remains the track that created it: a refused value is reported under that
			// one.
			case Animation::TYPE_VALUE: {
				const StringName prop = _anim_property_key(path);
				if (!p_anim->node_cache[i]->property_anims.has(prop)) {
					TrackNodeCache::PropertyAnim pa;
					pa.property_path = leftover_path;
					pa.target = resource.is_valid() ? (Object *)resource.ptr() : (Object *)child;
					pa.target_id = pa.target->get_instance_id();
					pa.origin.animation = p_anim->name;
					pa.origin.track = i;
					pa.origin.path = path;
					p_anim->node_cache[i]->property_anims[prop] = pa;
				}
				p_anim->property_cache.set(i, &p_anim->node_cache[i]->property_anims[prop]);
			} break;
			// A curve yields a plain number that needs a property to go to. Without one the slot
			// stays null and the pass skips the track.
			case Animation::TYPE_BEZIER: {
				if (leftover_path.size() == 0) {
					break;
				}
				const StringName prop = _anim_property_key(path);
				if (!p_anim->node_cache[i]->bezier_anims.has(prop)) {
					TrackNodeCache::BezierAnim ba;
					ba.property_path = leftover_path;
					ba.target = resource.is_valid() ? (Object *)resource.ptr() : (Object *)child;
					ba.target_id = ba.target->get_instance_id();
					ba.origin.animation = p_anim->name;
					ba.origin.track = i;
					ba.origin.path = path;
					p_anim->node_cache[i]->bezier_anims[prop] = ba;
				}
				p_anim->bezier_cache.set(i, &p_anim->node_cache[i]->bezier_anims[prop]);
			} break;
			// Method, audio and nested animation tracks work on the node itself, so the record
			// filled in above is all they need.
			default:
				break;
		}
	}
	return Went::ON;
}

bool AnimationPlayer::_alive(ObjectID p_id) const {
	// Only once a cached node has left the tree in this pass can a cached
	// pointer be stale; until then no look-up is needed.
	return !caches_clear_pending || ObjectDB::get_instance(p_id) != nullptr;
}

// Writes what the pass has gathered: transforms first, then properties, then curves. As values are
// written here and not while they are blended, a target gets the final mix in one write instead of
// one write per animation. The counts go back to zero after each list, ready for the next pass.
Went AnimationPlayer::_animation_update_transforms() {
	// Each write may run the target's script (a setter, a transform notice).
	const CallOutScope call_out(this);
	for (int i = 0; i < cache_update_size; i++) {
		TrackNodeCache *nc = cache_update[i];
		CONTINUE_IF(nc->accum_pass != accum_pass);
		if (!_alive(nc->node_id)) {
			continue;
		}

		Transform t;
		t.origin = nc->location_accum;
		t.basis.set_quat_scale(nc->rotation_accum, nc->scale_accum);
		if (nc->skeleton && nc->bone_idx >= 0) {
			static_cast<Skeleton *>(nc->skeleton)->set_bone_pose(nc->bone_idx, t);
		} else if (nc->spatial) {
			nc->spatial->set_transform(t);
		}
		if (call_out.freed()) {
			return Went::FREED;
		}
	}
	cache_update_size = 0;

	for (int i = 0; i < cache_update_prop_size; i++) {
		TrackNodeCache::PropertyAnim *pa = cache_update_prop[i];
		// A record is only written if it was filled in the present pass; a nested pass of this
		// player started by a script raises the number and makes the older entries stale.
		CONTINUE_IF(pa->accum_pass != accum_pass);
		if (!_alive(pa->target_id)) {
			continue;
		}
		bool taken = false;
		pa->target->set_indexed(pa->property_path, pa->accum_value, &taken);
		if (call_out.freed()) {
			return Went::FREED;
		}
		if (unlikely(!taken) && !pa->origin.refusal_told) {
			_tell_refused_value(pa->target_id, pa->property_path, pa->accum_value, pa->origin);
		}
	}
	cache_update_prop_size = 0;

	for (int i = 0; i < cache_update_bezier_size; i++) {
		TrackNodeCache::BezierAnim *ba = cache_update_bezier[i];
		CONTINUE_IF(ba->accum_pass != accum_pass);
		if (!_alive(ba->target_id)) {
			continue;
		}
		bool taken = false;
		ba->target->set_indexed(ba->property_path, ba->accum_value, &taken);
		if (call_out.freed()) {
			return Went::FREED;
		}
		if (unlikely(!taken) && !ba->origin.refusal_told) {
			_tell_refused_value(ba->target_id, ba->property_path, ba->accum_value, ba->origin);
		}
	}
	cache_update_bezier_size = 0;
	return Went::ON;
}

// Stops the sounds and nested players that tracks have started. Ids are collected instead of
// pointers, and each is looked up again right before its stop, since an earlier stop may have
// freed the next node.
Went AnimationPlayer::_stop_playing_caches() {
	// What to stop is read off the records before the first stop, and the
	// set is emptied: a stop may run code that starts or stops again, frees
	// a node whose leaving drops the records, or frees this player.
	struct Stopping {
		ObjectID node_id;
		bool audio;
		bool subanimation;
	};
	Vector<Stopping> stopping;
	for (Set<TrackNodeCache *>::Element *E = playing_cache_set.front(); E; E = E->next()) {
		const TrackNodeCache *nc = E->get();
		if (nc->node) {
			stopping.push_back({ nc->node_id, nc->audio_active, nc->subanimation_active });
		}
	}
	playing_cache_set.clear();
	const CallOutScope call_out(this);
	for (int i = 0; i < stopping.size(); i++) {
		const Stopping &s = stopping[i];
		if (s.audio) {
			Object *node = ObjectDB::get_instance(s.node_id);
			if (node) {
				node->call("stop");
			}
		}
		if (s.subanimation) {
			AnimationPlayer *player = Object::cast_to<AnimationPlayer>(ObjectDB::get_instance(s.node_id));
			if (player) {
				player->stop();
			}
		}
		if (call_out.freed()) {
			return Went::FREED;
		}
	}
	return Went::ON;
}

// Which node left makes no difference: all caches are dropped. During a pass this sets the pending
// flag, and that is what makes _alive check ids from then on.
void AnimationPlayer::_node_removed(Node *p_node) {
	clear_caches();
}

// Drops everything that was resolved from track paths. The version is raised at once, even if the
// clearing itself has to wait for the pass to end.
void AnimationPlayer::clear_caches() {
	library_version++;
	if (pass_depth > 0) {
		// Carried out after the write-back of the outermost pass.
		caches_clear_pending = true;
		return;
	}
	if (_stop_playing_caches() == Went::FREED) {
		return;
	}

	// The records go only after the stops above, which read them. The slots of every animation and
	// the update counts follow in the same call, because they all refer to those records.
	node_caches.clear();
	for (Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
		E->get().node_cache.clear();
		E->get().property_cache.clear();
		E->get().bezier_cache.clear();
	}

	cache_update_size = 0;
	cache_update_prop_size = 0;
	cache_update_bezier_size = 0;
}

// ---- Applying tracks -----------------------------------------------------

// The first contribution of a pass takes a place in the update list (the
// caller has made sure there is one) and is kept as it is; later ones blend
// toward their value by their weight.
void AnimationPlayer::_accumulate_transform(TrackNodeCache *nc, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale, float p_weight) {
	if (nc->accum_pass != accum_pass) {
		cache_update[cache_update_size++] = nc;
		nc->accum_pass = accum_pass;
		nc->location_accum = p_loc;
		nc->rotation_accum = p_rot;
		nc->scale_accum = p_scale;
	} else {
		nc->location_accum = nc->location_accum.linear_interpolate(p_loc, p_weight);
		nc->rotation_accum = nc->rotation_accum.slerp(p_rot, p_weight);
		nc->scale_accum = nc->scale_accum.linear_interpolate(p_scale, p_weight);
	}
}

void AnimationPlayer::_accumulate_value(TrackNodeCache::PropertyAnim *pa, const Variant &p_value, float p_weight) {
	if (pa->accum_pass != accum_pass) {
		cache_update_prop[cache_update_prop_size++] = pa;
		pa->accum_value = p_value;
		pa->accum_pass = accum_pass;
	} else {
		Variant::interpolate(pa->accum_value, p_value, p_weight, pa->accum_value);
	}
}

void AnimationPlayer::_accumulate_bezier(TrackNodeCache::BezierAnim *ba, float p_value, float p_weight) {
	if (ba->accum_pass != accum_pass) {
		cache_update_bezier[cache_update_bezier_size++] = ba;
		ba->accum_value = p_value;
		ba->accum_pass = accum_pass;
	} else {
		// With 10 from the current animation and 2 from one that has a quarter of its fade left,
		// the result is 10 + (2 - 10) * 0.25 = 8.
		ba->accum_value = Math::lerp(ba->accum_value, p_value, p_weight);
	}
}

// The record is still valid after the call even if the node's script freed the node, because
// clearing the caches waits while a pass runs. The caller has checked that the node is alive.
Went AnimationPlayer::_stop_audio(TrackNodeCache *nc) {
	const CallOutScope call_out(this);
	nc->node->call("stop");
	nc->audio_active = false;
	playing_cache_set.erase(nc);
	return call_out.went();
}

Went AnimationPlayer::_start_audio(TrackNodeCache *nc, const RES &p_stream, float p_start, float p_end, float p_time) {
	Ref<AudioStream> stream = p_stream;
	const float len = stream->get_length();
	const CallOutScope call_out(this);
	nc->node->call("set_stream", stream);
	// The node's script may free it, or this player.
	if (call_out.freed() || !_alive(nc->node_id)) {
		// This gives FREED if the player is going and ON if only the audio node is, so the pass
		// goes on with its other tracks.
		return call_out.went();
	}
	nc->node->call("play", p_start);
	nc->audio_active = true;
	playing_cache_set.insert(nc);
	// An end offset cuts the sound short: 10 seconds of stream with a start of 1 and an end offset
	// of 2 play for 7. A duration of 0 means no cut, so the stream runs to its own end; that is
	// also used when the stream reports no length.
	if (len && p_end > 0) {
		nc->audio_duration = len - p_start - p_end;
	} else {
		nc->audio_duration = 0;
	}
	nc->audio_started_at = p_time;
	return call_out.went();
}

// Applies one animation at p_time. Transforms, curves and continuous values are only accumulated
// with p_weight, while keys that are events act at once. p_delta is the distance just travelled; 0
// means that the position is shown without time passing, so methods and sounds are not triggered.
// p_is_current keeps method calls and stepped values away from animations that are fading out.
Went AnimationPlayer::_animation_process_animation(AnimationData *p_anim, float p_time, float p_delta, float p_weight, bool p_is_current, bool p_seeked, bool p_started) {
	// Getters, setters, audio nodes and nested players below may run script
	// code that frees this player: the pass ends there.
	const CallOutScope call_out(this);
	// Held for the call: a getter or a setter may replace the library's
	// resource. The pass plays the one it took.
	Ref<Animation> a_ref = p_anim->animation;
	Animation *a = a_ref.ptr();

	const bool can_call = is_inside_tree();

	// The count is read again on each turn because a setter or a nested player may have edited the
	// tracks in the meantime.
	for (int i = 0; i < a->get_track_count(); i++) {
		// Resolved at the first track, and again for tracks that code this
		// pass ran added; tracks that cannot be resolved end the animation's
		// part of the pass.
		if (p_anim->node_cache.size() != a->get_track_count()) {
			const Went went = _ensure_node_caches(p_anim, a);
			if (went != Went::ON) {
				return went;
			}
		}

		TrackNodeCache *nc = p_anim->node_cache[i];
		if (!nc || !a->track_is_enabled(i) || a->track_get_key_count(i) == 0) {
			continue;
		}
		if (!_alive(nc->node_id)) {
			continue;
		}

		switch (a->track_get_type(i)) {
			case Animation::TYPE_TRANSFORM: {
				if (!nc->spatial) {
					continue;
				}
				Vector3 loc;
				Quat rot;
				Vector3 scale;
				if (a->transform_track_interpolate(i, p_time, &loc, &rot, &scale) != OK) {
					continue;
				}
				// Only a record's first contribution takes a place in the update list, so a full
				// list turns away new targets while those already in it go on blending.
				if (nc->accum_pass != accum_pass) {
					CONTINUE_IF(cache_update_size >= NODE_CACHE_UPDATE_MAX);
				}
				_accumulate_transform(nc, loc, rot, scale, p_weight);
			} break;

			case Animation::TYPE_VALUE: {
				if (!nc->node) {
					continue;
				}
				TrackNodeCache::PropertyAnim *E = p_anim->property_cache[i];
				CONTINUE_IF(!E);
				TrackNodeCache::PropertyAnim *pa = E;
				if (!_alive(pa->target_id)) {
					continue;
				}

				const Animation::UpdateMode update_mode = a->value_track_get_update_mode(i);

				// Capture eases from the value the property had at the start of playback into the
				// first key, so that the animation does not jump. The value is read in the first
				// pass after play and kept in the record for the following ones.
				if (update_mode == Animation::UPDATE_CAPTURE) {
					if (p_started) {
						const Variant captured = pa->target->get_indexed(pa->property_path);
						if (call_out.freed()) {
							return Went::FREED;
						}
						pa->captured_value = captured;
					}
					const int key_count = a->track_get_key_count(i);
					if (key_count == 0) {
						continue;
					}
					float first_key_time = a->track_get_key_time(i, 0);
					float transition = 1.0;
					int first_key = 0;
					// A key at time 0 leaves no stretch to ease over, so the second key becomes
					// the goal and the first gives only its transition. With keys at 0 and 2, a
					// captured 10, a second key of 20 and a transition of 1, time 0.5 gives an
					// ease of 0.25 and the value 12.5. A lone key at 0 adds nothing.
					if (first_key_time == 0.0) {
						if (key_count == 1) {
							continue;
						}
						transition = a->track_get_key_transition(i, 0);
						first_key_time = a->track_get_key_time(i, 1);
						first_key = 1;
					}
					if (p_time < first_key_time) {
						const float c = Math::ease(p_time / first_key_time, transition);
						const Variant first_value = a->track_get_key_value(i, first_key);
						Variant interp_value;
						Variant::interpolate(pa->captured_value, first_value, c, interp_value);
						if (pa->accum_pass != accum_pass) {
							CONTINUE_IF(cache_update_prop_size >= NODE_CACHE_UPDATE_MAX);
						}
						_accumulate_value(pa, interp_value, p_weight);
						continue;
					}
				}

				// A discrete track normally acts when a key is crossed. With no distance travelled
				// no key can be crossed, so the value that holds at this position is taken
				// instead, which lets a seek show the right state.
				if (update_mode == Animation::UPDATE_CONTINUOUS || update_mode == Animation::UPDATE_CAPTURE || (p_delta == 0 && update_mode == Animation::UPDATE_DISCRETE)) {
					const Variant value = a->value_track_interpolate(i, p_time);
					if (value == Variant()) {
						continue;
					}
					if (pa->accum_pass != accum_pass) {
						CONTINUE_IF(cache_update_prop_size >= NODE_CACHE_UPDATE_MAX);
					}
					_accumulate_value(pa, value, p_weight);
				} else if (p_is_current && p_delta != 0) {
					List<int> indices;
					a->value_track_get_key_indices(i, p_time, p_delta, &indices);
					for (List<int>::Element *F = indices.front(); F; F = F->next()) {
						// All keys of the track go to the same target, so once it is gone the rest
						// are dropped too.
						if (!_alive(pa->target_id)) {
							break;
						}
						const Variant value = a->track_get_key_value(i, F->get());
						bool taken = false;
						pa->target->set_indexed(pa->property_path, value, &taken);
						if (call_out.freed()) {
							return Went::FREED;
						}
						if (unlikely(!taken) && !pa->origin.refusal_told) {
							_tell_refused_value(pa->target_id, pa->property_path, value, pa->origin);
						}
					}
				}
			} break;

			case Animation::TYPE_BEZIER: {
				if (!nc->node) {
					continue;
				}
				TrackNodeCache::BezierAnim *E = p_anim->bezier_cache[i];
				CONTINUE_IF(!E);
				TrackNodeCache::BezierAnim *ba = E;
				if (ba->accum_pass != accum_pass) {
					CONTINUE_IF(cache_update_bezier_size >= NODE_CACHE_UPDATE_MAX);
				}
				_accumulate_bezier(ba, a->bezier_track_interpolate(i, p_time), p_weight);
			} break;

			case Animation::TYPE_METHOD: {
				// Seeking with an update passes a delta of 0, so it moves the pose without calling
				// any methods.
				if (!nc->node || p_delta == 0 || !p_is_current) {
					continue;
				}
				List<int> indices;
				a->method_track_get_key_indices(i, p_time, p_delta, &indices);
				for (List<int>::Element *E = indices.front(); E; E = E->next()) {
					const StringName method = a->method_track_get_name(i, E->get());
					const Vector<Variant> params = a->method_track_get_params(i, E->get());
					const int s = params.size();
					CONTINUE_IF(s > ANIMATION_PLAYER_METHOD_ARGS_MAX);
					if (can_call) {
						// Deferred and addressed by id: never during the pass,
						// and a node freed meanwhile receives nothing.
						MessageQueue::get_singleton()->push_call(
								nc->node_id,
								method,
								s >= 1 ? params[0] : Variant(),
								s >= 2 ? params[1] : Variant(),
								s >= 3 ? params[2] : Variant(),
								s >= 4 ? params[3] : Variant(),
								s >= 5 ? params[4] : Variant());
					}
				}
			} break;

			case Animation::TYPE_AUDIO: {
				if (!nc->node || p_delta == 0) {
					continue;
				}
				// After a seek the sound is joined midway. With a key at 2 and a start offset of
				// 0.5, a seek to 3 starts the stream at 1.5. If that lies beyond the stream's
				// length less the end offset, the sound would be over by now, so it is stopped
				// instead.
				if (p_seeked) {
					const int idx = a->track_find_key(i, p_time);
					if (idx < 0) {
						continue;
					}
					const Ref<AudioStream> stream = a->audio_track_get_key_stream(i, idx);
					if (!stream.is_valid()) {
						if (_stop_audio(nc) == Went::FREED) {
							return Went::FREED;
						}
						continue;
					}
					const float start_ofs = a->audio_track_get_key_start_offset(i, idx) + (p_time - a->track_get_key_time(i, idx));
					const float end_ofs = a->audio_track_get_key_end_offset(i, idx);
					const float len = stream->get_length();
					const Went went = start_ofs > len - end_ofs ? _stop_audio(nc) : _start_audio(nc, stream, start_ofs, end_ofs, p_time);
					if (went == Went::FREED) {
						return Went::FREED;
					}
				} else {
					List<int> to_play;
					a->track_get_key_indices_in_range(i, p_time, p_delta, &to_play);
					// If one step crosses several keys, only the last in the list is started, as
					// each start would replace the stream of the one before.
					if (to_play.size()) {
						const int idx = to_play.back()->get();
						const Ref<AudioStream> stream = a->audio_track_get_key_stream(i, idx);
						const Went went = !stream.is_valid() ? _stop_audio(nc) : _start_audio(nc, stream, a->audio_track_get_key_start_offset(i, idx), a->audio_track_get_key_end_offset(i, idx), p_time);
						if (went == Went::FREED) {
							return Went::FREED;
						}
					} else if (nc->audio_active) {
						bool stop = false;
						// Without a loop, a time before the start means that playback went
						// backwards past it, so the sound ends. With a loop the time may have
						// wrapped: started at 9 in an animation of length 10 and now at 1, the
						// sound has run for (10 - 9) + 1 = 2.
						if (!a->has_loop()) {
							if (p_time < nc->audio_started_at) {
								stop = true;
							} else if (nc->audio_duration > 0 && p_time - nc->audio_started_at > nc->audio_duration) {
								stop = true;
							}
						} else if (nc->audio_duration > 0) {
							float elapsed;
							if (nc->audio_started_at > p_time) {
								elapsed = (a->get_length() - nc->audio_started_at) + p_time;
							} else {
								elapsed = p_time - nc->audio_started_at;
							}
							stop = elapsed > nc->audio_duration;
						}
						if (stop && _stop_audio(nc) == Went::FREED) {
							return Went::FREED;
						}
					}
				}
			} break;

			case Animation::TYPE_ANIMATION: {
				AnimationPlayer *player = Object::cast_to<AnimationPlayer>(nc->node);
				// A player inside its own pass (a track naming its own player,
				// or players naming each other) is not driven again: each
				// drive would start another pass without end.
				if (!player || player->pass_depth > 0) {
					continue;
				}
				// Without a crossed key to react to, the nested player is brought to where it
				// would be by now. With a key at 1 and the time at 6, a looping animation of
				// length 2 stands at 5 mod 2 = 1, and one without a loop rests at its end, 2.
				if (p_delta == 0 || p_seeked) {
					const int idx = a->track_find_key(i, p_time);
					if (idx < 0) {
						continue;
					}
					const float pos = a->track_get_key_time(i, idx);
					const StringName anim_name = a->animation_track_get_key_animation(i, idx);
					if (String(anim_name) == ANIMATION_PLAYER_STOP_NAME || !player->has_animation(anim_name)) {
						continue;
					}
					Ref<Animation> anim = player->get_animation(anim_name);
					float at_anim_pos;
					const float anim_len = anim->get_length();
					if (anim->has_loop()) {
						at_anim_pos = anim_len > 0 ? Math::fposmod(p_time - pos, anim_len) : 0;
					} else {
						at_anim_pos = MIN(anim_len, p_time - pos);
					}
					// A seek during playback, or a nested player that already runs, starts the
					// animation and moves it along. Otherwise only the pose is wanted: the branch
					// below assigns the animation and applies the position at once without
					// starting it.
					if (player->is_playing() || p_seeked) {
						// A handler of its start may free it: it is not
						// sought then, and goes when this block ends.
						const CallOutScope nested_call_out(player);
						player->play(anim_name);
						if (call_out.freed()) {
							return Went::FREED;
						}
						if (nested_call_out.freed()) {
							continue;
						}
						player->seek(at_anim_pos);
						nc->subanimation_active = true;
						playing_cache_set.insert(nc);
					} else {
						player->set_assigned_animation(anim_name);
						player->seek(at_anim_pos, true);
						if (call_out.freed()) {
							return Went::FREED;
						}
					}
				} else {
					List<int> to_play;
					a->track_get_key_indices_in_range(i, p_time, p_delta, &to_play);
					if (to_play.size()) {
						const int idx = to_play.back()->get();
						const StringName anim_name = a->animation_track_get_key_animation(i, idx);
						// An animation that the nested player does not have is treated like the
						// stop name.
						if (String(anim_name) == ANIMATION_PLAYER_STOP_NAME || !player->has_animation(anim_name)) {
							// Only a player that is on record as started by a track is stopped, so
							// one started from elsewhere goes on. The record leaves the set before
							// the stop, since that stop can run code that works through the set
							// itself.
							if (playing_cache_set.has(nc)) {
								playing_cache_set.erase(nc);
								player->stop();
								if (call_out.freed()) {
									return Went::FREED;
								}
								nc->subanimation_active = false;
							}
						} else {
							player->play(anim_name);
							if (call_out.freed()) {
								return Went::FREED;
							}
							nc->subanimation_active = true;
							playing_cache_set.insert(nc);
						}
					}
				}
			} break;
		}
	}
	return Went::ON;
}

// ---- Playback ------------------------------------------------------------

Went AnimationPlayer::_animation_process_data(PlaybackData &p_data, float p_delta, float p_weight, bool p_seeked, bool p_started) {
	const float delta = p_delta * speed_scale * p_data.speed_scale;
	float next_pos = p_data.position + delta;

	const float len = p_data.from->animation->get_length();
	const bool loop = p_data.from->animation->has_loop();

	if (loop) {
		// A loop of no length has nowhere to go but its start.
		if (len > 0) {
			// With a length of 2, a step from 1.5 by 0.75 lands on 2.25 and wraps to 0.25; a step
			// by 0.5 lands on exactly 2 and stays there, so that the final pose is shown.
			// Backwards from 0.5 by 0.75 gives -0.25, which wraps to 1.75.
			const float unwrapped = next_pos;
			next_pos = Math::fposmod(next_pos, len);
			// An exact multiple of the length lands on the end, not the start.
			if (next_pos == 0 && unwrapped != 0) {
				next_pos = len;
			}
		} else {
			next_pos = 0;
		}
	} else {
		if (next_pos < 0) {
			next_pos = 0;
		} else if (next_pos >= len) {
			next_pos = len;
		}
	}

	float delta_handed = delta;
	// Without a loop the step is cut to the distance really covered: from 1.9 by 0.25 in a length
	// of 2, the tracks get 0.1. At the end, announce_end tells arriving there from merely standing
	// there, so a seek straight to the end stops playback but sends no signal.
	if (!loop) {
		delta_handed = next_pos - p_data.position;
		if (&p_data == &playback.current) {
			if (delta_handed < 0) {
				if (p_data.position >= 0 && next_pos == 0) {
					reached_end = true;
					announce_end = p_data.position > 0;
				}
			} else {
				if (p_data.position <= len && next_pos == len) {
					reached_end = true;
					announce_end = next_pos > p_data.position;
				}
			}
		}
	}

	p_data.position = next_pos;

	return _animation_process_animation(p_data.from, p_data.position, delta_handed, p_weight, &p_data == &playback.current, p_seeked, p_started);
}

// Gathers the values of one pass. Raising the pass number makes every accumulator stale at once,
// without visiting the records. The current animation goes first, as the first value is kept
// whole, and the fades then pull it toward their own values.
Went AnimationPlayer::_animation_process2(float p_delta, bool p_started) {
	Playback &c = playback;

	accum_pass++;

	if (_animation_process_data(c.current, p_delta, 1.0f, c.seek_pending && p_delta != 0, p_started) == Went::FREED) {
		return Went::FREED;
	}
	// A step of 0 starts no audio, so the seek mark is kept for the first step in which time
	// passes.
	if (p_delta != 0) {
		c.seek_pending = false;
	}

	// Newest first; a stop from code this runs empties the list only after
	// the pass.
	List<Blend>::Element *prev = nullptr;
	for (List<Blend>::Element *E = c.fading.back(); E && !blends_clear_pending; E = prev) {
		Blend &b = E->get();
		// The share falls from 1 to 0 as the fade runs: 0.25 left of a fade of 1 second leaves the
		// old animation a quarter of the result.
		const float blend = b.time_left / b.blend_time;
		if (_animation_process_data(b.data, p_delta, blend, false, false) == Went::FREED) {
			return Went::FREED;
		}

		// The magnitude is used so that a fade also runs out while playing backwards. It follows
		// the player's speed but not that of the single animation: at speed 2, a step of 0.1 uses
		// up 0.2 of the fade.
		b.time_left -= Math::abs(p_delta * speed_scale);
		prev = E->prev();
		// A fade that cannot advance (no speed, or no finite time) ends now
		// instead of piling up.
		if (b.time_left < 0 || speed_scale == 0 || !std::isfinite(b.time_left)) {
			c.fading.erase(E);
		}
	}
	return Went::ON;
}

// Ends one level of pass and, at the outermost, does the clearing that was put off. Until then the
// running code may still hold the list of fades and pointers into the records.
void AnimationPlayer::_end_pass() {
	pass_depth--;
	if (pass_depth > 0) {
		return;
	}
	if (blends_clear_pending) {
		blends_clear_pending = false;
		playback.fading.clear();
	}
	if (caches_clear_pending) {
		caches_clear_pending = false;
		clear_caches();
	}
}

// Runs one complete step: gather, write, clean up, then deal with the end of the animation. Where
// the player was freed it returns without _end_pass, which leaves the pass open on an object about
// to go. With no current animation it switches its own processing off.
void AnimationPlayer::_animation_process(float p_delta) {
	if (!playback.current.from) {
		_set_process(false);
		return;
	}

	reached_end = false;
	announce_end = false;

	// Code the pass runs may free this player; then the pass ends there,
	// and the free is done as this returns.
	const CallOutScope call_out(this);
	pass_depth++;
	if (_animation_process2(p_delta, playback.start_pending) == Went::FREED) {
		return;
	}
	// Cleared only after the gathering, so that the whole first pass sees the start and capture
	// tracks read their initial value.
	if (playback.start_pending) {
		playback.start_pending = false;
	}
	if (_animation_update_transforms() == Went::FREED) {
		return;
	}
	_end_pass();
	if (call_out.freed()) {
		return;
	}

	if (reached_end) {
		// reached_end is still set while play runs here, and that is what keeps play from emptying
		// the queue it is being fed from. The name is taken off the queue only afterwards.
		if (queued.size()) {
			const String old = playback.assigned;
			// A copy: a handler of the start may empty the queue, and play
			// still reads the name's next link after emitting.
			const StringName first = queued.front()->get();
			play(first);
			if (call_out.freed()) {
				return; // By a handler of the start: it hears of no change.
			}
			const String new_name = playback.assigned;
			queued.pop_front();
			if (announce_end) {
				emit_signal(SceneStringNames::get_singleton()->animation_changed, old, new_name);
			}
		} else {
			// The state is settled before the signal goes out, so a handler that starts another
			// animation is not undone here. The current entry and its position stay, so both can
			// still be read.
			playing = false;
			_set_process(false);
			if (announce_end) {
				emit_signal(SceneStringNames::get_singleton()->animation_finished, playback.assigned);
			}
		}
		reached_end = false;
	}
}

// With nothing playing there is no end to wait for, so the animation starts at once.
void AnimationPlayer::queue(const StringName &p_name) {
	if (!is_playing()) {
		play(p_name);
	} else {
		queued.push_back(p_name);
	}
}

PoolVector<String> AnimationPlayer::get_queue() {
	return _get_queue();
}

PoolVector<String> AnimationPlayer::_get_queue() const {
	PoolVector<String> ret;
	for (const List<StringName>::Element *E = queued.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void AnimationPlayer::clear_queue() {
	queued.clear();
}

void AnimationPlayer::play_backwards(const StringName &p_name, float p_custom_blend) {
	play(p_name, p_custom_blend, -1, true);
}

// Makes an animation the current one. An empty name means the one assigned last, which resumes
// after a stop. What was current becomes a fade if a blend time applies, and a follower set for
// the animation is queued at the end.
void AnimationPlayer::play(const StringName &p_name, float p_custom_blend, float p_custom_scale, bool p_from_end) {
	StringName name = p_name;
	if (name == StringName()) {
		name = playback.assigned;
	}

	if (!animation_set.has(name)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed. " + _missing_animation_text(name));
		return;
	}
	// A speed that is no finite number would leave the position nowhere.
	FAIL_IF(!std::isfinite(p_custom_scale));

	Playback &c = playback;

	if (c.current.from) {
		float blend_time = 0;
		// A custom time of 0 is a hard cut; the table and the default count only when the caller
		// passes a negative one.
		if (p_custom_blend >= 0) {
			blend_time = p_custom_blend;
		} else {
			// From the current animation to this one, either side "*" for
			// any; the default when no pair gives a time.
			BlendKey bk;
			bk.from = c.current.from->name;
			bk.to = name;
			if (blend_times.has(bk)) {
				blend_time = blend_times[bk];
			} else {
				bk.from = "*";
				if (blend_times.has(bk)) {
					blend_time = blend_times[bk];
				} else {
					bk.from = c.current.from->name;
					bk.to = "*";
					if (blend_times.has(bk)) {
						blend_time = blend_times[bk];
					}
				}
			}
			if (blend_time == 0) {
				blend_time = default_blend_time;
			}
		}
		// An endless fade would weigh the old animation by infinity over
		// infinity: the new one plays alone instead.
		if (unlikely(!std::isfinite(blend_time))) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_TEXT(!std::isfinite(blend_time))) + " " + refused_number_text(this, "the cross-fade from \"" + String(c.current.from->name) + "\" to \"" + String(name) + "\"", blend_time, true, "\"" + String(name) + "\" plays at once, without a fade"));
			blend_time = 0;
		}
		if (blend_time > 0) {
			Blend b;
			// The copy takes the position and speed along, so the old animation keeps moving while
			// it fades out.
			b.data = c.current;
			b.blend_time = blend_time;
			b.time_left = blend_time;
			c.fading.push_back(b);
		}
	}

	const CallOutScope call_out(this);
	if (_stop_playing_caches() == Went::FREED) {
		return;
	}

	// This points into the library, which is why removing and renaming stop the playback before
	// they erase an entry.
	c.current.from = &animation_set[name];

	// A different animation starts at its beginning, or at its end when played from there. The
	// same one goes on from where it stood: in a length of 4 it resumes at 1.5, but from 4 it goes
	// back to 0, as it would otherwise be over at once.
	if (c.assigned != name) {
		c.current.position = p_from_end ? c.current.from->animation->get_length() : 0;
	} else {
		if (p_from_end && c.current.position == 0) {
			c.current.position = c.current.from->animation->get_length();
		} else if (!p_from_end && c.current.position == c.current.from->animation->get_length()) {
			c.current.position = 0;
		}
	}

	c.current.speed_scale = p_custom_scale;
	c.assigned = name;
	c.seek_pending = false;
	c.start_pending = true;

	// A play from outside replaces whatever was lined up. During the end handling of
	// _animation_process the flag is set and the queue survives.
	if (!reached_end) {
		queued.clear();
	}
	_set_process(true);
	playing = true;

	emit_signal(SceneStringNames::get_singleton()->animation_started, c.assigned);
	if (call_out.freed()) {
		return; // By a handler: its next animation is not queued.
	}

	const StringName next = animation_get_next(p_name);
	if (next != StringName() && animation_set.has(next)) {
		queue(next);
	}
}

bool AnimationPlayer::is_playing() const {
	return playing;
}

// Setting the name that is already playing changes nothing, so assigning this property repeatedly
// does not restart the animation.
void AnimationPlayer::set_current_animation(const String &p_anim) {
	if (p_anim == ANIMATION_PLAYER_STOP_NAME || p_anim == "") {
		stop();
	} else if (!is_playing() || playback.assigned != p_anim) {
		play(p_anim);
	}
}

String AnimationPlayer::get_current_animation() const {
	return is_playing() ? String(playback.assigned) : String();
}

// With nothing playing, this selects the animation and rewinds it without starting it. The pose is
// not applied until a seek with update or an advance.
void AnimationPlayer::set_assigned_animation(const String &p_anim) {
	if (is_playing()) {
		play(p_anim);
	} else {
		if (unlikely(!animation_set.has(p_anim))) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_TEXT(!animation_set.has(p_anim))) + " " + _missing_animation_text(p_anim));
			return;
		}
		playback.current.position = 0;
		playback.current.from = &animation_set[p_anim];
		playback.assigned = p_anim;
	}
}

String AnimationPlayer::get_assigned_animation() const {
	return playback.assigned;
}

// Stops the sounds, nested players, fades and queue, and sends no signal. Without p_reset the
// current entry and position remain, so a later play of the same name resumes there. The assigned
// name is kept in both cases.
void AnimationPlayer::stop(bool p_reset) {
	if (_stop_playing_caches() == Went::FREED) {
		return;
	}
	// _animation_process2 may be walking the fades at this moment, so during a pass they are only
	// marked; the mark also ends that walk.
	if (pass_depth > 0) {
		blends_clear_pending = true;
	} else {
		playback.fading.clear();
	}
	if (p_reset) {
		playback.current.from = nullptr;
		playback.current.position = 0;
		playback.current.speed_scale = 1;
	}
	_set_process(false);
	queued.clear();
	playing = false;
}

void AnimationPlayer::set_speed_scale(float p_speed) {
	// A factor that is no number would leave every position nowhere.
	FAIL_IF(!std::isfinite(p_speed));
	speed_scale = p_speed;
}

float AnimationPlayer::get_speed_scale() const {
	return speed_scale;
}

float AnimationPlayer::get_playing_speed() const {
	if (!playing) {
		return 0;
	}
	return speed_scale * playback.current.speed_scale;
}

// Sets the position without bounds; the next step wraps it or clamps it to the length. With
// p_update a step of 0 applies the pose at once, and the seek mark remains so that sounds join in
// on the next real step.
void AnimationPlayer::seek(float p_time, bool p_update) {
	// A position that is no number would stay one in every later step.
	FAIL_IF_MSG(!std::isfinite(p_time), refused_number_text(this, "seek", p_time, true, "the position stays where it was"));
	// A stop with reset forgets the current entry but not the assigned name, so the entry is
	// looked up again from that name.
	if (!playback.current.from) {
		if (playback.assigned != StringName()) {
			FAIL_IF(!animation_set.has(playback.assigned));
			playback.current.from = &animation_set[playback.assigned];
		}
		FAIL_IF(!playback.current.from);
	}

	playback.current.position = p_time;
	playback.seek_pending = true;

	if (p_update) {
		_animation_process(0);
	}
}

void AnimationPlayer::seek_delta(float p_time, float p_delta) {
	FAIL_IF(!std::isfinite(p_time) || !std::isfinite(p_delta));
	if (!playback.current.from) {
		if (playback.assigned != StringName()) {
			FAIL_IF(!animation_set.has(playback.assigned));
			playback.current.from = &animation_set[playback.assigned];
		}
		FAIL_IF(!playback.current.from);
	}

	// Starts p_delta before the goal and steps onto it, so that the keys in between are acted on.
	// The step is divided by the speed because _animation_process_data multiplies it again: time
	// 3, delta 0.5 and speed 2 start at 2.5 and pass 0.25, which becomes 0.5 and ends at 3 if the
	// animation's own speed is 1.
	playback.current.position = p_time - p_delta;
	if (speed_scale != 0.0) {
		p_delta /= speed_scale;
	}
	_animation_process(p_delta);
}

bool AnimationPlayer::is_valid() const {
	return playback.current.from;
}

float AnimationPlayer::get_current_animation_position() const {
	FAIL_IF_V(!playback.current.from, 0);
	return playback.current.position;
}

float AnimationPlayer::get_current_animation_length() const {
	FAIL_IF_V(!playback.current.from, 0);
	return playback.current.from->animation->get_length();
}

// The step is scaled by the speeds like any other. In manual mode no process callback is switched
// on, so calls like this one are what move the animation.
void AnimationPlayer::advance(float p_time) {
	// A step that is no number would leave the position nowhere.
	FAIL_IF_MSG(!std::isfinite(p_time), refused_number_text(this, "advance", p_time, true, "the step is not taken"));
	_animation_process(p_time);
}

static bool _hook_is_player(const Node *p_node) {
	return Object::cast_to<AnimationPlayer>(p_node) != nullptr;
}

// The cast is unchecked and relies on the node having passed _hook_is_player first.
static void _hook_set_active(Node *p_player, bool p_active) {
	static_cast<AnimationPlayer *>(p_player)->set_active(p_active);
}

// Fills in the function pointers through which code that knows only Node can recognise a player
// and switch it on or off.
void AnimationPlayer::install_pause_hooks() {
	AnimationPauseHooks::is_player = _hook_is_player;
	AnimationPauseHooks::set_active = _hook_set_active;
}

void AnimationPlayer::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	// The wish to process has not changed, so the call must be forced past the early return to
	// combine it with the new active state.
	_set_process(processing, true);
}

bool AnimationPlayer::is_active() const {
	return active;
}

void AnimationPlayer::set_animation_process_mode(AnimationProcessMode p_mode) {
	if (animation_process_mode == p_mode) {
		return;
	}
	const bool pr = processing;
	// _set_process touches only the callback of the present mode. Processing therefore has to be
	// switched off before the mode changes, or the old callback would stay on beside the new one.
	if (pr) {
		_set_process(false);
	}
	animation_process_mode = p_mode;
	if (pr) {
		_set_process(true);
	}
}

AnimationPlayer::AnimationProcessMode AnimationPlayer::get_animation_process_mode() const {
	return animation_process_mode;
}

// processing records what playback wants, while the engine's callback runs only if the player is
// active as well. Keeping the two apart lets an inactive player pick up again once it is
// activated.
void AnimationPlayer::_set_process(bool p_process, bool p_force) {
	if (processing == p_process && !p_force) {
		return;
	}
	switch (animation_process_mode) {
		case ANIMATION_PROCESS_PHYSICS:
			set_physics_process_internal(p_process && active);
			break;
		case ANIMATION_PROCESS_IDLE:
			set_process_internal(p_process && active);
			break;
		case ANIMATION_PROCESS_MANUAL:
			break;
	}
	processing = p_process;
}

void AnimationPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			if (!processing) {
				set_physics_process_internal(false);
				set_process_internal(false);
			}
			clear_caches();
			break;
		case NOTIFICATION_READY:
			if (animation_set.has(autoplay)) {
				const CallOutScope call_out(this);
				play(autoplay);
				if (call_out.freed()) {
					return; // By a handler of its start.
				}
				// The step of 0 applies the opening pose right away, so the nodes are not left in
				// their resting state until the first process step.
				_animation_process(0);
			} else if (!autoplay.empty() && ProjectRunWarnings::is_enabled()) {
				Vector<String> names;
				for (const Map<StringName, AnimationData>::Element *E = animation_set.front(); E; E = E->next()) {
					names.push_back(E->key());
				}
				NodeRunWarnings::warn_missing_autoplay(this, autoplay, autoplay_position, names);
			}
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			if (animation_process_mode != ANIMATION_PROCESS_PHYSICS && processing) {
				_animation_process(get_process_delta_time());
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			if (animation_process_mode != ANIMATION_PROCESS_IDLE && processing) {
				_animation_process(get_physics_process_delta_time());
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			clear_caches();
			break;
	}
}

AnimationPlayer::~AnimationPlayer() {
}

void AnimationPlayer::_bind_methods() {
	// These two are connected to signals by name, so they have to be bound even though they are
	// internal.
	ClassDB::bind_method("_node_removed", &AnimationPlayer::_node_removed);
	ClassDB::bind_method("_animation_changed", &AnimationPlayer::_animation_changed);

	ClassDB::bind_method("add_animation", &AnimationPlayer::add_animation);
	ClassDB::bind_method("remove_animation", &AnimationPlayer::remove_animation);
	ClassDB::bind_method("rename_animation", &AnimationPlayer::rename_animation);
	ClassDB::bind_method("has_animation", &AnimationPlayer::has_animation);
	ClassDB::bind_method("get_animation", &AnimationPlayer::get_animation);
	// Scripts get the variant that returns an array, under the public name, since they cannot pass
	// the List pointer of the C++ one.
	ClassDB::bind_method("get_animation_list", &AnimationPlayer::_get_animation_list);

	ClassDB::bind_method("animation_set_next", &AnimationPlayer::animation_set_next);
	ClassDB::bind_method("animation_get_next", &AnimationPlayer::animation_get_next);

	ClassDB::bind_method("set_blend_time", &AnimationPlayer::set_blend_time);
	ClassDB::bind_method("get_blend_time", &AnimationPlayer::get_blend_time);

	ClassDB::bind_method("set_default_blend_time", &AnimationPlayer::set_default_blend_time);
	ClassDB::bind_method("get_default_blend_time", &AnimationPlayer::get_default_blend_time);

	// The default blend of -1 asks play to use the blend table and the default time.
	ClassDB::bind_method("play", &AnimationPlayer::play, StringName(), -1, 1.0, false);
	ClassDB::bind_method("play_backwards", &AnimationPlayer::play_backwards, StringName(), -1);
	ClassDB::bind_method("stop", &AnimationPlayer::stop, true);
	ClassDB::bind_method("is_playing", &AnimationPlayer::is_playing);

	ClassDB::bind_method("set_current_animation", &AnimationPlayer::set_current_animation);
	ClassDB::bind_method("get_current_animation", &AnimationPlayer::get_current_animation);
	ClassDB::bind_method("set_assigned_animation", &AnimationPlayer::set_assigned_animation);
	ClassDB::bind_method("get_assigned_animation", &AnimationPlayer::get_assigned_animation);
	ClassDB::bind_method("queue", &AnimationPlayer::queue);
	ClassDB::bind_method("get_queue", &AnimationPlayer::get_queue);
	ClassDB::bind_method("clear_queue", &AnimationPlayer::clear_queue);

	ClassDB::bind_method("set_active", &AnimationPlayer::set_active);
	ClassDB::bind_method("is_active", &AnimationPlayer::is_active);

	ClassDB::bind_method("set_speed_scale", &AnimationPlayer::set_speed_scale);
	ClassDB::bind_method("get_speed_scale", &AnimationPlayer::get_speed_scale);
	ClassDB::bind_method("get_playing_speed", &AnimationPlayer::get_playing_speed);

	ClassDB::bind_method("set_autoplay", &AnimationPlayer::set_autoplay);
	ClassDB::bind_method("get_autoplay", &AnimationPlayer::get_autoplay);

	ClassDB::bind_method("set_root", &AnimationPlayer::set_root);
	ClassDB::bind_method("get_root", &AnimationPlayer::get_root);

	ClassDB::bind_method("find_animation", &AnimationPlayer::find_animation);

	ClassDB::bind_method("clear_caches", &AnimationPlayer::clear_caches);

	ClassDB::bind_method("set_animation_process_mode", &AnimationPlayer::set_animation_process_mode);
	ClassDB::bind_method("get_animation_process_mode", &AnimationPlayer::get_animation_process_mode);

	ClassDB::bind_method("get_current_animation_position", &AnimationPlayer::get_current_animation_position);
	ClassDB::bind_method("get_current_animation_length", &AnimationPlayer::get_current_animation_length);

	ClassDB::bind_method("seek", &AnimationPlayer::seek, false);
	ClassDB::bind_method("advance", &AnimationPlayer::advance);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "root_node"), "set_root", "get_root");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "current_animation", PROPERTY_HINT_ENUM, "", PROPERTY_USAGE_EDITOR | (1 << 15)), "set_current_animation", "get_current_animation");
	// With a usage of 0 a property can be reached from scripts but is neither shown in the editor
	// nor saved.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "assigned_animation", PROPERTY_HINT_NONE, "", 0), "set_assigned_animation", "get_assigned_animation");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "autoplay", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_autoplay", "get_autoplay");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "current_animation_length", PROPERTY_HINT_NONE, "", 0), "", "get_current_animation_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "current_animation_position", PROPERTY_HINT_NONE, "", 0), "", "get_current_animation_position");

	ADD_GROUP("Playback Options", "playback_");
	// The hint names are matched to the values 0, 1 and 2, so their order has to follow the enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "playback_process_mode", PROPERTY_HINT_ENUM, "Physics,Idle,Manual"), "set_animation_process_mode", "get_animation_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "playback_default_blend_time", PROPERTY_HINT_RANGE, "0,4096,0.01"), "set_default_blend_time", "get_default_blend_time");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playback_active", PROPERTY_HINT_NONE, "", 0), "set_active", "is_active");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "playback_speed", PROPERTY_HINT_RANGE, "-64,64,0.01"), "set_speed_scale", "get_speed_scale");

	ADD_SIGNAL(MethodInfo("animation_finished", PropertyInfo(Variant::STRING, "anim_name")));
	ADD_SIGNAL(MethodInfo("animation_changed", PropertyInfo(Variant::STRING, "old_name"), PropertyInfo(Variant::STRING, "new_name")));
	ADD_SIGNAL(MethodInfo("animation_started", PropertyInfo(Variant::STRING, "anim_name")));
	ADD_SIGNAL(MethodInfo("caches_cleared"));

	BIND_CONSTANT(ANIMATION_PROCESS_PHYSICS);
	BIND_CONSTANT(ANIMATION_PROCESS_IDLE);
	BIND_CONSTANT(ANIMATION_PROCESS_MANUAL);
}
