#pragma once

#include "core/math/math_defs.h"
#include "core/resource.h"
#include "scene/resources/texture.h"

class CanvasItem;

// Paints the background of a GUI element into a rectangle and says how much
// room it keeps on each side for the content. Sides are indexed by Margin;
// an index outside 0..3 from a script is reported and answers 0.
class StyleBox : public Resource {
	TDCLASS(StyleBox, Resource);

	// Negative: the style's own margin is used.
	float margin[4];

protected:
	static void _bind_methods();
	// Whether p_value, given to the property p_what, is a finite number
	// within MAX_EXTENT either way; reports it, naming the box, when not.
	bool _extent_ok(const String &p_what, double p_value) const;

public:
	// Pixels a margin, border, corner radius or shadow of a box spans either
	// way: far past any screen, while four of them and a box's size stay
	// exact in a float and well inside the ints a flat box is drawn in.
	static constexpr int MAX_EXTENT = 1 << 20;

	virtual float get_style_margin(Margin p_margin) const = 0;
	virtual bool test_mask(const Point2 &p_point, const Rect2 &p_rect) const { return true; }
	virtual Size2 get_center_size() const { return Size2(); }
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const = 0;

	void set_default_margin(Margin p_margin, float p_value);
	float get_default_margin(Margin p_margin) const;
	float get_margin(Margin p_margin) const;
	Point2 get_offset() const;
	Size2 get_minimum_size() const;
	CanvasItem *get_current_item_drawn() const;
	String get_base_extension() const override { return "stylebox"; }

	StyleBox();
};

// Margins only; draws nothing.
class StyleBoxEmpty : public StyleBox {
	TDCLASS(StyleBoxEmpty, StyleBox);

public:
	float get_style_margin(Margin p_margin) const override { return 0; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

// A texture drawn as a nine-patch, optionally reaching beyond the rectangle
// by expand margins.
class StyleBoxTexture : public StyleBox {
	TDCLASS(StyleBoxTexture, StyleBox);

public:
	enum AxisStretchMode : uint32_t {
		AXIS_STRETCH_MODE_STRETCH,
		AXIS_STRETCH_MODE_TILE,
		AXIS_STRETCH_MODE_TILE_FIT,
	};

private:
	float expand_margin[4] = {};
	float margin[4] = {};
	Rect2 region_rect;
	Ref<Texture> texture;
	Ref<Texture> normal_map;
	bool draw_center = true;
	Color modulate = Color(1, 1, 1, 1);
	AxisStretchMode axis_h = AXIS_STRETCH_MODE_STRETCH;
	AxisStretchMode axis_v = AXIS_STRETCH_MODE_STRETCH;

protected:
	static void _bind_methods();

public:
	float get_style_margin(Margin p_margin) const override;
	Size2 get_center_size() const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_normal_map);
	Ref<Texture> get_normal_map() const { return normal_map; }
	void set_margin_size(Margin p_margin, float p_size);
	float get_margin_size(Margin p_margin) const;
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_expand_margin_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_h_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_h_axis_stretch_mode() const { return axis_h; }
	void set_v_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_v_axis_stretch_mode() const { return axis_v; }
};

// One horizontal bar along the top edge, or a vertical one along the left.
class StyleBoxLine : public StyleBox {
	TDCLASS(StyleBoxLine, StyleBox);

	Color color = Color(0, 0, 0, 1);
	int thickness = 1;
	bool vertical = false;
	float grow_begin = 1.0;
	float grow_end = 1.0;

protected:
	static void _bind_methods();

public:
	float get_style_margin(Margin p_margin) const override { return thickness; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_thickness(int p_thickness);
	int get_thickness() const { return thickness; }
	void set_vertical(bool p_vertical);
	bool is_vertical() const { return vertical; }
	void set_grow_begin(float p_grow);
	float get_grow_begin() const { return grow_begin; }
	void set_grow_end(float p_grow);
	float get_grow_end() const { return grow_end; }
};

// A panel drawn from flat colours: background, per-side border, per-corner
// radius, a soft shadow and an anti-aliasing fringe, tessellated into one
// triangle list of rings (bands between two rounded rectangles).
class StyleBoxFlat : public StyleBox {
	TDCLASS(StyleBoxFlat, StyleBox);

	Color bg_color = Color(0.6, 0.6, 0.6);
	Color shadow_color = Color(0, 0, 0, 0.6);
	PoolVector<Color> border_color;
	int border_width[4] = {};
	int expand_margin[4] = {};
	int corner_radius[4] = {};
	bool draw_center = true;
	bool blend_border = false;
	bool anti_aliased = true;
	int corner_detail = 8;
	int shadow_size = 0;
	int aa_size = 1;

protected:
	static void _bind_methods();

public:
	float get_style_margin(Margin p_margin) const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	void set_bg_color(const Color &p_color);
	Color get_bg_color() const { return bg_color; }
	void set_border_color_all(const Color &p_color);
	Color get_border_color_all() const;
	void set_border_color(Margin p_side, const Color &p_color);
	Color get_border_color(Margin p_side) const;
	void set_border_width_all(int p_size);
	int get_border_width_min() const;
	void set_border_width(Margin p_margin, int p_width);
	int get_border_width(Margin p_margin) const;
	void set_border_blend(bool p_blend);
	bool get_border_blend() const { return blend_border; }
	void set_corner_radius_all(int radius);
	void set_corner_radius_individual(const int radius_top_left, const int radius_top_right, const int radius_bottom_right, const int radius_bottom_left);
	int get_corner_radius_min() const;
	void set_corner_radius(Corner p_corner, const int &radius);
	int get_corner_radius(Corner p_corner) const;
	void set_corner_detail(const int &p_corner_detail);
	int get_corner_detail() const { return corner_detail; }
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_expand_margin_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_shadow_color(const Color &p_color);
	Color get_shadow_color() const { return shadow_color; }
	void set_shadow_size(const int &p_size);
	int get_shadow_size() const { return shadow_size; }
	void set_anti_aliased(const bool &p_anti_aliased);
	bool is_anti_aliased() const { return anti_aliased; }
	void set_aa_size(const int &p_aa_size);
	int get_aa_size() const { return aa_size; }

	StyleBoxFlat();
};
