/*
 * Draws the texture on each draw notification, working out the target rectangle, and in the
 * covered mode the source region too, from the stretch mode and the sizes of control and texture.
 * The setters store a value and ask for a redraw; those that can alter the minimum size announce
 * that as well. Without a texture nothing is drawn and the minimum size is zero.
 */
#include "scene/gui/texture_rect.h"

#include "core/class_db.h"

void TextureRect::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	const Size2 size = get_size();
	const Size2 tsize = texture->get_size();
	switch (stretch_mode) {
		case STRETCH_SCALE_ON_EXPAND:
			draw_texture_rect(texture, Rect2(Point2(), expand ? size : tsize), false);
			break;
		case STRETCH_SCALE:
			draw_texture_rect(texture, Rect2(Point2(), size), false);
			break;
		case STRETCH_TILE:
			draw_texture_rect(texture, Rect2(Point2(), size), true);
			break;
		case STRETCH_KEEP:
			draw_texture_rect(texture, Rect2(Point2(), tsize), false);
			break;
		case STRETCH_KEEP_CENTERED:
			// The offset turns negative for a texture larger than the control, which then
			// overhangs equally on opposite sides.
			draw_texture_rect(texture, Rect2((size - tsize) * 0.5, tsize), false);
			break;
		case STRETCH_KEEP_ASPECT:
		case STRETCH_KEEP_ASPECT_CENTERED: {
			const int tw = texture->get_width();
			const int th = texture->get_height();
			// An empty texture has no aspect to keep.
			if (tw <= 0 || th <= 0) {
				break;
			}
			// Fits to the full height first, and to the full width only if that comes out too
			// wide: a 200x100 texture in a 100x100 control gives width 200, then 100x50, centred
			// at y 25.
			int width = int(size.y * tw / th);
			int height = int(size.y);
			if (width > size.x) {
				width = int(size.x);
				height = th * width / tw;
			}
			Point2 ofs;
			if (stretch_mode == STRETCH_KEEP_ASPECT_CENTERED) {
				ofs.x = int((size.x - width) * 0.5);
				ofs.y = int((size.y - height) * 0.5);
			}
			draw_texture_rect(texture, Rect2(ofs, Size2(width, height)), false);
		} break;
		case STRETCH_KEEP_ASPECT_COVERED: {
			if (tsize.x <= 0 || tsize.y <= 0) {
				break;
			}
			const float scale = MAX(size.x / tsize.x, size.y / tsize.y);
			if (!(scale > 0)) {
				break; // An empty control shows no part of the texture.
			}
			const Size2 scaled = tsize * scale;
			// The region is in texture pixels, hence the division by scale: a 100x50 texture in a
			// 100x100 control has scale 2 and shows its 50x50 region at (25, 0).
			const Point2 ofs = ((scaled - size) / scale).abs() / 2;
			draw_texture_rect_region(texture, Rect2(Point2(), size), Rect2(ofs, size / scale), Color(1, 1, 1), false, Ref<Texture>(), false);
		} break;
	}
}

Size2 TextureRect::get_minimum_size() const {
	if (!expand && texture.is_valid()) {
		return texture->get_size();
	}
	return Size2();
}

void TextureRect::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
	minimum_size_changed();
}

void TextureRect::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

void TextureRect::set_stretch_mode(StretchMode p_mode) {
	stretch_mode = p_mode;
	// get_minimum_size() does not read the mode, so no size change is announced.
	update();
}

void TextureRect::_bind_methods() {
	ClassDB::bind_method("set_texture", &TextureRect::set_texture);
	ClassDB::bind_method("get_texture", &TextureRect::get_texture);
	ClassDB::bind_method("set_expand", &TextureRect::set_expand);
	ClassDB::bind_method("has_expand", &TextureRect::has_expand);
	ClassDB::bind_method("set_stretch_mode", &TextureRect::set_stretch_mode);
	ClassDB::bind_method("get_stretch_mode", &TextureRect::get_stretch_mode);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
	// The hint names entries by position, so their order must match StretchMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_mode", PROPERTY_HINT_ENUM, "Scale On Expand (Compat),Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered"), "set_stretch_mode", "get_stretch_mode");

	BIND_ENUM_CONSTANT(STRETCH_SCALE_ON_EXPAND);
	BIND_ENUM_CONSTANT(STRETCH_SCALE);
	BIND_ENUM_CONSTANT(STRETCH_TILE);
	BIND_ENUM_CONSTANT(STRETCH_KEEP);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_COVERED);
}

TextureRect::TextureRect() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

TextureRect::~TextureRect() {
}
