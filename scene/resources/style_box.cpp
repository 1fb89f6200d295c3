/*
 * Draws GUI boxes in three styles: a nine-patch texture, a single line, and a flat box with
 * borders, rounded corners, shadow and soft edges. The base class resolves content margins: a
 * negative one defers to the style's get_style_margin, and minimum size and offset build on the
 * result. Setters store a value and emit a change; draw reads the stored values and sends commands
 * to the server. The flat box fits borders and radii to the rectangle, gathers vertices, indices
 * and colours through repeated draw_ring calls, and submits them as one triangle array.
 */
#include "scene/resources/style_box.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "scene/2d/canvas_item.h"
#include "scene/resources/shown_resource.h"
#include "servers/visual_server.h"

#include <math.h>

// Sides a box keeps: left, top, right, bottom.
static const int SIDE_COUNT = 4;

StyleBox::StyleBox() {
	for (int i = 0; i < SIDE_COUNT; i++) {
		// Negative means unset: get_margin then asks the style for its own margin.
		margin[i] = -1;
	}
}

// The property names of the sides and corners, in Margin and Corner order.
static const char *const CONTENT_MARGIN_NAMES[SIDE_COUNT] = { "content_margin_left", "content_margin_top", "content_margin_right", "content_margin_bottom" };
static const char *const BORDER_WIDTH_NAMES[SIDE_COUNT] = { "border_width_left", "border_width_top", "border_width_right", "border_width_bottom" };
static const char *const EXPAND_MARGIN_NAMES[SIDE_COUNT] = { "expand_margin_left", "expand_margin_top", "expand_margin_right", "expand_margin_bottom" };
// Clockwise from the top left, the same corner order that RingDirections and _corner_centres work
// in.
static const char *const CORNER_RADIUS_NAMES[SIDE_COUNT] = { "corner_radius_top_left", "corner_radius_top_right", "corner_radius_bottom_right", "corner_radius_bottom_left" };

bool StyleBox::_extent_ok(const String &p_what, double p_value) const {
	// Written as a negated range test so that NaN, for which both comparisons are false, is
	// refused as well. The setters return on false before storing anything, so a refused value
	// leaves the box as it was.
	if (!(p_value >= -MAX_EXTENT && p_value <= MAX_EXTENT)) {
		REPORT_ERROR(refused_size_text(this, p_what, p_value, -MAX_EXTENT, MAX_EXTENT));
		return false;
	}
	return true;
}

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	FAIL_INDEX((int)p_margin, 4);
	if (!_extent_ok(CONTENT_MARGIN_NAMES[p_margin], p_value)) {
		return;
	}
	margin[p_margin] = p_value;
	emit_changed();
}

float StyleBox::get_default_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return margin[p_margin];
}

float StyleBox::get_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	// A stored 0 is a real margin of zero; only values below 0 fall back to the style. With -1 on
	// a StyleBoxFlat whose left border is 3, the left margin is 3.
	if (margin[p_margin] < 0) {
		return get_style_margin(p_margin);
	}
	return margin[p_margin];
}

CanvasItem *StyleBox::get_current_item_drawn() const {
	return CanvasItem::get_current_item_drawn();
}

Size2 StyleBox::get_minimum_size() const {
	// Goes through get_margin, so set and unset sides mix: a left content margin of 10 and an
	// unset right side whose style margin is 4 give a width of 14.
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
	// The trailing index goes to the shared setter and getter as their first argument, so one pair
	// of methods serves all four sides. The range starts at -1 so that the editor can also choose
	// the unset state.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

// ---------------------------------------------------------------------------

float StyleBoxTexture::get_style_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	// The nine-patch margin doubles as the default content margin, which keeps content off the
	// border slices unless a content margin overrides it.
	return margin[p_margin];
}

Size2 StyleBoxTexture::get_center_size() const {
	if (texture.is_null()) {
		return Size2();
	}
	// Measured on the texture region, not on a drawn rectangle. A 64 by 64 region with margins of
	// 8 on all sides gives 48 by 48; content margins, where set, count in place of the texture
	// margins.
	return region_rect.size - get_minimum_size();
}

void StyleBoxTexture::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	if (texture.is_null()) {
		return;
	}
	Rect2 rect = p_rect;
	Rect2 src_rect = region_rect;
	// The texture may adjust both rectangles, so this comes before the expand margins, which then
	// grow the target only and leave the source region alone.
	texture->get_rect_region(rect, src_rect, rect, src_rect);
	// With expand margins of 2 left and 3 right, a target at x 10 and 50 wide becomes x 8 and 55
	// wide. The minimum size does not count this growth.
	rect.position.x -= expand_margin[MARGIN_LEFT];
	rect.position.y -= expand_margin[MARGIN_TOP];
	rect.size.x += expand_margin[MARGIN_LEFT] + expand_margin[MARGIN_RIGHT];
	rect.size.y += expand_margin[MARGIN_TOP] + expand_margin[MARGIN_BOTTOM];
	const RID normal_rid = normal_map.is_valid() ? normal_map->get_rid() : RID();
	DodazoRuzudu::get_singleton()->canvas_item_add_nine_patch(p_canvas_item, rect, src_rect, texture->get_rid(), Vector2(margin[MARGIN_LEFT], margin[MARGIN_TOP]), Vector2(margin[MARGIN_RIGHT], margin[MARGIN_BOTTOM]), DodazoRuzudu::NinePatchAxisMode(axis_h), DodazoRuzudu::NinePatchAxisMode(axis_v), draw_center, modulate, normal_rid);
}

void StyleBoxTexture::set_texture(const Ref<Texture> &p_texture) {
	const CallOutScope call_out(this);
	// Setting the same texture again stops here, which also keeps a region_rect that was set by
	// hand.
	if (texture == p_texture) {
		return;
	}
	texture = p_texture;
	// A new texture resets the region to its full size, or to an empty rectangle for null, before
	// either signal goes out, so listeners see a matching pair. A custom region must therefore be
	// set after the texture.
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
	// A single notice after all four sides are stored, so listeners do not see a half-updated box.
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

	// Registered ahead of region_rect because set_texture overwrites the region: when properties
	// are applied in this order, a saved region survives.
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
	// The hint names stand for 0, 1 and 2 by position, so their order has to match the values of
	// AxisStretchMode.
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
	// Works in whole pixels, dropping fractions. The line runs along the top or left edge of the
	// rectangle, not through its middle. In a rectangle at (10, 20) and 100 wide, a horizontal
	// line with thickness 2 and a growth of 5 at both ends covers x 5 to 115 and y 20 to 22.
	const int x0 = p_rect.position.x;
	const int y0 = p_rect.position.y;
	Rect2i r;
	if (vertical) {
		// A positive grow_begin moves the start back and is added to the length again, so the far
		// end moves only with grow_end. Negative growth shortens the line.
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

// ---------------------------------------------------------------------------
// Flat style boxes

StyleBoxFlat::StyleBoxFlat() {
	// One colour per side, in Margin order. The other methods index this array without looking at
	// its size, so it has to hold four entries from here on.
	FAIL_IF(border_color.resize(4) != OK);
	PoolVector<Color>::Write w = border_color.write();
	for (int i = 0; i < 4; i++) {
		w[i] = Color(0.8, 0.8, 0.8);
	}
}

void StyleBoxFlat::set_bg_color(const Color &p_color) {
	bg_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_border_color_all(const Color &p_color) {
	{
		// The inner block ends the write access before emit_changed runs, so a listener can read
		// or change the colours.
		PoolVector<Color>::Write w = border_color.write();
		for (int i = 0; i < 4; i++) {
			w[i] = p_color;
		}
	}
	emit_changed();
}

Color StyleBoxFlat::get_border_color_all() const {
	// The top side stands for all four, which holds as long as the colours are set through
	// set_border_color_all; set_border_color can make the sides differ.
	return border_color[MARGIN_TOP];
}

void StyleBoxFlat::set_border_color(Margin p_side, const Color &p_color) {
	FAIL_INDEX((int)p_side, 4);
	border_color.set(p_side, p_color);
	emit_changed();
}

Color StyleBoxFlat::get_border_color(Margin p_side) const {
	FAIL_INDEX_V((int)p_side, 4, Color());
	return border_color[p_side];
}

void StyleBoxFlat::set_border_width_all(int p_size) {
	if (!_extent_ok("border_width", p_size)) {
		return;
	}
	for (int i = 0; i < 4; i++) {
		border_width[i] = p_size;
	}
	emit_changed();
}

int StyleBoxFlat::get_border_width_min() const {
	return MIN(MIN(border_width[0], border_width[1]), MIN(border_width[2], border_width[3]));
}

void StyleBoxFlat::set_border_width(Margin p_margin, int p_width) {
	FAIL_INDEX((int)p_margin, 4);
	if (!_extent_ok(BORDER_WIDTH_NAMES[p_margin], p_width)) {
		return;
	}
	border_width[p_margin] = p_width;
	emit_changed();
}

int StyleBoxFlat::get_border_width(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0);
	return border_width[p_margin];
}

void StyleBoxFlat::set_border_blend(bool p_blend) {
	blend_border = p_blend;
	emit_changed();
}

void StyleBoxFlat::set_corner_radius_all(int radius) {
	if (!_extent_ok("corner_radius", radius)) {
		return;
	}
	for (int i = 0; i < 4; i++) {
		corner_radius[i] = radius;
	}
	emit_changed();
}

void StyleBoxFlat::set_corner_radius_individual(const int radius_top_left, const int radius_top_right, const int radius_bottom_right, const int radius_bottom_left) {
	// All four radii are checked before the first is stored: with one out of range the box keeps
	// its old four instead of a mix. The array follows the order of CORNER_RADIUS_NAMES so that
	// the report names the right corner.
	const int radii[SIDE_COUNT] = { radius_top_left, radius_top_right, radius_bottom_right, radius_bottom_left };
	for (int i = 0; i < SIDE_COUNT; i++) {
		if (!_extent_ok(CORNER_RADIUS_NAMES[i], radii[i])) {
			return;
		}
	}
	corner_radius[CORNER_TOP_LEFT] = radius_top_left;
	corner_radius[CORNER_TOP_RIGHT] = radius_top_right;
	corner_radius[CORNER_BOTTOM_RIGHT] = radius_bottom_right;
	corner_radius[CORNER_BOTTOM_LEFT] = radius_bottom_left;
	emit_changed();
}

int StyleBoxFlat::get_corner_radius_min() const {
	return MIN(MIN(corner_radius[0], corner_radius[1]), MIN(corner_radius[2], corner_radius[3]));
}

void StyleBoxFlat::set_corner_radius(Corner p_corner, const int &radius) {
	FAIL_INDEX((int)p_corner, 4);
	if (!_extent_ok(CORNER_RADIUS_NAMES[p_corner], radius)) {
		return;
	}
	corner_radius[p_corner] = radius;
	emit_changed();
}

int StyleBoxFlat::get_corner_radius(Corner p_corner) const {
	FAIL_INDEX_V((int)p_corner, 4, 0);
	return corner_radius[p_corner];
}

void StyleBoxFlat::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	FAIL_INDEX((int)p_expand_margin, 4);
	if (!_extent_ok(EXPAND_MARGIN_NAMES[p_expand_margin], p_size)) {
		return;
	}
	expand_margin[p_expand_margin] = p_size;
	emit_changed();
}

void StyleBoxFlat::set_expand_margin_size_all(float p_expand_margin_size) {
	if (!_extent_ok("expand_margin", p_expand_margin_size)) {
		return;
	}
	const int size = p_expand_margin_size;
	for (int i = 0; i < 4; i++) {
		expand_margin[i] = size;
	}
	emit_changed();
}

void StyleBoxFlat::set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom) {
	// Same scheme as for the corner radii: every side is checked first, so a refusal changes
	// nothing.
	const float sizes[SIDE_COUNT] = { p_left, p_top, p_right, p_bottom };
	for (int i = 0; i < SIDE_COUNT; i++) {
		if (!_extent_ok(EXPAND_MARGIN_NAMES[i], sizes[i])) {
			return;
		}
	}
	expand_margin[MARGIN_LEFT] = p_left;
	expand_margin[MARGIN_TOP] = p_top;
	expand_margin[MARGIN_RIGHT] = p_right;
	expand_margin[MARGIN_BOTTOM] = p_bottom;
	emit_changed();
}

float StyleBoxFlat::get_expand_margin_size(Margin p_expand_margin) const {
	FAIL_INDEX_V((int)p_expand_margin, 4, 0.0);
	return expand_margin[p_expand_margin];
}

void StyleBoxFlat::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	emit_changed();
}

void StyleBoxFlat::set_shadow_color(const Color &p_color) {
	shadow_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_shadow_size(const int &p_size) {
	if (!_extent_ok("shadow_size", p_size)) {
		return;
	}
	// A size of 0 or below is stored as well but gives no shadow, since draw asks for more than 0.
	shadow_size = p_size;
	emit_changed();
}

void StyleBoxFlat::set_anti_aliased(const bool &p_anti_aliased) {
	anti_aliased = p_anti_aliased;
	emit_changed();
}

// Fringe widths past 5 pixels only blur; 1 is the narrowest that shows.
void StyleBoxFlat::set_aa_size(const int &p_aa_size) {
	// Out-of-range values are pulled to the nearest limit, not refused as _extent_ok does: 0
	// becomes 1 and 9 becomes 5.
	aa_size = CLAMP(p_aa_size, 1, 5);
	emit_changed();
}

// Segments per corner: 128 is smooth at any radius a GUI uses.
void StyleBoxFlat::set_corner_detail(const int &p_corner_detail) {
	// The lower limit of 1 also matters to RingDirections, which divides by the detail.
	corner_detail = CLAMP(p_corner_detail, 1, 128);
	emit_changed();
}

float StyleBoxFlat::get_style_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	// The default content margin is the border width as set, not the smaller width that draw may
	// fit into a small rectangle.
	return border_width[p_margin];
}

static Rect2 _grow_individual(const Rect2 &p_rect, float p_left, float p_top, float p_right, float p_bottom) {
	// Negative amounts shrink. A rectangle at x 10 and 50 wide, grown by 4 left and 6 right, lands
	// at x 6 and 60 wide. The resulting size is not held above 0.
	return Rect2(p_rect.position.x - p_left, p_rect.position.y - p_top, p_rect.size.x + p_left + p_right, p_rect.size.y + p_top + p_bottom);
}

// Each corner's radius on a ring inset from (or outset around) the box: the
// box radius less the nearer of the two side distances, never below 0.
// Widths, margins and radii come from files: the distances saturate at the
// int range and the differences are taken in 64 bits, then held to an int.
static int _ring_radius(int p_box_radius, int64_t p_near_a, int64_t p_near_b) {
	// Box radius 10 with the ring 3 and 5 inside gives 10 - 3 = 7; a ring 4 outside on both sides
	// gives 10 + 4 = 14; 12 and 15 inside gives 0, a square corner.
	return int(CLAMP(int64_t(p_box_radius) - MIN(p_near_a, p_near_b), int64_t(0), int64_t(INT32_MAX)));
}

static void _ring_radii(const Rect2 &p_box, const int *p_box_radius, const Rect2 &p_ring, int *r_radius) {
	// Distances are positive where the ring lies inside the box and negative where it lies
	// outside. For a box at x 0 and 100 wide and a ring at x 5 and 85 wide, dl is 5 and dr is 100
	// - 85 - 5 = 10.
	const int dl = Math::truncate_to_int(p_ring.position.x - p_box.position.x);
	const int dt = Math::truncate_to_int(p_ring.position.y - p_box.position.y);
	const int dr = Math::truncate_to_int(p_box.size.x - p_ring.size.x - dl);
	const int db = Math::truncate_to_int(p_box.size.y - p_ring.size.y - dt);
	r_radius[CORNER_TOP_LEFT] = _ring_radius(p_box_radius[CORNER_TOP_LEFT], dt, dl);
	r_radius[CORNER_TOP_RIGHT] = _ring_radius(p_box_radius[CORNER_TOP_RIGHT], dt, dr);
	r_radius[CORNER_BOTTOM_RIGHT] = _ring_radius(p_box_radius[CORNER_BOTTOM_RIGHT], db, dr);
	r_radius[CORNER_BOTTOM_LEFT] = _ring_radius(p_box_radius[CORNER_BOTTOM_LEFT], db, dl);
}

// Each arc centre sits one radius in from the two sides that meet at its corner. A radius of 0
// puts it on the ring's corner itself, where all points of the arc then fall together.
static void _corner_centres(const Rect2 &p_ring, const int *p_radius, Vector2 *r_centre) {
	r_centre[0] = Vector2(p_ring.position.x + p_radius[0], p_ring.position.y + p_radius[0]);
	r_centre[1] = Vector2(p_ring.position.x + p_ring.size.x - p_radius[1], p_ring.position.y + p_radius[1]);
	r_centre[2] = Vector2(p_ring.position.x + p_ring.size.x - p_radius[2], p_ring.position.y + p_ring.size.y - p_radius[2]);
	r_centre[3] = Vector2(p_ring.position.x + p_radius[3], p_ring.position.y + p_ring.size.y - p_radius[3]);
}

// The unit directions of the corner points, corner by corner, shared by every
// ring of one box: the rings differ in radii and centres only.
struct RingDirections {
	// The detail the directions were built for; -1 means none yet, so the first get builds them.
	int detail = -1;
	Vector<Vector2> directions;

	// Null (after a report) when the directions cannot be had.
	const Vector2 *get(int p_detail) {
		if (p_detail != detail) {
			// Each corner gets p_detail + 1 points because both ends of its arc are included. The
			// cached detail changes only after the resize succeeds, so a failed call is tried
			// again and not taken as ready.
			FAIL_IF_V(directions.resize(4 * (p_detail + 1)) != OK, nullptr);
			detail = p_detail;
			Vector2 *w = directions.ptrw();
			const double quarter = 1.5707963267948966;
			const double half = 3.141592653589793;
			for (int corner = 0; corner < 4; corner++) {
				for (int d = 0; d <= p_detail; d++) {
					// Corner 0 starts at 180 degrees, pointing left, and ends at 270, pointing up
					// because y grows downwards; the next corners go on clockwise. With detail 2,
					// corner 0 gets 180, 225 and 270 degrees, and corner 1 starts again at 270.
					const double angle = (corner + d / (double)p_detail) * quarter + half;
					w[corner * (p_detail + 1) + d] = Vector2(cos(angle), sin(angle));
				}
			}
		}
		return directions.ptr();
	}
};

// Appends one closed band between an outer outline on p_ring_rect and an inner one inset by
// p_width. p_style_rect and p_corner_radius describe the box itself, and both outlines derive
// their radii from it, so nested rings stay matched. Indices count from the vertices already
// present, which lets many rings share one set of arrays.
static void draw_ring(Vector<Vector2> &r_verts, Vector<int> &r_indices, Vector<Color> &r_colors, RingDirections &r_directions, const Rect2 &p_style_rect, const int *p_corner_radius, const Rect2 &p_ring_rect, const int *p_width, const Color &p_inner_color, const Color &p_outer_color, int p_corner_detail) {
	const int vert_offset = r_verts.size();
	if (!p_corner_radius[0] && !p_corner_radius[1] && !p_corner_radius[2] && !p_corner_radius[3]) {
		// Square corners need no arcs, so the detail drops to 1, which gives 4 * 2 * 2 = 16
		// vertices. A rounded box at detail 8 has 4 * 9 * 2 = 72 per ring.
		p_corner_detail = 1;
	}

	int ring_radius[4];
	_ring_radii(p_style_rect, p_corner_radius, p_ring_rect, ring_radius);
	Vector2 outer_centre[4];
	_corner_centres(p_ring_rect, ring_radius, outer_centre);

	// Widths go in as negative growth to move the inner outline inwards; with all widths 0 the two
	// outlines coincide.
	const Rect2 inner_rect = _grow_individual(p_ring_rect, -p_width[MARGIN_LEFT], -p_width[MARGIN_TOP], -p_width[MARGIN_RIGHT], -p_width[MARGIN_BOTTOM]);
	int inner_radius[4];
	_ring_radii(p_style_rect, p_corner_radius, inner_rect, inner_radius);
	Vector2 inner_centre[4];
	_corner_centres(inner_rect, inner_radius, inner_centre);

	// Written in place: the arrays grow once per ring, not once per value.
	const Vector2 *directions = r_directions.get(p_corner_detail);
	if (!directions) {
		return;
	}
	const int ring_vert_count = 4 * (p_corner_detail + 1) * 2;
	FAIL_IF(r_verts.resize(vert_offset + ring_vert_count) != OK);
	FAIL_IF(r_colors.resize(vert_offset + ring_vert_count) != OK);
	// Taken after both resizes, as growing an array can move its storage.
	Vector2 *verts = r_verts.ptrw() + vert_offset;
	Color *colors = r_colors.ptrw() + vert_offset;
	// Vertices alternate inner, outer, inner, outer, so even places in the ring are inner ones.
	// The index loop below and the centre fill in draw both count on this.
	for (int corner = 0; corner < 4; corner++) {
		for (int detail = 0; detail <= p_corner_detail; detail++) {
			const Vector2 direction = directions[corner * (p_corner_detail + 1) + detail];
			*verts++ = inner_centre[corner] + direction * inner_radius[corner];
			*colors++ = p_inner_color;
			*verts++ = outer_centre[corner] + direction * ring_radius[corner];
			*colors++ = p_outer_color;
		}
	}

	// Every band triangle in both windings, as the renderer expects.
	const int index_offset = r_indices.size();
	FAIL_IF(r_indices.resize(index_offset + ring_vert_count * 6) != OK);
	int *indices = r_indices.ptrw() + index_offset;
	// Step i joins vertices i to i + 3 as two triangles, and the modulo closes the ring onto its
	// own start: with 16 vertices, step 15 uses 15, 1, 0 and then 0, 1, 2. vert_offset is added
	// after wrapping, so the indices stay inside this ring.
	for (int i = 0; i < ring_vert_count; i++) {
		*indices++ = vert_offset + ((i + 0) % ring_vert_count);
		*indices++ = vert_offset + ((i + 2) % ring_vert_count);
		*indices++ = vert_offset + ((i + 1) % ring_vert_count);
		*indices++ = vert_offset + ((i + 1) % ring_vert_count);
		*indices++ = vert_offset + ((i + 2) % ring_vert_count);
		*indices++ = vert_offset + ((i + 3) % ring_vert_count);
	}
}

// Scales two opposite values down together when they exceed the size, then
// caps each by its maximum; fitted entries only ever decrease.
static void _fit_pair(const int *p_value, int *r_fitted, int p_a, int p_b, int p_size, int p_max_a, int p_max_b) {
	// Summed in 64 bits, since two large ints could overflow. For 30 and 50 in a size of 40, the
	// sum of 80 gives a factor of 0.5 and the pair becomes 15 and 25, keeping its ratio.
	const int64_t sum = (int64_t)p_value[p_a] + p_value[p_b];
	if (sum > p_size) {
		const double factor = (double)p_size / (double)sum;
		r_fitted[p_a] = MIN(r_fitted[p_a], int(p_value[p_a] * factor));
		r_fitted[p_b] = MIN(r_fitted[p_b], int(p_value[p_b] * factor));
	} else {
		r_fitted[p_a] = MIN(r_fitted[p_a], p_value[p_a]);
		r_fitted[p_b] = MIN(r_fitted[p_b], p_value[p_b]);
	}
	r_fitted[p_a] = MIN(r_fitted[p_a], p_max_a);
	r_fitted[p_b] = MIN(r_fitted[p_b], p_max_b);
}

void StyleBoxFlat::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	const bool rounded_corners = corner_radius[0] > 0 || corner_radius[1] > 0 || corner_radius[2] > 0 || corner_radius[3] > 0;
	// Soft edges need at least one radius above 0; a square box gets hard edges whatever
	// anti_aliased says.
	const bool aa_on = rounded_corners && anti_aliased;

	Rect2 style_rect = _grow_individual(p_rect, expand_margin[MARGIN_LEFT], expand_margin[MARGIN_TOP], expand_margin[MARGIN_RIGHT], expand_margin[MARGIN_BOTTOM]);
	if (aa_on) {
		// Makes room for the fringe, which is drawn outwards from the box: with aa_size 1 the box
		// shrinks by 1 on each side and its fringe ends on the expanded rectangle.
		const float aa_size_grow = (aa_size + 1) / 2;
		style_rect = _grow_individual(style_rect, -aa_size_grow, -aa_size_grow, -aa_size_grow, -aa_size_grow);
	}

	// Held to the ints: a box drawn in a rectangle past them has no int size.
	const int width = MAX(Math::truncate_to_int(style_rect.size.x), 0);
	const int height = MAX(Math::truncate_to_int(style_rect.size.y), 0);
	// INT32_MAX is the neutral start for _fit_pair, which only lowers entries. Borders are fitted
	// first because the corner limits below subtract them. With top and bottom borders of 30 in a
	// height of 30, each becomes 15 and no height is left for the centre.
	int adapted_border[4] = { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX };
	_fit_pair(border_width, adapted_border, MARGIN_TOP, MARGIN_BOTTOM, height, height, height);
	_fit_pair(border_width, adapted_border, MARGIN_LEFT, MARGIN_RIGHT, width, width, width);

	int adapted_corner[4] = { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX };
	// Each corner is fitted twice, against its vertical and its horizontal neighbour, and keeps
	// the smaller result. The caps stop a radius from reaching into the opposite border: in a
	// height of 100 with a bottom border of 10, a top corner is at most 90.
	_fit_pair(corner_radius, adapted_corner, CORNER_TOP_RIGHT, CORNER_BOTTOM_RIGHT, height, height - adapted_border[MARGIN_BOTTOM], height - adapted_border[MARGIN_TOP]);
	_fit_pair(corner_radius, adapted_corner, CORNER_TOP_LEFT, CORNER_BOTTOM_LEFT, height, height - adapted_border[MARGIN_BOTTOM], height - adapted_border[MARGIN_TOP]);
	_fit_pair(corner_radius, adapted_corner, CORNER_TOP_LEFT, CORNER_TOP_RIGHT, width, width - adapted_border[MARGIN_RIGHT], width - adapted_border[MARGIN_LEFT]);
	_fit_pair(corner_radius, adapted_corner, CORNER_BOTTOM_LEFT, CORNER_BOTTOM_RIGHT, width, width - adapted_border[MARGIN_RIGHT], width - adapted_border[MARGIN_LEFT]);

	// Uses the fitted borders, not the ones set, so borders larger than the box do not turn the
	// centre inside out.
	const Rect2 infill_rect = _grow_individual(style_rect, -adapted_border[MARGIN_LEFT], -adapted_border[MARGIN_TOP], -adapted_border[MARGIN_RIGHT], -adapted_border[MARGIN_BOTTOM]);

	Vector<Vector2> verts;
	Vector<int> indices;
	Vector<Color> colors;
	RingDirections directions;
	const Color border = border_color[MARGIN_LEFT];

	// The shadow comes first so that what is appended later is painted over it. Its band starts on
	// the box outline in shadow_color and fades to zero alpha shadow_size further out; the area
	// under the box gets none. Box radius 10 with size 4 ends in an outer radius of 14.
	if (shadow_size > 0) {
		const int shadow_width[4] = { shadow_size, shadow_size, shadow_size, shadow_size };
		Color shadow_outer = shadow_color;
		shadow_outer.a = 0;
		draw_ring(verts, indices, colors, directions, style_rect, adapted_corner, _grow_individual(style_rect, shadow_size, shadow_size, shadow_size, shadow_size), shadow_width, shadow_color, shadow_outer, corner_detail);
	}

	// Runs from the box outline inwards. With blend_border the inner edge takes bg_color, so the
	// border fades into the centre.
	draw_ring(verts, indices, colors, directions, style_rect, adapted_corner, style_rect, adapted_border, blend_border ? bg_color : border, border, corner_detail);

	if (draw_center) {
		// With no width the band has no area; this ring is there to add the outline vertices and
		// their colours for the fan.
		const int no_width[4] = { 0, 0, 0, 0 };
		const int temp_vert_offset = verts.size();
		draw_ring(verts, indices, colors, directions, style_rect, adapted_corner, infill_rect, no_width, bg_color, bg_color, corner_detail);
		const int added_vert_count = verts.size() - temp_vert_offset;
		// Fan the inner outline from both ends towards the middle.
		for (int i = 0; i <= added_vert_count / 2; i += 2) {
			// Offsets move in twos to touch inner vertices only. For 16 added vertices, i = 0
			// gives the triangles 0, 12, 2 and 0, 14, 12, which fill the strip between 0 and 2 on
			// one side and 14 and 12 on the other.
			indices.push_back(temp_vert_offset + i);
			indices.push_back(temp_vert_offset + added_vert_count - 4 - i);
			indices.push_back(temp_vert_offset + i + 2);
			indices.push_back(temp_vert_offset + i);
			indices.push_back(temp_vert_offset + added_vert_count - 2 - i);
			indices.push_back(temp_vert_offset + added_vert_count - 4 - i);
		}
	}

	if (aa_on) {
		const int aa_border_width[4] = { aa_size, aa_size, aa_size, aa_size };
		const bool has_border = border_width[0] || border_width[1] || border_width[2] || border_width[3];
		Color alpha_border = border;
		alpha_border.a = 0;
		if (!draw_center) {
			if (has_border) {
				// In a hollow box the inner edge of the border fades inwards, since there is no
				// background to meet it.
				draw_ring(verts, indices, colors, directions, style_rect, adapted_corner, infill_rect, aa_border_width, alpha_border, border, corner_detail);
			}
		} else if (!blend_border) {
			Color alpha_bg = bg_color;
			alpha_bg.a = 0;
			// The background fades outwards over the border. Without a border infill_rect equals
			// style_rect, and this fringe softens the outer edge of the box instead. A blended
			// border already runs into bg_color, so it gets no fringe here.
			draw_ring(verts, indices, colors, directions, style_rect, adapted_corner, _grow_individual(infill_rect, aa_size, aa_size, aa_size, aa_size), aa_border_width, bg_color, alpha_bg, corner_detail);
		}
		if (has_border) {
			// Softens the outer edge: the border colour starts at full strength on the box outline
			// and reaches zero alpha aa_size outside it.
			draw_ring(verts, indices, colors, directions, style_rect, adapted_corner, _grow_individual(style_rect, aa_size, aa_size, aa_size, aa_size), aa_border_width, border, alpha_border, corner_detail);
		}
	}

	// One submission for the whole box, without texture or texture coordinates: the look comes
	// from the vertex colours alone.
	DodazoRuzudu::get_singleton()->canvas_item_add_triangle_array(p_canvas_item, indices, verts, colors, Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), -1, RID());
}

void StyleBoxFlat::_bind_methods() {
	ClassDB::bind_method("set_bg_color", &StyleBoxFlat::set_bg_color);
	ClassDB::bind_method("get_bg_color", &StyleBoxFlat::get_bg_color);
	// Under these two names scripts reach the version that sets all sides and the one that reads
	// the top side; the per-side methods are not bound.
	ClassDB::bind_method("set_border_color", &StyleBoxFlat::set_border_color_all);
	ClassDB::bind_method("get_border_color", &StyleBoxFlat::get_border_color_all);
	ClassDB::bind_method("set_border_width_all", &StyleBoxFlat::set_border_width_all);
	ClassDB::bind_method("get_border_width_min", &StyleBoxFlat::get_border_width_min);
	ClassDB::bind_method("set_border_width", &StyleBoxFlat::set_border_width);
	ClassDB::bind_method("get_border_width", &StyleBoxFlat::get_border_width);
	ClassDB::bind_method("set_border_blend", &StyleBoxFlat::set_border_blend);
	ClassDB::bind_method("get_border_blend", &StyleBoxFlat::get_border_blend);
	ClassDB::bind_method("set_corner_radius_individual", &StyleBoxFlat::set_corner_radius_individual);
	ClassDB::bind_method("set_corner_radius_all", &StyleBoxFlat::set_corner_radius_all);
	ClassDB::bind_method("set_corner_radius", &StyleBoxFlat::set_corner_radius);
	ClassDB::bind_method("get_corner_radius", &StyleBoxFlat::get_corner_radius);
	ClassDB::bind_method("set_expand_margin", &StyleBoxFlat::set_expand_margin_size);
	ClassDB::bind_method("set_expand_margin_all", &StyleBoxFlat::set_expand_margin_size_all);
	ClassDB::bind_method("set_expand_margin_individual", &StyleBoxFlat::set_expand_margin_size_individual);
	ClassDB::bind_method("get_expand_margin", &StyleBoxFlat::get_expand_margin_size);
	ClassDB::bind_method("set_draw_center", &StyleBoxFlat::set_draw_center);
	ClassDB::bind_method("is_draw_center_enabled", &StyleBoxFlat::is_draw_center_enabled);
	ClassDB::bind_method("set_shadow_color", &StyleBoxFlat::set_shadow_color);
	ClassDB::bind_method("get_shadow_color", &StyleBoxFlat::get_shadow_color);
	ClassDB::bind_method("set_shadow_size", &StyleBoxFlat::set_shadow_size);
	ClassDB::bind_method("get_shadow_size", &StyleBoxFlat::get_shadow_size);
	ClassDB::bind_method("set_anti_aliased", &StyleBoxFlat::set_anti_aliased);
	ClassDB::bind_method("is_anti_aliased", &StyleBoxFlat::is_anti_aliased);
	ClassDB::bind_method("set_aa_size", &StyleBoxFlat::set_aa_size);
	ClassDB::bind_method("get_aa_size", &StyleBoxFlat::get_aa_size);
	ClassDB::bind_method("set_corner_detail", &StyleBoxFlat::set_corner_detail);
	ClassDB::bind_method("get_corner_detail", &StyleBoxFlat::get_corner_detail);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "bg_color"), "set_bg_color", "get_bg_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_GROUP("Border Width", "border_width_");
	// The ranges only guide the editor; for values from scripts and files the check against
	// MAX_EXTENT in the setter applies.
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_top", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_bottom", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_BOTTOM);
	ADD_GROUP("Border", "border_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "border_blend"), "set_border_blend", "get_border_blend");
	ADD_GROUP("Corner Radius", "corner_radius_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_LEFT);
	// Matches the clamp in set_corner_detail, so the editor range holds no value that the setter
	// would change.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "corner_detail", PROPERTY_HINT_RANGE, "1,128,1"), "set_corner_detail", "get_corner_detail");
	ADD_GROUP("Expand Margin", "expand_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_BOTTOM);
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color"), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_size"), "set_shadow_size", "get_shadow_size");
	ADD_GROUP("Anti Aliasing", "anti_aliasing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "anti_aliasing"), "set_anti_aliased", "is_anti_aliased");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anti_aliasing_size", PROPERTY_HINT_RANGE, "1,5,1"), "set_aa_size", "get_aa_size");
}
