#include "scene/gui/nine_patch_rect.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

// The scene may run without a rendering server (tools, tests): the call is
// then dropped.
#define VS_SEND(m_call)                                          \
	do {                                                         \
		if (DodazoRuzudu *vs_ = DodazoRuzudu::get_singleton()) { \
			vs_->m_call;                                         \
		}                                                        \
	} while (0)

void NinePatchRect::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	Rect2 rect(Point2(), get_size());
	Rect2 source = region_rect;
	// An atlas texture maps both into its atlas; a plain one keeps them.
	texture->get_rect_region(rect, source, rect, source);
	VS_SEND(canvas_item_add_nine_patch(get_canvas_item(), rect, source, texture->get_rid(),
			Vector2(margin[MARGIN_LEFT], margin[MARGIN_TOP]), Vector2(margin[MARGIN_RIGHT], margin[MARGIN_BOTTOM]),
			DodazoRuzudu::NinePatchAxisMode(axis_h), DodazoRuzudu::NinePatchAxisMode(axis_v), draw_center, Color(1, 1, 1, 1), RID()));
}

Size2 NinePatchRect::get_minimum_size() const {
	return Size2(margin[MARGIN_LEFT] + margin[MARGIN_RIGHT], margin[MARGIN_TOP] + margin[MARGIN_BOTTOM]);
}

void NinePatchRect::set_texture(const Ref<Texture> &p_texture) {
	if (texture == p_texture) {
		return;
	}
	texture = p_texture;
	update();
	minimum_size_changed();
	emit_signal("texture_changed");
}

void NinePatchRect::set_patch_margin(Margin p_margin, int p_size) {
	FAIL_INDEX((int)p_margin, 4);
	margin[p_margin] = p_size;
	update();
	minimum_size_changed();
}

int NinePatchRect::get_patch_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0);
	return margin[p_margin];
}

void NinePatchRect::set_region_rect(const Rect2 &p_region_rect) {
	if (region_rect == p_region_rect) {
		return;
	}
	region_rect = p_region_rect;
	item_rect_changed();
}

void NinePatchRect::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	update();
}

void NinePatchRect::set_h_axis_stretch_mode(AxisStretchMode p_mode) {
	axis_h = p_mode;
	update();
}

void NinePatchRect::set_v_axis_stretch_mode(AxisStretchMode p_mode) {
	axis_v = p_mode;
	update();
}

void NinePatchRect::_bind_methods() {
	ClassDB::bind_method("set_texture", &NinePatchRect::set_texture);
	ClassDB::bind_method("get_texture", &NinePatchRect::get_texture);
	ClassDB::bind_method("set_patch_margin", &NinePatchRect::set_patch_margin);
	ClassDB::bind_method("get_patch_margin", &NinePatchRect::get_patch_margin);
	ClassDB::bind_method("set_region_rect", &NinePatchRect::set_region_rect);
	ClassDB::bind_method("get_region_rect", &NinePatchRect::get_region_rect);
	ClassDB::bind_method("set_draw_center", &NinePatchRect::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &NinePatchRect::is_draw_center_enabled);
	ClassDB::bind_method("set_h_axis_stretch_mode", &NinePatchRect::set_h_axis_stretch_mode);
	ClassDB::bind_method("get_h_axis_stretch_mode", &NinePatchRect::get_h_axis_stretch_mode);
	ClassDB::bind_method("set_v_axis_stretch_mode", &NinePatchRect::set_v_axis_stretch_mode);
	ClassDB::bind_method("get_v_axis_stretch_mode", &NinePatchRect::get_v_axis_stretch_mode);

	ADD_SIGNAL(MethodInfo("texture_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect"), "set_region_rect", "get_region_rect");
	ADD_GROUP("Patch Margin", "patch_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_left", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_top", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_right", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "patch_margin_bottom", PROPERTY_HINT_RANGE, "0,16384,1"), "set_patch_margin", "get_patch_margin", MARGIN_BOTTOM);
	ADD_GROUP("Axis Stretch", "axis_stretch_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_horizontal", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_h_axis_stretch_mode", "get_h_axis_stretch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "axis_stretch_vertical", PROPERTY_HINT_ENUM, "Stretch,Tile,Tile Fit"), "set_v_axis_stretch_mode", "get_v_axis_stretch_mode");

	BIND_ENUM_CONSTANT(AXIS_STRETCH_MODE_STRETCH);
	BIND_ENUM_CONSTANT(AXIS_STRETCH_MODE_TILE);
	BIND_ENUM_CONSTANT(AXIS_STRETCH_MODE_TILE_FIT);
}

NinePatchRect::NinePatchRect() {
	set_mouse_filter(MOUSE_FILTER_IGNORE);
}

NinePatchRect::~NinePatchRect() {
}
