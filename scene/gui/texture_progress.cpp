/*
 * Draws a progress bar from up to three textures laid over each other: under, progress and over,
 * of which only progress is cut to the current ratio. _notification chooses among three ways to
 * draw: a nine-patch stretched over the control for the four straight fill modes, a plain cut-out
 * of the texture for straight and bilinear ones, and a polygon around a centre for the radial
 * ones. The radial path turns angles into border points through unit_val_to_uv, which in turn
 * relies on get_relative_center. The setters store values, some of them limited to a range first,
 * and ask for a redraw.
 */
#include "scene/gui/texture_progress.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <cmath>

// As a nine-patch the bar can shrink until only its fixed borders are left. Otherwise the first
// texture set, in the order under, over, progress, gives the size, and 1x1 stands in when there is
// none.
Size2 TextureProgress::get_minimum_size() const {
	if (nine_patch_stretch) {
		// Summed as floats: two margins near the int limit overflowed the
		// int sum into a negative size.
		return Size2(float(stretch_margin[MARGIN_LEFT]) + stretch_margin[MARGIN_RIGHT], float(stretch_margin[MARGIN_TOP]) + stretch_margin[MARGIN_BOTTOM]);
	}
	for (const Ref<Texture> &t : { under, over, progress }) {
		if (t.is_valid()) {
			return t->get_size();
		}
	}
	return Size2(1, 1);
}

// Gives the centre of the radial fill as a fraction of the progress texture, with each component
// held within 0 to 1. A 100x50 texture with an offset of (25, 0) gives (0.75, 0.5).
Point2 TextureProgress::get_relative_center() const {
	if (progress.is_null()) {
		return Point2();
	}
	Point2 c = progress->get_size() / 2 + rad_center_off;
	c.x /= progress->get_width();
	c.y /= progress->get_height();
	// An empty texture (0 / 0) or an offset that is not a number has no
	// place on the texture: such a component is 0, as without a texture,
	// since a clamp lets NaN through into every border point and vertex.
	c.x = std::isnan(c.x) ? 0 : CLAMP(c.x, 0, 1);
	c.y = std::isnan(c.y) ? 0 : CLAMP(c.y, 0, 1);
	return c;
}

// Turns an angle, counted in turns clockwise from the top, into the point where its ray meets the
// texture's border, in 0 to 1 coordinates. With the centre in the middle, 0.125 gives (1, 0), the
// top right corner.
Point2 TextureProgress::unit_val_to_uv(float p_value) const {
	if (progress.is_null()) {
		return Point2();
	}
	// One turn is added or taken off at most, so the value has to lie within -1 to 2; _draw_radial
	// stays in that range.
	if (p_value < 0) {
		p_value += 1;
	}
	if (p_value > 1) {
		p_value -= 1;
	}
	const Point2 c = get_relative_center();
	// An angle of 0 would point right; the quarter turn taken off makes it point up, as y grows
	// downwards.
	const double a = p_value * Math_PI * 2 - Math_PI * 0.5;
	float dx = std::cos(a);
	float dy = float(std::sin(a));
	// Starts above any distance to a side that counts: the larger of sine and cosine is at least
	// about 0.707, so a side is met at 0.5 / 0.707 = 0.707 or sooner.
	float t = 1;
	// Each half of a unit square around the centre maps onto the part of the
	// texture on that side, so the point always lies on the border.
	auto take = [&](float p_r) {
		// The nearest side wins. The test also turns away the infinities and NaN that arise when
		// the ray runs along a side or the centre lies on one, so the divisions below need no
		// guard.
		if (p_r >= 0 && p_r < t) {
			t = p_r;
		}
	};
	if (dx <= 0) {
		// Scaling by twice the distance to the side keeps corners at fixed angles wherever the
		// centre is. With c.x = 0.75 and a ray at 0.125, dx goes from 0.707 to 0.354, and 0.25 /
		// 0.354 is again 0.707.
		dx *= 2 * c.x;
		take(c.x / -dx);
	}
	if (dx >= 0) {
		dx *= 2 * (1 - c.x);
		take((1 - c.x) / dx);
	}
	if (dy <= 0) {
		dy *= 2 * c.y;
		take(c.y / -dy);
	}
	if (dy >= 0) {
		dy *= 2 * (1 - c.y);
		take((1 - c.y) / dy);
	}
	return Point2(c.x + t * dx, c.y + t * dy);
}

// Draws a texture as a nine-patch over the control, cut to p_ratio along the fill axis. A ratio of
// 1 skips the cutting, which is how the under and over textures are drawn whole.
void TextureProgress::_draw_nine_patch_stretched(const Ref<Texture> &p_texture, double p_ratio, const Color &p_modulate) {
	const Size2 ts = p_texture->get_size();
	Vector2 tl(stretch_margin[MARGIN_LEFT], stretch_margin[MARGIN_TOP]);
	Vector2 br(stretch_margin[MARGIN_RIGHT], stretch_margin[MARGIN_BOTTOM]);
	Rect2 src(Point2(), ts);
	Rect2 dst(Point2(), get_size());

	// The comparison relies on the four straight modes having the lowest values.
	if (p_ratio < 1 && mode <= FILL_BOTTOM_TO_TOP) {
		const bool horizontal = mode == FILL_LEFT_TO_RIGHT || mode == FILL_RIGHT_TO_LEFT;
		const int axis = horizontal ? 0 : 1;
		const double total = horizontal ? dst.size.x : dst.size.y;
		const double tex = horizontal ? ts.x : ts.y;
		const double first = horizontal ? tl.x : tl.y;
		const double last = horizontal ? br.x : br.y;
		const double filled = total * p_ratio;
		// The fixed borders stay whole while the visible part is shorter than
		// them; the middle shrinks with the length filled past the first.
		const double middle = MAX(0.0, tex - first - last) * MIN(1.0, MAX(0.0, filled - first) / MAX(1.0, total - first - last));
		// The last border appears only once the fill reaches into it. For a length of 200, a
		// texture of 100 and borders of 20, a ratio of 0.5 fills 100 and shows 20 + 30 + 0 = 50
		// texture pixels; a ratio of 0.95 fills 190 and shows 20 + 60 + 10 = 90.
		const double last_shown = MAX(0.0, last - (total - filled));
		const double first_shown = MIN(first, filled);
		const double tex_shown = MIN(tex, first_shown + middle + last_shown);
		const bool from_end = mode == FILL_RIGHT_TO_LEFT || mode == FILL_BOTTOM_TO_TOP;
		// Filling from the far end keeps that end in place, so both the piece of texture and its
		// target start later. In the example at 0.5 the source moves by 50 and the target by 100.
		if (from_end) {
			src.position[axis] += src.size[axis] - tex_shown;
			dst.position[axis] = total - filled;
		}
		src.size[axis] = tex_shown;
		dst.size[axis] = filled;
		tl[axis] = from_end ? last_shown : first_shown;
		br[axis] = from_end ? first_shown : last_shown;
	}

	// The rectangles serve as input and as output, so the texture can adjust them before they are
	// sent to be drawn.
	p_texture->get_rect_region(dst, src, dst, src);
	DodazoRuzudu::get_singleton()->canvas_item_add_nine_patch(get_canvas_item(), dst, src, p_texture->get_rid(), tl, br, DodazoRuzudu::NINE_PATCH_STRETCH, DodazoRuzudu::NINE_PATCH_STRETCH, true, p_modulate);
}

// Draws the progress texture as a slice of a pie: a polygon that starts at the centre and follows
// the texture's border from one angle to the other.
void TextureProgress::_draw_radial(double p_ratio) {
	const Size2 s = progress->get_size();
	// The filled part of a full circle: a ratio of 0.5 with 180 degrees gives 0.25.
	const float f = p_ratio * (rad_max_degrees * (1.0f / 360));
	// For a full circle the start and end fall on the same border point, so the texture is drawn
	// as a plain rectangle instead.
	if (f == 1) {
		draw_texture_rect_region(progress, Rect2(Point2(), s), Rect2(Point2(), s), tint_progress, false, Ref<Texture>(), false);
		return;
	}
	if (f == 0) {
		return;
	}
	const float direction = mode == FILL_COUNTER_CLOCKWISE ? -1 : 1;
	float start = rad_init_angle * (1.0f / 360);
	// Filling both ways is a clockwise fill that begins half its length earlier, so it stays
	// centred on the initial angle. With 90 degrees and f = 0.5 it runs from 0 to 0.5.
	if (mode == FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE) {
		start -= f * 0.5f;
	}
	const float end = start + direction * f;
	const float lo = MIN(start, end);
	const float hi = MAX(start, end);
	// The corners of the unit square lie at these angles, in turns.
	static const float corners[] = { -0.125f, -0.375f, -0.625f, -0.875f, 0.125f, 0.375f, 0.625f, 0.875f, 1.125f, 1.375f, 1.625f, 1.875f };
	float values[2 + 12];
	int count = 0;
	values[count++] = start;
	values[count++] = end;
	// A straight line between the two ends would cut off each texture corner between them, so
	// those corners become vertices too. From 0 to 0.25 the corner at 0.125 is added. The bounds
	// are strict because the ends are already in the list.
	for (float corner : corners) {
		if (corner > lo && corner < hi) {
			values[count++] = corner;
		}
	}
	// Fourteen values at most: sorted by insertion. (The library's sort over
	// this fixed array makes GCC 12 warn of a read past it in its unrolled
	// small-range step, which never runs that far.)
	for (int i = 1; i < count; i++) {
		const float v = values[i];
		int j = i;
		for (; j > 0 && values[j - 1] > v; j--) {
			values[j] = values[j - 1];
		}
		values[j] = v;
	}

	PoolVector<Point2> uvs;
	PoolVector<Point2> points;
	const Point2 c = get_relative_center();
	uvs.push_back(c);
	// Points are the texture coordinates times the texture's size, so the slice shows the image
	// unscaled.
	points.push_back(Point2(s.x * c.x, s.y * c.y));
	// The values are in rising order by now, so the border points follow one another around the
	// outline and its edges do not cross.
	for (int i = 0; i < count; i++) {
		const Point2 uv = unit_val_to_uv(values[i]);
		bool seen = false;
		// A border point can coincide with the centre when the offset pushes the centre onto an
		// edge; each position enters the polygon once.
		for (int j = 0; j < uvs.size() && !seen; j++) {
			seen = uvs[j] == uv;
		}
		if (!seen) {
			uvs.push_back(uv);
			points.push_back(Point2(uv.x * s.x, uv.y * s.y));
		}
	}
	PoolVector<Color> colors;
	// A single colour serves for all the vertices.
	colors.push_back(tint_progress);
	draw_polygon(points, colors, uvs, progress);
}

void TextureProgress::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const double r = get_as_ratio();
	// Bilinear and radial modes have no nine-patch form: they go on to the plain drawing below
	// even with the stretch switched on.
	if (nine_patch_stretch && mode <= FILL_BOTTOM_TO_TOP) {
		if (under.is_valid()) {
			_draw_nine_patch_stretched(under, 1, tint_under);
		}
		if (progress.is_valid()) {
			_draw_nine_patch_stretched(progress, r, tint_progress);
		}
		if (over.is_valid()) {
			_draw_nine_patch_stretched(over, 1, tint_over);
		}
		return;
	}
	// The drawing order is the stacking order: progress covers under, and over covers both.
	if (under.is_valid()) {
		draw_texture(under, Point2(), tint_under);
	}
	if (progress.is_valid()) {
		const Size2 s = progress->get_size();
		// The region is both source and target, so a growing ratio uncovers the texture in place
		// and does not stretch it.
		Rect2 region;
		switch (mode) {
			case FILL_LEFT_TO_RIGHT:
				region = Rect2(0, 0, r * s.x, s.y);
				break;
			case FILL_RIGHT_TO_LEFT:
				// The start moves left as the width grows, which keeps the right edge fixed: at r
				// = 0.25 a texture 100 wide shows 75 to 100.
				region = Rect2((1 - r) * s.x, 0, r * s.x, s.y);
				break;
			case FILL_TOP_TO_BOTTOM:
				region = Rect2(0, 0, s.x, r * s.y);
				break;
			case FILL_BOTTOM_TO_TOP:
				region = Rect2(0, (1 - r) * s.y, s.x, r * s.y);
				break;
			case FILL_BILINEAR_LEFT_AND_RIGHT:
				// Grows evenly from the middle: at r = 0.4 a texture 100 wide shows 30 to 70.
				region = Rect2(s.x * 0.5 - r * s.x * 0.5, 0, r * s.x, s.y);
				break;
			case FILL_BILINEAR_TOP_AND_BOTTOM:
				region = Rect2(0, s.y * 0.5 - r * s.y * 0.5, s.x, r * s.y);
				break;
			default:
				_draw_radial(r);
				break;
		}
		// The radial modes have drawn their polygon by now and left the region empty.
		if (mode != FILL_CLOCKWISE && mode != FILL_COUNTER_CLOCKWISE && mode != FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE) {
			draw_texture_rect_region(progress, region, region, tint_progress, false, Ref<Texture>(), false);
		}
	}
	if (over.is_valid()) {
		draw_texture(over, Point2(), tint_over);
	}
}

void TextureProgress::set_under_texture(const Ref<Texture> &p_texture) {
	under = p_texture;
	update();
	minimum_size_changed();
}

Ref<Texture> TextureProgress::get_under_texture() const {
	return under;
}

void TextureProgress::set_progress_texture(const Ref<Texture> &p_texture) {
	progress = p_texture;
	update();
	minimum_size_changed();
}

Ref<Texture> TextureProgress::get_progress_texture() const {
	return progress;
}

void TextureProgress::set_over_texture(const Ref<Texture> &p_texture) {
	over = p_texture;
	update();
	// The under texture comes before this one in get_minimum_size, so while it is set the minimum
	// size cannot change here.
	if (under.is_null()) {
		minimum_size_changed();
	}
}

Ref<Texture> TextureProgress::get_over_texture() const {
	return over;
}

// A value outside 0 to 8 is refused and the old mode stays.
void TextureProgress::set_fill_mode(int p_fill) {
	FAIL_INDEX(p_fill, 9);
	mode = p_fill;
	update();
}

void TextureProgress::set_tint_under(const Color &p_tint) {
	tint_under = p_tint;
	update();
}

void TextureProgress::set_tint_progress(const Color &p_tint) {
	tint_progress = p_tint;
	update();
}

void TextureProgress::set_tint_over(const Color &p_tint) {
	tint_over = p_tint;
	update();
}

// Brings any angle into 0 to 360, with both ends possible. The range matters to _draw_radial,
// whose table of corners covers only the turns around it.
void TextureProgress::set_radial_initial_angle(float p_angle) {
	// A remainder instead of repeated subtraction: for a huge angle
	// a - 360 == a, and the loop would never end.
	if (!std::isfinite(p_angle)) {
		p_angle = 0;
	}
	if (p_angle > 360) {
		// 765 becomes 45, while 720 leaves no remainder and becomes 360.
		p_angle = std::fmod(p_angle, 360.0f);
		if (p_angle == 0) {
			p_angle = 360; // A whole number of turns above 360 stays 360.
		}
	}
	if (p_angle < 0) {
		// Whole turns below 0 end at 0, as adding 360 until it is no
		// longer negative would.
		const float rest = std::fmod(p_angle, 360.0f);
		// The remainder takes the sign of the angle, so one turn is enough to lift it: -450 leaves
		// -90 and becomes 270.
		p_angle = rest == 0 ? 0 : rest + 360;
	}
	rad_init_angle = p_angle;
	update();
}

// The offset is in texture pixels and is stored as given; get_relative_center limits it when it is
// used, because the limit depends on the texture.
void TextureProgress::set_radial_center_offset(const Point2 &p_offset) {
	rad_center_off = p_offset;
	update();
}

void TextureProgress::set_fill_degrees(float p_degrees) {
	// NaN passes neither bound of a clamp: it fills nothing.
	rad_max_degrees = std::isnan(p_degrees) ? 0 : CLAMP(p_degrees, 0, 360);
	update();
}

void TextureProgress::set_stretch_margin(Margin p_margin, int p_size) {
	FAIL_INDEX((int)p_margin, 4);
	stretch_margin[p_margin] = p_size;
	update();
	minimum_size_changed();
}

int TextureProgress::get_stretch_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0);
	return stretch_margin[p_margin];
}

// Switches get_minimum_size between the margins and the textures, so the layout has to be told.
void TextureProgress::set_nine_patch_stretch(bool p_stretch) {
	nine_patch_stretch = p_stretch;
	update();
	minimum_size_changed();
}

void TextureProgress::_bind_methods() {
	ClassDB::bind_method("set_under_texture", &TextureProgress::set_under_texture);
	ClassDB::bind_method("get_under_texture", &TextureProgress::get_under_texture);
	ClassDB::bind_method("set_progress_texture", &TextureProgress::set_progress_texture);
	ClassDB::bind_method("get_progress_texture", &TextureProgress::get_progress_texture);
	ClassDB::bind_method("set_over_texture", &TextureProgress::set_over_texture);
	ClassDB::bind_method("get_over_texture", &TextureProgress::get_over_texture);
	ClassDB::bind_method("set_fill_mode", &TextureProgress::set_fill_mode);
	ClassDB::bind_method("get_fill_mode", &TextureProgress::get_fill_mode);
	ClassDB::bind_method("set_tint_under", &TextureProgress::set_tint_under);
	ClassDB::bind_method("get_tint_under", &TextureProgress::get_tint_under);
	ClassDB::bind_method("set_tint_progress", &TextureProgress::set_tint_progress);
	ClassDB::bind_method("get_tint_progress", &TextureProgress::get_tint_progress);
	ClassDB::bind_method("set_tint_over", &TextureProgress::set_tint_over);
	ClassDB::bind_method("get_tint_over", &TextureProgress::get_tint_over);
	ClassDB::bind_method("set_radial_initial_angle", &TextureProgress::set_radial_initial_angle);
	ClassDB::bind_method("get_radial_initial_angle", &TextureProgress::get_radial_initial_angle);
	ClassDB::bind_method("set_radial_center_offset", &TextureProgress::set_radial_center_offset);
	ClassDB::bind_method("get_radial_center_offset", &TextureProgress::get_radial_center_offset);
	ClassDB::bind_method("set_fill_degrees", &TextureProgress::set_fill_degrees);
	ClassDB::bind_method("get_fill_degrees", &TextureProgress::get_fill_degrees);
	ClassDB::bind_method("set_stretch_margin", &TextureProgress::set_stretch_margin);
	ClassDB::bind_method("get_stretch_margin", &TextureProgress::get_stretch_margin);
	ClassDB::bind_method("set_nine_patch_stretch", &TextureProgress::set_nine_patch_stretch);
	ClassDB::bind_method("get_nine_patch_stretch", &TextureProgress::get_nine_patch_stretch);

	ADD_GROUP("Textures", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_under", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_under_texture", "get_under_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_over", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_over_texture", "get_over_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_progress", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_progress_texture", "get_progress_texture");
	// The names stand for the values 0 to 8 in this order, the same nine that set_fill_mode
	// accepts.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fill_mode", PROPERTY_HINT_ENUM, "Left to Right,Right to Left,Top to Bottom,Bottom to Top,Clockwise,Counter Clockwise,Bilinear (Left and Right),Bilinear (Top and Bottom), Clockwise and Counter Clockwise"), "set_fill_mode", "get_fill_mode");
	ADD_GROUP("Tint", "tint_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint_under"), "set_tint_under", "get_tint_under");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint_over"), "set_tint_over", "get_tint_over");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint_progress"), "set_tint_progress", "get_tint_progress");
	ADD_GROUP("Radial Fill", "radial_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radial_initial_angle", PROPERTY_HINT_RANGE, "0.0,360.0,0.1,slider"), "set_radial_initial_angle", "get_radial_initial_angle");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radial_fill_degrees", PROPERTY_HINT_RANGE, "0.0,360.0,0.1,slider"), "set_fill_degrees", "get_fill_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "radial_center_offset"), "set_radial_center_offset", "get_radial_center_offset");
	ADD_GROUP("Stretch", "stretch_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "nine_patch_stretch"), "set_nine_patch_stretch", "get_nine_patch_stretch");
	// The four margins share one setter and getter; the last argument is the index handed to them.
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_left", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_top", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_right", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_bottom", PROPERTY_HINT_RANGE, "0,16384,1"), "set_stretch_margin", "get_stretch_margin", MARGIN_BOTTOM);

	BIND_ENUM_CONSTANT(FILL_LEFT_TO_RIGHT);
	BIND_ENUM_CONSTANT(FILL_RIGHT_TO_LEFT);
	BIND_ENUM_CONSTANT(FILL_TOP_TO_BOTTOM);
	BIND_ENUM_CONSTANT(FILL_BOTTOM_TO_TOP);
	BIND_ENUM_CONSTANT(FILL_CLOCKWISE);
	BIND_ENUM_CONSTANT(FILL_COUNTER_CLOCKWISE);
	BIND_ENUM_CONSTANT(FILL_BILINEAR_LEFT_AND_RIGHT);
	BIND_ENUM_CONSTANT(FILL_BILINEAR_TOP_AND_BOTTOM);
	BIND_ENUM_CONSTANT(FILL_CLOCKWISE_AND_COUNTER_CLOCKWISE);
}

TextureProgress::TextureProgress() {
	// The bar takes mouse events but lets those it does not handle go on to its parent.
	set_mouse_filter(MOUSE_FILTER_PASS);
}
