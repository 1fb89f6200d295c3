#pragma once

#include "core/object.h"
#include "core/os/input_event.h"
#include "core/reference.h"
#include "core/vector.h"

#include <atomic>
#include <cstdint>

class Script;

// The object the platform drives once the engine has started: told when the
// game begins, once per fixed physics step, once per frame, for every input
// event, for text input, for files dropped on the window and when the game
// ends. The base only forwards each call to an attached script, so a game
// can be a single script extending MainLoop; the scene tree derives from it
// and calls these versions from its own.
class MainLoop : public Object {
	TDCLASS(MainLoop, Object);

	// Attached when init runs; start-up sets it when the main loop itself
	// was made from a script.
	Ref<Script> init_script;

	// The notice codes below it that a thread has queued (notify_running)
	// and the main thread has not yet delivered, a bit each. A notice tells
	// that something changed, so one still queued tells of later changes
	// too: a thread that sets a locale in a loop queues one, not thousands
	// that would fill the queue. Every MainLoop notice is below it.
	static const int QUEUED_NOTICE_CODES = 128;
	std::atomic<uint64_t> queued_notices[QUEUED_NOTICE_CODES / 64];

protected:
	static void _bind_methods();
	// The OS steps the loop it was handed every frame until it ends: a free
	// while it holds the loop is refused, and the OS frees it itself.
	void _notification(int p_notification);
	bool _is_run_by_os() const;

public:
	// Delivered as ordinary notifications; 2 to 9, then 90 to 93.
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

	// Attaches the init script, if one was set (replacing any script), then
	// calls "_initialize".
	virtual void init();
	// Once per fixed physics step; true asks the frame loop to end after
	// this frame. False without a script.
	virtual bool iteration(float p_delta);
	// Once per frame; false without a script.
	virtual bool idle(float p_delta);
	// Calls "_finalize", then detaches the script.
	virtual void finish();

	virtual void drop_files(const Vector<String> &p_files, int p_from_screen = 0);

	void set_init_script(const Ref<Script> &p_init_script);

	// Sends p_notification to the loop the OS runs, if there is one. The loop
	// and the tree under it belong to the main thread: there the notice is
	// delivered at once, as before; from any other thread (a script thread
	// setting up a resource of its own) it goes through the message queue
	// and reaches the loop at the main thread's next flush, once for any
	// number of the same code sent before that.
	static void notify_running(int p_notification);

	MainLoop();
	~MainLoop();
};
