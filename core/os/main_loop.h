#pragma once

#include "core/object.h"
#include "core/os/input_event.h"

// The object the platform drives once the engine has started: told when the
// game begins, once per fixed physics step, once per frame, for every input
// event and when the game ends. The base forwards each call to an attached
// script, so a game can be a single script extending MainLoop; the scene tree
// derives from it. So far without the script to attach at init and the
// script-facing bindings, which join with the start-up and main loop.
class MainLoop : public Object {
	TDCLASS(MainLoop, Object);

protected:
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_WM_MOUSE_ENTER = 2,
		NOTIFICATION_WM_MOUSE_EXIT = 3,
		NOTIFICATION_WM_FOCUS_IN = 4,
		NOTIFICATION_WM_FOCUS_OUT = 5,
		NOTIFICATION_WM_QUIT_REQUEST = 6,
		NOTIFICATION_WM_GO_BACK_REQUEST = 7,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 8,
		NOTIFICATION_OS_MEMORY_WARNING = 9,
		NOTIFICATION_TRANSLATION_CHANGED = 90,
		NOTIFICATION_WM_ABOUT = 91,
		NOTIFICATION_CRASH = 92,
		NOTIFICATION_OS_IME_UPDATE = 93,
	};

	virtual void input_event(const Ref<InputEvent> &p_event);
	virtual void input_text(const String &p_text);

	virtual void init();
	// True asks the frame loop to end.
	virtual bool iteration(float p_time);
	virtual bool idle(float p_time);
	virtual void finish();
};
