/*
 * Keeps an animation's ordered list of tracks and its length, loop and step settings. The list
 * holds pointers to tracks that the animation allocates and frees itself, and callers name a track
 * by its index, so an insertion, removal or reorder can change which track an index means. Edits
 * to the list or to a track's path go through one helper that sends two signals, while several
 * other setters send only the general change signal. Methods that take a track index check it
 * first, and getters return a fixed fallback when it is out of range.
 */
#include "scene/resources/animation.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/math_funcs.h"
#include "scene/resources/animation_time.h"

const char *Animation::SIGNAL_TRACKS_CHANGED = "tracks_changed";

// Listeners to the general change signal are called before those of the track-specific one.
void Animation::_emit_tracks_changed() {
	emit_changed();
	emit_signal(SIGNAL_TRACKS_CHANGED);
}

// Tracks.

int Animation::add_track(TrackType p_type, int p_at_pos) {
	// Any position outside the current list means append: with 3 tracks, -1, 3 and 9 all become 3,
	// which is also the index returned.
	if (p_at_pos < 0 || p_at_pos >= tracks.size()) {
		p_at_pos = tracks.size();
	}

	Track *t = nullptr;
	switch (p_type) {
		case TYPE_TRANSFORM:
			t = memnew(TransformTrack);
			break;
		case TYPE_VALUE:
			t = memnew(ValueTrack);
			break;
		case TYPE_METHOD:
			t = memnew(MethodTrack);
			break;
		case TYPE_BEZIER:
			t = memnew(BezierTrack);
			break;
		case TYPE_AUDIO:
			t = memnew(AudioTrack);
			break;
		case TYPE_ANIMATION:
			t = memnew(AnimationTrack);
			break;
		default:
			REPORT_ERROR("Unknown track type");
	}
	if (t) {
		tracks.insert(p_at_pos, t);
	}
	_emit_tracks_changed();
	return p_at_pos;
}

void Animation::remove_track(int p_track) {
	FAIL_INDEX(p_track, tracks.size());
	// The track is freed while its pointer can still be read from the list. Dropping the entry
	// then shifts later tracks down, so after removing 1, the former track 2 answers to index 1.
	memdelete(tracks[p_track]);
	tracks.remove(p_track);
	_emit_tracks_changed();
}

int Animation::get_track_count() const {
	return tracks.size();
}

Animation::TrackType Animation::track_get_type(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), TYPE_TRANSFORM);
	return tracks[p_track]->type;
}

void Animation::track_set_path(int p_track, const NodePath &p_path) {
	FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->path = p_path;
	_emit_tracks_changed();
}

NodePath Animation::track_get_path(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), NodePath());
	return tracks[p_track]->path;
}

// Paths may repeat across tracks; the lowest matching index wins, and -1 means no match.
int Animation::find_track(const NodePath &p_path) const {
	for (int i = 0; i < tracks.size(); i++) {
		if (tracks[i]->path == p_path) {
			return i;
		}
	}
	return -1;
}

void Animation::track_set_interpolation_type(int p_track, InterpolationType p_interp) {
	FAIL_INDEX(p_track, tracks.size());
	// Accepts the values 0 to 2.
	FAIL_INDEX(p_interp, 3);
	tracks[p_track]->interpolation = p_interp;
	emit_changed();
}

Animation::InterpolationType Animation::track_get_interpolation_type(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), INTERPOLATION_NEAREST);
	return tracks[p_track]->interpolation;
}

void Animation::track_set_interpolation_loop_wrap(int p_track, bool p_enable) {
	FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->loop_wrap = p_enable;
	emit_changed();
}

bool Animation::track_get_interpolation_loop_wrap(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->loop_wrap;
}

void Animation::track_set_imported(int p_track, bool p_imported) {
	FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->imported = p_imported;
}

bool Animation::track_is_imported(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->imported;
}

void Animation::track_set_enabled(int p_track, bool p_enabled) {
	FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->enabled = p_enabled;
	emit_changed();
}

bool Animation::track_is_enabled(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->enabled;
}

void Animation::track_move_up(int p_track) {
	// Up means towards a higher index: with 3 tracks, 0 and 1 can move and 2 stays put. Only
	// pointers are swapped, so the track objects stay where they are in memory.
	if (p_track >= 0 && p_track < (tracks.size() - 1)) {
		SWAP(tracks.write_proxy[p_track], tracks.write_proxy[p_track + 1]);
	}
	_emit_tracks_changed();
}

void Animation::track_move_down(int p_track) {
	if (p_track > 0 && p_track < tracks.size()) {
		SWAP(tracks.write_proxy[p_track], tracks.write_proxy[p_track - 1]);
	}
	_emit_tracks_changed();
}

void Animation::track_swap(int p_track, int p_with_track) {
	FAIL_INDEX(p_track, tracks.size());
	FAIL_INDEX(p_with_track, tracks.size());
	if (p_track == p_with_track) {
		return;
	}
	SWAP(tracks.write_proxy[p_track], tracks.write_proxy[p_with_track]);
	_emit_tracks_changed();
}

void Animation::value_track_set_update_mode(int p_track, UpdateMode p_mode) {
	FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	// The type must be checked before the cast below, because static_cast does no check at run
	// time.
	FAIL_IF(t->type != TYPE_VALUE);
	FAIL_INDEX((int)p_mode, 4);
	static_cast<ValueTrack *>(t)->update_mode = p_mode;
}

Animation::UpdateMode Animation::value_track_get_update_mode(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), UPDATE_CONTINUOUS);
	Track *t = tracks[p_track];
	FAIL_IF_V(t->type != TYPE_VALUE, UPDATE_CONTINUOUS);
	return static_cast<ValueTrack *>(t)->update_mode;
}

void Animation::set_length(float p_length) {
	// Lengths are finite; a NaN or infinite one is refused.
	FAIL_IF(!is_finite_time(p_length));
	// A NaN would slip through this comparison, which is false for it, so the finite check has to
	// come first. Zero and negative lengths end up as MIN_LENGTH.
	if (p_length < MIN_LENGTH) {
		p_length = MIN_LENGTH;
	}
	length = p_length;
	emit_changed();
}

float Animation::get_length() const {
	return length;
}

void Animation::set_loop(bool p_enabled) {
	loop = p_enabled;
	emit_changed();
}

bool Animation::has_loop() const {
	return loop;
}

void Animation::set_step(float p_step) {
	step = p_step;
	emit_changed();
}

float Animation::get_step() const {
	return step;
}

// Frees every track before emptying the list, since the list holds bare pointers. Loop and length
// return to fixed values; step is left as it was.
void Animation::clear() {
	for (int i = 0; i < tracks.size(); i++) {
		memdelete(tracks[i]);
	}
	tracks.clear();
	loop = false;
	length = 1;
	_emit_tracks_changed();
}

Animation::~Animation() {
	for (int i = 0; i < tracks.size(); i++) {
		memdelete(tracks[i]);
	}
}
