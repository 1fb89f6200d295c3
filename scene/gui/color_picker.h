#pragma once

#include "core/list.h"
#include "scene/gui/box_container.h"

class Button;
class CheckButton;
class HSlider;
class Label;
class LineEdit;
class Range;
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
	// A part the picker made for itself. A script may free any of them (the
	// getters hand some out, and all are reachable as children), so a part
	// is used only while its id still names it, and the picker goes on
	// without what is gone.
	template <class T>
	struct PartRef {
		T *node = nullptr;
		ObjectID id = 0;

		void set(T *p_node) {
			node = p_node;
			id = p_node->get_instance_id();
		}
		// Null once freed.
		T *get() const;
	};

	// Made on the first screen pick, under the root rather than the picker.
	PartRef<Control> screen_overlay;
	PartRef<Control> sv_area;
	PartRef<Control> hue_strip;
	PartRef<TextureRect> sample_rect;
	PartRef<TextureRect> presets_rect;
	PartRef<Button> add_preset_button;
	List<Color> presets;
	PartRef<ToolButton> pick_button;
	PartRef<CheckButton> raw_mode_button;
	// A channel's slider and spin box share one range: either one left
	// still edits the channel.
	PartRef<HSlider> sliders[4];
	PartRef<SpinBox> spin_boxes[4];
	PartRef<Label> channel_labels[4];
	PartRef<Button> text_type_button;
	PartRef<LineEdit> hex_edit;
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
	void _spin_value_changed(double p_value, int p_channel);
	Range *_channel_range(int p_channel) const;
	Size2 _preset_size() const;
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
	void _screen_overlay_hidden();
	void _free_screen_overlay();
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

	// The child controls, for tests and tools that drive the picker; each
	// null once freed (the overlay also before the first screen pick).
	Control *get_sv_area() const;
	Control *get_hue_strip() const;
	TextureRect *get_presets_rect() const;
	Button *get_add_preset_button() const;
	HSlider *get_slider(int p_channel) const;
	LineEdit *get_hex_edit() const;
	Control *get_screen_overlay() const;

	ColorPicker();
};
