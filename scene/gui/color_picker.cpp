#include "scene/gui/color_picker.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/math/math_funcs.h"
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

void ColorPicker::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_THEME_CHANGED: {
			pick_button->set_button_icon(get_icon("screen_picker", "ColorPicker"));
			add_preset_button->set_button_icon(get_icon("add_preset"));
			_update_controls();
		} break;
		case NOTIFICATION_ENTER_TREE: {
			pick_button->set_button_icon(get_icon("screen_picker", "ColorPicker"));
			add_preset_button->set_button_icon(get_icon("add_preset"));
			_update_color();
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
			if (screen_overlay && screen_overlay->is_visible()) {
				screen_overlay->hide();
			}
		} break;
	}
}

void ColorPicker::set_focus_on_line_edit() {
	hex_edit->call_deferred("grab_focus");
}

HSlider *ColorPicker::get_slider(int p_channel) const {
	FAIL_INDEX_V(p_channel, 4, nullptr);
	return sliders[p_channel];
}

void ColorPicker::_update_controls() {
	if (edit_alpha) {
		spin_boxes[3]->show();
		sliders[3]->show();
		channel_labels[3]->show();
	} else {
		spin_boxes[3]->hide();
		sliders[3]->hide();
		channel_labels[3]->hide();
	}
}

void ColorPicker::set_pick_color(const Color &p_color) {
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
	sample_rect->update();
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
		color.components[i] = sliders[i]->get_value() / (raw_mode ? 1.0 : 255.0);
	}
	set_pick_color(color);
	emit_signal("color_changed", color);
}

void ColorPicker::_html_entered(const String &p_html) {
	if (updating_controls || text_as_code || !hex_edit->is_visible()) {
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
		if (raw_mode) {
			sliders[i]->set_step(0.01);
			// Raw channels may be overbright: up to 100, alpha to 1.
			sliders[i]->set_max(i == 3 ? 1 : 100);
			sliders[i]->set_value(color.components[i]);
		} else {
			sliders[i]->set_step(1);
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
			sliders[i]->set_max(double(n) - 1);
			sliders[i]->set_value(color.components[i] * 255);
		}
	}
	_update_text_value();
	sample_rect->update();
	sv_area->update();
	hue_strip->update();
	updating_controls = false;
}

void ColorPicker::_update_text_value() {
	bool visible = true;
	if (text_as_code) {
		String t = "Color(" + String::num(color.r) + ", " + String::num(color.g) + ", " + String::num(color.b);
		if (edit_alpha && color.a < 1) {
			t += ", " + String::num(color.a) + ")";
		} else {
			t += ")";
		}
		hex_edit->set_text(t);
	}
	// A colour outside 0-1 has no HTML code: the text box goes.
	if (color.r > 1 || color.g > 1 || color.b > 1 || color.r < 0 || color.g < 0 || color.b < 0) {
		visible = false;
	} else if (!text_as_code) {
		hex_edit->set_text(color.to_html(edit_alpha && color.a < 1));
	}
	text_type_button->set_visible(visible);
	hex_edit->set_visible(visible);
}

void ColorPicker::set_raw_mode(bool p_enabled) {
	if (raw_mode == p_enabled) {
		return;
	}
	raw_mode = p_enabled;
	if (raw_mode_button->is_pressed() != p_enabled) {
		raw_mode_button->set_pressed(p_enabled);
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
	if (text_as_code) {
		text_type_button->set_text("");
		text_type_button->set_button_icon(get_icon("Script", "EditorIcons"));
		hex_edit->set_editable(false);
	} else {
		text_type_button->set_text("#");
		text_type_button->set_button_icon(Ref<Texture>());
		hex_edit->set_editable(true);
	}
	_update_color();
}

void ColorPicker::_focus_enter() {
	if (hex_edit->has_focus()) {
		hex_edit->select_all();
		return;
	}
	for (int i = 0; i < 4; i++) {
		// Focus coming in selects the field's text, so typing replaces it.
		LineEdit *field = spin_boxes[i]->get_line_edit();
		if (field && field->has_focus()) {
			field->select_all();
			break;
		}
	}
}

void ColorPicker::_focus_exit() {
	for (int i = 0; i < 4; i++) {
		if (LineEdit *field = spin_boxes[i]->get_line_edit()) {
			field->select(0, 0);
		}
	}
	hex_edit->select(0, 0);
}

void ColorPicker::_html_focus_exit() {
	_html_entered(hex_edit->get_text());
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
	// The checker pattern shows through a translucent colour.
	Rect2 r(Point2(), Size2(sv_area->get_size().x, sample_rect->get_size().y * 0.95));
	if (color.a < 1.0) {
		sample_rect->draw_texture_rect(get_icon("preset_bg", "ColorPicker"), r, true);
	}
	sample_rect->draw_rect(r, color);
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
	Ref<InputEventMouseButton> bev = p_event;
	const float w = sv_area->get_size().x;
	const float h = sv_area->get_size().y;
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
	Ref<InputEventMouseButton> bev = p_event;
	const float h = hue_strip->get_size().y;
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
	Ref<InputEventMouseButton> bev = p_event;
	const int n = presets.size();
	const float width = presets_rect->get_size().x;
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
			add_preset_button->show();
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
		presets_rect->set_tooltip("Color: #" + c.to_html(c.a < 1) + "\nLMB: Set color\nRMB: Remove preset");
	}
}

void ColorPicker::_screen_input(const Ref<InputEvent> &p_event) {
	Ref<InputEventMouseButton> bev = p_event;
	if (bev.is_valid() && bev->get_button_index() == BUTTON_LEFT && !bev->is_pressed()) {
		emit_signal("color_changed", color);
		screen_overlay->hide();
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
	if (!screen_overlay) {
		screen_overlay = memnew(Control);
		r->add_child(screen_overlay);
		screen_overlay->set_as_toplevel(true);
		screen_overlay->set_anchors_and_margins_preset(Control::PRESET_WIDE);
		screen_overlay->set_default_cursor_shape(CURSOR_POINTING_HAND);
		screen_overlay->connect("gui_input", this, "_screen_input");
		Array binds;
		binds.push_back(false);
		// Hiding the overlay (the pick ends, or Escape) lets the pick button up.
		screen_overlay->call_deferred("connect", "hide", pick_button, "set_pressed", binds);
	}
	screen_overlay->raise();
	screen_overlay->show_modal();
}

void ColorPicker::add_preset(const Color &p_color) {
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
	presets_rect->update();
	if (presets.size() == PRESETS_SHOWN) {
		add_preset_button->hide();
	}
}

void ColorPicker::erase_preset(const Color &p_color) {
	for (List<Color>::Element *E = presets.front(); E; E = E->next()) {
		if (E->get() == p_color) {
			E->erase();
			presets_rect->update();
			break;
		}
	}
}

PoolColorArray ColorPicker::get_presets() const {
	PoolColorArray arr;
	arr.resize(presets.size());
	PoolColorArray::Write w = arr.write();
	int i = 0;
	for (const List<Color>::Element *E = presets.front(); E; E = E->next(), i++) {
		w[i] = E->get();
	}
	return arr;
}

void ColorPicker::_update_presets() {
	Size2 size = add_preset_button->get_size();
	const int n = presets.size();
	presets_rect->set_custom_minimum_size(Size2(size.x * n, size.y));
	presets_rect->draw_texture_rect(get_icon("preset_bg", "ColorPicker"), Rect2(Point2(), Size2(size.x * n, size.y)), true);
	int i = 0;
	for (List<Color>::Element *E = presets.front(); E; E = E->next(), i++) {
		presets_rect->draw_rect(Rect2(Point2(size.x * i, 0), size), E->get());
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
	ClassDB::bind_method("_html_entered", &ColorPicker::_html_entered);
	ClassDB::bind_method("_text_type_toggled", &ColorPicker::_text_type_toggled);
	ClassDB::bind_method("_add_preset_pressed", &ColorPicker::_add_preset_pressed);
	ClassDB::bind_method("_screen_pick_pressed", &ColorPicker::_screen_pick_pressed);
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

	sample_rect = memnew(TextureRect);
	hb_smpl->add_child(sample_rect);
	sample_rect->set_h_size_flags(SIZE_EXPAND_FILL);
	sample_rect->connect("draw", this, "_sample_draw");

	pick_button = memnew(ToolButton);
	hb_smpl->add_child(pick_button);
	pick_button->set_toggle_mode(true);
	pick_button->set_tooltip("");
	pick_button->connect("pressed", this, "_screen_pick_pressed");

	HBoxContainer *hb_edit = memnew(HBoxContainer);
	add_child(hb_edit);
	hb_edit->set_v_size_flags(SIZE_EXPAND_FILL);

	sv_area = memnew(Control);
	hb_edit->add_child(sv_area);
	sv_area->connect("gui_input", this, "_uv_input");
	sv_area->set_mouse_filter(MOUSE_FILTER_PASS);
	sv_area->set_h_size_flags(SIZE_EXPAND_FILL);
	sv_area->set_v_size_flags(SIZE_EXPAND_FILL);
	sv_area->set_custom_minimum_size(Size2(get_constant("sv_width"), get_constant("sv_height")));
	sv_area->connect("draw", this, "_hsv_draw", make_binds(0, sv_area));

	hue_strip = memnew(Control);
	hb_edit->add_child(hue_strip);
	hue_strip->set_custom_minimum_size(Size2(get_constant("h_width"), 0));
	hue_strip->set_h_size_flags(SIZE_FILL);
	hue_strip->set_v_size_flags(SIZE_EXPAND_FILL);
	hue_strip->connect("gui_input", this, "_w_input");
	hue_strip->connect("draw", this, "_hsv_draw", make_binds(1, hue_strip));

	VBoxContainer *vbl = memnew(VBoxContainer);
	add_child(vbl);

	add_child(memnew(HSeparator));

	VBoxContainer *vbr = memnew(VBoxContainer);
	add_child(vbr);
	vbr->set_h_size_flags(SIZE_EXPAND_FILL);

	const char *labels[4] = { "R", "G", "B", "A" };
	for (int i = 0; i < 4; i++) {
		HBoxContainer *hbc = memnew(HBoxContainer);

		channel_labels[i] = memnew(Label);
		channel_labels[i]->set_text(labels[i]);
		channel_labels[i]->set_custom_minimum_size(Size2(get_constant("label_width"), 0));
		channel_labels[i]->set_v_size_flags(SIZE_SHRINK_CENTER);
		hbc->add_child(channel_labels[i]);

		sliders[i] = memnew(HSlider);
		sliders[i]->set_v_size_flags(SIZE_SHRINK_CENTER);
		sliders[i]->set_focus_mode(FOCUS_NONE);
		hbc->add_child(sliders[i]);

		spin_boxes[i] = memnew(SpinBox);
		// Each slider and its spin box share one range, so moving either moves
		// the other; the spin box takes the keyboard.
		sliders[i]->share(spin_boxes[i]);
		hbc->add_child(spin_boxes[i]);
		spin_boxes[i]->get_line_edit()->connect("focus_entered", this, "_focus_enter");
		spin_boxes[i]->get_line_edit()->connect("focus_exited", this, "_focus_exit");

		sliders[i]->set_min(0);
		sliders[i]->set_page(0);
		sliders[i]->set_h_size_flags(SIZE_EXPAND_FILL);
		sliders[i]->connect("value_changed", this, "_value_changed");

		vbr->add_child(hbc);
	}

	HBoxContainer *hhb = memnew(HBoxContainer);
	vbr->add_child(hhb);

	raw_mode_button = memnew(CheckButton);
	hhb->add_child(raw_mode_button);
	raw_mode_button->set_text("");
	// Raw mode edits the float components themselves, overbright ones too.
	raw_mode_button->connect("toggled", this, "set_raw_mode");

	text_type_button = memnew(Button);
	hhb->add_child(text_type_button);
	text_type_button->set_text("#");
	text_type_button->set_tooltip("");
	text_type_button->set_flat(true);
	text_type_button->set_mouse_filter(MOUSE_FILTER_IGNORE);

	hex_edit = memnew(LineEdit);
	hhb->add_child(hex_edit);
	hex_edit->set_h_size_flags(SIZE_EXPAND_FILL);
	hex_edit->connect("text_entered", this, "_html_entered");
	hex_edit->connect("focus_entered", this, "_focus_enter");
	hex_edit->connect("focus_exited", this, "_html_focus_exit");

	_update_controls();
	updating_controls = false;
	set_pick_color(Color(1, 1, 1, 1));

	add_child(memnew(HSeparator));

	HBoxContainer *bbc = memnew(HBoxContainer);
	add_child(bbc);

	presets_rect = memnew(TextureRect);
	bbc->add_child(presets_rect);
	presets_rect->connect("gui_input", this, "_preset_input");
	presets_rect->connect("draw", this, "_update_presets");

	add_preset_button = memnew(Button);
	bbc->add_child(add_preset_button);
	add_preset_button->set_tooltip("");
	add_preset_button->connect("pressed", this, "_add_preset_pressed");
}
