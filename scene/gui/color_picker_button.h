#pragma once

#include "scene/gui/button.h"

class ColorPicker;
class PopupPanel;

// A button showing a colour swatch; pressing it opens a pop-up colour picker
// that starts from the button's colour. The pop-up and the picker are made
// on first need and then kept as the button's descendants. A script may
// free either through get_popup() or get_picker(): the button tells by
// their ids, forgets what is gone and makes it again on the next need.
class ColorPickerButton : public Button {
	TDCLASS(ColorPickerButton, Button);

	PopupPanel *popup = nullptr;
	ColorPicker *picker = nullptr;
	ObjectID popup_id = 0;
	ObjectID picker_id = 0;
	Color color;
	bool edit_alpha = true;

	void _color_changed(const Color &p_color);
	void _modal_closed();
	void _forget_freed();
	void _update_picker();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void pressed() override;

	void set_pick_color(const Color &p_color);
	Color get_pick_color() const;

	void set_edit_alpha(bool p_show);
	bool is_editing_alpha() const;

	ColorPicker *get_picker();
	PopupPanel *get_popup();

	ColorPickerButton();
};
