/*
 * Stores named animations in one map and edits them by name, from creation through frame changes
 * to saving. A new resource starts with an empty "default" animation. Each entry carries the name
 * of its normal-map animation, its own name plus "_normal", which get_normal_frame looks up when
 * called, so adding, renaming and loading must each set it. Saving and loading go through
 * _get_animations and _set_animations, which turn the map into an array of dictionaries and back.
 */
#include "scene/resources/sprite_frames.h"

#include "core/class_db.h"
#include "core/sort_array.h"

// For "run" this gives "run_normal". An animation of that name need not exist.
static StringName _normal_name_of(const StringName &p_anim) {
	return String(p_anim) + "_normal";
}

void SpriteFrames::add_animation(const StringName &p_anim) {
	// A name already present is refused, so adding does not wipe the frames of an existing
	// animation.
	FAIL_IF(animations.has(p_anim));
	Anim anim;
	anim.normal_name = _normal_name_of(p_anim);
	animations[p_anim] = anim;
}

bool SpriteFrames::has_animation(const StringName &p_anim) const {
	return animations.has(p_anim);
}

void SpriteFrames::remove_animation(const StringName &p_anim) {
	animations.erase(p_anim);
}

void SpriteFrames::rename_animation(const StringName &p_prev, const StringName &p_next) {
	FAIL_IF(!animations.has(p_prev));
	// Renaming an animation to its own name also stops here, since that name is present.
	FAIL_IF(animations.has(p_next));
	Anim anim = animations[p_prev];
	animations.erase(p_prev);
	// The link follows the new name: after "run" becomes "dash", normals come from "dash_normal",
	// and "run_normal" is not renamed along with it.
	anim.normal_name = _normal_name_of(p_next);
	animations[p_next] = anim;
}

void SpriteFrames::get_animation_list(List<StringName> *r_animations) const {
	for (const Map<StringName, Anim>::Element *E = animations.front(); E; E = E->next()) {
		r_animations->push_back(E->key());
	}
}

Vector<String> SpriteFrames::_get_animation_list() const {
	Vector<String> names;
	for (const Map<StringName, Anim>::Element *E = animations.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	return names;
}

PoolVector<String> SpriteFrames::get_animation_names() const {
	Vector<String> names = _get_animation_list();
	// Sorting makes the result independent of the order in which the map keeps its keys.
	names.sort();
	PoolVector<String> result;
	for (int i = 0; i < names.size(); i++) {
		result.push_back(names[i]);
	}
	return result;
}

void SpriteFrames::set_animation_speed(const StringName &p_anim, float p_fps) {
	FAIL_IF(p_fps < 0);
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF(!E);
	E->get().speed = p_fps;
}

float SpriteFrames::get_animation_speed(const StringName &p_anim) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF_V(!E, 0);
	return E->get().speed;
}

void SpriteFrames::set_animation_loop(const StringName &p_anim, bool p_loop) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF(!E);
	E->get().loop = p_loop;
}

bool SpriteFrames::get_animation_loop(const StringName &p_anim) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF_V(!E, false);
	return E->get().loop;
}

void SpriteFrames::add_frame(const StringName &p_anim, const Ref<Texture> &p_frame, int p_at_pos) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF(!E);
	Vector<Ref<Texture>> &frames = E->get().frames;
	// With three frames, position 1 inserts before the second frame, while 3, 7 and -1 append.
	if (p_at_pos >= 0 && p_at_pos < frames.size()) {
		frames.insert(p_at_pos, p_frame);
	} else {
		frames.push_back(p_frame);
	}
	emit_changed();
}

int SpriteFrames::get_frame_count(const StringName &p_anim) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF_V(!E, 0);
	return E->get().frames.size();
}

Ref<Texture> SpriteFrames::get_frame(const StringName &p_anim, int p_idx) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF_V(!E, Ref<Texture>());
	FAIL_IF_V(p_idx < 0, Ref<Texture>());
	// An index past the end quietly gives a null texture, while a negative index or an unknown
	// name goes through the failure macros.
	if (p_idx >= E->get().frames.size()) {
		return Ref<Texture>();
	}
	return E->get().frames[p_idx];
}

Ref<Texture> SpriteFrames::get_normal_frame(const StringName &p_anim, int p_idx) const {
	const Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF_V(!E, Ref<Texture>());
	FAIL_IF_V(p_idx < 0, Ref<Texture>());
	// Looked up afresh on each call, so normals added later are found. Frame index 4 of "run"
	// gives null when "run_normal" is absent or holds only 3 frames.
	const Map<StringName, Anim>::Element *N = animations.find(E->get().normal_name);
	if (!N || p_idx >= N->get().frames.size()) {
		return Ref<Texture>();
	}
	return N->get().frames[p_idx];
}

void SpriteFrames::set_frame(const StringName &p_anim, int p_idx, const Ref<Texture> &p_frame) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF(!E);
	FAIL_IF(p_idx < 0);
	// The list does not grow here: an index past the end is dropped quietly.
	if (p_idx >= E->get().frames.size()) {
		return;
	}
	E->get().frames.set(p_idx, p_frame);
}

void SpriteFrames::remove_frame(const StringName &p_anim, int p_idx) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF(!E);
	E->get().frames.remove(p_idx);
	emit_changed();
}

void SpriteFrames::clear(const StringName &p_anim) {
	Map<StringName, Anim>::Element *E = animations.find(p_anim);
	FAIL_IF(!E);
	E->get().frames.clear();
	emit_changed();
}

void SpriteFrames::clear_all() {
	animations.clear();
	// Made again at once because _set_frames expects to find "default" right after this call.
	add_animation("default");
}

Array SpriteFrames::_get_frames() const {
	return Array();
}

// Fills "default" from a bare list of textures and drops all other animations. _get_frames returns
// an empty array, so this path only takes data in.
void SpriteFrames::_set_frames(const Array &p_frames) {
	clear_all();
	Map<StringName, Anim>::Element *E = animations.find("default");
	FAIL_IF(!E);
	Vector<Ref<Texture>> &frames = E->get().frames;
	FAIL_IF(frames.resize(p_frames.size()) != OK);
	for (int i = 0; i < p_frames.size(); i++) {
		// An element that is not a Texture becomes a null frame, so the frames after it keep their
		// indices.
		frames.set(i, Ref<Texture>(Object::cast_to<Texture>(p_frames[i].operator Object *())));
	}
}

Array SpriteFrames::_get_animations() const {
	Array result;
	for (const Map<StringName, Anim>::Element *E = animations.front(); E; E = E->next()) {
		Dictionary d;
		d["name"] = E->key();
		d["speed"] = E->get().speed;
		d["loop"] = E->get().loop;
		Array frames;
		for (int i = 0; i < E->get().frames.size(); i++) {
			frames.push_back(E->get().frames[i]);
		}
		d["frames"] = frames;
		result.push_back(d);
	}
	return result;
}

// Replaces the whole map. An entry lacking one of the four keys is skipped, and when two entries
// share a name the later one wins. No "default" is added, so an empty array leaves no animations.
void SpriteFrames::_set_animations(const Array &p_animations) {
	animations.clear();
	for (int i = 0; i < p_animations.size(); i++) {
		Dictionary d = p_animations[i];
		CONTINUE_IF(!d.has("name"));
		CONTINUE_IF(!d.has("speed"));
		CONTINUE_IF(!d.has("loop"));
		CONTINUE_IF(!d.has("frames"));

		Anim anim;
		anim.speed = d["speed"];
		anim.loop = d["loop"];
		const Array frames = d["frames"];
		FAIL_IF(anim.frames.resize(frames.size()) != OK);
		for (int j = 0; j < frames.size(); j++) {
			anim.frames.set(j, Ref<Texture>(Object::cast_to<Texture>(frames[j].operator Object *())));
		}
		const StringName name = d["name"];
		// Loaded animations find their normal maps as added ones do.
		anim.normal_name = _normal_name_of(name);
		animations[name] = anim;
	}
}

void SpriteFrames::_bind_methods() {
	ClassDB::bind_method("add_animation", &SpriteFrames::add_animation);
	ClassDB::bind_method("has_animation", &SpriteFrames::has_animation);
	ClassDB::bind_method("remove_animation", &SpriteFrames::remove_animation);
	ClassDB::bind_method("rename_animation", &SpriteFrames::rename_animation);
	ClassDB::bind_method("get_animation_names", &SpriteFrames::get_animation_names);
	ClassDB::bind_method("set_animation_speed", &SpriteFrames::set_animation_speed);
	ClassDB::bind_method("get_animation_speed", &SpriteFrames::get_animation_speed);
	ClassDB::bind_method("set_animation_loop", &SpriteFrames::set_animation_loop);
	ClassDB::bind_method("get_animation_loop", &SpriteFrames::get_animation_loop);
	// The trailing -1 is the default for p_at_pos, so a script call without a position appends.
	ClassDB::bind_method("add_frame", &SpriteFrames::add_frame, -1);
	ClassDB::bind_method("get_frame_count", &SpriteFrames::get_frame_count);
	ClassDB::bind_method("get_frame", &SpriteFrames::get_frame);
	ClassDB::bind_method("set_frame", &SpriteFrames::set_frame);
	ClassDB::bind_method("remove_frame", &SpriteFrames::remove_frame);
	ClassDB::bind_method("clear", &SpriteFrames::clear);
	ClassDB::bind_method("clear_all", &SpriteFrames::clear_all);
	ClassDB::bind_method("_set_frames", &SpriteFrames::_set_frames);
	ClassDB::bind_method("_get_frames", &SpriteFrames::_get_frames);
	ClassDB::bind_method("_set_animations", &SpriteFrames::_set_animations);
	ClassDB::bind_method("_get_animations", &SpriteFrames::_get_animations);

	// Usage flags of 0 keep this property out of the editor and of saved data; "animations" below
	// carries what is saved.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "frames", PROPERTY_HINT_NONE, "", 0), "_set_frames", "_get_frames");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "animations", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_animations", "_get_animations");
}

SpriteFrames::SpriteFrames() {
	add_animation("default");
}
