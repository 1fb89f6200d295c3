#pragma once

#include "scene/gui/popup.h"

class TextureButton;

// A popup that looks and behaves like a small window: a panel with a title
// bar drawn above its content rectangle (the band y = -"title_height" .. 0,
// where the panel's expand margins reach), a close button at the bar's
// right end, moving by dragging the bar and, when resizable, resizing by any
// edge or corner.
class WindowDialog : public Popup {
	TDCLASS(WindowDialog, Popup);

public:
	enum DragFlags {
		DRAG_NONE = 0,
		DRAG_MOVE = 1,
		DRAG_RESIZE_TOP = 1 << 1,
		DRAG_RESIZE_RIGHT = 1 << 2,
		DRAG_RESIZE_BOTTOM = 1 << 3,
		DRAG_RESIZE_LEFT = 1 << 4,
	};

private:
	// The button get_close_button() hands out: a script may free it, so it
	// is used only while its id still names it.
	TextureButton *close_button = nullptr;
	ObjectID close_button_id = 0;
	String title;
	int drag_type = DRAG_NONE;
	// Global mouse position less the dialog's position when the drag began.
	Point2 drag_offset;
	// The dialog's far corner less the global mouse position at the press.
	Point2 drag_offset_far;
	bool resizable = false;

	int _drag_hit_test(const Point2 &p_pos) const;
	void _closed();

protected:
	void _post_popup() override;
	void _fix_size() override;
	virtual void _close_pressed() {}
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event);
	bool has_point(const Point2 &p_point) const override;
	Size2 get_minimum_size() const override;

	// Null once freed.
	TextureButton *get_close_button() const;
	// Translated once, when set.
	void set_title(const String &p_title);
	String get_title() const { return title; }
	void set_resizable(bool p_resizable) { resizable = p_resizable; }
	bool get_resizable() const { return resizable; }

	WindowDialog();
};
