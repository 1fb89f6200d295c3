#include "scene/resources/style_box.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "scene/2d/canvas_item.h"
#include "servers/visual_server.h"

// Sides a box keeps: left, top, right, bottom.
static const int SIDE_COUNT = 4;

StyleBox::StyleBox() {
	for (int i = 0; i < SIDE_COUNT; i++) {
		margin[i] = -1;
	}
}

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	FAIL_INDEX((int)p_margin, 4);
	margin[p_margin] = p_value;
	emit_changed();
}

float StyleBox::get_default_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return margin[p_margin];
}

float StyleBox::get_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	if (margin[p_margin] < 0) {
		return get_style_margin(p_margin);
	}
	return margin[p_margin];
}

CanvasItem *StyleBox::get_current_item_drawn() const {
	return CanvasItem::get_current_item_drawn();
}

Size2 StyleBox::get_minimum_size() const {
	return Size2(get_margin(MARGIN_LEFT) + get_margin(MARGIN_RIGHT), get_margin(MARGIN_TOP) + get_margin(MARGIN_BOTTOM));
}

Point2 StyleBox::get_offset() const {
	return Point2(get_margin(MARGIN_LEFT), get_margin(MARGIN_TOP));
}

void StyleBox::_bind_methods() {
	ClassDB::bind_method("test_mask", &StyleBox::test_mask);
	ClassDB::bind_method("set_default_margin", &StyleBox::set_default_margin);
	ClassDB::bind_method("get_default_margin", &StyleBox::get_default_margin);
	ClassDB::bind_method("get_margin", &StyleBox::get_margin);
	ClassDB::bind_method("get_minimum_size", &StyleBox::get_minimum_size);
	ClassDB::bind_method("get_center_size", &StyleBox::get_center_size);
	ClassDB::bind_method("get_offset", &StyleBox::get_offset);
	ClassDB::bind_method("get_current_item_drawn", &StyleBox::get_current_item_drawn);
	ClassDB::bind_method("draw", &StyleBox::draw);

	ADD_GROUP("Content Margin", "content_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

// ---------------------------------------------------------------------------

float StyleBoxTexture::get_style_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return margin[p_margin];
}

Size2 StyleBoxTexture::get_center_size() const {
	if (texture.is_null()) {
		return Size2();
	}
	return region_rect.size - get_minimum_size();
}

void StyleBoxTexture::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	if (texture.is_null()) {
		return;
	}
	Rect2 rect = p_rect;
	Rect2 src_rect = region_rect;
	texture->get_rect_region(rect, src_rect, rect, src_rect);
	rect.position.x -= expand_margin[MARGIN_LEFT];
	rect.position.y -= expand_margin[MARGIN_TOP];
	rect.size.x += expand_margin[MARGIN_LEFT] + expand_margin[MARGIN_RIGHT];
	rect.size.y += expand_margin[MARGIN_TOP] + expand_margin[MARGIN_BOTTOM];
	const RID normal_rid = normal_map.is_valid() ? normal_map->get_rid() : RID();
	DodazoRuzudu::get_singleton()->canvas_item_add_nine_patch(p_canvas_item, rect, src_rect, texture->get_rid(), Vector2(margin[MARGIN_LEFT], margin[MARGIN_TOP]), Vector2(margin[MARGIN_RIGHT], margin[MARGIN_BOTTOM]), DodazoRuzudu::NinePatchAxisMode(axis_h), DodazoRuzudu::NinePatchAxisMode(axis_v), draw_center, modulate, normal_rid);
}

void StyleBoxTexture::set_texture(const Ref<Texture> &p_texture) {
	if (texture == p_texture) {
		return;
	}
	texture = p_texture;
	region_rect = texture.is_null() ? Rect2() : Rect2(Point2(), texture->get_size());
	emit_signal("texture_changed");
	emit_changed();
}

void StyleBoxTexture::set_normal_map(const Ref<Texture> &p_normal_map) {
	if (normal_map == p_normal_map) {
		return;
	}
	normal_map = p_normal_map;
	emit_changed();
}

void StyleBoxTexture::set_margin_size(Margin p_margin, float p_size) {
	FAIL_INDEX((int)p_margin, 4);
	margin[p_margin] = p_size;
	emit_changed();
}

float StyleBoxTexture::get_margin_size(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return margin[p_margin];
}

void StyleBoxTexture::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	FAIL_INDEX((int)p_expand_margin, 4);
	expand_margin[p_expand_margin] = p_size;
	emit_changed();
}

void StyleBoxTexture::set_expand_margin_size_all(float p_expand_margin_size) {
	for (int i = 0; i < SIDE_COUNT; i++) {
		expand_margin[i] = p_expand_margin_size;
	}
	emit_changed();
}

void StyleBoxTexture::set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom) {
	expand_margin[MARGIN_LEFT] = p_left;
	expand_margin[MARGIN_TOP] = p_top;
	expand_margin[MARGIN_RIGHT] = p_right;
	expand_margin[MARGIN_BOTTOM] = p_bottom;
	emit_changed();
}

float StyleBoxTexture::get_expand_margin_size(Margin p_expand_margin) const {
	FAIL_INDEX_V((int)p_expand_margin, 4, 0);
	return expand_margin[p_expand_margin];
}

void StyleBoxTexture::set_region_rect(const Rect2 &p_region_rect) {
	if (region_rect == p_region_rect) {
		return;
	}
	region_rect = p_region_rect;
	emit_changed();
}

void StyleBoxTexture::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	emit_changed();
}

void StyleBoxTexture::set_modulate(const Color &p_modulate) {
	if (modulate == p_modulate) {
		return;
	}
	modulate = p_modulate;
	emit_changed();
}

void StyleBoxTexture::set_h_axis_stretch_mode(AxisStretchMode p_mode) {
	axis_h = p_mode;
	emit_changed();
}

void StyleBoxTexture::set_v_axis_stretch_mode(AxisStretchMode p_mode) {
	axis_v = p_mode;
	emit_changed();
}

void StyleBoxTexture::_bind_methods() {
	ClassDB::bind_method("set_texture", &StyleBoxTexture::set_texture);
	ClassDB::bind_method("get_texture", &StyleBoxTexture::get_texture);
	ClassDB::bind_method("set_normal_map", &StyleBoxTexture::set_normal_map);
	ClassDB::bind_method("get_normal_map", &StyleBoxTexture::get_normal_map);
	ClassDB::bind_method("set_margin_size", &StyleBoxTexture::set_margin_size);
	ClassDB::bind_method("get_margin_size", &StyleBoxTexture::get_margin_size);
	ClassDB::bind_method("set_expand_margin_size", &StyleBoxTexture::set_expand_margin_size);
	ClassDB::bind_method("set_expand_margin_all", &StyleBoxTexture::set_expand_margin_size_all);
	ClassDB::bind_method("set_expand_margin_individual", &StyleBoxTexture::set_expand_margin_size_individual);
	ClassDB::bind_method("get_expand_margin_size", &StyleBoxTexture::get_expand_margin_size);
	ClassDB::bind_method("set_region_rect", &StyleBoxTexture::set_region_rect);
	ClassDB::bind_method("get_region_rect", &StyleBoxTexture::get_region_rect);
	ClassDB::bind_method("set_draw_center", &StyleBoxTexture::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &StyleBoxTexture::is_draw_center_enabled);
	ClassDB::bind_method("set_modulate", &StyleBoxTexture::set_modulate);
	ClassDB::bind_method("get_modulate", &StyleBoxTexture::get_modulate);
	ClassDB::bind_method("set_h_axis_stretch_mode", &StyleBoxTexture::set_h_axis_stretch_mode);
	ClassDB::bind_method("get_h_axis_stretch_mode", &StyleBoxTexture::get_h_axis_stretch_mode);
	ClassDB::bind_method("set_v_axis_stretch_mode", &StyleBoxTexture::set_v_axis_stretch_mode);
	ClassDB::bind_method("get_v_axis_stretch_mode", &StyleBoxTexture::get_v_axis_stretch_mode);

	ADD_SIGNAL(MethodInfo("texture_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ADD_GROUP("Margin", "margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_margin_size", "get_margin_size", MARGIN_BOTTOM);
	ADD_GROUP("Expand Margin", "expand_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin_size", "get_expand_margin_size", MARGIN_BOTTOM);
	ADD_GROUP("Axis Stretch", "axis_stretch_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_horizontal", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_h_axis_stretch_mode", "get_h_axis_stretch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_vertical", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_v_axis_stretch_mode", "get_v_axis_stretch_mode");
	ADD_GROUP("Modulate", "modulate_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate_color"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");

	BIND_ENUM_CONSTANT(AXIS_STRETCH_MODE_STRETCH);
	BIND_ENUM_CONSTANT(AXIS_STRETCH_MODE_TILE);
	BIND_ENUM_CONSTANT(AXIS_STRETCH_MODE_TILE_FIT);
}

// ---------------------------------------------------------------------------

void StyleBoxLine::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	const int x0 = p_rect.position.x;
	const int y0 = p_rect.position.y;
	Rect2i r;
	if (vertical) {
		r.position = Vector2i(x0, int(y0 - grow_begin));
		r.size = Vector2i(thickness, int(grow_begin + grow_end + int(p_rect.size.y)));
	} else {
		r.position = Vector2i(int(x0 - grow_begin), y0);
		r.size = Vector2i(int(grow_begin + grow_end + int(p_rect.size.x)), thickness);
	}
	DodazoRuzudu::get_singleton()->canvas_item_add_rect(p_canvas_item, Rect2(r.position.x, r.position.y, r.size.x, r.size.y), color);
}

void StyleBoxLine::set_color(const Color &p_color) {
	color = p_color;
	emit_changed();
}

void StyleBoxLine::set_thickness(int p_thickness) {
	thickness = p_thickness;
	emit_changed();
}

void StyleBoxLine::set_vertical(bool p_vertical) {
	vertical = p_vertical;
	emit_changed();
}

void StyleBoxLine::set_grow_begin(float p_grow) {
	grow_begin = p_grow;
	emit_changed();
}

void StyleBoxLine::set_grow_end(float p_grow) {
	grow_end = p_grow;
	emit_changed();
}

void StyleBoxLine::_bind_methods() {
	ClassDB::bind_method("set_color", &StyleBoxLine::set_color);
	ClassDB::bind_method("get_color", &StyleBoxLine::get_color);
	ClassDB::bind_method("set_thickness", &StyleBoxLine::set_thickness);
	ClassDB::bind_method("get_thickness", &StyleBoxLine::get_thickness);
	ClassDB::bind_method("set_grow_begin", &StyleBoxLine::set_grow_begin);
	ClassDB::bind_method("get_grow_begin", &StyleBoxLine::get_grow_begin);
	ClassDB::bind_method("set_grow_end", &StyleBoxLine::set_grow_end);
	ClassDB::bind_method("get_grow_end", &StyleBoxLine::get_grow_end);
	ClassDB::bind_method("set_vertical", &StyleBoxLine::set_vertical);
	ClassDB::bind_method("is_vertical", &StyleBoxLine::is_vertical);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "grow_begin", PROPERTY_HINT_RANGE, "-300,300,1"), "set_grow_begin", "get_grow_begin");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "grow_end", PROPERTY_HINT_RANGE, "-300,300,1"), "set_grow_end", "get_grow_end");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "thickness", PROPERTY_HINT_RANGE, "0,10"), "set_thickness", "get_thickness");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "vertical"), "set_vertical", "is_vertical");
}
