#pragma once

#include "scene/gui/container.h"

class MarginContainer;

// Lines its visible child controls up in a row or a column with the theme's
// "separation" between them. Each child gets at least its minimum length;
// what is left goes to the expanding children by their stretch ratios, and
// when none expands the block of children is aligned.
class BoxContainer : public Container {
	TDCLASS(BoxContainer, Container);

public:
	enum AlignMode : uint32_t {
		ALIGN_BEGIN,
		ALIGN_CENTER,
		ALIGN_END,
	};

private:
	bool vertical;
	AlignMode align = ALIGN_BEGIN;

	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Adds an empty control that takes the free length; first when p_begin.
	void add_spacer(bool p_begin);

	// Lays the children out again at once, not at the next sort.
	void set_alignment(AlignMode p_align);
	AlignMode get_alignment() const { return align; }

	Size2 get_minimum_size() const override;

	explicit BoxContainer(bool p_vertical = false);
};

class HBoxContainer : public BoxContainer {
	TDCLASS(HBoxContainer, BoxContainer);

protected:
	static void _bind_methods() {}

public:
	HBoxContainer() :
			BoxContainer(false) {}
};

class VBoxContainer : public BoxContainer {
	TDCLASS(VBoxContainer, BoxContainer);

protected:
	static void _bind_methods() {}

public:
	// Adds a label with p_label_text, then p_control inside a margin
	// container (which expands vertically when p_expand); returns that
	// container. The box owns both.
	MarginContainer *add_margin_child(const String &p_label_text, Control *p_control, bool p_expand = false);

	VBoxContainer() :
			BoxContainer(true) {}
};
