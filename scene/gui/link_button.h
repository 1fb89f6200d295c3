#pragma once

#include "scene/gui/base_button.h"

// A button that looks like a hyperlink: one line of text in the link
// colours, underlined always, on hover or never, with a pointing hand. It
// opens nothing itself; scripts answer its signals. The text is shown as
// set, not translated.
class LinkButton : public BaseButton {
	TDCLASS(LinkButton, BaseButton);

public:
	enum UnderlineMode : uint32_t {
		UNDERLINE_MODE_ALWAYS,
		UNDERLINE_MODE_ON_HOVER,
		UNDERLINE_MODE_NEVER
	};

private:
	String text;
	UnderlineMode underline_mode = UNDERLINE_MODE_ALWAYS;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_underline_mode(UnderlineMode p_mode);
	UnderlineMode get_underline_mode() const { return underline_mode; }

	LinkButton();
};
