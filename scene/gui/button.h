#pragma once

#include "scene/gui/base_button.h"

class Texture;

// The standard push button: a style box chosen by the draw mode, one line
// of translated text and an optional icon, and a minimum size that fits
// them. Check boxes, check buttons, menu and option buttons derive from it
// and reserve room for their own glyphs through the internal margins.
class Button : public BaseButton {
	TDCLASS(Button, BaseButton);

public:
	enum TextAlign : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

private:
	bool flat = false;
	String text;
	String translated_text;
	Ref<Texture> icon;
	bool clip_text = false;
	TextAlign align = ALIGN_CENTER;
	float internal_margin[4] = {};

	Ref<Texture> _icon_in_use() const;

protected:
	void _set_internal_margin(Margin p_margin, float p_value) { internal_margin[p_margin] = p_value; }
	// For buttons that draw a state icon beside the text (check boxes and
	// check buttons): the componentwise largest of the named icons that
	// exist, and this button's minimum size with room for that icon.
	Size2 _get_largest_icon(const char *const *p_names, int p_count) const;
	Size2 _get_minimum_size_with_state_icon(const Size2 &p_icon_size) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	// Named apart from the theme's icon look-up, which it would hide.
	void set_button_icon(const Ref<Texture> &p_icon);
	Ref<Texture> get_button_icon() const;
	void set_flat(bool p_flat);
	bool is_flat() const { return flat; }
	void set_clip_text(bool p_clip);
	bool get_clip_text() const { return clip_text; }
	void set_text_align(TextAlign p_align);
	TextAlign get_text_align() const { return align; }

	explicit Button(const String &p_text = String());
	~Button();
};
