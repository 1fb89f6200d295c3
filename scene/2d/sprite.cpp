/*
 * Turns a texture, sheet counts, region, offset and flips into a source and a destination
 * rectangle, and sends them off to be drawn on the draw notification. _get_rects computes both
 * rectangles; the redraw keeps its result in the draw_ members, while is_pixel_opaque calls it
 * afresh and follows the mapping backwards from a local point to a texel. A setter that changes an
 * input of the rectangles calls _rects_changed, and a new input needs the same call, or the redraw
 * goes on using the old rectangles. get_rect works out the bounds separately, in whole texels.
 */
#include "scene/2d/sprite.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/prefetch.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

#include <cmath>

// The frame's hint: a range over the sheet's cells, filled in per sprite.
static const PropertyHint HINT_SPRITE_FRAME = PropertyHint(6);

// A region read from a file may hold NaN or values past the integer range.
static int _truncate(real_t p_value) {
	return Math::truncate_to_int(p_value);
}

// Without a region the texture is dereferenced, so callers test it for null first. Example: a
// 128x64 texture with hframes 4, vframes 2 and frame 6 has cells of 32x32; column 6 % 4 = 2 and
// row 6 / 4 = 1 give the source (64, 32) sized 32x32. Centred with no offset, the destination
// starts at (-16, -16).
void Sprite::_get_rects(Rect2 &r_src_rect, Rect2 &r_dst_rect, bool &r_filter_clip) const {
	Rect2 base_rect;
	if (region) {
		r_filter_clip = region_filter_clip;
		base_rect = region_rect;
	} else {
		r_filter_clip = false;
		base_rect = Rect2(0, 0, texture->get_width(), texture->get_height());
	}

	// A whole-texture frame is the common case: dividing by one changes
	// nothing, and the divisions are the slowest steps here.
	const bool one_column = hframes == 1;
	const Size2 frame_size = (one_column && vframes == 1) ? base_rect.size : base_rect.size / Size2(hframes, vframes);
	// The row comes from the column count alone, so a frame past the sheet
	// reads below its last row.
	const Point2 frame_offset = Point2(one_column ? 0 : frame % hframes, one_column ? frame : frame / hframes) * frame_size;

	r_src_rect.size = frame_size;
	// Cells are counted from the region's corner: a region at (10, 20) with a frame offset of (64,
	// 32) reads from (74, 52).
	r_src_rect.position = base_rect.position + frame_offset;

	Point2 dest_offset = offset;
	if (centered) {
		dest_offset -= frame_size / 2;
	}
	// Snapping follows centring because halving an odd size is what leaves a half unit: 33 / 2
	// gives -16.5, floored to -17.
	if (_pixel_snap()) {
		dest_offset = dest_offset.floor();
	}

	r_dst_rect = Rect2(dest_offset, frame_size);
	// A negative size marks a mirrored axis, while the position stays where it was.
	// is_pixel_opaque has to undo this with abs() before it compares.
	if (hflip) {
		r_dst_rect.size.x = -r_dst_rect.size.x;
	}
	if (vflip) {
		r_dst_rect.size.y = -r_dst_rect.size.y;
	}
}

// Without an Engine singleton, snapping counts as off.
bool Sprite::_pixel_snap() {
	return Engine::get_singleton() && Engine::get_singleton()->get_use_pixel_snap();
}

// Asks early for the members a redraw reads. Both hints are measured from texture, so they depend
// on the header keeping those members together: a field moved out of that block is no longer
// covered.
void Sprite::_prefetch_draw_state() const {
	// Node2D reads nothing more when drawn.
	_prefetch_item_state();
	const char *fields = reinterpret_cast<const char *>(&texture);
	prefetch_hint(fields);
	prefetch_hint(fields + 56);
}

void Sprite::_notification(int p_what) {
	// Leaving here on a null texture is what lets the code below, and _get_rects, dereference it.
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	// A region ignores the texture's size. An image texture's is read without
	// the two virtual calls.
	uint64_t texture_size = 0;
	if (!region) {
		if (draw_image_texture) {
			// The static_cast rests on draw_image_texture, which set_texture sets from a cast_to
			// on this same texture. The two must change together. Naming ImageTexture:: in the
			// calls bypasses virtual dispatch.
			const ImageTexture *image = static_cast<const ImageTexture *>(texture.ptr());
			texture_size = _size_word(image->ImageTexture::get_width(), image->ImageTexture::get_height());
		} else {
			texture_size = _size_word(texture->get_width(), texture->get_height());
		}
	}
	const bool pixel_snap = _pixel_snap();
	// With a region the size word stays 0 on every redraw, so a texture that changes size does not
	// force new rectangles then. Switching the region on or off clears the flag, so a 0 from
	// region mode is not mistaken for a real size.
	if (!draw_rects_valid || texture_size != draw_texture_size || pixel_snap != draw_pixel_snap) {
		_get_rects(draw_src_rect, draw_dst_rect, draw_filter_clip);
		draw_texture_size = texture_size;
		draw_pixel_snap = pixel_snap;
		draw_rects_valid = true;
	}
	// An image texture's region is one server command: sent from here it
	// spares every sprite's redraw a virtual call of eight arguments. Other
	// textures (atlases, proxies, streams) draw themselves.
	if (!draw_image_texture) {
		texture->draw_rect_region(get_canvas_item(), draw_dst_rect, draw_src_rect, Color(1, 1, 1), false, normal_map, draw_filter_clip);
		return;
	}
	RID texture_rid;
	// When no region id is available, nothing is drawn in this pass.
	if (static_cast<const ImageTexture *>(texture.ptr())->get_region_rid(texture_rid)) {
		const RID normal_rid = normal_map.is_valid() ? normal_map->get_rid() : RID();
		DodazoRuzudu::get_singleton()->canvas_item_add_texture_rect_region(get_canvas_item(), draw_dst_rect, texture_rid, draw_src_rect, Color(1, 1, 1), false, normal_rid, draw_filter_clip);
	}
}

void Sprite::_changed_callback(Object *p_changed, const char *p_prop) {
	// Only the texture is watched; its changes may alter the picture.
	if (texture.is_valid() && texture.ptr() == p_changed) {
		update();
	}
}

void Sprite::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "frame") {
		r_property.hint = HINT_SPRITE_FRAME;
		// The last valid frame is the cell count less one: 4 columns by 2 rows give "0,7,1". The
		// product is taken in 64 bits because two large counts can exceed an int.
		r_property.hint_string = "0," + itos(int64_t(vframes) * hframes - 1) + ",1";
	}
}

Dictionary Sprite::_edit_get_state() const {
	Dictionary state = Node2D::_edit_get_state();
	state["offset"] = offset;
	return state;
}

void Sprite::_edit_set_state(const Dictionary &p_state) {
	Node2D::_edit_set_state(p_state);
	set_offset(p_state["offset"]);
}

// Moves the node's origin to the given local point while the picture stays in place: the offset
// gives up exactly what the position gains. With no rotation or scale, position (100, 50), offset
// (0, 0) and pivot (10, 0) become position (110, 50) and offset (-10, 0).
void Sprite::_edit_set_pivot(const Point2 &p_pivot) {
	set_offset(get_offset() - p_pivot);
	set_position(get_transform().xform(p_pivot));
}

bool Sprite::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return is_pixel_opaque(p_point);
}

bool Sprite::is_pixel_opaque(const Point2 &p_point) const {
	if (texture.is_null()) {
		return false;
	}

	Rect2 src_rect, dst_rect;
	bool filter_clip;
	_get_rects(src_rect, dst_rect, filter_clip);
	dst_rect.size = dst_rect.size.abs();

	// Half-open on both axes, so a zero-size rectangle holds nothing.
	if (!(p_point.x >= dst_rect.position.x && p_point.x < dst_rect.position.x + dst_rect.size.x &&
				p_point.y >= dst_rect.position.y && p_point.y < dst_rect.position.y + dst_rect.size.y)) {
		return false;
	}

	// Turns the point into a 0 to 1 fraction of the drawn rectangle. The half-open test above has
	// already turned away zero sizes, so this does not divide by zero. Example: a centred 64x32
	// texture starts at (-32, -16), so the point (-22, 0) gives x = 10 / 64 = 0.15625 and texel
	// 10, or texel 54 when flipped horizontally.
	Vector2 q = (p_point - dst_rect.position) / dst_rect.size;
	if (hflip) {
		q.x = 1.0f - q.x;
	}
	if (vflip) {
		q.y = 1.0f - q.y;
	}
	q = q * src_rect.size + src_rect.position;

	const Size2 texture_size = texture->get_size();
	const uint32_t flags = texture->get_flags();
	// A region may reach past the texture, and the lookup then follows the texture's repeat mode.
	// At width 64, x = 70 wraps to 6; with mirrored repeat, 70 / 64 truncates to tile 1, which is
	// odd, so it reads 64 - 6 - 1 = 57. The tile number must be taken before fmod discards it.
	if (flags & Texture::FLAG_REPEAT) {
		int mirror_x = 0;
		int mirror_y = 0;
		if (flags & Texture::FLAG_MIRRORED_REPEAT) {
			mirror_x = _truncate(q.x / texture_size.x);
			mirror_y = _truncate(q.y / texture_size.y);
		}
		q.x = std::fmod(q.x, texture_size.x);
		q.y = std::fmod(q.y, texture_size.y);
		// A negative odd tile count leaves -1 here and is not mirrored.
		if (mirror_x % 2 == 1) {
			q.x = texture_size.x - q.x - 1;
		}
		if (mirror_y % 2 == 1) {
			q.y = texture_size.y - q.y - 1;
		}
	} else {
		// Without repeat, positions past the right or lower edge read the last texel.
		q.x = MIN(q.x, texture_size.x - 1);
		q.y = MIN(q.y, texture_size.y - 1);
	}

	return texture->is_pixel_opaque(_truncate(q.x), _truncate(q.y));
}

Rect2 Sprite::get_rect() const {
	if (texture.is_null()) {
		return Rect2(0, 0, 1, 1);
	}

	// Whole texels: an odd cell size gives a half-unit origin when centred.
	int sx, sy;
	if (region) {
		sx = _truncate(region_rect.size.x);
		sy = _truncate(region_rect.size.y);
	} else {
		const Size2 size = texture->get_size();
		sx = int(size.x);
		sy = int(size.y);
	}
	// Integer division drops the remainder, so a 33 wide texture in 2 columns reports 16 here,
	// while _get_rects draws 16.5.
	sx /= hframes;
	sy /= vframes;

	Point2 origin = offset;
	if (centered) {
		origin -= Size2(sx * 0.5f, sy * 0.5f);
	}
	// The unit size stands in only when both sides are zero, and the origin was already centred on
	// the zero size.
	if (sx == 0 && sy == 0) {
		sx = 1;
		sy = 1;
	}
	return Rect2(origin, Size2(sx, sy));
}

void Sprite::set_texture(const Ref<Texture> &p_texture) {
	const CallOutScope call_out(this);
	if (p_texture == texture) {
		return;
	}
	_rects_changed();
	// The old texture must drop this sprite before the reference is replaced, or it would go on
	// notifying a sprite that no longer shows it.
	if (texture.is_valid()) {
		texture->remove_change_receptor(this);
	}
	texture = p_texture;
	draw_image_texture = Object::cast_to<ImageTexture>(texture.ptr()) != nullptr;
	if (texture.is_valid()) {
		texture->add_change_receptor(this);
	}
	update();
	emit_signal("texture_changed");
	item_rect_changed();
}

// The normal map does not enter the rectangles, so the cached ones stay valid.
void Sprite::set_normal_map(const Ref<Texture> &p_texture) {
	normal_map = p_texture;
	update();
}

void Sprite::set_centered(bool p_center) {
	_rects_changed();
	centered = p_center;
	update();
	item_rect_changed();
}

void Sprite::set_offset(const Point2 &p_offset) {
	_rects_changed();
	offset = p_offset;
	update();
	item_rect_changed();
}

void Sprite::set_flip_h(bool p_flip) {
	_rects_changed();
	hflip = p_flip;
	update();
}

void Sprite::set_flip_v(bool p_flip) {
	_rects_changed();
	vflip = p_flip;
	update();
}

void Sprite::set_region(bool p_region) {
	if (p_region == region) {
		return;
	}
	_rects_changed();
	region = p_region;
	update();
}

void Sprite::set_region_rect(const Rect2 &p_region_rect) {
	if (region_rect == p_region_rect) {
		return;
	}
	_rects_changed();
	region_rect = p_region_rect;
	if (region) {
		item_rect_changed();
	}
}

// The clip flag is cached together with the rectangles, which is why it has to clear them too.
void Sprite::set_region_filter_clip(bool p_enable) {
	_rects_changed();
	region_filter_clip = p_enable;
	update();
}

void Sprite::set_frame(int p_frame) {
	// The cell count in 64 bits, as both counts may come from a file or a
	// script; named as the member so that the report reads the same.
	const int64_t vframes = this->vframes;
	FAIL_INDEX(p_frame, vframes * hframes);
	_rects_changed();
	// The item rectangle is announced only for a different frame, but frame_changed is emitted for
	// any accepted one, even the current one.
	if (frame != p_frame) {
		item_rect_changed();
	}
	frame = p_frame;
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void Sprite::set_vframes(int p_amount) {
	// Counts below one are refused because _get_rects and get_rect divide by them.
	FAIL_IF(p_amount < 1);
	_rects_changed();
	vframes = p_amount;
	update();
	item_rect_changed();
}

void Sprite::set_hframes(int p_amount) {
	FAIL_IF(p_amount < 1);
	_rects_changed();
	hframes = p_amount;
	update();
	item_rect_changed();
}

void Sprite::_bind_methods() {
	ClassDB::bind_method("set_texture", &Sprite::set_texture);
	ClassDB::bind_method("get_texture", &Sprite::get_texture);
	ClassDB::bind_method("set_normal_map", &Sprite::set_normal_map);
	ClassDB::bind_method("get_normal_map", &Sprite::get_normal_map);
	ClassDB::bind_method("set_centered", &Sprite::set_centered);
	ClassDB::bind_method("is_centered", &Sprite::is_centered);
	ClassDB::bind_method("set_offset", &Sprite::set_offset);
	ClassDB::bind_method("get_offset", &Sprite::get_offset);
	ClassDB::bind_method("set_flip_h", &Sprite::set_flip_h);
	ClassDB::bind_method("is_flipped_h", &Sprite::is_flipped_h);
	ClassDB::bind_method("set_flip_v", &Sprite::set_flip_v);
	ClassDB::bind_method("is_flipped_v", &Sprite::is_flipped_v);
	ClassDB::bind_method("set_region", &Sprite::set_region);
	ClassDB::bind_method("is_region", &Sprite::is_region);
	ClassDB::bind_method("is_pixel_opaque", &Sprite::is_pixel_opaque);
	ClassDB::bind_method("set_region_rect", &Sprite::set_region_rect);
	ClassDB::bind_method("get_region_rect", &Sprite::get_region_rect);
	ClassDB::bind_method("set_region_filter_clip", &Sprite::set_region_filter_clip);
	ClassDB::bind_method("is_region_filter_clip_enabled", &Sprite::is_region_filter_clip_enabled);
	ClassDB::bind_method("set_frame", &Sprite::set_frame);
	ClassDB::bind_method("get_frame", &Sprite::get_frame);
	ClassDB::bind_method("set_vframes", &Sprite::set_vframes);
	ClassDB::bind_method("get_vframes", &Sprite::get_vframes);
	ClassDB::bind_method("set_hframes", &Sprite::set_hframes);
	ClassDB::bind_method("get_hframes", &Sprite::get_hframes);
	ClassDB::bind_method("get_rect", &Sprite::get_rect);

	ADD_SIGNAL(MethodInfo("frame_changed"));
	ADD_SIGNAL(MethodInfo("texture_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
	ADD_GROUP("Offset", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered"), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h"), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v"), "set_flip_v", "is_flipped_v");
	ADD_GROUP("Animation", "");
	// Both counts are registered ahead of frame because set_frame checks against the counts in
	// force: at the default 1x1, a frame of 5 would be refused.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "vframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_vframes", "get_vframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hframes", PROPERTY_HINT_RANGE, "1,16384,1"), "set_hframes", "get_hframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame", HINT_SPRITE_FRAME), "set_frame", "get_frame");
	ADD_GROUP("Region", "region_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_enabled"), "set_region", "is_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_filter_clip"), "set_region_filter_clip", "is_region_filter_clip_enabled");
}

Sprite::~Sprite() {
	// The texture can outlive the sprite, so it must not keep a pointer to it.
	if (texture.is_valid()) {
		texture->remove_change_receptor(this);
	}
}
