#pragma once

#include "scene/gui/control.h"
#include "scene/resources/texture.h"

// A control that draws a region of a texture as a nine-patch: the corners
// keep the patch margins' sizes, the edges and the centre stretch or tile
// by the two axis modes.
class NinePatchRect : public Control {
	TDCLASS(NinePatchRect, Control);

public:
	// The rendering server's nine-patch axis modes, by the same numbers.
	enum AxisStretchMode : uint32_t {
		AXIS_STRETCH_MODE_STRETCH,
		AXIS_STRETCH_MODE_TILE,
		AXIS_STRETCH_MODE_TILE_FIT,
	};

private:
	bool draw_center = true;
	int margin[4] = { 0, 0, 0, 0 };
	Rect2 region_rect;
	Ref<Texture> texture;
	AxisStretchMode axis_h = AXIS_STRETCH_MODE_STRETCH;
	AxisStretchMode axis_v = AXIS_STRETCH_MODE_STRETCH;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	// The margin comes from scripts as a number: outside 0-3 it is
	// reported and nothing changes.
	void set_patch_margin(Margin p_margin, int p_size);
	int get_patch_margin(Margin p_margin) const;
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_h_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_h_axis_stretch_mode() const { return axis_h; }
	void set_v_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_v_axis_stretch_mode() const { return axis_v; }

	NinePatchRect();
	~NinePatchRect();
};
