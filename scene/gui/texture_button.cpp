/*
 * Draws a button from the texture that fits its current state and decides which points of it take
 * the mouse. On a draw notification, _notification picks the texture, works out its place under
 * the stretch mode and keeps that layout in _position_rect, _texture_region and _tile. has_point
 * reads the same three fields to carry a mouse position back onto the click mask, so a new size or
 * stretch mode reaches the hit test only after the next redraw. Without a click mask the layout
 * plays no part in the hit test.
 */
#include "scene/gui/texture_button.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/texture.h"

#include <cmath>

// Picks the texture by draw mode, falling back when the wanted one is not set. The last resort is
// normal, which may itself be null, so the caller has to check the result.
Ref<Texture> TextureButton::_texture_for_state() const {
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			return normal;
		case DRAW_PRESSED:
		case DRAW_HOVER_PRESSED:
			if (pressed.is_valid()) {
				return pressed;
			}
			// Without a pressed texture the hover one at least sets the button apart from its
			// resting look.
			return hover.is_valid() ? hover : normal;
		case DRAW_HOVER:
			if (hover.is_valid()) {
				return hover;
			}
			// A toggled button under the mouse keeps its pressed look.
			return pressed.is_valid() && is_pressed() ? pressed : normal;
		case DRAW_DISABLED:
			return disabled.is_valid() ? disabled : normal;
	}
	return normal;
}

// With expand on, the texture may shrink to any size, so it sets no minimum. Otherwise the first
// one set among normal, pressed, hover and the click mask decides; the disabled and focused
// textures are not asked.
Size2 TextureButton::get_minimum_size() const {
	Size2 size;
	if (expand) {
		size = Control::get_minimum_size();
	} else if (normal.is_valid()) {
		size = normal->get_size();
	} else if (pressed.is_valid()) {
		size = pressed->get_size();
	} else if (hover.is_valid()) {
		size = hover->get_size();
	} else if (click_mask.is_valid()) {
		size = click_mask->get_size();
	}
	return size.abs();
}

// Maps a point from button coordinates to mask pixels by undoing the layout of the last draw, then
// reads the mask's bit there.
bool TextureButton::has_point(const Point2 &p_point) const {
	if (click_mask.is_null()) {
		return Control::has_point(p_point);
	}
	const Size2 mask = click_mask->get_size();
	// An empty mask has no bit to read, and its size is a divisor below.
	if (mask.x <= 0 || mask.y <= 0) {
		return false;
	}
	Point2 p = p_point;
	Rect2 test(Point2(), mask);
	const Rect2 &r = _position_rect;
	// When nothing was drawn the rectangle has no area and cannot be divided by; the point is then
	// tested against the mask at its own size, from the button's top left corner.
	if (r.size.x > 0 && r.size.y > 0) {
		if (_tile) {
			if (r.has_point(p)) {
				const int columns = int(Math::ceil(r.size.x / mask.x));
				const int rows = int(Math::ceil(r.size.y / mask.y));
				// Each tile repeats the mask, so whole tiles are taken off the point. With a mask
				// 16 wide and a button 40 wide there are 3 columns; x = 35 lies in column 2 and
				// becomes 35 - 32 = 3.
				const int col = int(p.x / mask.x) % columns;
				const int row = int(p.y / mask.y) % rows;
				p = Point2(p.x - mask.x * col, p.y - mask.y * row);
			}
		} else {
			Point2 o = r.position;
			// Mask pixels per button pixel on each axis: a mask 64 wide shown 128 wide gives 0.5.
			Size2 k(mask.x / r.size.x, mask.y / r.size.y);
			if (stretch_mode == STRETCH_KEEP_ASPECT_COVERED) {
				// Covering scales both axes alike and cuts off the excess, so the smaller factor
				// holds for both and the origin moves back by the cut part. A 64x64 image on a
				// 128x64 button has its region at y = 16 and m = 0.5; the origin's y becomes -32,
				// and the point (0, 0) maps to (0, 16).
				const float m = MIN(k.x, k.y);
				k = Size2(m, m);
				o -= _texture_region.position / m;
			}
			p = (p - o) * k;
			// Only the part of the image that was shown can be hit, so the cut-off part is left
			// out of the test.
			test = Rect2(MAX(0, _texture_region.position.x), MAX(0, _texture_region.position.y), MIN(mask.x, _texture_region.size.x), MIN(mask.y, _texture_region.size.y));
		}
	}
	if (!test.has_point(p)) {
		return false;
	}
	// The test rectangle never starts below 0, so the cast to int rounds down as a pixel index
	// needs.
	return click_mask->get_bit(Point2(int(p.x), int(p.y)));
}

void TextureButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const Ref<Texture> texture = _texture_for_state();
	const Size2 ts = texture.is_valid() ? texture->get_size() : Size2();
	const Size2 size = get_size();
	// The aspect modes divide by the texture's size (and covering by the
	// button's): without area there is no aspect, and nothing is drawn, as
	// for a state without a texture.
	const bool aspect = expand && (stretch_mode == STRETCH_KEEP_ASPECT || stretch_mode == STRETCH_KEEP_ASPECT_CENTERED || stretch_mode == STRETCH_KEEP_ASPECT_COVERED);
	// Worked out before any drawing, since the branches below divide by these sizes without
	// checking them again.
	const bool no_aspect = aspect && (ts.x <= 0 || ts.y <= 0 || (stretch_mode == STRETCH_KEEP_ASPECT_COVERED && (size.x <= 0 || size.y <= 0)));
	if (texture.is_valid() && !no_aspect) {
		Point2 offset;
		Size2 shown = ts;
		// The whole texture is shown unless the covering mode narrows the region below. The tile
		// flag is reset too, so that an earlier tiled draw does not mislead has_point.
		_texture_region = Rect2(Point2(), ts);
		_tile = false;
		// Without expand the stretch mode is ignored: the texture is drawn at its own size from
		// the top left corner.
		if (expand) {
			switch (stretch_mode) {
				case STRETCH_KEEP:
					break;
				case STRETCH_SCALE:
					shown = size;
					break;
				case STRETCH_TILE:
					shown = size;
					_tile = true;
					break;
				case STRETCH_KEEP_CENTERED:
					offset = (size - ts) * 0.5f;
					break;
				case STRETCH_KEEP_ASPECT_CENTERED:
				case STRETCH_KEEP_ASPECT: {
					// Full height is tried first, and full width if that comes out too wide. A
					// 200x50 texture on a 100x100 button would be 400 wide, so it becomes 100x25;
					// centred, it starts at y = 37.5. The product with the float size comes first,
					// so no integer division takes place.
					float w = size.y * int(ts.x) / int(ts.y);
					float h = size.y;
					if (w > size.x) {
						w = size.x;
						h = size.x * int(ts.y) / int(ts.x);
					}
					shown = Size2(w, h);
					if (stretch_mode == STRETCH_KEEP_ASPECT_CENTERED) {
						offset = (size - shown) * 0.5f;
					}
				} break;
				case STRETCH_KEEP_ASPECT_COVERED: {
					shown = size;
					// The larger scale fills both axes, and the overhang is cut equally from both
					// sides. A 50x50 texture on a 100x50 button gets s = 2 and shows the region at
					// (0, 12.5) of size 50x25.
					const float s = MAX(size.x / ts.x, size.y / ts.y);
					_texture_region = Rect2(std::fabs(ts.x * s - size.x) / s * 0.5f, std::fabs(ts.y * s - size.y) / s * 0.5f, size.x / s, size.y / s);
				} break;
			}
		}
		_position_rect = Rect2(offset, shown);
		if (_tile) {
			draw_texture_rect(texture, _position_rect, true);
		} else {
			draw_texture_rect_region(texture, _position_rect, _texture_region, Color(1, 1, 1), false, Ref<Texture>(), false);
		}
	} else {
		// An empty rectangle tells has_point that there is no layout to undo.
		_position_rect = Rect2();
	}
	// Drawn last, over the state's texture, and stretched over the rectangle that texture received
	// rather than over the whole button.
	if (has_focus() && focused.is_valid()) {
		draw_texture_rect(focused, _position_rect, false);
	}
}

// The normal texture comes first in get_minimum_size, so a new one can change the layout around
// the button as well as its look.
void TextureButton::set_normal_texture(const Ref<Texture> &p_texture) {
	normal = p_texture;
	update();
	minimum_size_changed();
}

void TextureButton::set_pressed_texture(const Ref<Texture> &p_texture) {
	pressed = p_texture;
	update();
}

void TextureButton::set_hover_texture(const Ref<Texture> &p_texture) {
	hover = p_texture;
	update();
}

void TextureButton::set_disabled_texture(const Ref<Texture> &p_texture) {
	disabled = p_texture;
	update();
}

void TextureButton::set_focused_texture(const Ref<Texture> &p_texture) {
	focused = p_texture;
}

// has_point reads the mask on every call, so a new one counts at once, without waiting for the
// redraw.
void TextureButton::set_click_mask(const Ref<BitMap> &p_mask) {
	click_mask = p_mask;
	update();
}

Ref<Texture> TextureButton::get_normal_texture() const {
	return normal;
}

Ref<Texture> TextureButton::get_pressed_texture() const {
	return pressed;
}

Ref<Texture> TextureButton::get_hover_texture() const {
	return hover;
}

Ref<Texture> TextureButton::get_disabled_texture() const {
	return disabled;
}

Ref<Texture> TextureButton::get_focused_texture() const {
	return focused;
}

Ref<BitMap> TextureButton::get_click_mask() const {
	return click_mask;
}

// Switches get_minimum_size between the textures' size and the plain control's, hence the notice
// to the layout.
void TextureButton::set_expand(bool p_expand) {
	expand = p_expand;
	minimum_size_changed();
	update();
}

void TextureButton::set_stretch_mode(StretchMode p_mode) {
	stretch_mode = p_mode;
	update();
}

void TextureButton::_bind_methods() {
	ClassDB::bind_method("set_normal_texture", &TextureButton::set_normal_texture);
	ClassDB::bind_method("set_pressed_texture", &TextureButton::set_pressed_texture);
	ClassDB::bind_method("set_hover_texture", &TextureButton::set_hover_texture);
	ClassDB::bind_method("set_disabled_texture", &TextureButton::set_disabled_texture);
	ClassDB::bind_method("set_focused_texture", &TextureButton::set_focused_texture);
	ClassDB::bind_method("set_click_mask", &TextureButton::set_click_mask);
	ClassDB::bind_method("set_expand", &TextureButton::set_expand);
	ClassDB::bind_method("set_stretch_mode", &TextureButton::set_stretch_mode);
	ClassDB::bind_method("get_normal_texture", &TextureButton::get_normal_texture);
	ClassDB::bind_method("get_pressed_texture", &TextureButton::get_pressed_texture);
	ClassDB::bind_method("get_hover_texture", &TextureButton::get_hover_texture);
	ClassDB::bind_method("get_disabled_texture", &TextureButton::get_disabled_texture);
	ClassDB::bind_method("get_focused_texture", &TextureButton::get_focused_texture);
	ClassDB::bind_method("get_click_mask", &TextureButton::get_click_mask);
	ClassDB::bind_method("get_expand", &TextureButton::get_expand);
	ClassDB::bind_method("get_stretch_mode", &TextureButton::get_stretch_mode);

	ADD_GROUP("Textures", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_texture", "get_normal_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_pressed_texture", "get_pressed_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_hover", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_hover_texture", "get_hover_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_disabled", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_disabled_texture", "get_disabled_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_focused", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_focused_texture", "get_focused_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_click_mask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap"), "set_click_mask", "get_click_mask");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand"), "set_expand", "get_expand");
	// The names in the hint stand for the values 0 to 6, so they must keep the order of
	// StretchMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_mode", PROPERTY_HINT_ENUM, "Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered"), "set_stretch_mode", "get_stretch_mode");

	BIND_ENUM_CONSTANT(STRETCH_SCALE);
	BIND_ENUM_CONSTANT(STRETCH_TILE);
	BIND_ENUM_CONSTANT(STRETCH_KEEP);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_COVERED);
}
