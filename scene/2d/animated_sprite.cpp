/*
 * Plays the animations of a SpriteFrames resource as a 2D node. While playing, the internal
 * process notification hands the frame time to _advance(), which counts timeout down and moves
 * frame on, and the draw notification paints the texture of the current animation and frame. The
 * setters share this state: changes of animation or resource go through set_frame(), which keeps
 * the index in range, and _reset_timeout(), which gives the frame its full time again. The editor
 * methods describe the drawn rectangle and shape the property hints, and _bind_methods() makes it
 * all reachable by name.
 */
#include "scene/2d/animated_sprite.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "scene/resources/sprite_frames.h"

#include <cmath>

// The hint that shows a frame index, between the length and key hints; it
// has no published name.
static const PropertyHint PROPERTY_HINT_SPRITE_FRAME = PropertyHint(6);

// Seconds one frame lasts: a speed of 5 frames per second at scale 2 gives 1 / 10 = 0.1. A result
// of 0 means that the animation stands still.
float AnimatedSprite::_get_frame_duration() const {
	if (frames.is_null() || !frames->has_animation(animation)) {
		return 0;
	}
	const float rate = frames->get_animation_speed(animation) * speed_scale;
	// A non-finite rate (an infinite scale, a speed from a file) counts as 0.
	if (!(rate > 0) || !std::isfinite(rate)) {
		return 0;
	}
	return 1.0 / rate;
}

// Clearing is_over lets an animation that does not loop report its end once more.
void AnimatedSprite::_reset_timeout() {
	if (!playing) {
		return;
	}
	timeout = _get_frame_duration();
	is_over = false;
}

// Spends p_delta frame by frame, so a long delta can pass several frames. At 10 frames per second
// with timeout at 0.1, a delta of 0.25 moves on two frames and leaves 0.05 of the third's time.
void AnimatedSprite::_advance(float p_delta) {
	const CallOutScope call_out(this);
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0) {
		return;
	}
	const float rate = frames->get_animation_speed(animation) * speed_scale;
	if (!(rate > 0) || !std::isfinite(rate)) {
		return;
	}
	float remaining = p_delta;
	while (remaining > 0) {
		if (timeout <= 0) {
			timeout = _get_frame_duration();
			const int last = frames->get_frame_count(animation) - 1;
			if (!backwards && frame < last) {
				frame++;
			} else if (backwards && frame > 0) {
				frame--;
			} else if (frames->get_animation_loop(animation)) {
				// A looping animation reports its end at each wrap, one that does not loop only
				// once, until is_over is cleared.
				frame = backwards ? last : 0;
				emit_signal("animation_finished");
			} else {
				frame = backwards ? 0 : last;
				if (!is_over) {
					is_over = true;
					emit_signal("animation_finished");
				}
			}
			update();
			emit_signal("frame_changed");
		}
		// If a signal handler stops the animation by setting the speed scale to 0, timeout and so
		// the step are 0, and the check below ends the loop.
		const float step = MIN(timeout, remaining);
		const float before = remaining;
		remaining -= step;
		timeout -= step;
		// A frame shorter than the float step of the time left would never
		// use it up: stop when a step no longer reduces it.
		if (!(remaining < before)) {
			break;
		}
	}
}

void AnimatedSprite::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_INTERNAL_PROCESS: {
			_advance(get_process_delta_time());
		} break;
		case NOTIFICATION_DRAW: {
			if (frames.is_null() || frame < 0 || !frames->has_animation(animation)) {
				return;
			}
			Ref<Texture> texture = frames->get_frame(animation, frame);
			if (texture.is_null()) {
				return;
			}
			Ref<Texture> normal = frames->get_normal_frame(animation, frame);
			// Whole pixels: a centred odd size moves by the truncated half.
			const int width = int(texture->get_size().x);
			const int height = int(texture->get_size().y);
			Point2 position = offset;
			if (centered) {
				// The integer division drops the half pixel: a width of 65 moves the image by 32.
				position -= Point2(width / 2, height / 2);
			}
			ProjectSettings *ps = ProjectSettings::get_singleton();
			if (ps && ps->has_setting("rendering/quality/2d/use_pixel_snap") && bool(ps->get("rendering/quality/2d/use_pixel_snap"))) {
				position = position.floor();
			}
			Rect2 dst(position, Size2(width, height));
			// The flip travels as a negative size; the position stays that of the unflipped image.
			if (hflip) {
				dst.size.x = -dst.size.x;
			}
			if (vflip) {
				dst.size.y = -dst.size.y;
			}
			texture->draw_rect_region(get_canvas_item(), dst, Rect2(Vector2(), texture->get_size()), Color(1, 1, 1, 1), false, normal, true);
		} break;
	}
}

// Empty when there is no texture to show. A texture of size zero still gets one pixel, so that the
// rectangle is not empty.
Rect2 AnimatedSprite::_get_rect() const {
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0 || frame >= frames->get_frame_count(animation) || animation == StringName()) {
		return Rect2();
	}
	Ref<Texture> t = frames->get_frame(animation, frame);
	if (t.is_null()) {
		return Rect2();
	}
	Size2 size = t->get_size();
	Point2 position = offset;
	if (centered) {
		position -= size * 0.5;
	}
	if (size == Size2()) {
		size = Size2(1, 1);
	}
	return Rect2(position, size);
}

bool AnimatedSprite::_edit_use_rect() const {
	if (frames.is_null() || !frames->has_animation(animation) || frame < 0 || frame >= frames->get_frame_count(animation)) {
		return false;
	}
	return frames->get_frame(animation, frame).is_valid();
}

Dictionary AnimatedSprite::_edit_get_state() const {
	Dictionary state = Node2D::_edit_get_state();
	state["offset"] = offset;
	return state;
}

// Expects a state made by _edit_get_state(), with its "offset" entry.
void AnimatedSprite::_edit_set_state(const Dictionary &p_state) {
	Node2D::_edit_set_state(p_state);
	set_offset(p_state["offset"]);
}

// Moves the node to the pivot and the offset back by as much, so the image stays where it is. For
// an unrotated, unscaled node at (100, 50) with offset (0, 0), the pivot (10, 0) gives position
// (110, 50) and offset (-10, 0).
void AnimatedSprite::_edit_set_pivot(const Point2 &p_pivot) {
	set_offset(get_offset() - p_pivot);
	set_position(get_transform().xform(p_pivot));
}

void AnimatedSprite::_validate_property(PropertyInfo &r_property) const {
	if (frames.is_null()) {
		return;
	}
	if (r_property.name == "animation") {
		r_property.hint = PROPERTY_HINT_ENUM;
		List<StringName> names;
		frames->get_animation_list(&names);
		names.sort_custom<StringName::AlphCompare>();
		String hint;
		bool current_found = false;
		for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
			if (E != names.front()) {
				hint += ",";
			}
			hint += String(E->get());
			current_found = current_found || E->get() == animation;
		}
		// A current animation that the resource lacks goes first in the list, so the hint still
		// contains it: "run" with "idle" and "walk" present gives "run,idle,walk".
		if (!current_found) {
			hint = hint.empty() ? String(animation) : String(animation) + "," + hint;
		}
		r_property.hint_string = hint;
	}
	if (r_property.name == "frame") {
		r_property.hint = PROPERTY_HINT_SPRITE_FRAME;
		if (frames->has_animation(animation) && frames->get_frame_count(animation) > 1) {
			// Lowest, highest and step: 4 frames give "0,3,1".
			r_property.hint_string = "0," + itos(frames->get_frame_count(animation) - 1) + ",1";
		}
	}
}

// The old resource is disconnected first, or its changes would go on calling _res_changed() here.
void AnimatedSprite::set_sprite_frames(const Ref<SpriteFrames> &p_frames) {
	if (frames.is_valid()) {
		frames->disconnect("changed", this, "_res_changed");
	}
	frames = p_frames;
	if (frames.is_valid()) {
		frames->connect("changed", this, "_res_changed");
		// Setting the same index again clamps it to the new resource. Without one, set_frame()
		// does nothing, hence the direct 0 below.
		set_frame(frame);
	} else {
		frame = 0;
	}
	_reset_timeout();
	update();
	update_configuration_warning();
}

Ref<SpriteFrames> AnimatedSprite::get_sprite_frames() const {
	return frames;
}

// An edit may have removed frames; set_frame() pulls the index back into range.
void AnimatedSprite::_res_changed() {
	set_frame(frame);
	update();
}

// Ignored without a resource. With 4 frames, 9 becomes 3; an animation without frames gives -1
// first and then 0. Setting the current frame again neither restarts its time nor sends the
// signal.
void AnimatedSprite::set_frame(int p_frame) {
	if (frames.is_null()) {
		return;
	}
	if (frames->has_animation(animation)) {
		const int count = frames->get_frame_count(animation);
		if (p_frame >= count) {
			p_frame = count - 1;
		}
	}
	if (p_frame < 0) {
		p_frame = 0;
	}
	if (frame == p_frame) {
		return;
	}
	frame = p_frame;
	_reset_timeout();
	update();
	emit_signal("frame_changed");
}

void AnimatedSprite::set_speed_scale(float p_speed_scale) {
	// Must be taken before the scale changes: the time already spent on the frame is kept. With a
	// duration of 0.1 and 0.04 left, 0.06 has passed; at half the scale the duration is 0.2 and
	// 0.14 remain.
	const float elapsed = _get_frame_duration() - timeout;
	speed_scale = MAX(p_speed_scale, 0.0f);
	if (playing) {
		timeout = _get_frame_duration() - elapsed;
		is_over = false;
	}
}

void AnimatedSprite::set_animation(const StringName &p_animation) {
	if (animation == p_animation) {
		return;
	}
	animation = p_animation;
	// Needed besides set_frame(0), which returns early when the frame is already 0.
	_reset_timeout();
	set_frame(0);
	update();
}

void AnimatedSprite::_set_playing(bool p_playing) {
	if (playing == p_playing) {
		return;
	}
	playing = p_playing;
	_reset_timeout();
	set_process_internal(playing);
}

// An empty name keeps the current animation. If that is already playing, only the direction
// changes: neither the frame nor its time starts over.
void AnimatedSprite::play(const StringName &p_animation, bool p_backwards) {
	if (p_animation != StringName() && p_animation != animation) {
		animation = p_animation;
		_reset_timeout();
		set_frame(0);
		update();
	}
	backwards = p_backwards;
	if (!playing) {
		playing = true;
		_reset_timeout();
		set_process_internal(true);
	}
}

// Keeps the frame, so play() goes on from it, though with the frame's full time again.
void AnimatedSprite::stop() {
	if (playing) {
		playing = false;
		set_process_internal(false);
	}
}

void AnimatedSprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

void AnimatedSprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

// Unlike centring and the offset, a flip leaves the rectangle as it is, so a redraw is enough.
void AnimatedSprite::set_flip_h(bool p_flip) {
	hflip = p_flip;
	update();
}

void AnimatedSprite::set_flip_v(bool p_flip) {
	vflip = p_flip;
	update();
}

void AnimatedSprite::_bind_methods() {
	ClassDB::bind_method("set_sprite_frames", &AnimatedSprite::set_sprite_frames);
	ClassDB::bind_method("get_sprite_frames", &AnimatedSprite::get_sprite_frames);
	ClassDB::bind_method("set_animation", &AnimatedSprite::set_animation);
	ClassDB::bind_method("get_animation", &AnimatedSprite::get_animation);
	ClassDB::bind_method("_set_playing", &AnimatedSprite::_set_playing);
	ClassDB::bind_method("_is_playing", &AnimatedSprite::_is_playing);
	ClassDB::bind_method("play", &AnimatedSprite::play, StringName(), false);
	ClassDB::bind_method("stop", &AnimatedSprite::stop);
	ClassDB::bind_method("is_playing", &AnimatedSprite::is_playing);
	ClassDB::bind_method("set_centered", &AnimatedSprite::set_centered);
	ClassDB::bind_method("is_centered", &AnimatedSprite::is_centered);
	ClassDB::bind_method("set_offset", &AnimatedSprite::set_offset);
	ClassDB::bind_method("get_offset", &AnimatedSprite::get_offset);
	ClassDB::bind_method("set_flip_h", &AnimatedSprite::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &AnimatedSprite::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &AnimatedSprite::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &AnimatedSprite::is_flipped_v);
	ClassDB::bind_method("set_frame", &AnimatedSprite::set_frame);
	ClassDB::bind_method("get_frame", &AnimatedSprite::get_frame);
	ClassDB::bind_method("set_speed_scale", &AnimatedSprite::set_speed_scale);
	ClassDB::bind_method("get_speed_scale", &AnimatedSprite::get_speed_scale);
	// Bound because the "changed" signal is connected to this method by its name.
	ClassDB::bind_method("_res_changed", &AnimatedSprite::_res_changed);

	ADD_SIGNAL(MethodInfo("frame_changed"));
	ADD_SIGNAL(MethodInfo("animation_finished"));

	// The resource and the animation come before the frame: set_frame() drops a value while there
	// is no resource and clamps it to the current animation, so setting the properties in this
	// order keeps the index.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "frames", PROPERTY_HINT_RESOURCE_TYPE, "SpriteFrames"), "set_sprite_frames", "get_sprite_frames");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "animation"), "set_animation", "get_animation");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame", PROPERTY_HINT_SPRITE_FRAME), "set_frame", "get_frame");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing"), "_set_playing", "_is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
}

AnimatedSprite::AnimatedSprite() {
}

AnimatedSprite::~AnimatedSprite() {
}
