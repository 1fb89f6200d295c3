#include "scene/gui/color_picker.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "scene/gui/button.h"
#include "scene/gui/check_button.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup.h"
#include "scene/gui/separator.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/tool_button.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/texture.h"

template <class T>
T *ColorPicker::PartRef<T>::get() const {
	return ObjectDB::get_instance(id) == node ? node : nullptr;
}

void ColorPicker::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_THEME_CHANGED:
		case NOTIFICATION_ENTER_TREE: {
			if (ToolButton *pick = pick_button.get()) {
				pick->set_button_icon(get_icon("screen_picker", "ColorPicker"));
			}
			if (Button *add = add_preset_button.get()) {
				add->set_button_icon(get_icon("add_preset"));
			}
			if (p_what == NOTIFICATION_THEME_CHANGED) {
				_update_controls();
			} else {
				_update_color();
			}
		} break;
		case NOTIFICATION_PARENTED: {
			for (int i = 0; i < 4; i++) {
				set_margin(Margin(i), get_constant("margin"));
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			Popup *p = Object::cast_to<Popup>(get_parent());
			if (p) {
				int margin = get_constant("margin");
				p->set_size(Size2(get_combined_minimum_size().x + margin * 2, get_combined_minimum_size().y + margin * 2));
			}
		} break;
		case MainLoop::NOTIFICATION_WM_QUIT_REQUEST: {
			Control *overlay = screen_overlay.get();
			if (overlay && overlay->is_visible()) {
				overlay->hide();
			}
		} break;
		case NOTIFICATION_PREDELETE: {
			_free_screen_overlay();
		} break;
	}
}

void ColorPicker::set_focus_on_line_edit() {
	if (LineEdit *field = hex_edit.get()) {
		field->call_deferred("grab_focus");
	}
}

Control *ColorPicker::get_sv_area() const {
	return sv_area.get();
}

Control *ColorPicker::get_hue_strip() const {
	return hue_strip.get();
}

TextureRect *ColorPicker::get_presets_rect() const {
	return presets_rect.get();
}

Button *ColorPicker::get_add_preset_button() const {
	return add_preset_button.get();
}

HSlider *ColorPicker::get_slider(int p_channel) const {
	FAIL_INDEX_V(p_channel, 4, nullptr);
	return sliders[p_channel].get();
}

LineEdit *ColorPicker::get_hex_edit() const {
	return hex_edit.get();
}

Control *ColorPicker::get_screen_overlay() const {
	return screen_overlay.get();
}

// The channel's shared range, through whichever of its slider and spin box
// is left; null when both are gone.
Range *ColorPicker::_channel_range(int p_channel) const {
	if (HSlider *slider = sliders[p_channel].get()) {
		return slider;
	}
	return spin_boxes[p_channel].get();
}

void ColorPicker::_update_controls() {
	if (SpinBox *spin = spin_boxes[3].get()) {
		spin->set_visible(edit_alpha);
	}
	if (HSlider *slider = sliders[3].get()) {
		slider->set_visible(edit_alpha);
	}
	if (Label *label = channel_labels[3].get()) {
		label->set_visible(edit_alpha);
	}
}

void ColorPicker::set_pick_color(const Color &p_color) {
	// A channel that is no number or infinite has no hue, no slider value and
	// no text form.
	FAIL_IF(!is_finite(p_color));
	color = p_color;
	// Hue, saturation and value are kept apart from the colour: derived again
	// only when the colour came from elsewhere, so that dragging through
	// black or grey (where hue and saturation are lost) does not reset them.
	if (color != hsv_source) {
		hsv_h = color.get_h();
		hsv_s = color.get_s();
		hsv_v = color.get_v();
		hsv_source = color;
	}
	if (!is_inside_tree()) {
		return;
	}
	_update_color();
}

void ColorPicker::set_edit_alpha(bool p_show) {
	edit_alpha = p_show;
	_update_controls();
	if (!is_inside_tree()) {
		return;
	}
	_update_color();
	if (TextureRect *sample = sample_rect.get()) {
		sample->update();
	}
}

bool ColorPicker::is_editing_alpha() const {
	return edit_alpha;
}

void ColorPicker::_value_changed(double) {
	if (updating_controls) {
		return;
	}
	for (int i = 0; i < 4; i++) {
		// The sliders show 0-255 per channel, or the raw value in raw mode.
		// A channel with neither slider nor spin box keeps its value.
		if (Range *range = _channel_range(i)) {
			color.components[i] = range->get_value() / (raw_mode ? 1.0 : 255.0);
		}
	}
	set_pick_color(color);
	emit_signal("color_changed", color);
}

// The slider reports the range it shares with the spin box; only a channel
// whose slider is gone is reported from its spin box.
void ColorPicker::_spin_value_changed(double p_value, int p_channel) {
	if (p_channel < 0 || p_channel >= 4 || sliders[p_channel].get()) {
		return;
	}
	_value_changed(p_value);
}

void ColorPicker::_html_entered(const String &p_html) {
	// Without its field no code is shown, so none is taken.
	LineEdit *field = hex_edit.get();
	if (updating_controls || text_as_code || !field || !field->is_visible()) {
		return;
	}
	float last_alpha = color.a;
	color = Color::html(p_html);
	// Without alpha editing the typed code cannot change the alpha.
	if (!is_editing_alpha()) {
		color.a = last_alpha;
	}
	if (!is_inside_tree()) {
		return;
	}
	set_pick_color(color);
	emit_signal("color_changed", color);
}

void ColorPicker::_update_color() {
	updating_controls = true;
	for (int i = 0; i < 4; i++) {
		Range *range = _channel_range(i);
		if (!range) {
			continue;
		}
		if (raw_mode) {
			range->set_step(0.01);
			// Raw channels may be overbright: up to 100, alpha to 1.
			range->set_max(i == 3 ? 1 : 100);
			range->set_value(color.components[i]);
		} else {
			range->set_step(1);
			// The scale grows to the next power of two above a component
			// beyond 1, so an overbright colour still fits its slider.
			float scaled = MAX(255.0f, color.components[i] * 255.0f);
			uint32_t n = scaled >= 4294967040.0f ? 0xffffff00u : uint32_t(scaled);
			n--;
			n |= n >> 1;
			n |= n >> 2;
			n |= n >> 4;
			n |= n >> 8;
			n |= n >> 16;
			n++;
			range->set_max(double(n) - 1);
			range->set_value(color.components[i] * 255);
		}
	}
	_update_text_value();
	if (TextureRect *sample = sample_rect.get()) {
		sample->update();
	}
	if (Control *sv = sv_area.get()) {
		sv->update();
	}
	if (Control *strip = hue_strip.get()) {
		strip->update();
	}
	updating_controls = false;
}

void ColorPicker::_update_text_value() {
	LineEdit *field = hex_edit.get();
	bool visible = true;
	if (text_as_code) {
		String t = "Color(" + String::num(color.r) + ", " + String::num(color.g) + ", " + String::num(color.b);
		if (edit_alpha && color.a < 1) {
			t += ", " + String::num(color.a) + ")";
		} else {
			t += ")";
		}
		if (field) {
			field->set_text(t);
		}
	}
	// A colour outside 0-1 has no HTML code: the text box goes.
	if (color.r > 1 || color.g > 1 || color.b > 1 || color.r < 0 || color.g < 0 || color.b < 0) {
		visible = false;
	} else if (!text_as_code && field) {
		field->set_text(color.to_html(edit_alpha && color.a < 1));
	}
	if (Button *type = text_type_button.get()) {
		type->set_visible(visible);
	}
	if (field) {
		field->set_visible(visible);
	}
}

void ColorPicker::set_raw_mode(bool p_enabled) {
	if (raw_mode == p_enabled) {
		return;
	}
	raw_mode = p_enabled;
	CheckButton *raw = raw_mode_button.get();
	if (raw && raw->is_pressed() != p_enabled) {
		raw->set_pressed(p_enabled);
	}
	if (!is_inside_tree()) {
		return;
	}
	_update_controls();
	_update_color();
}

bool ColorPicker::is_raw_mode() const {
	return raw_mode;
}

void ColorPicker::set_deferred_mode(bool p_enabled) {
	deferred_mode = p_enabled;
}

bool ColorPicker::is_deferred_mode() const {
	return deferred_mode;
}

Color ColorPicker::get_pick_color() const {
	return color;
}

void ColorPicker::_text_type_toggled() {
	text_as_code = !text_as_code;
	if (Button *type = text_type_button.get()) {
		type->set_text(text_as_code ? "" : "#");
		type->set_button_icon(text_as_code ? get_icon("Script", "EditorIcons") : Ref<Texture>());
	}
	if (LineEdit *field = hex_edit.get()) {
		field->set_editable(!text_as_code);
	}
	_update_color();
}

// A spin box's edit field, or null when the spin box or its field is gone.
static LineEdit *_spin_field(SpinBox *p_spin) {
	return p_spin ? p_spin->get_line_edit() : nullptr;
}

void ColorPicker::_focus_enter() {
	LineEdit *hex = hex_edit.get();
	if (hex && hex->has_focus()) {
		hex->select_all();
		return;
	}
	for (int i = 0; i < 4; i++) {
		// Focus coming in selects the field's text, so typing replaces it.
		LineEdit *field = _spin_field(spin_boxes[i].get());
		if (field && field->has_focus()) {
			field->select_all();
			break;
		}
	}
}

void ColorPicker::_focus_exit() {
	for (int i = 0; i < 4; i++) {
		if (LineEdit *field = _spin_field(spin_boxes[i].get())) {
			field->select(0, 0);
		}
	}
	if (LineEdit *hex = hex_edit.get()) {
		hex->select(0, 0);
	}
}

void ColorPicker::_html_focus_exit() {
	if (LineEdit *hex = hex_edit.get()) {
		_html_entered(hex->get_text());
	}
	_focus_exit();
}

// ---------------------------------------------------------------------------
// Drawing, pointer input, presets and screen picking.

void ColorPicker::_apply_hsv() {
	color.set_hsv(hsv_h, hsv_s, hsv_v, color.a);
	hsv_source = color;
	set_pick_color(color);
	_update_color();
}

void ColorPicker::_sample_draw() {
	TextureRect *sample = sample_rect.get();
	if (!sample) {
		return;
	}
	// As wide as the square below it; without the square, the sample's own width.
	Control *sv = sv_area.get();
	const float width = sv ? sv->get_size().x : sample->get_size().x;
	Rect2 r(Point2(), Size2(width, sample->get_size().y * 0.95));
	// The checker pattern shows through a translucent colour.
	if (color.a < 1.0) {
		sample->draw_texture_rect(get_icon("preset_bg", "ColorPicker"), r, true);
	}
	sample->draw_rect(r, color);
}

void ColorPicker::_hsv_draw(int p_which, Object *p_control) {
	Control *c = Object::cast_to<Control>(p_control);
	if (!c || (p_which != 0 && p_which != 1)) {
		return;
	}
	const float w = c->get_size().x;
	const float h = c->get_size().y;
	if (p_which == 0) {
		PoolVector<Point2> points;
		points.push_back(Point2());
		points.push_back(Point2(w, 0));
		points.push_back(Point2(w, h));
		points.push_back(Point2(0, h));
		PoolVector<Color> colors;
		// The square is white to black from top to bottom, with the hue laid over
		// it from clear at the left to full at the right: saturation across,
		// value down.
		colors.push_back(Color(1, 1, 1, 1));
		colors.push_back(Color(1, 1, 1, 1));
		colors.push_back(Color(0, 0, 0, 1));
		colors.push_back(Color(0, 0, 0, 1));
		c->draw_polygon(points, colors);
		Color hue;
		hue.set_hsv(hsv_h, 1, 1, 1);
		Color black;
		black.set_hsv(hsv_h, 1, 0, 1);
		PoolVector<Color> colors2;
		colors2.push_back(Color(hue.r, hue.g, hue.b, 0));
		colors2.push_back(hue);
		colors2.push_back(black);
		colors2.push_back(Color(black.r, black.g, black.b, 0));
		c->draw_polygon(points, colors2);
		int x = int(CLAMP(w * hsv_s, 0.0f, w));
		int y = int(CLAMP(h - h * hsv_v, 0.0f, h));
		Color marker = Color(color.r, color.g, color.b, 1);
		// The cross hairs are drawn in the colour's inverse, so they show on it.
		marker = Color(1 - marker.r, 1 - marker.g, 1 - marker.b, 1);
		c->draw_line(Point2(x, 0), Point2(x, h), marker);
		c->draw_line(Point2(0, y), Point2(w, y), marker);
		c->draw_line(Point2(x, y), Point2(x, y), Color(1, 1, 1), 2);
	} else {
		c->draw_texture_rect(get_icon("color_hue", "ColorPicker"), Rect2(Point2(), Size2(w, h)));
		// The hue strip runs from 0 at the top to 1 at the bottom.
		int y = int(h - h * (1 - hsv_h));
		Color hue;
		hue.set_hsv(hsv_h, 1, 1, 1);
		c->draw_line(Point2(0, y), Point2(w, y), Color(1 - hue.r, 1 - hue.g, 1 - hue.b, 1));
	}
}

void ColorPicker::_uv_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Control *sv = sv_area.get();
	if (!sv) {
		return;
	}
	Ref<InputEventMouseButton> bev = p_event;
	const float w = sv->get_size().x;
	const float h = sv->get_size().y;
	if (bev.is_valid()) {
		if (bev->is_pressed() && bev->get_button_index() == BUTTON_LEFT) {
			dragging = true;
			float x = CLAMP(bev->get_position().x, 0.0f, w);
			float y = CLAMP(bev->get_position().y, 0.0f, h);
			hsv_s = w > 0 ? x / w : 0;
			hsv_v = h > 0 ? 1.0 - y / h : 1;
			_apply_hsv();
			// In deferred mode the colour is reported once, when the drag ends.
			if (!deferred_mode) {
				emit_signal("color_changed", color);
			}
		} else {
			if (deferred_mode && !bev->is_pressed() && bev->get_button_index() == BUTTON_LEFT) {
				emit_signal("color_changed", color);
			}
			dragging = false;
		}
	}
	Ref<InputEventMouseMotion> mev = p_event;
	if (mev.is_valid()) {
		if (!dragging) {
			return;
		}
		float x = CLAMP(mev->get_position().x, 0.0f, w);
		float y = CLAMP(mev->get_position().y, 0.0f, h);
		hsv_s = w > 0 ? x / w : 0;
		hsv_v = h > 0 ? 1.0 - y / h : 1;
		_apply_hsv();
		if (!deferred_mode) {
			emit_signal("color_changed", color);
		}
	}
}

void ColorPicker::_w_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Control *strip = hue_strip.get();
	if (!strip) {
		return;
	}
	Ref<InputEventMouseButton> bev = p_event;
	const float h = strip->get_size().y;
	if (bev.is_valid()) {
		if (bev->is_pressed() && bev->get_button_index() == BUTTON_LEFT) {
			dragging = true;
			float y = CLAMP(bev->get_position().y, 0.0f, h);
			hsv_h = h > 0 ? y / h : 0;
		} else {
			dragging = false;
		}
		_apply_hsv();
		if (!deferred_mode) {
			emit_signal("color_changed", color);
		} else if (!bev->is_pressed() && bev->get_button_index() == BUTTON_LEFT) {
			emit_signal("color_changed", color);
		}
	}
	Ref<InputEventMouseMotion> mev = p_event;
	if (mev.is_valid()) {
		if (!dragging) {
			return;
		}
		float y = CLAMP(mev->get_position().y, 0.0f, h);
		hsv_h = h > 0 ? y / h : 0;
		_apply_hsv();
		if (!deferred_mode) {
			emit_signal("color_changed", color);
		}
	}
}

void ColorPicker::_preset_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	TextureRect *swatches = presets_rect.get();
	if (!swatches) {
		return;
	}
	Ref<InputEventMouseButton> bev = p_event;
	const int n = presets.size();
	const float width = swatches->get_size().x;
	if (bev.is_valid()) {
		if (!bev->is_pressed() || n == 0 || width <= 0) {
			return;
		}
		// The presets are equal cells across the strip.
		int index = int(bev->get_position().x / width * n);
		if (index < 0 || index >= n) {
			return;
		}
		if (bev->get_button_index() == BUTTON_LEFT) {
			set_pick_color(presets[index]);
			_update_color();
			emit_signal("color_changed", color);
		} else if (bev->get_button_index() == BUTTON_RIGHT) {
			Color clicked = presets[index];
			erase_preset(clicked);
			emit_signal("preset_removed", clicked);
			if (Button *add = add_preset_button.get()) {
				add->show();
			}
		}
		return;
	}
	Ref<InputEventMouseMotion> mev = p_event;
	if (mev.is_valid()) {
		int index = int(mev->get_position().x * n);
		if (width != 0) {
			index = int(index / width);
		}
		if (index < 0 || index >= n) {
			return;
		}
		Color c = presets[index];
		swatches->set_tooltip("Color: #" + c.to_html(c.a < 1) + "\nLMB: Set color\nRMB: Remove preset");
	}
}

void ColorPicker::_screen_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Ref<InputEventMouseButton> bev = p_event;
	if (bev.is_valid() && bev->get_button_index() == BUTTON_LEFT && !bev->is_pressed()) {
		emit_signal("color_changed", color);
		// A handler of the report may have freed the overlay.
		if (Control *overlay = screen_overlay.get()) {
			overlay->hide();
		}
		return;
	}
	Ref<InputEventMouseMotion> mev = p_event;
	if (mev.is_null()) {
		return;
	}
	SceneTree *tree = get_tree();
	FAIL_NULL(tree);
	Viewport *r = tree->get_root();
	Rect2 rect = r->get_visible_rect();
	Point2 p = mev->get_global_position();
	if (p.x < rect.position.x || p.y < rect.position.y || p.x >= rect.position.x + rect.size.x || p.y >= rect.position.y + rect.size.y) {
		return;
	}
	Ref<ViewportTexture> texture = r->get_texture();
	if (texture.is_null()) {
		return;
	}
	Ref<Image> img = texture->get_data();
	if (img.is_null() || img->empty()) {
		return;
	}
	img->lock();
	int column = int(p.x - rect.position.x);
	// The root's texture is stored bottom row first.
	int row = int(rect.size.y) - 1 - int(Math::floor(p.y - rect.position.y));
	Color pixel = color;
	bool inside = column >= 0 && row >= 0 && column < img->get_width() && row < img->get_height();
	if (inside) {
		pixel = img->get_pixel(column, row);
	}
	img->unlock();
	if (inside) {
		set_pick_color(pixel);
	}
}

void ColorPicker::_add_preset_pressed() {
	add_preset(color);
	emit_signal("preset_added", color);
}

void ColorPicker::_screen_pick_pressed() {
	SceneTree *tree = get_tree();
	FAIL_NULL(tree);
	Viewport *r = tree->get_root();
	Control *overlay = screen_overlay.get();
	if (!overlay) {
		// Made once and kept for the next pick; made again if a script freed it.
		overlay = memnew(Control);
		screen_overlay.set(overlay);
		r->add_child(overlay);
		overlay->set_as_toplevel(true);
		overlay->set_anchors_and_margins_preset(Control::PRESET_WIDE);
		overlay->set_default_cursor_shape(CURSOR_POINTING_HAND);
		overlay->connect("gui_input", this, "_screen_input");
		overlay->connect("hide", this, "_screen_overlay_hidden");
	}
	overlay->raise();
	overlay->show_modal();
}

// Hiding the overlay (the pick ends, or Escape) lets the pick button up.
void ColorPicker::_screen_overlay_hidden() {
	if (ToolButton *pick = pick_button.get()) {
		pick->set_pressed(false);
	}
}

// The overlay lives under the root, not under the picker, so it does not go
// with the picker by itself; left, it would hold the screen modal with
// nothing to end the pick. Hidden now, freed at the end of the frame: the
// picker may be freed from a handler of the overlay's own input.
void ColorPicker::_free_screen_overlay() {
	Control *overlay = screen_overlay.get();
	screen_overlay = PartRef<Control>();
	if (!overlay) {
		return;
	}
	if (overlay->is_connected("hide", this, "_screen_overlay_hidden")) {
		overlay->disconnect("hide", this, "_screen_overlay_hidden");
	}
	overlay->hide();
	if (overlay->is_inside_tree()) {
		overlay->queue_delete();
	} else {
		memdelete(overlay);
	}
}

void ColorPicker::add_preset(const Color &p_color) {
	// A swatch that is no number could never be found again to be erased.
	FAIL_IF(!is_finite(p_color));
	List<Color>::Element *found = nullptr;
	for (List<Color>::Element *E = presets.front(); E; E = E->next()) {
		if (E->get() == p_color) {
			found = E;
			break;
		}
	}
	if (found) {
		// A preset added again moves to the end, as the newest, instead of
		// appearing twice.
		presets.move_to_back(found);
	} else {
		presets.push_back(p_color);
	}
	if (TextureRect *swatches = presets_rect.get()) {
		swatches->update();
	}
	Button *add = add_preset_button.get();
	if (add && presets.size() == PRESETS_SHOWN) {
		add->hide();
	}
}

void ColorPicker::erase_preset(const Color &p_color) {
	for (List<Color>::Element *E = presets.front(); E; E = E->next()) {
		if (E->get() == p_color) {
			E->erase();
			if (TextureRect *swatches = presets_rect.get()) {
				swatches->update();
			}
			break;
		}
	}
}

PoolColorArray ColorPicker::get_presets() const {
	PoolColorArray arr;
	FAIL_IF_V(arr.resize(presets.size()) != OK, PoolColorArray());
	PoolColorArray::Write w = arr.write();
	int i = 0;
	for (const List<Color>::Element *E = presets.front(); E; E = E->next(), i++) {
		w[i] = E->get();
	}
	return arr;
}

// Each swatch is as large as the add button beside it; without the button,
// as large as the icon it showed.
Size2 ColorPicker::_preset_size() const {
	if (Button *add = add_preset_button.get()) {
		return add->get_size();
	}
	Ref<Texture> icon = get_icon("add_preset");
	return icon.is_valid() ? icon->get_size() : Size2();
}

void ColorPicker::_update_presets() {
	TextureRect *swatches = presets_rect.get();
	if (!swatches) {
		return;
	}
	const Size2 size = _preset_size();
	const int n = presets.size();
	swatches->set_custom_minimum_size(Size2(size.x * n, size.y));
	swatches->draw_texture_rect(get_icon("preset_bg", "ColorPicker"), Rect2(Point2(), Size2(size.x * n, size.y)), true);
	int i = 0;
	for (List<Color>::Element *E = presets.front(); E; E = E->next(), i++) {
		swatches->draw_rect(Rect2(Point2(size.x * i, 0), size), E->get());
	}
}

void ColorPicker::_bind_methods() {
	ClassDB::bind_method("set_pick_color", &ColorPicker::set_pick_color);
	ClassDB::bind_method("get_pick_color", &ColorPicker::get_pick_color);
	ClassDB::bind_method("set_raw_mode", &ColorPicker::set_raw_mode);
	ClassDB::bind_method("is_raw_mode", &ColorPicker::is_raw_mode);
	ClassDB::bind_method("set_deferred_mode", &ColorPicker::set_deferred_mode);
	ClassDB::bind_method("is_deferred_mode", &ColorPicker::is_deferred_mode);
	ClassDB::bind_method("set_edit_alpha", &ColorPicker::set_edit_alpha);
	ClassDB::bind_method("is_editing_alpha", &ColorPicker::is_editing_alpha);
	ClassDB::bind_method("add_preset", &ColorPicker::add_preset);
	ClassDB::bind_method("erase_preset", &ColorPicker::erase_preset);
	ClassDB::bind_method("get_presets", &ColorPicker::get_presets);
	ClassDB::bind_method("_value_changed", &ColorPicker::_value_changed);
	ClassDB::bind_method("_spin_value_changed", &ColorPicker::_spin_value_changed);
	ClassDB::bind_method("_html_entered", &ColorPicker::_html_entered);
	ClassDB::bind_method("_text_type_toggled", &ColorPicker::_text_type_toggled);
	ClassDB::bind_method("_add_preset_pressed", &ColorPicker::_add_preset_pressed);
	ClassDB::bind_method("_screen_pick_pressed", &ColorPicker::_screen_pick_pressed);
	ClassDB::bind_method("_screen_overlay_hidden", &ColorPicker::_screen_overlay_hidden);
	ClassDB::bind_method("_sample_draw", &ColorPicker::_sample_draw);
	ClassDB::bind_method("_update_presets", &ColorPicker::_update_presets);
	ClassDB::bind_method("_hsv_draw", &ColorPicker::_hsv_draw);
	ClassDB::bind_method("_uv_input", &ColorPicker::_uv_input);
	ClassDB::bind_method("_w_input", &ColorPicker::_w_input);
	ClassDB::bind_method("_preset_input", &ColorPicker::_preset_input);
	ClassDB::bind_method("_screen_input", &ColorPicker::_screen_input);
	ClassDB::bind_method("_focus_enter", &ColorPicker::_focus_enter);
	ClassDB::bind_method("_focus_exit", &ColorPicker::_focus_exit);
	ClassDB::bind_method("_html_focus_exit", &ColorPicker::_html_focus_exit);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_pick_color", "get_pick_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "edit_alpha"), "set_edit_alpha", "is_editing_alpha");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "raw_mode"), "set_raw_mode", "is_raw_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "deferred_mode"), "set_deferred_mode", "is_deferred_mode");

	ADD_SIGNAL(MethodInfo("color_changed", PropertyInfo(Variant::COLOR, "color")));
	ADD_SIGNAL(MethodInfo("preset_added", PropertyInfo(Variant::COLOR, "color")));
	ADD_SIGNAL(MethodInfo("preset_removed", PropertyInfo(Variant::COLOR, "color")));
}

ColorPicker::ColorPicker() :
		BoxContainer(true) {
	HBoxContainer *hb_smpl = memnew(HBoxContainer);
	add_child(hb_smpl);

	TextureRect *sample = memnew(TextureRect);
	sample_rect.set(sample);
	hb_smpl->add_child(sample);
	sample->set_h_size_flags(SIZE_EXPAND_FILL);
	sample->connect("draw", this, "_sample_draw");

	ToolButton *pick = memnew(ToolButton);
	pick_button.set(pick);
	hb_smpl->add_child(pick);
	pick->set_toggle_mode(true);
	pick->set_tooltip("");
	pick->connect("pressed", this, "_screen_pick_pressed");

	HBoxContainer *hb_edit = memnew(HBoxContainer);
	add_child(hb_edit);
	hb_edit->set_v_size_flags(SIZE_EXPAND_FILL);

	Control *sv = memnew(Control);
	sv_area.set(sv);
	hb_edit->add_child(sv);
	sv->connect("gui_input", this, "_uv_input");
	sv->set_mouse_filter(MOUSE_FILTER_PASS);
	sv->set_h_size_flags(SIZE_EXPAND_FILL);
	sv->set_v_size_flags(SIZE_EXPAND_FILL);
	sv->set_custom_minimum_size(Size2(get_constant("sv_width"), get_constant("sv_height")));
	sv->connect("draw", this, "_hsv_draw", make_binds(0, sv));

	Control *strip = memnew(Control);
	hue_strip.set(strip);
	hb_edit->add_child(strip);
	strip->set_custom_minimum_size(Size2(get_constant("h_width"), 0));
	strip->set_h_size_flags(SIZE_FILL);
	strip->set_v_size_flags(SIZE_EXPAND_FILL);
	strip->connect("gui_input", this, "_w_input");
	strip->connect("draw", this, "_hsv_draw", make_binds(1, strip));

	VBoxContainer *vbl = memnew(VBoxContainer);
	add_child(vbl);

	add_child(memnew(HSeparator));

	VBoxContainer *vbr = memnew(VBoxContainer);
	add_child(vbr);
	vbr->set_h_size_flags(SIZE_EXPAND_FILL);

	const char *labels[4] = { "R", "G", "B", "A" };
	for (int i = 0; i < 4; i++) {
		HBoxContainer *hbc = memnew(HBoxContainer);

		Label *label = memnew(Label);
		channel_labels[i].set(label);
		label->set_text(labels[i]);
		label->set_custom_minimum_size(Size2(get_constant("label_width"), 0));
		label->set_v_size_flags(SIZE_SHRINK_CENTER);
		hbc->add_child(label);

		HSlider *slider = memnew(HSlider);
		sliders[i].set(slider);
		slider->set_v_size_flags(SIZE_SHRINK_CENTER);
		slider->set_focus_mode(FOCUS_NONE);
		hbc->add_child(slider);

		SpinBox *spin = memnew(SpinBox);
		spin_boxes[i].set(spin);
		// Each slider and its spin box share one range, so moving either moves
		// the other; the spin box takes the keyboard.
		slider->share(spin);
		hbc->add_child(spin);
		spin->get_line_edit()->connect("focus_entered", this, "_focus_enter");
		spin->get_line_edit()->connect("focus_exited", this, "_focus_exit");
		spin->connect("value_changed", this, "_spin_value_changed", make_binds(i));

		slider->set_min(0);
		slider->set_page(0);
		slider->set_h_size_flags(SIZE_EXPAND_FILL);
		slider->connect("value_changed", this, "_value_changed");

		vbr->add_child(hbc);
	}

	HBoxContainer *hhb = memnew(HBoxContainer);
	vbr->add_child(hhb);

	CheckButton *raw = memnew(CheckButton);
	raw_mode_button.set(raw);
	hhb->add_child(raw);
	raw->set_text("");
	// Raw mode edits the float components themselves, overbright ones too.
	raw->connect("toggled", this, "set_raw_mode");

	Button *type = memnew(Button);
	text_type_button.set(type);
	hhb->add_child(type);
	type->set_text("#");
	type->set_tooltip("");
	type->set_flat(true);
	type->set_mouse_filter(MOUSE_FILTER_IGNORE);

	LineEdit *hex = memnew(LineEdit);
	hex_edit.set(hex);
	hhb->add_child(hex);
	hex->set_h_size_flags(SIZE_EXPAND_FILL);
	hex->connect("text_entered", this, "_html_entered");
	hex->connect("focus_entered", this, "_focus_enter");
	hex->connect("focus_exited", this, "_html_focus_exit");

	_update_controls();
	updating_controls = false;
	set_pick_color(Color(1, 1, 1, 1));

	add_child(memnew(HSeparator));

	HBoxContainer *bbc = memnew(HBoxContainer);
	add_child(bbc);

	TextureRect *swatches = memnew(TextureRect);
	presets_rect.set(swatches);
	bbc->add_child(swatches);
	swatches->connect("gui_input", this, "_preset_input");
	swatches->connect("draw", this, "_update_presets");

	Button *add = memnew(Button);
	add_preset_button.set(add);
	bbc->add_child(add);
	add->set_tooltip("");
	add->connect("pressed", this, "_add_preset_pressed");
}
