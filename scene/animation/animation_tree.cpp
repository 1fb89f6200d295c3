#include "scene/animation/animation_tree.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/near_name.h"
#include "core/object_db.h"
#include "core/project_run_warnings.h"
#include "scene/animation/animation_reports.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/main/near_node_path.h"
#include "scene/resources/animation.h"
#include "scene/scene_string_names.h"
#include "servers/audio/audio_stream.h"

#include <cmath>

// The animation name of an animation key that stops the nested player.
static const char *const ANIMATION_TREE_STOP_NAME = "[stop]";

// A method key passes at most this many arguments, as a deferred call can
// (a macro, so that the report of a longer key shows the number).
#define ANIMATION_TREE_METHOD_ARGS_MAX 5

// The hint of a node path that must name a node of the class in the hint
// text; the property registry has no name for it.
static const PropertyHint ANIMATION_TREE_HINT_NODE_PATH_VALID_TYPES = (PropertyHint)35;

const char *const AnimationTree::GRAPH_TOO_LARGE = "The animation graph unfolds to more than %d node positions; it is not evaluated.";

uint32_t AnimationTree::PlaceKeyHasher::hash(const PlaceKey &p_key) {
	return hash_djb2_one_32(HashMapHasherDefault::hash(p_key.sub), HashMapHasherDefault::hash(p_key.base));
}

// ---- Root and parameters ---------------------------------------------------

void AnimationTree::set_tree_root(const Ref<AnimationNode> &p_root) {
	if (root.is_valid()) {
		root->disconnect("tree_changed", this, "_tree_changed");
	}
	root = p_root;
	if (root.is_valid()) {
		root->connect("tree_changed", this, "_tree_changed");
	}
	properties_dirty = true;
	update_configuration_warning();
}

Ref<AnimationNode> AnimationTree::get_tree_root() const {
	return root;
}

void AnimationTree::_tree_changed() {
	if (properties_dirty) {
		return;
	}
	call_deferred("_update_properties");
	properties_dirty = true;
}

void AnimationTree::_clear_graph_properties() {
	properties.clear();
	property_parent_map.clear();
	input_activity_map.clear();
	input_activity_map_get.clear();
}

Went AnimationTree::_update_properties() {
	if (!properties_dirty || pass_running) {
		return Went::ON;
	}
	_clear_graph_properties();
	// Places follow the graph's names; a pass makes them again.
	places.clear();

	property_positions = 0;
	graph_too_large = false;

	if (root.is_valid()) {
		Vector<StringName> new_values;
		// The graph's nodes may run scripts, which may free this tree: the
		// free waits for this scope, and the listing ends there.
		const CallOutScope call_out(this);
		_update_properties_for_node(SceneStringNames::get_singleton()->parameters_prefix, root, 0, new_values, call_out);
		if (call_out.freed()) {
			return Went::FREED;
		}
		if (graph_too_large) {
			// Nothing of the refused graph stays: no properties, no defaults.
			_clear_graph_properties();
			for (int i = 0; i < new_values.size(); i++) {
				property_map.erase(new_values[i]);
			}
			REPORT_ERROR(vformat(GRAPH_TOO_LARGE, MAX_GRAPH_POSITIONS));
		}
	}
	properties_dirty = false;
	return Went::ON;
}

void AnimationTree::_update_properties_bind() {
	// A tree freed by the listing is gone either way: nothing more to do.
	static_cast<void>(_update_properties());
}

void AnimationTree::_update_properties_for_node(const String &p_base_path, Ref<AnimationNode> p_node, int p_depth, Vector<StringName> &r_new_values, const CallOutScope &p_call_out) {
	FAIL_IF(p_depth >= AnimationNode::MAX_GRAPH_DEPTH);
	if (graph_too_large || p_call_out.freed()) {
		return;
	}
	if (++property_positions > MAX_GRAPH_POSITIONS) {
		graph_too_large = true;
		return;
	}

	const StringName base = p_base_path;
	if (!property_parent_map.has(base)) {
		property_parent_map[base] = HashMap<StringName, StringName>();
	}

	if (p_node->get_input_count() && !input_activity_map.has(base)) {
		Vector<Activity> activity;
		FAIL_IF(activity.resize(p_node->get_input_count()) != OK);
		input_activity_map[base] = activity;
		input_activity_map_get[StringName(p_base_path.substr(0, p_base_path.length() - 1))] = input_activity_map.getptr(base);
	}

	List<PropertyInfo> plist;
	p_node->get_parameter_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (p_call_out.freed()) {
			return;
		}
		PropertyInfo pinfo = E->get();
		const StringName key = pinfo.name;
		const StringName full = p_base_path + String(key);
		if (!property_map.has(full)) {
			property_map[full] = p_node->get_parameter_default_value(key);
			r_new_values.push_back(full);
		}
		property_parent_map[base][key] = full;
		pinfo.name = full;
		properties.push_back(pinfo);
	}

	List<AnimationNode::ChildNode> children;
	p_node->get_child_nodes(&children);
	for (List<AnimationNode::ChildNode>::Element *E = children.front(); E; E = E->next()) {
		if (E->get().node.is_null()) {
			continue;
		}
		_update_properties_for_node(p_base_path + String(E->get().name) + "/", E->get().node, p_depth + 1, r_new_values, p_call_out);
	}
}

bool AnimationTree::_set(const StringName &p_name, const Variant &p_value) {
	if (_update_properties() == Went::FREED) {
		return false;
	}
	Variant *value = property_map.getptr(p_name);
	if (!value) {
		return false;
	}
	*value = p_value;
	return true;
}

bool AnimationTree::_get(const StringName &p_name, Variant &r_ret) const {
	if (const_cast<AnimationTree *>(this)->_update_properties() == Went::FREED) {
		// Answered, with nothing: the rest of the lookup would read the
		// freed tree.
		r_ret = Variant();
		return true;
	}
	const Variant *value = property_map.getptr(p_name);
	if (!value) {
		return false;
	}
	r_ret = *value;
	return true;
}

void AnimationTree::_get_property_list(List<PropertyInfo> *p_list) const {
	if (const_cast<AnimationTree *>(this)->_update_properties() == Went::FREED) {
		return;
	}
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void AnimationTree::rename_parameter(const String &p_base, const String &p_new_base) {
	for (List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (E->get().name.begins_with(p_base)) {
			const String new_name = E->get().name.replace_first(p_base, p_new_base);
			const Variant value = property_map[E->get().name];
			property_map[new_name] = value;
		}
	}
	properties_dirty = true;
	_update_properties_bind();
}

float AnimationTree::get_connection_activity(const StringName &p_path, int p_connection) const {
	Vector<Activity> *const *activity = input_activity_map_get.getptr(p_path);
	if (!activity) {
		return 0;
	}
	const Vector<Activity> &records = **activity;
	if (p_connection < 0 || p_connection >= records.size()) {
		return 0;
	}
	if (records[p_connection].last_pass != process_pass) {
		return 0;
	}
	return records[p_connection].activity;
}

AnimationTree::Place *AnimationTree::_get_place(const StringName &p_base, const StringName &p_sub) {
	PlaceKey key;
	key.base = p_base;
	key.sub = p_sub;
	Place *place = places.getptr(key);
	if (!place) {
		place = &places[key];
		place->path = String(p_base) + String(p_sub) + "/";
	}
	return place;
}

// ---- Settings --------------------------------------------------------------

void AnimationTree::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}
	active = p_active;
	started = active;

	if (process_mode == ANIMATION_PROCESS_IDLE) {
		set_process_internal(active);
	} else {
		set_physics_process_internal(active);
	}

	if (!active && is_inside_tree()) {
		// A stop may free this tree or another target: the targets are
		// taken by id first, and nothing of the tree is read after a stop
		// that freed it.
		Vector<ObjectID> targets;
		for (Set<TrackCache *>::Element *E = playing_caches.front(); E; E = E->next()) {
			if (_live_target(E->get())) {
				targets.push_back(E->get()->object_id);
			}
		}
		playing_caches.clear();
		const CallOutScope call_out(this);
		for (int i = 0; i < targets.size(); i++) {
			Object *target = ObjectDB::get_instance(targets[i]);
			if (target) {
				target->call("stop");
			}
			if (call_out.freed()) {
				return;
			}
		}
	}
}

bool AnimationTree::is_active() const {
	return active;
}

void AnimationTree::set_process_mode(AnimationProcessMode p_mode) {
	// Any value is stored: one no constant names switches the physics
	// processing on and steps on neither tick.
	if (process_mode == p_mode) {
		return;
	}
	const bool was_active = is_active();
	if (was_active) {
		set_active(false);
	}
	process_mode = p_mode;
	if (was_active) {
		set_active(true);
	}
}

AnimationTree::AnimationProcessMode AnimationTree::get_process_mode() const {
	return process_mode;
}

void AnimationTree::set_animation_player(const NodePath &p_player) {
	animation_player = p_player;
	update_configuration_warning();
}

NodePath AnimationTree::get_animation_player() const {
	return animation_player;
}

bool AnimationTree::is_state_invalid() const {
	return !state.valid;
}

String AnimationTree::get_invalid_state_reason() const {
	return state.invalid_reasons;
}

uint64_t AnimationTree::get_last_process_pass() const {
	return process_pass;
}

void AnimationTree::set_root_motion_track(const NodePath &p_track) {
	root_motion_track = p_track;
}

NodePath AnimationTree::get_root_motion_track() const {
	return root_motion_track;
}

Transform AnimationTree::get_root_motion_transform() const {
	return root_motion_transform;
}

String AnimationTree::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	const auto append = [&warning](const String &p_line) {
		if (warning != String()) {
			warning += "\n";
		}
		warning += p_line;
	};

	if (!root.is_valid()) {
		append(RTR("No root AnimationNode for the graph is set."));
	}

	Node *player_node = has_node(animation_player) ? get_node(animation_player) : nullptr;
	if (!player_node) {
		append(RTR("Path to an AnimationPlayer node containing animations is not set."));
	} else {
		AnimationPlayer *player = Object::cast_to<AnimationPlayer>(player_node);
		if (!player) {
			append(RTR("Path set for AnimationPlayer does not lead to an AnimationPlayer node."));
		} else if (!player->has_node(player->get_root())) {
			append(RTR("The AnimationPlayer root node is not a valid node."));
		}
	}
	return warning;
}

// ---- Track caches ----------------------------------------------------------


// Sets a value or bezier track's value on its target. A target that refuses
// it (no such property, or not of that type) would leave the track silently
// doing nothing: in a project run that is told once per track, with the
// target's near property.
Went AnimationTree::_set_track_value(TrackCache *p_cache, Object *p_target, const Vector<StringName> &p_subpath, const Variant &p_value) {
	// A setter may free this tree and its caches, or the target: a target
	// so freed is not told of.
	const CallOutScope call_out(this);
	const CallOutScope target_call_out(p_target);
	bool taken = true;
	p_target->set_indexed(p_subpath, p_value, &taken);
	if (call_out.freed()) {
		return Went::FREED;
	}
	if (taken || p_cache->refusal_told) {
		return Went::ON;
	}
	p_cache->refusal_told = true;
	if (target_call_out.freed() || !ProjectRunWarnings::is_enabled() || !ProjectRunWarnings::first_time("animation tree track " + itos(get_instance_id()) + " " + String(p_cache->path))) {
		return Went::ON;
	}
	REPORT_WARNING("Animation \"" + String(p_cache->animation) + "\" of " + animation_object_text(this) + ", track " + itos(p_cache->track) + " (\"" + String(p_cache->path) + "\"): " + refused_track_value_text(p_target, p_subpath, p_value));
	return Went::ON;
}

Object *AnimationTree::_live_target(const TrackCache *p_cache) const {
	// A node target leaves the scene tree before it can be freed, and its
	// "tree_exited" marks the caches invalid: while they are valid the node
	// lives. Resources (and nodes once the caches went stale) are looked up.
	if (p_cache->is_node && cache_valid) {
		return p_cache->object;
	}
	return p_cache->object_id ? ObjectDB::get_instance(p_cache->object_id) : nullptr;
}

Went AnimationTree::_update_caches(AnimationPlayer *p_player) {
	setup_pass++;

	// A path through a resource reads properties, which a script may answer
	// by freeing this tree, the player, the root or a node resolved before
	// (get_node_and_resource holds the node it reads through), or by editing
	// the library. The frees wait for these scopes. A free of the three or an
	// edit ends the step with the caches unmade; a node that left meanwhile
	// has them made again at the next step. What a stop of the playing
	// tracks runs may free this tree too.
	const CallOutScope call_out(this);
	if (!p_player->has_node(p_player->get_root())) {
		REPORT_ERROR("AnimationTree: AnimationPlayer root is invalid.");
		set_active(false);
		return call_out.ends_here();
	}
	Node *parent = p_player->get_node(p_player->get_root());

	// Index arrays point at caches that may go below.
	animation_index.clear();

	const CallOutScope player_call_out(p_player);
	const CallOutScope root_call_out(parent);
	const uint64_t library_version = p_player->get_library_version();
	const uint64_t exits_before = node_exits;

	List<StringName> names;
	p_player->get_animation_list(&names);

	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		if (!p_player->has_animation(E->get())) {
			continue; // removed by a getter
		}
		Ref<Animation> anim = p_player->get_animation(E->get());
		for (int i = 0; i < anim->get_track_count(); i++) {
			const NodePath path = anim->track_get_path(i);
			const Animation::TrackType track_type = anim->track_get_type(i);

			TrackCache **existing = track_cache.getptr(path);
			if (existing) {
				TrackCache *cache = *existing;
				if (cache->type == int(track_type) && ObjectDB::get_instance(cache->object_id)) {
					cache->setup_pass = setup_pass;
					continue;
				}
				playing_caches.erase(cache);
				memdelete(cache);
				track_cache.erase(path);
			}

			RES resource;
			Vector<StringName> leftover_path;
			// Looked up quietly first: a missing node has a report of its own below.
			Node *child = parent->get_node_or_null(path) ? parent->get_node_and_resource(path, resource, leftover_path) : nullptr;
			if (call_out.freed() || player_call_out.freed() || root_call_out.freed()) {
				return call_out.ends_here();
			}
			if (!child) {
				REPORT_ERROR("AnimationTree: '" + String(E->get()) + "', couldn't resolve track:  '" + String(path) + "'" + did_you_mean_path(parent, path));
				continue;
			}

			if (!child->is_connected("tree_exited", this, "_node_removed")) {
				child->connect("tree_exited", this, "_node_removed", varray(child));
			}

			Object *resource_or_node = resource.is_valid() ? (Object *)resource.ptr() : (Object *)child;
			TrackCache *cache = nullptr;
			switch (track_type) {
				case Animation::TYPE_VALUE: {
					TrackCacheValue *value = memnew(TrackCacheValue);
					value->subpath = leftover_path;
					value->object = resource_or_node;
					cache = value;
				} break;
				case Animation::TYPE_TRANSFORM: {
					Spatial *spatial = Object::cast_to<Spatial>(child);
					if (!spatial) {
						REPORT_ERROR("AnimationTree: '" + String(E->get()) + "', transform track does not point to spatial:  '" + String(path) + "'");
						continue;
					}
					TrackCacheTransform *transform = memnew(TrackCacheTransform);
					transform->spatial = spatial;
					transform->object = spatial;
					Skeleton *skeleton = Object::cast_to<Skeleton>(spatial);
					if (path.get_subname_count() == 1 && skeleton) {
						const int bone = skeleton->find_bone(path.get_subname(0));
						if (bone != -1 && !skeleton->is_bone_ignore_animation(bone)) {
							transform->skeleton = skeleton;
							transform->bone_idx = bone;
						}
					}
					cache = transform;
				} break;
				case Animation::TYPE_METHOD: {
					TrackCacheMethod *method = memnew(TrackCacheMethod);
					method->object = resource_or_node;
					cache = method;
				} break;
				case Animation::TYPE_BEZIER: {
					TrackCacheBezier *bezier = memnew(TrackCacheBezier);
					bezier->subpath = leftover_path;
					bezier->object = resource_or_node;
					cache = bezier;
				} break;
				case Animation::TYPE_AUDIO: {
					TrackCacheAudio *audio = memnew(TrackCacheAudio);
					audio->object = child;
					cache = audio;
				} break;
				case Animation::TYPE_ANIMATION: {
					TrackCacheAnimation *nested = memnew(TrackCacheAnimation);
					nested->object = child;
					cache = nested;
				} break;
				default: {
					REPORT_ERROR("Animation corrupted (invalid track type)");
					continue;
				}
			}

			cache->type = track_type;
			cache->object_id = cache->object->get_instance_id();
			cache->is_node = cache->object == child;
			cache->setup_pass = setup_pass;
			cache->animation = E->get();
			cache->track = i;
			cache->path = path;
			track_cache[path] = cache;
		}
	}

	if (p_player->get_library_version() != library_version) {
		// Edited by a getter meanwhile: what was resolved before the edit
		// may be gone with it.
		return call_out.ends_here();
	}

	// Drop the caches of paths no animation has any more.
	List<NodePath> to_delete;
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		TrackCache *cache = track_cache[*K];
		if (cache->setup_pass != setup_pass) {
			to_delete.push_back(*K);
		}
	}
	for (List<NodePath>::Element *E = to_delete.front(); E; E = E->next()) {
		TrackCache *cache = track_cache[E->get()];
		playing_caches.erase(cache);
		memdelete(cache);
		track_cache.erase(E->get());
	}

	state.track_map.clear();
	cache_order.clear();
	int index = 0;
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		state.track_map[*K] = index++;
		cache_order.push_back(track_cache[*K]);
	}
	state.track_count = index;

	cache_player = p_player->get_instance_id();
	cache_player_root = p_player->get_root();
	cache_library_version = library_version;
	cache_valid = node_exits == exits_before;
	return Went::ON;
}

void AnimationTree::_clear_caches() {
	if (pass_running) {
		caches_clear_pending = true;
		return;
	}
	caches_clear_pending = false;
	animation_index.clear();
	cache_order.clear();
	for (const NodePath *K = track_cache.next(nullptr); K; K = track_cache.next(K)) {
		memdelete(track_cache[*K]);
	}
	playing_caches.clear();
	track_cache.clear();
	cache_valid = false;
}

void AnimationTree::_node_removed(Node *p_node) {
	cache_valid = false;
	node_exits++;
}

void AnimationTree::_index_animation(const Ref<Animation> &p_animation, AnimationIndex &r_index) {
	const int count = p_animation->get_track_count();
	FAIL_IF(r_index.paths.resize(count) != OK);
	FAIL_IF(r_index.caches.resize(count) != OK);
	FAIL_IF(r_index.blend_idx.resize(count) != OK);
	for (int i = 0; i < count; i++) {
		const NodePath path = p_animation->track_get_path(i);
		TrackCache *const *cache = track_cache.getptr(path);
		const int *blend_idx = state.track_map.getptr(path);
		r_index.paths.write_proxy[i] = path;
		r_index.caches.write_proxy[i] = cache ? *cache : nullptr;
		r_index.blend_idx.write_proxy[i] = blend_idx ? *blend_idx : -1;
	}
}

const AnimationTree::AnimationIndex *AnimationTree::_get_index(const Ref<Animation> &p_animation) {
	const ObjectID id = p_animation->get_instance_id();
	AnimationIndex *index = animation_index.getptr(id);
	if (!index) {
		animation_index[id] = AnimationIndex();
		index = animation_index.getptr(id);
		_index_animation(p_animation, *index);
		return index;
	}
	// A change of an animation's tracks reaches the tree as the player's
	// "caches_cleared", which drops every index; a count that differs is
	// the cheap guard left for each pass.
	if (index->paths.size() != p_animation->get_track_count()) {
		_index_animation(p_animation, *index);
	}
	return index;
}

// ---- The step --------------------------------------------------------------

void AnimationTree::advance(float p_time) {
	_process_graph(p_time);
}

void AnimationTree::_process_graph(float p_delta) {
	// Code the step runs (graph nodes' scripts, setters, audio nodes, nested
	// players, stops) may free this tree: the free waits for this scope, and
	// the step ends where it came.
	const CallOutScope call_out(this);
	if (_update_properties() == Went::FREED) {
		return;
	}
	root_motion_transform = Transform();

	if (!root.is_valid()) {
		REPORT_ERROR("AnimationTree: root AnimationNode is not set, disabling playback.");
		set_active(false);
		cache_valid = false;
		return;
	}

	if (!has_node(animation_player)) {
		REPORT_ERROR("AnimationTree: no valid AnimationPlayer path set, disabling playback");
		set_active(false);
		cache_valid = false;
		return;
	}

	AnimationPlayer *player = Object::cast_to<AnimationPlayer>(get_node(animation_player));
	const ObjectID current_animation_player = player ? player->get_instance_id() : 0;
	if (last_animation_player != current_animation_player) {
		Object *old_player = last_animation_player ? ObjectDB::get_instance(last_animation_player) : nullptr;
		if (old_player && old_player->is_connected(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches")) {
			old_player->disconnect(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches");
		}
		if (player) {
			player->connect(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches");
		}
		last_animation_player = current_animation_player;
	}

	if (!player) {
		REPORT_ERROR("AnimationTree: path points to a node not an AnimationPlayer, disabling playback");
		set_active(false);
		cache_valid = false;
		return;
	}

	// The player does not signal every change of what its tracks reach.
	// Another player or another root resolves every path anew; a changed
	// library only needs the paths it gained.
	if (cache_valid && (cache_player != player->get_instance_id() || cache_player_root != player->get_root())) {
		_clear_caches();
	} else if (cache_valid && cache_library_version != player->get_library_version()) {
		cache_valid = false;
	}
	if (!cache_valid && _update_caches(player) != Went::ON) {
		return;
	}

	if (graph_too_large) {
		// Refused when its parameters were built; evaluating it would visit
		// every position all the same.
		state.valid = false;
		state.invalid_reasons = "- " + vformat(GRAPH_TOO_LARGE, MAX_GRAPH_POSITIONS);
		return;
	}

	process_pass++;
	state.valid = true;
	state.invalid_reasons = String();
	state.animation_state_count = 0;
	state.player = player;
	state.last_pass = process_pass;
	state.tree = this;
	state.depth = 0;

	if (root_place.blends.size() != state.track_count) {
		FAIL_IF(root_place.blends.resize(state.track_count) != OK);
	}
	float *root_blends = root_place.blends.ptrw();
	for (int i = 0; i < state.track_count; i++) {
		root_blends[i] = 1.0;
	}

	pass_running = true;
	if (_evaluate_graph(player, p_delta) != Went::ON) {
		return;
	}

	if (state.valid) {
		const bool can_call = is_inside_tree();
		for (int i = 0; i < state.animation_state_count; i++) {
			if (_blend_record(state.animation_states[i], can_call) == Went::FREED) {
				return;
			}
		}
		if (_write_caches() == Went::FREED) {
			return;
		}
	}

	_end_step();
}

Went AnimationTree::_evaluate_graph(AnimationPlayer *p_player, float p_delta) {
	// A node of the graph may run a script that frees this tree or the
	// player, while the rest of the graph goes on reading both: their frees
	// wait for these scopes, and the step ends once the graph is done.
	const CallOutScope call_out(this);
	const CallOutScope player_call_out(p_player);
	const StringName &base = SceneStringNames::get_singleton()->parameters_prefix;
	const Vector<StringName> no_connections;
	// The graph may be replaced by code it runs; hold it for the pass.
	Ref<AnimationNode> graph = root;
	bool too_costly = false;
	if (started) {
		state.entries = 0;
		state.entries_exceeded = false;
		graph->_pre_process(base, nullptr, &state, 0, true, no_connections, &root_place.blends);
		too_costly = state.entries_exceeded;
		started = false;
	}
	state.entries = 0;
	state.entries_exceeded = false;
	graph->_pre_process(base, nullptr, &state, p_delta, false, no_connections, &root_place.blends);
	too_costly = too_costly || state.entries_exceeded;
	if (!too_costly) {
		state.entries_reported = false;
	}
	if (call_out.freed()) {
		return Went::FREED;
	}
	if (player_call_out.freed()) {
		_end_step();
		return Went::ENDED;
	}
	return Went::ON;
}

void AnimationTree::_end_step() {
	// The records hold their animations only for the pass.
	for (int i = 0; i < state.animation_state_count; i++) {
		state.animation_states.write_proxy[i].animation = Ref<Animation>();
	}
	pass_running = false;
	if (caches_clear_pending) {
		_clear_caches();
	}
}

Went AnimationTree::_blend_record(const AnimationNode::AnimationState &p_record, bool p_can_call) {
	const Animation *a = p_record.animation.ptr();
	const AnimationIndex *index = _get_index(p_record.animation);
	const Vector<float> *track_blends = p_record.track_blends;
	const float time = p_record.time;
	const float delta = p_record.delta;

	for (int i = 0; i < index->caches.size(); i++) {
		const NodePath &path = index->paths[i];
		TrackCache *track = index->caches[i];
		if (!track) {
			CONTINUE_IF(!track_cache.has(path));
			continue;
		}
		if (track->type != int(a->track_get_type(i))) {
			continue;
		}
		track->root_motion = path == root_motion_track;

		const int blend_idx = index->blend_idx[i];
		if (blend_idx == -1) {
			CONTINUE_IF(!state.track_map.has(path));
		}
		CONTINUE_IF(blend_idx < 0 || blend_idx >= state.track_count);
		if (!track_blends || blend_idx >= track_blends->size()) {
			continue;
		}
		const float blend = (*track_blends)[blend_idx];
		// A weight that is no number (from an amount or a position that is
		// none) is no weight: it must not reach a target.
		if (!(double(blend) >= AnimationNode::ZERO_WEIGHT)) {
			continue;
		}

		switch (track->type) {
			case Animation::TYPE_TRANSFORM: {
				_blend_transform(static_cast<TrackCacheTransform *>(track), a, i, p_record, blend);
			} break;
			case Animation::TYPE_VALUE: {
				TrackCacheValue *t = static_cast<TrackCacheValue *>(track);
				const Animation::UpdateMode update_mode = a->value_track_get_update_mode(i);
				if (update_mode == Animation::UPDATE_CONTINUOUS || update_mode == Animation::UPDATE_CAPTURE) {
					const Variant value = a->value_track_interpolate(i, time);
					if (value.get_type() == Variant::NIL) {
						continue;
					}
					if (t->process_pass != process_pass) {
						t->process_pass = process_pass;
						t->value = value;
					}
					Variant blended;
					Variant::interpolate(t->value, value, blend, blended);
					t->value = blended;
				} else if (delta != 0) {
					List<int> indices;
					a->value_track_get_key_indices(i, time, delta, &indices);
					for (List<int>::Element *F = indices.front(); F; F = F->next()) {
						// Looked up for each key: a setter may free its own node.
						Object *target = _live_target(t);
						if (!target) {
							break;
						}
						if (_set_track_value(t, target, t->subpath, a->track_get_key_value(i, F->get())) == Went::FREED) {
							return Went::FREED;
						}
					}
				}
			} break;
			case Animation::TYPE_METHOD: {
				if (delta == 0) {
					continue;
				}
				Object *target = _live_target(track);
				List<int> indices;
				a->method_track_get_key_indices(i, time, delta, &indices);
				for (List<int>::Element *F = indices.front(); F; F = F->next()) {
					const StringName method = a->method_track_get_name(i, F->get());
					const Vector<Variant> params = a->method_track_get_params(i, F->get());
					const int s = params.size();
					CONTINUE_IF(s > ANIMATION_TREE_METHOD_ARGS_MAX);
					if (!p_can_call || !target) {
						continue;
					}
					// Deferred: the call runs after the step, outside the blend.
					switch (s) {
						case 0:
							target->call_deferred(method);
							break;
						case 1:
							target->call_deferred(method, params[0]);
							break;
						case 2:
							target->call_deferred(method, params[0], params[1]);
							break;
						case 3:
							target->call_deferred(method, params[0], params[1], params[2]);
							break;
						case 4:
							target->call_deferred(method, params[0], params[1], params[2], params[3]);
							break;
						case 5:
							target->call_deferred(method, params[0], params[1], params[2], params[3], params[4]);
							break;
					}
				}
			} break;
			case Animation::TYPE_BEZIER: {
				TrackCacheBezier *t = static_cast<TrackCacheBezier *>(track);
				const float bezier = a->bezier_track_interpolate(i, time);
				if (t->process_pass != process_pass) {
					t->process_pass = process_pass;
					t->value = bezier;
				}
				t->value = t->value + (bezier - t->value) * blend;
			} break;
			case Animation::TYPE_AUDIO: {
				if (_blend_audio(static_cast<TrackCacheAudio *>(track), a, i, p_record, blend) == Went::FREED) {
					return Went::FREED;
				}
			} break;
			case Animation::TYPE_ANIMATION: {
				if (_blend_nested(static_cast<TrackCacheAnimation *>(track), a, i, p_record) == Went::FREED) {
					return Went::FREED;
				}
			} break;
		}
	}
	return Went::ON;
}

// Root motion is the movement between two samples, accumulated per weight.
struct AnimationTreeSample {
	Vector3 loc;
	Quat rot;
	Vector3 scale;
};

static void _accumulate_motion(AnimationTree::TrackCacheTransform *p_cache, const AnimationTreeSample &p_a, const AnimationTreeSample &p_b, float p_weight) {
	p_cache->loc += (p_b.loc - p_a.loc) * p_weight;
	p_cache->scale += (p_b.scale - p_a.scale) * p_weight;
	const Quat q = Quat().slerp(p_a.rot.normalized().inverse() * p_b.rot.normalized(), p_weight).normalized();
	p_cache->rot = (p_cache->rot * q).normalized();
}

void AnimationTree::_blend_transform(TrackCacheTransform *p_cache, const Animation *p_animation, int p_track, const AnimationNode::AnimationState &p_record, float p_weight) {
	const bool first = p_cache->process_pass != process_pass;
	p_cache->process_pass = process_pass;

	if (p_cache->root_motion) {
		if (first) {
			p_cache->loc = Vector3();
			p_cache->rot = Quat();
			p_cache->rot_blend_accum = 0;
			p_cache->scale = Vector3();
		}
		const float time = p_record.time;
		float prev_time = time - p_record.delta;
		if (prev_time < 0) {
			prev_time = p_animation->has_loop() ? p_animation->get_length() + prev_time : 0;
		}
		AnimationTreeSample a;
		AnimationTreeSample b;
		if (prev_time > time) {
			// The step wrapped around the loop: from the previous time to the end, then from 0.
			if (p_animation->transform_track_interpolate(p_track, prev_time, &a.loc, &a.rot, &a.scale) != OK) {
				return;
			}
			b = a;
			p_animation->transform_track_interpolate(p_track, p_animation->get_length(), &b.loc, &b.rot, &b.scale);
			_accumulate_motion(p_cache, a, b, p_weight);
			prev_time = 0;
		}
		if (p_animation->transform_track_interpolate(p_track, prev_time, &a.loc, &a.rot, &a.scale) != OK) {
			return;
		}
		b = a;
		p_animation->transform_track_interpolate(p_track, time, &b.loc, &b.rot, &b.scale);
		_accumulate_motion(p_cache, a, b, p_weight);
		return;
	}

	Vector3 loc;
	Quat rot;
	Vector3 scale;
	const Error err = p_animation->transform_track_interpolate(p_track, p_record.time, &loc, &rot, &scale);
	if (first) {
		p_cache->loc = loc;
		p_cache->rot = rot;
		p_cache->rot_blend_accum = 0;
		p_cache->scale = Vector3();
	}
	if (err != OK) {
		return;
	}

	p_cache->loc = p_cache->loc + (loc - p_cache->loc) * p_weight;
	if (p_cache->rot_blend_accum == 0) {
		p_cache->rot = rot;
		p_cache->rot_blend_accum = p_weight;
	} else {
		const float total = p_cache->rot_blend_accum + p_weight;
		p_cache->rot = rot.slerp(p_cache->rot, p_cache->rot_blend_accum / total).normalized();
		p_cache->rot_blend_accum = total;
	}
	p_cache->scale = p_cache->scale + ((scale - Vector3(1, 1, 1)) - p_cache->scale) * p_weight;
}

// The calls out to audio and nested players may free this tree (a handler
// of theirs), or the player itself: the cache is brought up to date before
// each call, the player looked up again after it, and the work ends where
// the tree is freed.

Went AnimationTree::_stop_audio(TrackCacheAudio *p_cache) {
	p_cache->playing = false;
	playing_caches.erase(p_cache);
	Object *target = _live_target(p_cache);
	if (!target) {
		return Went::ON;
	}
	const CallOutScope call_out(this);
	target->call("stop");
	return call_out.went();
}

Went AnimationTree::_blend_audio(TrackCacheAudio *p_cache, const Animation *p_animation, int p_track, const AnimationNode::AnimationState &p_record, float p_weight) {
	if (!_live_target(p_cache)) {
		return Went::ON;
	}
	const CallOutScope call_out(this);
	const float time = p_record.time;

	RES stream;
	float start_ofs = 0;
	float end_ofs = 0;
	float stream_len = 0;
	bool start = false;

	if (p_record.seeked) {
		const int idx = p_animation->track_find_key(p_track, time);
		if (idx < 0) {
			return Went::ON;
		}
		stream = p_animation->audio_track_get_key_stream(p_track, idx);
		if (!stream.is_valid()) {
			if (_stop_audio(p_cache) == Went::FREED) {
				return Went::FREED;
			}
		} else {
			start_ofs = p_animation->audio_track_get_key_start_offset(p_track, idx) + time - p_animation->track_get_key_time(p_track, idx);
			end_ofs = p_animation->audio_track_get_key_end_offset(p_track, idx);
			AudioStream *audio = Object::cast_to<AudioStream>(stream.ptr());
			stream_len = audio ? audio->get_length() : 0;
			if (start_ofs > stream_len - end_ofs) {
				return _stop_audio(p_cache);
			}
			start = true;
		}
	} else {
		List<int> to_play;
		p_animation->track_get_key_indices_in_range(p_track, time, p_record.delta, &to_play);
		if (to_play.size()) {
			const int idx = to_play.back()->get();
			stream = p_animation->audio_track_get_key_stream(p_track, idx);
			if (!stream.is_valid()) {
				if (_stop_audio(p_cache) == Went::FREED) {
					return Went::FREED;
				}
			} else {
				start_ofs = p_animation->audio_track_get_key_start_offset(p_track, idx);
				end_ofs = p_animation->audio_track_get_key_end_offset(p_track, idx);
				AudioStream *audio = Object::cast_to<AudioStream>(stream.ptr());
				stream_len = audio ? audio->get_length() : 0;
				start = true;
			}
		} else if (p_cache->playing) {
			bool stop = false;
			if (!p_animation->has_loop() && p_cache->start > time) {
				stop = true;
			} else if (p_cache->len > 0) {
				const float elapsed = p_cache->start > time ? (p_animation->get_length() - p_cache->start) + time : time - p_cache->start;
				stop = elapsed > p_cache->len;
			}
			if (stop && _stop_audio(p_cache) == Went::FREED) {
				return Went::FREED;
			}
		}
	}

	if (start) {
		p_cache->playing = true;
		playing_caches.insert(p_cache);
		p_cache->len = (stream_len != 0 && end_ofs > 0) ? stream_len - start_ofs - end_ofs : 0;
		p_cache->start = time;
		Object *target = _live_target(p_cache);
		if (target) {
			target->call("set_stream", stream);
		}
		if (call_out.freed()) {
			return Went::FREED;
		}
		target = _live_target(p_cache);
		if (target) {
			target->call("play", start_ofs);
		}
		if (call_out.freed()) {
			return Went::FREED;
		}
	}

	Object *target = _live_target(p_cache);
	if (!target) {
		return Went::ON;
	}
	const float db = Math::linear2db(MAX(p_weight, 0.00001));
	if (target->has_method("set_unit_db")) {
		target->call("set_unit_db", db);
	} else {
		target->call("set_volume_db", db);
	}
	return call_out.went();
}

Went AnimationTree::_blend_nested(TrackCacheAnimation *p_cache, const Animation *p_animation, int p_track, const AnimationNode::AnimationState &p_record) {
	AnimationPlayer *player2 = Object::cast_to<AnimationPlayer>(_live_target(p_cache));
	if (!player2) {
		return Went::ON;
	}
	const CallOutScope call_out(this);
	const float time = p_record.time;

	if (p_record.delta != 0 && !p_record.seeked) {
		List<int> to_play;
		p_animation->track_get_key_indices_in_range(p_track, time, p_record.delta, &to_play);
		if (to_play.size()) {
			const StringName anim_name = p_animation->animation_track_get_key_animation(p_track, to_play.back()->get());
			if (String(anim_name) == ANIMATION_TREE_STOP_NAME || !player2->has_animation(anim_name)) {
				if (playing_caches.has(p_cache)) {
					playing_caches.erase(p_cache);
					p_cache->playing = false;
					player2->stop();
				}
			} else {
				p_cache->playing = true;
				playing_caches.insert(p_cache);
				player2->play(anim_name);
			}
		}
		return call_out.went();
	}

	const int idx = p_animation->track_find_key(p_track, time);
	if (idx < 0) {
		return Went::ON;
	}
	const float key_time = p_animation->track_get_key_time(p_track, idx);
	const StringName anim_name = p_animation->animation_track_get_key_animation(p_track, idx);
	if (String(anim_name) == ANIMATION_TREE_STOP_NAME || !player2->has_animation(anim_name)) {
		return Went::ON;
	}
	Ref<Animation> nested = player2->get_animation(anim_name);
	float pos = time - key_time;
	if (nested->has_loop()) {
		if (nested->get_length() > 0) {
			pos = Math::fposmod(pos, nested->get_length());
		}
	} else {
		// The larger of the two, as the animation tree has always done: a
		// non-looping nested animation jumps to its end (kept for a decision).
		pos = MAX(nested->get_length(), pos);
	}

	if (player2->is_playing() || p_record.seeked) {
		p_cache->playing = true;
		playing_caches.insert(p_cache);
		player2->play(anim_name);
		if (call_out.freed()) {
			return Went::FREED;
		}
		player2 = Object::cast_to<AnimationPlayer>(_live_target(p_cache));
		if (player2) {
			player2->seek(pos);
		}
	} else {
		player2->set_assigned_animation(anim_name);
		if (call_out.freed()) {
			return Went::FREED;
		}
		player2 = Object::cast_to<AnimationPlayer>(_live_target(p_cache));
		if (player2) {
			player2->seek(pos, true);
		}
	}
	return call_out.went();
}

Went AnimationTree::_write_caches() {
	// A setter or a transform notice may free this tree.
	const CallOutScope call_out(this);
	for (int i = 0; i < cache_order.size(); i++) {
		TrackCache *track = cache_order[i];
		if (track->process_pass != process_pass) {
			continue;
		}
		switch (track->type) {
			case Animation::TYPE_TRANSFORM: {
				TrackCacheTransform *t = static_cast<TrackCacheTransform *>(track);
				Transform xform;
				xform.origin = t->loc;
				t->scale += Vector3(1, 1, 1);
				xform.basis.set_quat_scale(t->rot, t->scale);

				if (t->root_motion) {
					root_motion_transform = xform;
					if (t->skeleton && t->bone_idx >= 0 && _live_target(t)) {
						const Transform rest = t->skeleton->get_bone_rest(t->bone_idx);
						root_motion_transform = rest * xform * rest.affine_inverse();
					}
				} else if (!_live_target(t)) {
					continue;
				} else if (t->skeleton && t->bone_idx >= 0) {
					t->skeleton->set_bone_pose(t->bone_idx, xform);
				} else {
					t->spatial->set_transform(xform);
				}
				if (call_out.freed()) {
					return Went::FREED;
				}
			} break;
			case Animation::TYPE_VALUE: {
				TrackCacheValue *t = static_cast<TrackCacheValue *>(track);
				Object *target = _live_target(t);
				if (target && _set_track_value(t, target, t->subpath, t->value) == Went::FREED) {
					return Went::FREED;
				}
			} break;
			case Animation::TYPE_BEZIER: {
				TrackCacheBezier *t = static_cast<TrackCacheBezier *>(track);
				Object *target = _live_target(t);
				if (target && _set_track_value(t, target, t->subpath, t->value) == Went::FREED) {
					return Went::FREED;
				}
			} break;
			default: {
				continue;
			}
		}
	}
	return Went::ON;
}

// ---- Notifications and registration ----------------------------------------

void AnimationTree::_notification(int p_what) {
	// The notice is asked first: a step may free this tree, and nothing of
	// it is read after one.
	if (p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS && active && process_mode == ANIMATION_PROCESS_PHYSICS) {
		_process_graph(get_physics_process_delta_time());
	}
	if (p_what == NOTIFICATION_INTERNAL_PROCESS && active && process_mode == ANIMATION_PROCESS_IDLE) {
		_process_graph(get_process_delta_time());
	}

	if (p_what == NOTIFICATION_EXIT_TREE) {
		_clear_caches();
		Object *player = last_animation_player ? ObjectDB::get_instance(last_animation_player) : nullptr;
		if (player && player->is_connected(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches")) {
			player->disconnect(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches");
		}
	} else if (p_what == NOTIFICATION_ENTER_TREE) {
		Object *player = last_animation_player ? ObjectDB::get_instance(last_animation_player) : nullptr;
		if (player && !player->is_connected(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches")) {
			player->connect(SceneStringNames::get_singleton()->caches_cleared, this, "_clear_caches");
		}
	}
}

void AnimationTree::_bind_methods() {
	ClassDB::bind_method("set_active", &AnimationTree::set_active);
	ClassDB::bind_method("is_active", &AnimationTree::is_active);

	ClassDB::bind_method("set_tree_root", &AnimationTree::set_tree_root);
	ClassDB::bind_method("get_tree_root", &AnimationTree::get_tree_root);

	ClassDB::bind_method("set_process_mode", &AnimationTree::set_process_mode);
	ClassDB::bind_method("get_process_mode", &AnimationTree::get_process_mode);

	ClassDB::bind_method("set_animation_player", &AnimationTree::set_animation_player);
	ClassDB::bind_method("get_animation_player", &AnimationTree::get_animation_player);

	ClassDB::bind_method("set_root_motion_track", &AnimationTree::set_root_motion_track);
	ClassDB::bind_method("get_root_motion_track", &AnimationTree::get_root_motion_track);
	ClassDB::bind_method("get_root_motion_transform", &AnimationTree::get_root_motion_transform);

	ClassDB::bind_method("_tree_changed", &AnimationTree::_tree_changed);
	ClassDB::bind_method("_update_properties", &AnimationTree::_update_properties_bind);

	ClassDB::bind_method("rename_parameter", &AnimationTree::rename_parameter);

	ClassDB::bind_method("advance", &AnimationTree::advance);
	ClassDB::bind_method("_node_removed", &AnimationTree::_node_removed);
	ClassDB::bind_method("_clear_caches", &AnimationTree::_clear_caches);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "tree_root", PROPERTY_HINT_RESOURCE_TYPE, "AnimationRootNode"), "set_tree_root", "get_tree_root");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "anim_player", ANIMATION_TREE_HINT_NODE_PATH_VALID_TYPES, "AnimationPlayer"), "set_animation_player", "get_animation_player");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "active"), "set_active", "is_active");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle,Manual"), "set_process_mode", "get_process_mode");
	ADD_GROUP("Root Motion", "root_motion_");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "root_motion_track"), "set_root_motion_track", "get_root_motion_track");

	BIND_ENUM_CONSTANT(ANIMATION_PROCESS_PHYSICS);
	BIND_ENUM_CONSTANT(ANIMATION_PROCESS_IDLE);
	BIND_ENUM_CONSTANT(ANIMATION_PROCESS_MANUAL);
}

AnimationTree::AnimationTree() {
	root_place.path = SceneStringNames::get_singleton()->parameters_prefix;
}

AnimationTree::~AnimationTree() {
	pass_running = false; // the caches go with the tree, step or not
	_clear_caches();
	if (root.is_valid()) {
		root->disconnect("tree_changed", this, "_tree_changed");
	}
}
