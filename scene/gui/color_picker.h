#pragma once

#include "core/list.h"
#include "scene/gui/box_container.h"

class Button;
class CheckButton;
class HSlider;
class Label;
class LineEdit;
class SpinBox;
class TextureRect;
class ToolButton;

// Edits one colour: a sample with a screen-pick button, a saturation/value
// square beside a hue strip, four channel rows (label, slider, spin box), a
// text field of hex or code text with a raw-mode switch, and preset swatches.
//
// The colour is kept twice: as RGBA and as the HSV triple the square and the
// strip edit. The triple is taken anew from the colour only when the colour
// differs from the one it was last taken from, so a hue survives while
// saturation or value is 0 (a grey or black colour has no hue of its own).
class ColorPicker : public BoxContainer {
	TDCLASS(ColorPicker, BoxContainer);

public:
	// The add-preset button hides once the list is this long: swatches beyond
	// it would be too narrow to hit.
	static constexpr int PRESETS_SHOWN = 10;

private:
	Control *screen_overlay = nullptr;
	Control *sv_area = nullptr;
	Control *hue_strip = nullptr;
	TextureRect *sample_rect = nullptr;
	TextureRect *presets_rect = nullptr;
	Button *add_preset_button = nullptr;
	List<Color> presets;
	ToolButton *pick_button = nullptr;
	CheckButton *raw_mode_button = nullptr;
	HSlider *sliders[4] = {};
	SpinBox *spin_boxes[4] = {};
	Label *channel_labels[4] = {};
	Button *text_type_button = nullptr;
	LineEdit *hex_edit = nullptr;
	bool edit_alpha = true;
	bool text_as_code = false;
	Color color;
	bool raw_mode = false;
	bool deferred_mode = false;
	bool updating_controls = true;
	bool dragging = false;
	float hsv_h = 0;
	float hsv_s = 0;
	float hsv_v = 0;
	Color hsv_source;

	void _html_entered(const String &p_html);
	void _value_changed(double);
	void _update_controls();
	void _update_color();
	void _update_text_value();
	void _apply_hsv();
	void _text_type_toggled();
	void _sample_draw();
	void _hsv_draw(int p_which, Object *p_control);
	void _uv_input(const Ref<InputEvent> &p_event);
	void _w_input(const Ref<InputEvent> &p_event);
	void _preset_input(const Ref<InputEvent> &p_event);
	void _screen_input(const Ref<InputEvent> &p_event);
	void _add_preset_pressed();
	void _screen_pick_pressed();
	void _focus_enter();
	void _focus_exit();
	void _html_focus_exit();
	void _update_presets();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_edit_alpha(bool p_show);
	bool is_editing_alpha() const;

	void set_pick_color(const Color &p_color);
	Color get_pick_color() const;

	void add_preset(const Color &p_color);
	void erase_preset(const Color &p_color);
	PoolColorArray get_presets() const;

	void set_raw_mode(bool p_enabled);
	bool is_raw_mode() const;

	void set_deferred_mode(bool p_enabled);
	bool is_deferred_mode() const;

	void set_focus_on_line_edit();

	// The child controls, for tests and tools that drive the picker.
	Control *get_sv_area() const { return sv_area; }
	Control *get_hue_strip() const { return hue_strip; }
	TextureRect *get_presets_rect() const { return presets_rect; }
	Button *get_add_preset_button() const { return add_preset_button; }
	HSlider *get_slider(int p_channel) const;
	LineEdit *get_hex_edit() const { return hex_edit; }
	Control *get_screen_overlay() const { return screen_overlay; }

	ColorPicker();
};
