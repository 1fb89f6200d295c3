#pragma once

#include "scene/gui/base_button.h"

class BitMap;
class Texture;

// A button drawn from one texture per state, stretched over its rectangle
// in one of seven ways; an optional click mask limits where it takes the
// mouse to the mask's set bits, so an odd-shaped image only answers over
// its shape. The mask is tested against the layout of the last redraw.
class TextureButton : public BaseButton {
	TDCLASS(TextureButton, BaseButton);

public:
	enum StretchMode : uint32_t {
		STRETCH_SCALE,
		STRETCH_TILE,
		STRETCH_KEEP,
		STRETCH_KEEP_CENTERED,
		STRETCH_KEEP_ASPECT,
		STRETCH_KEEP_ASPECT_CENTERED,
		STRETCH_KEEP_ASPECT_COVERED,
	};

private:
	Ref<Texture> normal;
	Ref<Texture> pressed;
	Ref<Texture> hover;
	Ref<Texture> disabled;
	Ref<Texture> focused;
	Ref<BitMap> click_mask;
	bool expand = false;
	StretchMode stretch_mode = STRETCH_SCALE;

	// What the last redraw drew, for the click-mask test.
	Rect2 _texture_region;
	Rect2 _position_rect;
	bool _tile = false;

	Ref<Texture> _texture_for_state() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;
	bool has_point(const Point2 &p_point) const override;

	void set_normal_texture(const Ref<Texture> &p_texture);
	void set_pressed_texture(const Ref<Texture> &p_texture);
	void set_hover_texture(const Ref<Texture> &p_texture);
	void set_disabled_texture(const Ref<Texture> &p_texture);
	void set_focused_texture(const Ref<Texture> &p_texture);
	void set_click_mask(const Ref<BitMap> &p_mask);
	Ref<Texture> get_normal_texture() const;
	Ref<Texture> get_pressed_texture() const;
	Ref<Texture> get_hover_texture() const;
	Ref<Texture> get_disabled_texture() const;
	Ref<Texture> get_focused_texture() const;
	Ref<BitMap> get_click_mask() const;
	void set_expand(bool p_expand);
	bool get_expand() const { return expand; }
	void set_stretch_mode(StretchMode p_mode);
	StretchMode get_stretch_mode() const { return stretch_mode; }
	// Where the last redraw put the texture, in button coordinates.
	Rect2 get_position_rect() const { return _position_rect; }
	Rect2 get_texture_region() const { return _texture_region; }
};
