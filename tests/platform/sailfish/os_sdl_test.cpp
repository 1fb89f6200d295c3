/*
 * Runs the SDL platform object against a real window and checks what it hands to a recording main
 * loop. The push helpers put made-up events in SDL's queue, process_events or run turns them into
 * engine events and notifications, and events_of picks one event type out of the loop's records.
 * One platform object serves the whole suite while each test gets a fresh loop, so state kept in
 * the platform, such as held fingers or the mouse mode, passes to the next test unless it is put
 * back. The desktop service tests work on the process environment instead, with temporary
 * variables and small scripts placed first on PATH.
 */
#include "sailfish_test_env.h"
#include "support/test_support.h"
#include "support/poll_deadline.h"

#include "core/input_map.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "drivers/gl_context/context_gl.h"
#include "platform/sailfish/context_gl_sdl.h"
#include "platform/sailfish/os_sdl.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The platform object with its start-up and shutdown steps reachable.
class SailfishTestOS : public OS_SDL {
public:
	using OS_SDL::finalize;
	using OS_SDL::initialize;
	using OS_SDL::initialize_core;
	using OS_SDL::set_main_loop;
	using OS_SDL::delete_main_loop;
};

// Never cleared, not even after finalize, so get_platform must not be called once the suite has
// been torn down: it would return the finalized object.
SailfishTestOS *platform = nullptr;
// Kept beside the pointer because a failed initialize still leaves an object behind. It is not
// tried again; the assertion in SetUp then fails every test of the suite with the same error.
Error platform_error = FAILED;

// One platform object for the whole binary, brought up the way start-up does
// (core first, then the window, context and servers) by the first test that
// asks for it. It is finalized after the last of these tests but stays the
// OS singleton to the end: the core's own shutdown still prints through it.
SailfishTestOS *get_platform() {
	if (!platform) {
		sailfish_test::setup_object_model();
		platform = memnew(SailfishTestOS);
		platform->initialize_core();
		OS::VideoMode mode;
		platform_error = platform->initialize(mode, 0, 0);
	}
	return platform;
}

// A main loop that records what the platform tells it.
class RecordingLoop : public MainLoop {
	TDCLASS(RecordingLoop, MainLoop);

	void _notification(int p_what) {
		// Kept in order of arrival with repeats, so that a test can compare a whole sequence and
		// notice an extra notification as well as a lost one.
		notifications.push_back(p_what);
	}

public:
	std::vector<int> notifications;
	// The references keep the events alive after the pump has let go of them.
	std::vector<Ref<InputEvent>> events;
	int inits = 0;
	int finishes = 0;
	int iterations = 0;
	int idles = 0;
	// The number of the iteration that asks to quit. The counter is raised before it is compared,
	// so its first value is 1 and the default of -1 is not met: such a loop ends only by a quit
	// request from outside.
	int quit_after = -1;

	void input_event(const Ref<InputEvent> &p_event) override { events.push_back(p_event); }
	void init() override { inits++; }
	bool iteration(float p_time) override { return ++iterations == quit_after; }
	bool idle(float p_time) override {
		// Counts frames, where iterations counts physics steps; one frame can hold several steps
		// or none.
		idles++;
		return false;
	}
	void finish() override { finishes++; }
};

class OSSDLTest : public ::testing::Test {
protected:
	static void TearDownTestSuite() {
		// Still null when no test of the suite reached SetUp, for instance when a filter left them
		// all out.
		if (platform) {
			platform->finalize();
		}
	}

	SailfishTestOS *os = nullptr;
	RecordingLoop *loop = nullptr;

	void SetUp() override {
		os = get_platform();
		// A fatal failure in SetUp skips the test body, but TearDown still runs, which is why os
		// is set before this check.
		ASSERT_EQ(platform_error, OK);
		// Upright, as every case after the first finds it (TearDown): the
		// first finds the orientation the settings give at start-up.
		os->set_screen_orientation(OS::SCREEN_ORIENTATION_PORTRAIT);
		// What the window system queued so far belongs to no test.
		os->process_events();
		// Made only after the queue was drained, so stray events cannot reach its records. From
		// set_main_loop on the platform owns it: TearDown frees it through delete_main_loop, as a
		// plain memdelete is refused while the platform holds it.
		loop = memnew(RecordingLoop);
		loop->notifications.clear(); // the object's own creation notice
		os->set_main_loop(loop);
		// With text input off a key press is delivered by itself; with it on, the character comes
		// from a text event. Tests that want characters turn it on themselves.
		SDL_StopTextInput();
	}
	void TearDown() override {
		os->delete_main_loop();
		os->set_screen_orientation(OS::SCREEN_ORIENTATION_PORTRAIT);
	}

	static void push(SDL_Event &p_event) {
		p_event.common.timestamp = SDL_GetTicks();
		// SDL copies the event into its queue, so callers may pass a local and push the same one
		// again. A result other than 1 means it was filtered out or failed. The assertion leaves
		// only this helper; the calling test runs on with the failure recorded.
		ASSERT_EQ(SDL_PushEvent(&p_event), 1);
	}
	// At a position in window pixels, sent normalised to the window as SDL
	// reports fingers.
	static void push_finger(Uint32 p_type, SDL_FingerID p_id, float p_x, float p_y) {
		int w = 0;
		int h = 0;
		// The window is found through the GL context current on this thread, so this helper cannot
		// be used between release_rendering_thread and make_rendering_thread. In a 540x960 window
		// the point (540, 960) is sent as (1, 1).
		SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
		SDL_Event event = {};
		event.type = p_type;
		event.tfinger.fingerId = p_id;
		event.tfinger.x = p_x / w;
		event.tfinger.y = p_y / h;
		push(event);
	}
	static void expect_near(const Vector2 &p_a, const Vector2 &p_b) {
		// Finger positions are divided by the window size here and multiplied by it again in the
		// platform, so float rounding can leave them slightly off whole pixels.
		EXPECT_NEAR(p_a.x, p_b.x, 0.01);
		EXPECT_NEAR(p_a.y, p_b.y, 0.01);
	}
	static void push_key(Uint32 p_type, SDL_Keycode p_key, SDL_Scancode p_scancode, int p_repeat = 0) {
		SDL_Event event = {};
		event.type = p_type;
		// Derived from the type so that the two cannot disagree. The modifiers stay zero, as if no
		// Shift or Ctrl were held.
		event.key.state = p_type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		event.key.repeat = p_repeat;
		event.key.keysym.sym = p_key;
		event.key.keysym.scancode = p_scancode;
		push(event);
	}
	static void push_text(const char *p_text) {
		SDL_Event event = {};
		event.type = SDL_TEXTINPUT;
		// Copies at most one byte less than the field holds; the zeroed event supplies the
		// terminator. Longer text would be cut, perhaps inside a UTF-8 character, so keep test
		// strings short.
		strncpy(event.text.text, p_text, sizeof(event.text.text) - 1);
		push(event);
	}
	static void push_window(Uint8 p_event) {
		SDL_Event event = {};
		event.type = SDL_WINDOWEVENT;
		event.window.event = p_event;
		push(event);
	}

	// Gives the recorded events of one type in order, counted from the start of the test or the
	// last clear of loop->events. A second call after more input therefore returns the earlier
	// events again.
	template <class T>
	std::vector<Ref<T>> events_of() const {
		std::vector<Ref<T>> found;
		for (const Ref<InputEvent> &e : loop->events) {
			// Assigning to a Ref of another type casts at run time and leaves it null when the
			// event is not a T.
			Ref<T> typed = e;
			if (typed.is_valid()) {
				found.push_back(typed);
			}
		}
		return found;
	}

	// A portrait window of the device's size, whatever display the tests run on.
	void use_device_window() {
		os->set_window_fullscreen(true);
		os->set_window_fullscreen(false);
		os->set_window_size(Size2(540, 960));
		os->process_events();
		int w = 0;
		int h = 0;
		// Asked of SDL and not of get_window_size, whose answer is swapped in landscape. The touch
		// and orientation tests count on exactly these numbers.
		SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
		ASSERT_EQ(w, 540);
		ASSERT_EQ(h, 960);
	}
};

// Window, context and screens.

TEST_F(OSSDLTest, OpensAWindowWithAGLES2ContextAfterRefusedFlags) {
	// An unchecked cast: it holds only because the platform installs its SDL context as the
	// ContextGL singleton.
	ContextGL_SDL *context = (ContextGL_SDL *)ContextGL::get_singleton();
	ASSERT_NE(context, nullptr);
	EXPECT_NE(context->get_window_pointer(), nullptr);
	EXPECT_EQ(SDL_GL_GetCurrentContext() != nullptr, true);
	const char *version = (const char *)glGetString(GL_VERSION);
	ASSERT_NE(version, nullptr);
	// Searching backwards from position 0 can match only at the very start, so this tests for a
	// prefix.
	EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;
	// Mesa refuses the forward-compatible flag for ES contexts: the context
	// above was made by the retry without it.
	int flags = -1;
	SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &flags);
	EXPECT_EQ(flags, 0);
	SDL_DisplayMode mode;
	ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
	EXPECT_EQ(context->get_window_width(), mode.w);
	EXPECT_EQ(context->get_window_height(), mode.h);
	EXPECT_NE(DodazoRuzudu::get_singleton(), nullptr);
}

TEST_F(OSSDLTest, RenderingContextMovesBetweenThreads) {
	ContextGL_SDL *context = (ContextGL_SDL *)ContextGL::get_singleton();
	// A GL context is current on one thread at a time, so it has to be released before another
	// thread may take it. Here the same thread takes it back, which later tests need in order to
	// find the window.
	os->release_rendering_thread();
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
	os->make_rendering_thread();
	EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	// Drawing and reading back shows that the context works, not merely that one is bound: the
	// clear to blue has to give 255 in the third of the four RGBA bytes. The read comes before the
	// swap, after which the back buffer's contents are undefined.
	unsigned char pixel[4] = {};
	glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
	EXPECT_EQ(pixel[2], 255);
	os->swap_buffers();
	EXPECT_NE(context, nullptr);
}

TEST_F(OSSDLTest, IdentityAndDrivers) {
	EXPECT_EQ(os->get_name(), "Sailfish");
	EXPECT_TRUE(os->has_touchscreen_ui_hint());
	EXPECT_EQ(os->get_video_driver_count(), 1);
	// The index is not looked at: 5 lies well past the single driver and still gives its name.
	// Audio driver names are checked against the count, as seen below.
	EXPECT_STREQ(os->get_video_driver_name(5), "GLES2");
	EXPECT_EQ(os->get_current_video_driver(), 0);
	EXPECT_TRUE(os->has_feature("mobile"));
	EXPECT_TRUE(os->has_feature("etc"));
	EXPECT_TRUE(os->has_feature("s3tc"));
	EXPECT_FALSE(os->has_feature("pc"));

	ASSERT_EQ(os->get_audio_driver_count(), 2);
	EXPECT_STREQ(os->get_audio_driver_name(0), "PulseAudio");
	EXPECT_STREQ(os->get_audio_driver_name(1), "Dummy");
	sailfish_test::ReportRecorder reports;
	EXPECT_STREQ(os->get_audio_driver_name(2), "");
	// Index 2 is the first past the two drivers. Two reports come out of the one call, and only
	// the second, from the missing driver, has its text compared.
	ASSERT_EQ(reports.messages.size(), 2u);
	EXPECT_EQ(reports.messages[1], "Condition ' !driver ' is true. returned: \"\"");
}

TEST_F(OSSDLTest, ScreenQueries) {
	EXPECT_EQ(os->get_screen_count(), 1);
	EXPECT_EQ(os->get_current_screen(), 0);
	// -1 asks for the current screen, which is screen 0, so both calls have to agree.
	EXPECT_EQ(os->get_screen_dpi(-1), 292);
	EXPECT_EQ(os->get_screen_dpi(0), 292);
	{
		sailfish_test::ReportRecorder reports;
		EXPECT_EQ(os->get_screen_dpi(1), 0);
		EXPECT_EQ(reports.messages, std::vector<std::string>{ "Index p_screen=1 out of size (get_screen_count()=1)" });
	}
	// A screen that does not exist has zero size and position.
	EXPECT_EQ(os->get_screen_size(7), Size2());
	EXPECT_EQ(os->get_screen_position(7), Point2());
	SDL_DisplayMode mode;
	ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
	EXPECT_EQ(os->get_screen_size(0), Size2(mode.w, mode.h));
}

TEST_F(OSSDLTest, WindowFlags) {
	EXPECT_FALSE(os->is_window_resizable());
	// The request is accepted and has no effect: the window stays at a fixed size.
	os->set_window_resizable(true);
	EXPECT_FALSE(os->is_window_resizable());

	os->set_borderless_window(true);
	EXPECT_TRUE(os->get_borderless_window());
	os->set_borderless_window(false);
	EXPECT_FALSE(os->get_borderless_window());

	os->set_window_fullscreen(true);
	EXPECT_TRUE(os->is_window_fullscreen());
	os->set_window_fullscreen(false);
	EXPECT_FALSE(os->is_window_fullscreen());

	EXPECT_TRUE(os->can_draw());
	os->set_window_title("Tandu test");
	EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "Tandu test");
}

TEST_F(OSSDLTest, LandscapeReportsTheWindowTurned) {
	use_device_window();
	EXPECT_EQ(os->get_window_size(), Size2(540, 960));
	// The SDL window keeps its 540x960 pixels throughout; only the reported size is swapped, for
	// the sensor landscape as for the two fixed ones. Plain SENSOR counts as upright.
	const OS::ScreenOrientation turned[] = { OS::SCREEN_ORIENTATION_LANDSCAPE, OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE, OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE };
	for (OS::ScreenOrientation orientation : turned) {
		os->set_screen_orientation(orientation);
		EXPECT_EQ(os->get_window_size(), Size2(960, 540)) << orientation;
	}
	os->set_screen_orientation(OS::SCREEN_ORIENTATION_SENSOR);
	EXPECT_EQ(os->get_window_size(), Size2(540, 960));
	// The context keeps the display size it read, whatever the orientation.
	ContextGL_SDL *context = (ContextGL_SDL *)ContextGL::get_singleton();
	SDL_DisplayMode mode;
	ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
	EXPECT_EQ(context->get_window_width(), mode.w);
}

TEST_F(OSSDLTest, TouchPositionsFollowTheOrientation) {
	use_device_window();
	struct Case {
		OS::ScreenOrientation orientation;
		Vector2 in;
		Vector2 out;
	};
	const Case cases[] = {
		{ OS::SCREEN_ORIENTATION_LANDSCAPE, Vector2(0, 0), Vector2(0, 960) },
		{ OS::SCREEN_ORIENTATION_LANDSCAPE, Vector2(540, 960), Vector2(540, 0) },
		{ OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE, Vector2(0, 0), Vector2(0, 960) },
		{ OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE, Vector2(0, 0), Vector2(540, 0) },
		{ OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE, Vector2(540, 960), Vector2(0, 960) },
		{ OS::SCREEN_ORIENTATION_PORTRAIT, Vector2(10, 20), Vector2(10, 20) },
		{ OS::SCREEN_ORIENTATION_SENSOR, Vector2(10, 20), Vector2(10, 20) },
	};
	for (const Case &c : cases) {
		os->set_screen_orientation(c.orientation);
		// The position is corrected in place, so each row works on a copy of its input.
		Vector2 position = c.in;
		os->fix_touch_position(position);
		EXPECT_NEAR(position.x, c.out.x, 0.01) << c.orientation;
		EXPECT_NEAR(position.y, c.out.y, 0.01) << c.orientation;
	}

	// The pump turns SDL's normalised finger into window pixels, then rotates.
	os->set_screen_orientation(OS::SCREEN_ORIENTATION_LANDSCAPE);
	// The far corner travels as (1, 1), becomes (540, 960) again in the pump and ends at (540, 0),
	// just as in the second row above. The finger is lifted too, since a held one would keep its
	// slot into the next test.
	push_finger(SDL_FINGERDOWN, 5, 540, 960);
	push_finger(SDL_FINGERUP, 5, 540, 960);
	os->process_events();
	std::vector<Ref<InputEventScreenTouch>> touches = events_of<InputEventScreenTouch>();
	ASSERT_EQ(touches.size(), 2u);
	expect_near(touches[0]->get_position(), Vector2(540, 0));
}

TEST_F(OSSDLTest, VsyncFlagChangesEvenWhenRefused) {
	ContextGL_SDL *context = (ContextGL_SDL *)ContextGL::get_singleton();
	// Only the remembered flag is compared, not what the driver did with the request. The test
	// ends with vsync off, and the shared context keeps it so.
	context->set_use_vsync(true);
	EXPECT_TRUE(context->is_using_vsync());
	context->set_use_vsync(false);
	EXPECT_FALSE(context->is_using_vsync());
}

// Event pump.

TEST_F(OSSDLTest, FingersKeepTheirSlots) {
	// Finger 7 takes slot 0 and finger 9 slot 1. Lifting 7 frees slot 0, which finger 12 then gets
	// as the lowest free one, while 9 stays on 1. The two dropped events leave four of the six.
	push_finger(SDL_FINGERDOWN, 7, 10, 10);
	push_finger(SDL_FINGERDOWN, 9, 20, 20);
	push_finger(SDL_FINGERUP, 7, 10, 10);
	push_finger(SDL_FINGERUP, 42, 0, 0); // never down: dropped
	push_finger(SDL_FINGERDOWN, 12, 30, 30);
	push_finger(SDL_FINGERDOWN, 12, 31, 31); // already down: dropped
	os->process_events();
	std::vector<Ref<InputEventScreenTouch>> touches = events_of<InputEventScreenTouch>();
	ASSERT_EQ(touches.size(), 4u);
	EXPECT_EQ(touches[0]->get_index(), 0);
	EXPECT_TRUE(touches[0]->is_pressed());
	EXPECT_EQ(touches[1]->get_index(), 1);
	EXPECT_EQ(touches[2]->get_index(), 0);
	EXPECT_FALSE(touches[2]->is_pressed());
	EXPECT_EQ(touches[3]->get_index(), 0);
	expect_near(touches[3]->get_position(), Vector2(30, 30));

	// Fingers 9 and 12 are still down. The platform keeps its slots between tests, so without
	// these two events the next test's first finger would not get index 0.
	push_finger(SDL_FINGERUP, 9, 20, 20);
	push_finger(SDL_FINGERUP, 12, 30, 30);
	os->process_events();
}

TEST_F(OSSDLTest, DragsOnlyWhenTheFingerMoves) {
	push_finger(SDL_FINGERDOWN, 3, 10, 10);
	push_finger(SDL_FINGERMOTION, 3, 10, 10); // same place: nothing
	// The relative movement is taken from the finger's last position: (15 - 10, 12 - 10) = (5, 2).
	// The two touches counted at the end are the press and the release.
	push_finger(SDL_FINGERMOTION, 3, 15, 12);
	push_finger(SDL_FINGERMOTION, 8, 1, 1); // unknown finger: dropped
	push_finger(SDL_FINGERUP, 3, 15, 12);
	os->process_events();
	std::vector<Ref<InputEventScreenDrag>> drags = events_of<InputEventScreenDrag>();
	ASSERT_EQ(drags.size(), 1u);
	EXPECT_EQ(drags[0]->get_index(), 0);
	expect_near(drags[0]->get_position(), Vector2(15, 12));
	expect_near(drags[0]->get_relative(), Vector2(5, 2));
	EXPECT_EQ(events_of<InputEventScreenTouch>().size(), 2u);
}

TEST_F(OSSDLTest, TwentyFingersAtMost) {
	for (int i = 0; i < 21; i++) {
		// Ids 100 to 119 fill slots 0 to 19, and the twenty-first finger finds none free. Its
		// release is dropped as well, because it never had a slot, so the total goes from 20 to 40
		// and not to 41.
		push_finger(SDL_FINGERDOWN, 100 + i, i, i);
	}
	os->process_events();
	std::vector<Ref<InputEventScreenTouch>> touches = events_of<InputEventScreenTouch>();
	ASSERT_EQ(touches.size(), 20u);
	EXPECT_EQ(touches[19]->get_index(), 19);
	for (int i = 0; i < 21; i++) {
		push_finger(SDL_FINGERUP, 100 + i, i, i);
	}
	os->process_events();
	EXPECT_EQ(events_of<InputEventScreenTouch>().size(), 40u);
}

TEST_F(OSSDLTest, KeysWithoutTextInput) {
	push_key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
	push_key(SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
	// The repeat count of 1 is what makes the event an echo. With the press that has no symbol
	// giving nothing, three of the four pushes arrive.
	push_key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 1);
	push_key(SDL_KEYDOWN, 0, SDL_SCANCODE_A); // no key symbol: nothing
	os->process_events();
	std::vector<Ref<InputEventKey>> keys = events_of<InputEventKey>();
	ASSERT_EQ(keys.size(), 3u);
	EXPECT_TRUE(keys[0]->is_pressed());
	EXPECT_EQ(keys[0]->get_scancode(), (uint32_t)KEY_ESCAPE);
	EXPECT_FALSE(keys[1]->is_pressed());
	EXPECT_EQ(keys[1]->get_scancode(), (uint32_t)KEY_ESCAPE);
	EXPECT_EQ(keys[2]->get_scancode(), (uint32_t)KEY_A);
	EXPECT_TRUE(keys[2]->is_echo());
}

TEST_F(OSSDLTest, TextInputGivesTheCharacters) {
	SDL_StartTextInput();
	// The press and its text come out as one key event that has both the key and the character.
	// The release has no text of its own, yet reports the character of its press. Return produces
	// no text and arrives without waiting for any, so four pushes give three events.
	push_key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
	push_text("a");
	push_key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
	push_key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
	os->process_events();
	std::vector<Ref<InputEventKey>> keys = events_of<InputEventKey>();
	ASSERT_EQ(keys.size(), 3u);
	EXPECT_TRUE(keys[0]->is_pressed());
	EXPECT_EQ(keys[0]->get_unicode(), (uint32_t)'a');
	EXPECT_EQ(keys[0]->get_scancode(), (uint32_t)KEY_A);
	EXPECT_FALSE(keys[1]->is_pressed());
	EXPECT_EQ(keys[1]->get_unicode(), (uint32_t)'a');
	EXPECT_EQ(keys[2]->get_scancode(), (uint32_t)KEY_ENTER);

	loop->events.clear();
	// The bytes decode to U+00E9 and U+20AC. One text event gives one key event for each
	// character, and as no key was pressed for them their scancode is 0.
	push_text("\xc3\xa9\xe2\x82\xac"); // two characters from an input method
	os->process_events();
	keys = events_of<InputEventKey>();
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0]->get_unicode(), 0xe9u);
	EXPECT_EQ(keys[0]->get_scancode(), 0u);
	EXPECT_EQ(keys[1]->get_unicode(), 0x20acu);
	SDL_StopTextInput();

	loop->events.clear();
	push_text("x"); // text input off: ignored
	os->process_events();
	EXPECT_TRUE(loop->events.empty());
}

TEST_F(OSSDLTest, PrintableKeysCarryTheEngineKeyOfTheirCharacter) {
	struct PrintableKey {
		SDL_Keycode sym;
		SDL_Scancode scancode;
		const char *text;
		uint32_t engine_key;
	};
	const PrintableKey cases[] = {
		{ SDLK_w, SDL_SCANCODE_W, "w", (uint32_t)KEY_W },
		{ SDLK_5, SDL_SCANCODE_5, "5", (uint32_t)KEY_5 },
		{ SDLK_COMMA, SDL_SCANCODE_COMMA, ",", (uint32_t)KEY_COMMA },
		{ SDLK_SPACE, SDL_SCANCODE_SPACE, " ", (uint32_t)KEY_SPACE },
	};
	// The same pushes run in both modes. With text input off the pushed text is ignored, so there
	// are two events either way and the engine key must not depend on the mode; the character is
	// checked only where text input can supply it.
	for (bool text_input : { false, true }) {
		for (const PrintableKey &c : cases) {
			SCOPED_TRACE(std::string(text_input ? "text input, " : "keys only, ") + "'" + c.text + "'");
			if (text_input) {
				SDL_StartTextInput();
			}
			loop->events.clear();
			push_key(SDL_KEYDOWN, c.sym, c.scancode);
			push_text(c.text); // what the window system sends with the key
			push_key(SDL_KEYUP, c.sym, c.scancode);
			os->process_events();
			// Turned off before the assertions, because a failing ASSERT_EQ leaves the test at
			// once.
			SDL_StopTextInput();
			std::vector<Ref<InputEventKey>> keys = events_of<InputEventKey>();
			ASSERT_EQ(keys.size(), 2u);
			EXPECT_TRUE(keys[0]->is_pressed());
			EXPECT_EQ(keys[0]->get_scancode(), c.engine_key);
			EXPECT_FALSE(keys[1]->is_pressed());
			EXPECT_EQ(keys[1]->get_scancode(), c.engine_key);
			if (text_input) {
				EXPECT_EQ(keys[0]->get_unicode(), (uint32_t)c.text[0]);
			}
		}
	}
}

TEST_F(OSSDLTest, ActionBoundToALetterKeyIsPressed) {
	// The action exists only in this local map, which therefore has to outlive the last
	// is_action_pressed check.
	InputMap input_map;
	input_map.add_action("walk");
	Ref<InputEventKey> w;
	w.instance();
	w->set_scancode(KEY_W);
	input_map.action_add_event("walk", w);

	push_key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W);
	// The pump feeds the Input singleton besides the main loop, so SDL's lower-case w has to
	// arrive as KEY_W for the action to match.
	os->process_events();
	EXPECT_TRUE(Input::get_singleton()->is_action_pressed("walk"));
	push_key(SDL_KEYUP, SDLK_w, SDL_SCANCODE_W);
	os->process_events();
	EXPECT_FALSE(Input::get_singleton()->is_action_pressed("walk"));
}

TEST_F(OSSDLTest, MouseButtonsMiddleAndRightExchanged) {
	const Uint8 sdl_buttons[] = { SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1 };
	for (Uint8 button : sdl_buttons) {
		SDL_Event event = {};
		event.type = SDL_MOUSEBUTTONDOWN;
		event.button.button = button;
		event.button.state = SDL_PRESSED;
		// Two clicks mark the press as a double click.
		event.button.clicks = 2;
		event.button.x = 5;
		event.button.y = 6;
		push(event);
	}
	os->process_events();
	std::vector<Ref<InputEventMouseButton>> buttons = events_of<InputEventMouseButton>();
	ASSERT_EQ(buttons.size(), 4u);
	// SDL numbers the middle button 2 and the right one 3. Comparing with the engine's own
	// constants makes sure each button keeps its meaning and not its number; SDL's first extra
	// button is 4 on both sides.
	EXPECT_EQ(buttons[0]->get_button_index(), (int)BUTTON_LEFT);
	EXPECT_EQ(buttons[1]->get_button_index(), (int)BUTTON_MIDDLE);
	EXPECT_EQ(buttons[2]->get_button_index(), (int)BUTTON_RIGHT);
	EXPECT_EQ(buttons[3]->get_button_index(), 4);
	EXPECT_TRUE(buttons[0]->is_doubleclick());
	EXPECT_EQ(buttons[0]->get_position(), Vector2(5, 6));
}

TEST_F(OSSDLTest, MotionWithoutFocusWhileConfinedIsNotDelivered) {
	push_window(SDL_WINDOWEVENT_FOCUS_LOST);
	os->process_events();
	os->set_mouse_mode(OS::MOUSE_MODE_CONFINED);
	SDL_Event event = {};
	event.type = SDL_MOUSEMOTION;
	event.motion.x = 40;
	event.motion.y = 50;
	event.motion.xrel = 4;
	event.motion.yrel = 5;
	push(event);
	os->process_events();
	// The motion is withheld from the main loop, but the position is still followed:
	// get_mouse_position gives the new point.
	EXPECT_TRUE(events_of<InputEventMouseMotion>().empty());
	EXPECT_EQ(os->get_mouse_position(), Point2(40, 50));

	os->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	// The same event again, with the focus still lost: only the mouse mode differs, so confinement
	// is what held the first one back.
	push(event);
	os->process_events();
	std::vector<Ref<InputEventMouseMotion>> motions = events_of<InputEventMouseMotion>();
	ASSERT_EQ(motions.size(), 1u);
	EXPECT_EQ(motions[0]->get_relative(), Vector2(4, 5));
	// Focus and mouse mode live in the shared platform, so both are put back for the tests that
	// follow.
	push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
	os->process_events();
}

TEST_F(OSSDLTest, WindowEventsBecomeNotifications) {
	push_window(SDL_WINDOWEVENT_FOCUS_LOST);
	push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
	push_window(SDL_WINDOWEVENT_ENTER);
	push_window(SDL_WINDOWEVENT_LEAVE);
	push_window(SDL_WINDOWEVENT_SHOWN);
	push_window(SDL_WINDOWEVENT_MOVED); // not followed
	push_window(SDL_WINDOWEVENT_CLOSE);
	os->process_events();
	// Seven window events give seven notifications although the move gives none: leaving and
	// showing the window together account for three, the mouse exit followed by focus out and
	// focus in. The close is passed on as a quit request.
	const std::vector<int> expected = {
		MainLoop::NOTIFICATION_WM_FOCUS_OUT,
		MainLoop::NOTIFICATION_WM_FOCUS_IN,
		MainLoop::NOTIFICATION_WM_MOUSE_ENTER,
		MainLoop::NOTIFICATION_WM_MOUSE_EXIT,
		MainLoop::NOTIFICATION_WM_FOCUS_OUT,
		MainLoop::NOTIFICATION_WM_FOCUS_IN,
		MainLoop::NOTIFICATION_WM_QUIT_REQUEST,
	};
	EXPECT_EQ(loop->notifications, expected);
	EXPECT_TRUE(os->can_draw());

	// Minimizing stops drawing until the window is shown again. The test ends with the window
	// shown, as WindowFlags expects can_draw to be true.
	push_window(SDL_WINDOWEVENT_MINIMIZED);
	os->process_events();
	EXPECT_FALSE(os->can_draw());
	push_window(SDL_WINDOWEVENT_SHOWN);
	os->process_events();
	EXPECT_TRUE(os->can_draw());
}

TEST_F(OSSDLTest, RunLoopEndsWhenTheMainLoopAsks) {
	// The third call of iteration returns true and ends the run. Frames are not counted here,
	// because one frame may hold several iterations.
	loop->quit_after = 3;
	os->run();
	EXPECT_EQ(loop->inits, 1);
	EXPECT_EQ(loop->iterations, 3);
	EXPECT_EQ(loop->finishes, 1);
}

TEST_F(OSSDLTest, TheMainLoopIsFreedByThePlatformAlone) {
	// Freed while the platform holds it, the next frame would step freed
	// memory: the free is refused (and reported). The platform's own
	// delete frees it.
	const ObjectID id = loop->get_instance_id();
	// The id was taken first because a freed object cannot be asked for it; looking the id up
	// shows whether the object still exists without touching its memory.
	memdelete(loop);
	ASSERT_EQ(ObjectDB::get_instance(id), loop);
	EXPECT_EQ(os->get_main_loop(), loop);
	// TearDown calls this once more, so it has to accept that no loop is set.
	os->delete_main_loop();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(os->get_main_loop(), nullptr);
}

TEST_F(OSSDLTest, ASystemQuitRequestEndsTheRunLoop) {
	SDL_Event event = {};
	event.type = SDL_QUIT;
	push(event);
	// quit_after is left at -1, so nothing but the queued event can end this run.
	os->run();
	EXPECT_EQ(loop->inits, 1);
	// One frame runs; how many physics steps it holds depends on the time
	// since the previous test's frame.
	EXPECT_EQ(loop->idles, 1);
	EXPECT_EQ(loop->finishes, 1);
	EXPECT_EQ(loop->notifications, std::vector<int>{ MainLoop::NOTIFICATION_WM_QUIT_REQUEST });
}

TEST_F(OSSDLTest, SigtermEndsTheRunLoopCleanly) {
	// SDL turns the signal into its quit event; a main loop that never asks
	// to quit still ends (the bound only keeps a failure from hanging).
	loop->quit_after = 1000;
	// SDL's handler has to be in place by now, or the signal would end the whole test program.
	// raise returns after the handler has run, so the request is already waiting when run starts.
	raise(SIGTERM);
	os->run();
	EXPECT_LT(loop->iterations, 1000);
	EXPECT_EQ(loop->finishes, 1);
	EXPECT_EQ(loop->notifications, std::vector<int>{ MainLoop::NOTIFICATION_WM_QUIT_REQUEST });
}

TEST_F(OSSDLTest, KeyboardLayoutOfTheTestMachineIsQwerty) {
	EXPECT_EQ(os->get_latin_keyboard_variant(), OS::LATIN_KEYBOARD_QWERTY);
}

// Desktop services.

class ScopedEnvironment {
	std::string name;
	std::string old_value;
	// Tells a variable that was not set from one set to an empty text, since old_value is empty in
	// both cases.
	bool had = false;

public:
	ScopedEnvironment(const char *p_name, const char *p_value) :
			name(p_name) {
		const char *old = getenv(p_name);
		had = old != nullptr;
		if (had) {
			// Copied at once: the text getenv points to may change when the variable is set below.
			old_value = old;
		}
		// Null removes the variable for the lifetime of the object, while an empty text sets it to
		// empty. The change holds for the whole process and for the programs it starts.
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
	}
	~ScopedEnvironment() {
		if (had) {
			setenv(name.c_str(), old_value.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
	}
};

TEST_F(OSSDLTest, XdgDirectories) {
	struct Case {
		const char *home;
		const char *config_home;
		const char *data_home;
		const char *cache_home;
		const char *config;
		const char *data;
		const char *cache;
	};
	// Row by row: defaults below HOME; each variable taken as given; an empty variable counted as
	// not set; the current directory when there is nothing to go by; and, without HOME, the data
	// and cache paths falling back to the configuration path /c.
	const Case cases[] = {
		{ "/home/user", nullptr, nullptr, nullptr, "/home/user/.config", "/home/user/.local/share", "/home/user/.cache" },
		{ "/home/user", "/c", "/d", "/k", "/c", "/d", "/k" },
		{ "/home/user", nullptr, "", nullptr, "/home/user/.config", "/home/user/.local/share", "/home/user/.cache" },
		{ nullptr, nullptr, nullptr, nullptr, ".", ".", "." },
		{ nullptr, "/c", nullptr, nullptr, "/c", "/c", "/c" },
	};
	for (const Case &c : cases) {
		// Built anew for each row and undone in reverse order at its end, so no row sees the
		// variables of another.
		ScopedEnvironment home("HOME", c.home);
		ScopedEnvironment config("XDG_CONFIG_HOME", c.config_home);
		ScopedEnvironment data("XDG_DATA_HOME", c.data_home);
		ScopedEnvironment cache("XDG_CACHE_HOME", c.cache_home);
		EXPECT_EQ(os->get_config_path(), c.config);
		EXPECT_EQ(os->get_data_path(), c.data);
		EXPECT_EQ(os->get_cache_path(), c.cache);
	}
}

// A directory of fake desktop tools put first on the search path.
class FakeTools {
	std::string dir;
	// A pointer because the new value is put together in the constructor's body, after the members
	// have been initialised.
	ScopedEnvironment *path = nullptr;

public:
	explicit FakeTools(const std::string &p_dir) :
			dir(p_dir) {
		mkdir(dir.c_str(), 0700);
		// The old search path stays behind the new directory, so the scripts shadow tools of the
		// same name while sh, mv and the rest are still found.
		std::string new_path = dir + ":" + (getenv("PATH") ? getenv("PATH") : "");
		path = new ScopedEnvironment("PATH", new_path.c_str());
	}
	void add(const char *p_name, const std::string &p_script) {
		std::string file = dir + "/" + p_name;
		// The stream is a temporary and closes at the end of this statement, so the script is
		// complete on disk before it is made executable and run.
		std::ofstream(file) << "#!/bin/sh\n"
							<< p_script << "\n";
		chmod(file.c_str(), 0700);
	}
	// Only the search path is restored here. The directory belongs to the test's TempDir, which is
	// declared first and so outlives this object.
	~FakeTools() { delete path; }
};

std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path);
	// A missing file reads as an empty text, which the polling loops below take as not written
	// yet.
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(OSSDLTest, SystemDirsAskTheUserDirTool) {
	const tandu_test::TempDir temp;
	const std::string &dir = temp.path();
	FakeTools tools(dir + "/bin");
	// The script logs each name it is asked for and answers with spaces around the path, so the
	// expected results also show that the answer is trimmed. The log shows one call for each
	// query, and that DCIM and RINGTONES ask for the pictures and music directories.
	tools.add("xdg-user-dir", "echo \"$1\" >> " + dir + "/asked; echo \"  /home/user/$1  \"");
	EXPECT_EQ(os->get_system_dir(OS::SYSTEM_DIR_DCIM), "/home/user/PICTURES");
	EXPECT_EQ(os->get_system_dir(OS::SYSTEM_DIR_RINGTONES), "/home/user/MUSIC");
	EXPECT_EQ(os->get_system_dir(OS::SYSTEM_DIR_DOWNLOADS), "/home/user/DOWNLOAD");
	EXPECT_EQ(read_file(dir + "/asked"), "PICTURES\nMUSIC\nDOWNLOAD\n");
}

TEST_F(OSSDLTest, ShellOpenTriesTheDesktopToolsInTurn) {
	const tandu_test::TempDir temp;
	const std::string &dir = temp.path();
	FakeTools tools(dir + "/bin");
	tools.add("xdg-open", "echo \"$1\" > " + dir + "/opened");
	EXPECT_EQ(os->shell_open("https://example.org/a b"), OK);
	// shell_open returns without waiting for the tool, so its output file is polled for. The space
	// in the given text has to survive: the script writes only its first argument.
	for (tandu_test::PollDeadline deadline(2000); deadline.running() && read_file(dir + "/opened").empty();) {
		usleep(10000);
	}
	EXPECT_EQ(read_file(dir + "/opened"), "https://example.org/a b\n");
}

TEST_F(OSSDLTest, MoveToTrashUsesTheDataHomeTrash) {
	const tandu_test::TempDir temp;
	const std::string &dir = temp.path();
	// Points the trash into the temporary directory, so the user's own is left alone. Neither data
	// nor its Trash directory exists yet; the call has to create them.
	ScopedEnvironment data("XDG_DATA_HOME", (dir + "/data").c_str());
	// A name that mv would read as an option: it must still be moved.
	const std::string file = dir + "/-f";
	std::ofstream(file) << "x";
	EXPECT_EQ(os->move_to_trash(String::utf8(file.c_str())), OK);
	struct stat st;
	EXPECT_NE(stat(file.c_str(), &st), 0);
	EXPECT_EQ(read_file(dir + "/data/Trash/files/-f"), "x");
}

TEST_F(OSSDLTest, MoveToTrashWithoutAnyTrashFails) {
	ScopedEnvironment data("XDG_DATA_HOME", nullptr);
	ScopedEnvironment home("HOME", nullptr);
	sailfish_test::ReportRecorder reports;
	// No such file: no mount point, and no trash can be found.
	EXPECT_EQ(os->move_to_trash("/nonexistent/tandu-trash-test"), FAILED);
	EXPECT_EQ(reports.messages, std::vector<std::string>{ "move_to_trash: Could not determine trashcan location" });
}

// The offscreen driver of the tests has no pointer: SDL makes no cursors
// there, so only the engine's side of these is seen.
TEST_F(OSSDLTest, CursorShapes) {
	sailfish_test::ReportRecorder reports;
	os->set_cursor_shape(OS::CURSOR_HELP);
	os->set_cursor_shape(OS::CURSOR_IBEAM);
	os->set_cursor_shape(OS::CURSOR_IBEAM);
	EXPECT_TRUE(reports.messages.empty());
	// 17 equals CURSOR_MAX, the first value past the valid shapes.
	os->set_cursor_shape((OS::CursorShape)17);
	EXPECT_EQ(reports.messages, std::vector<std::string>{ "Index p_shape=17 out of size (CURSOR_MAX=17)" });
}

class SolidTexture : public Texture {
	// Provides just a size and an image, which is what the cursor code needs; it has no texture on
	// the visual server. The compressed flag switches to an image that cannot be turned into
	// RGBA8.
	TDCLASS(SolidTexture, Texture);

public:
	int size = 32;
	bool compressed = false;
	RID get_rid() const override { return RID(); }
	int get_width() const override { return size; }
	int get_height() const override { return size; }
	bool has_alpha() const override { return false; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }
	Ref<Image> get_data() const override {
		Ref<Image> image;
		image.instance();
		if (compressed) {
			image->create(size, size, false, Image::FORMAT_DXT1);
			return image;
		}
		PoolVector<uint8_t> data;
		// RGB8 takes three bytes a pixel, 32 * 32 * 3 = 3072 for the default size. Having no
		// alpha, the image has to be converted before it can become a cursor.
		EXPECT_EQ(data.resize(size * size * 3), OK);
		image->create(size, size, false, Image::FORMAT_RGB8, data);
		return image;
	}
};

TEST_F(OSSDLTest, CustomCursorsMustBe32By32) {
	Ref<SolidTexture> texture;
	texture.instance();
	texture->size = 16;
	{
		// In a scope of its own, so that this report is not among those of the recorder below,
		// which has to stay empty for the accepted and ignored calls.
		sailfish_test::ReportRecorder reports;
		os->set_custom_mouse_cursor(texture, OS::CURSOR_ARROW, Vector2());
		EXPECT_EQ(reports.messages, std::vector<std::string>{ "Condition ' w != 32 || h != 32 ' is true." });
	}
	sailfish_test::ReportRecorder reports;
	texture->size = 32;
	os->set_custom_mouse_cursor(texture, OS::CURSOR_ARROW, Vector2(3, 4));
	// No resource, or one that is no texture: nothing happens.
	os->set_custom_mouse_cursor(Ref<Resource>(), OS::CURSOR_ARROW, Vector2());
	Ref<Image> image;
	image.instance();
	os->set_custom_mouse_cursor(image, OS::CURSOR_ARROW, Vector2());
	EXPECT_TRUE(reports.messages.empty());
	os->set_custom_mouse_cursor(texture, (OS::CursorShape)17, Vector2());
	EXPECT_EQ(reports.messages, std::vector<std::string>{ "Index p_shape=17 out of size (CURSOR_MAX=17)" });
}

// A compressed image converts to nothing: its data, smaller than RGBA8
// pixels, was read as such past its end (a 4096x4096 DXT1 icon crashed).
// Such an image, and an empty one, is refused; the icon and cursor stay.
TEST_F(OSSDLTest, IconsAndCursorsWithoutRgbaPixelsAreRefused) {
	Ref<Image> compressed;
	compressed.instance();
	// DXT1 stores each 4x4 block in 8 bytes, so this image has 8 * 8 * 8 = 512 bytes where RGBA8
	// pixels would take 32 * 32 * 4 = 4096.
	compressed->create(32, 32, false, Image::FORMAT_DXT1);
	Ref<Image> empty;
	empty.instance();
	{
		sailfish_test::ReportRecorder reports;
		// SDL keeps its last error until it is cleared. Starting clean, an empty text afterwards
		// means that neither refused icon led to a failing SDL call.
		SDL_ClearError();
		os->set_icon(compressed);
		os->set_icon(empty);
		EXPECT_STREQ(SDL_GetError(), "");
		// The compressed image gives two reports, one from the failed conversion and one from the
		// refusal; the empty image gives only the refusal.
		EXPECT_EQ(reports.messages, (std::vector<std::string>{
				"Method/Function Failed.",
				"The window icon is refused: its image (32x32, DXT1 RGB8) has no pixels that convert to RGBA8.",
				"The window icon is refused: its image (0x0, Lum8) has no pixels that convert to RGBA8." }));
	}
	Ref<SolidTexture> texture;
	texture.instance();
	texture->compressed = true;
	sailfish_test::ReportRecorder reports;
	os->set_custom_mouse_cursor(texture, OS::CURSOR_ARROW, Vector2());
	EXPECT_EQ(reports.messages, (std::vector<std::string>{
			"Method/Function Failed.",
			"The custom mouse cursor is refused: its image (32x32, DXT1 RGB8) has no pixels that convert to RGBA8." }));
}

TEST_F(OSSDLTest, ImeRectangleAndTextInput) {
	// A zero in either coordinate switches text input off: x is 0 in the first call and y in the
	// last, and only the call between them starts it.
	os->set_ime_position(Point2(0, 120));
	EXPECT_FALSE(SDL_IsTextInputActive());
	os->set_ime_position(Point2(10, 120));
	EXPECT_TRUE(SDL_IsTextInputActive());
	os->set_ime_position(Point2(10, 0));
	EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(OSSDLTest, ClipboardKeepsItsOwnCopy) {
	os->set_clipboard(String::utf8("h\xc3\xa9llo"));
	// The qualified name calls the base class directly, past any override, and so reads the copy
	// the engine keeps and not the window system's clipboard.
	EXPECT_EQ(os->OS::get_clipboard(), String::utf8("h\xc3\xa9llo"));
}

TEST_F(OSSDLTest, AlertReturnsAtOnceWithoutADisplay) {
	const uint64_t start = os->get_ticks_usec();
	os->alert("Nothing to see", "ALERT!");
	// The limit is five seconds in microseconds, far more than a call needs that does not wait for
	// somebody to close a box.
	EXPECT_LT(os->get_ticks_usec() - start, 5000000u);
	// A caller that printed the text itself learns that no box showed it.
	EXPECT_FALSE(os->show_alert_box("Nothing to see", "ALERT!"));
}

TEST_F(OSSDLTest, IconFromAnImage) {
	// An RGB icon is converted for the window on a copy: SDL takes it and
	// its clearing without an error, and the caller's image stays as it was.
	Ref<Image> icon;
	icon.instance();
	PoolVector<uint8_t> data;
	ASSERT_EQ(data.resize(16 * 16 * 3), OK);
	{
		// The write access ends with this scope, before the data is handed to the image.
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++) {
			// Wraps at 256, so 37 * 7 = 259 is stored as 3. The varied bytes make any change to
			// the caller's pixels show in the comparison below.
			w[i] = uint8_t(i * 7);
		}
	}
	icon->create(16, 16, false, Image::FORMAT_RGB8, data);
	SDL_ClearError();
	os->set_icon(icon);
	EXPECT_STREQ(SDL_GetError(), "");
	// A null image takes the icon away, and has to do so without an SDL error.
	os->set_icon(Ref<Image>());
	EXPECT_STREQ(SDL_GetError(), "");
	EXPECT_EQ(icon->get_format(), Image::FORMAT_RGB8);
	PoolVector<uint8_t> after = icon->get_data();
	ASSERT_EQ(after.size(), data.size());
	PoolVector<uint8_t>::Read a = after.read();
	PoolVector<uint8_t>::Read b = data.read();
	EXPECT_EQ(memcmp(a.ptr(), b.ptr(), data.size()), 0);
}

TEST_F(OSSDLTest, ExecuteCapturesOutputAndExitCode) {
	List<String> arguments;
	arguments.push_back("-c");
	// After -c the shell takes the next argument as its script and the one after that as $0, which
	// the script prints.
	arguments.push_back("printf '%s\\n' \"$0\"; exit 3");
	// Quotes and a semicolon in one argument: if the arguments were joined into a command line,
	// the shell would run the echo, but they have to arrive as plain text.
	arguments.push_back("a \"quoted\"; echo no");
	String output;
	int exit_code = -1;
	EXPECT_EQ(os->execute("/bin/sh", arguments, true, nullptr, &output, &exit_code), OK);
	EXPECT_EQ(output, "a \"quoted\"; echo no\n");
	EXPECT_EQ(exit_code, 3);
}

TEST_F(OSSDLTest, ExecuteReportsAProgramThatCannotRun) {
	List<String> arguments;
	OS::ProcessID pid = 0;
	// The failure has to be known even without waiting for the program, and not only in the
	// blocking call below.
	EXPECT_EQ(os->execute("tandu-no-such-program", arguments, false, &pid), ERR_CANT_OPEN);
	String output;
	EXPECT_EQ(os->execute("tandu-no-such-program", arguments, true, nullptr, &output), ERR_CANT_OPEN);
	EXPECT_EQ(os->execute("/bin/true", arguments, false, &pid), OK);
	EXPECT_GT(pid, 0);
}

TEST_F(OSSDLTest, CrashHandlerOnlyRecordsTheRequest) {
	// Holds only while no earlier test has disabled the handler: the request stays set in the
	// shared platform afterwards.
	EXPECT_FALSE(os->is_disable_crash_handler());
	os->disable_crash_handler();
	EXPECT_TRUE(os->is_disable_crash_handler());
}

TEST_F(OSSDLTest, PowerStateIsOneOfTheKnownValues) {
	const int state = os->get_power_state();
	// The state depends on the machine, so only the range is checked, which relies on UNKNOWN and
	// CHARGED being the first and last values.
	EXPECT_GE(state, OS::POWERSTATE_UNKNOWN);
	EXPECT_LE(state, OS::POWERSTATE_CHARGED);
	EXPECT_GE(os->get_power_percent_left(), -1);
}

} // namespace

struct ShellOpenCase {
	const char *given;
	const char *opened;
};

// What the desktop tool is handed: a text it would take as one of its own
// options is made a relative file name.
TEST_F(OSSDLTest, ShellOpenNeverHandsTheToolAnOption) {
	// Only a leading dash gets the ./ in front. A dash later in the text, in a URL or in a plain
	// name, leaves it unchanged.
	const ShellOpenCase cases[] = {
		{ "--help", "./--help" },
		{ "-f", "./-f" },
		{ "file:///tmp/-f", "file:///tmp/-f" },
		{ "a-b", "a-b" },
	};
	const tandu_test::TempDir temp;
	const std::string &dir = temp.path();
	FakeTools tools(dir + "/bin");
	// Written under another name and then renamed, which happens in one step, so the polling loop
	// cannot read a half-written file.
	tools.add("xdg-open", "echo \"$1\" > " + dir + "/opened.tmp && mv " + dir + "/opened.tmp " + dir + "/opened");
	for (const ShellOpenCase &c : cases) {
		SCOPED_TRACE(c.given);
		// Removes the answer of the previous round, which the poll would otherwise take for the
		// new one.
		unlink((dir + "/opened").c_str());
		EXPECT_EQ(os->shell_open(c.given), OK);
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && read_file(dir + "/opened").empty();) {
			usleep(10000);
		}
		EXPECT_EQ(read_file(dir + "/opened"), std::string(c.opened) + "\n");
	}
}

struct WarpCase {
	Point2 to;
	Point2 held;
};

// The pointer is held in whole pixels of an int: positions past its range
// stop at its ends and one that is no number counts as 0 (the conversion
// of either is undefined; x86 gave the smallest int).
TEST_F(OSSDLTest, CapturedWarpsStayInsideTheIntRange) {
	// Fractions are cut towards zero: 12.75 gives 12 and -3.5 gives -3. The upper end, 2147483647,
	// has no exact float and is rounded to 2147483648 on both sides of the comparison.
	const WarpCase cases[] = {
		{ Point2(12.75f, -3.5f), Point2(12, -3) },
		{ Point2(1e20f, -1e20f), Point2(2147483647.0f, -2147483648.0f) },
		{ Point2(-3e9f, 3e9f), Point2(-2147483648.0f, 2147483647.0f) },
		{ Point2(NAN, 7), Point2(0, 7) },
	};
	// While captured, a warp is remembered by the platform, and get_mouse_position reads it back
	// from there.
	os->set_mouse_mode(OS::MOUSE_MODE_CAPTURED);
	for (const WarpCase &c : cases) {
		SCOPED_TRACE(testing::Message() << c.to.x << ", " << c.to.y);
		os->warp_mouse_position(c.to);
		EXPECT_EQ(os->get_mouse_position(), c.held);
	}
	os->set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
}
