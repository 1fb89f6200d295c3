// The frame loop of the platform and the translation of SDL's events into
// the engine's input events and main-loop notifications.

#include "platform/sailfish/os_sdl.h"

#include "core/math/math_funcs.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "main/main.h"
#include "platform/sailfish/joypad_linux.h"
#include "platform/sailfish/key_mapping_sdl.h"

#include <SDL2/SDL.h>

// Input is read before Main::iteration(), so the frame works with the events that came in ahead of
// it. Both end conditions are tested after the frame: a quit request from SDL still gets an
// iteration in which the game can react to the notification. Without a main loop nothing runs,
// finish() included.
void OS_SDL::run() {
	if (!active_main_loop) {
		return;
	}
	active_main_loop->init();
	while (true) {
		process_events();
		joypad_driver->process_joypads();
		if (Main::iteration() || quit_requested) {
			break;
		}
		// Start-up is over with the first frame.
		start_up_heap.release();
	}
	active_main_loop->finish();
}

// Does the input half of the loop in run() without a frame. Events taken here are gone from SDL's
// queue, so the next process_events() does not see them again.
void OS_SDL::force_process_input() {
	process_events();
	joypad_driver->process_joypads();
}

// Events can be polled while no main loop is set: the notification is then dropped, but the state
// changes in process_events() still take effect.
void OS_SDL::_send_notification(int p_notification) {
	if (active_main_loop) {
		active_main_loop->notification(p_notification);
	}
}

// A key neither in the table nor standing for a character (F17 and the
// like) keeps SDL's scancode, which no engine key shares.
static unsigned int _engine_keycode(const SDL_Keysym &p_keysym) {
	const unsigned int key = KeyMappingSDL::get_keycode(p_keysym.sym);
	return key ? key : (unsigned int)p_keysym.scancode;
}

// Takes the modifiers from SDL's current state instead of the event, since mouse and text events
// carry none. Each KMOD mask covers the left and the right key.
void OS_SDL::get_key_modifier_state(InputEventWithModifiers *p_event) {
	SDL_Keymod mod = SDL_GetModState();
	p_event->set_shift((mod & KMOD_SHIFT) != 0);
	p_event->set_control((mod & KMOD_CTRL) != 0);
	p_event->set_alt((mod & KMOD_ALT) != 0);
	p_event->set_metakey((mod & KMOD_GUI) != 0);
}

// With p_refresh the passed mask is ignored and SDL is asked for the live one: a button event
// names just its own button, while a motion event brings the whole mask. The result also stays in
// button_mask, which the overload without arguments returns.
int OS_SDL::get_mouse_button_state(uint32_t p_sdl_mask, bool p_refresh) {
	if (p_refresh) {
		p_sdl_mask = SDL_GetMouseState(nullptr, nullptr);
	}
	int mask = 0;
	if (p_sdl_mask & SDL_BUTTON_LMASK) {
		mask |= BUTTON_MASK_LEFT;
	}
	if (p_sdl_mask & SDL_BUTTON_MMASK) {
		mask |= BUTTON_MASK_MIDDLE;
	}
	if (p_sdl_mask & SDL_BUTTON_RMASK) {
		mask |= BUTTON_MASK_RIGHT;
	}
	// SDL's extra buttons land on the bits of the engine's buttons 4 and 5.
	if (p_sdl_mask & SDL_BUTTON_X1MASK) {
		mask |= (1 << 3);
	}
	if (p_sdl_mask & SDL_BUTTON_X2MASK) {
		mask |= (1 << 4);
	}
	button_mask = mask;
	return mask;
}

Vector2 OS_SDL::_finger_position(float p_x, float p_y) const {
	// SDL reports fingers normalised to the window (0 to 1); the engine's
	// touch positions, like its mouse positions, are window pixels.
	int w = 0;
	int h = 0;
	SDL_GetWindowSize(sdl_window, &w, &h);
	// A finger at (0.5, 0.25) in a window of 540 by 960 gives (270, 240).
	return Vector2(p_x * w, p_y * h);
}

// Turns a touch by a quarter for the landscape orientations and rescales it to the window: y runs
// from 0 to the height, so times the ratio it spans the width, and x over the ratio spans the
// height. Other orientations leave the position alone.
void OS_SDL::fix_touch_position(Vector2 &r_position) const {
	int w = 0;
	int h = 0;
	SDL_GetWindowSize(sdl_window, &w, &h);
	// Both sizes end up as divisors: the height directly, the width through the ratio.
	if (w <= 0 || h <= 0) {
		return;
	}
	const double width = w;
	const double height = h;
	const double ratio = width / height;
	const double x = r_position.x;
	const double y = r_position.y;
	switch (get_screen_orientation()) {
		case SCREEN_ORIENTATION_LANDSCAPE:
		case SCREEN_ORIENTATION_SENSOR_LANDSCAPE:
			// In a window of 500 by 1000 the ratio is 0.5, and (100, 800) becomes (400, 800).
			r_position = Vector2(ratio * y, (width - x) / ratio);
			break;
		case SCREEN_ORIENTATION_REVERSE_LANDSCAPE:
			// The opposite quarter turn: with the same window, (100, 800) becomes (100, 200).
			r_position = Vector2(ratio * (height - y), x / ratio);
			break;
		default:
			break;
	}
}

// For the verbose log only. The names are literals that include their line end; nullptr tells the
// caller to print the event's number instead.
static const char *window_event_name(int p_event) {
	switch (p_event) {
		case SDL_WINDOWEVENT_SHOWN:
			return "SDL_WINDOWEVENT_SHOWN;\n";
		case SDL_WINDOWEVENT_EXPOSED:
			return "SDL_WINDOWEVENT_EXPOSED;\n";
		case SDL_WINDOWEVENT_RESIZED:
			return "SDL_WINDOWEVENT_RESIZED;\n";
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			return "SDL_WINDOWEVENT_SIZE_CHANGED;\n";
		case SDL_WINDOWEVENT_MINIMIZED:
			return "SDL_WINDOWEVENT_MINIMIZED;\n";
		case SDL_WINDOWEVENT_ENTER:
			return "SDL_WINDOWEVENT_ENTER;\n";
		case SDL_WINDOWEVENT_LEAVE:
			return "SDL_WINDOWEVENT_LEAVE;\n";
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			return "SDL_WINDOWEVENT_FOCUS_GAINED;\n";
		case SDL_WINDOWEVENT_FOCUS_LOST:
			return "SDL_WINDOWEVENT_FOCUS_LOST;\n";
		case SDL_WINDOWEVENT_CLOSE:
			return "SDL_WINDOWEVENT_CLOSE;\n";
		default:
			return nullptr;
	}
}

// Drains SDL's queue in one call. mouse_held and text_input are read once for the whole drain, so
// a change made by a handler meanwhile counts for them from the next call on; the button case
// reads mouse_capture_mode afresh.
void OS_SDL::process_events() {
	const bool verbose = is_stdout_verbose();
	const bool mouse_held = mouse_capture_mode == MOUSE_MODE_CAPTURED || mouse_capture_mode == MOUSE_MODE_CONFINED;
	const bool text_input = SDL_IsTextInputActive() == SDL_TRUE;
	// A printable key press leaves its echo flag and scancode for the text
	// event that follows it.
	bool pending_echo = false;
	int pending_scancode = 0;

	SDL_Event event;
	while (SDL_PollEvent(&event)) {
		switch (event.type) {
			case SDL_WINDOWEVENT: {
				const int id = event.window.event;
				if (verbose) {
					print("SDL WindowEvent: ");
					const char *name = window_event_name(id);
					if (name) {
						print("%s", name);
					} else {
						print("Window %d got unknown event %d;\n", (int)event.window.windowID, id);
					}
				}
				switch (id) {
					case SDL_WINDOWEVENT_SHOWN:
					case SDL_WINDOWEVENT_FOCUS_GAINED:
						window_minimized = false;
						window_focused = true;
						_send_notification(MainLoop::NOTIFICATION_WM_FOCUS_IN);
						break;
					case SDL_WINDOWEVENT_EXPOSED:
						Main::force_redraw();
						break;
					// SDL sends this for every change of size, and SDL_WINDOWEVENT_RESIZED only
					// for one from outside the program, so handling this one covers both.
					case SDL_WINDOWEVENT_SIZE_CHANGED: {
						Size2 size = get_window_size();
						current_mode.width = (int)size.x;
						current_mode.height = (int)size.y;
					} break;
					case SDL_WINDOWEVENT_MINIMIZED:
						window_minimized = true;
						_send_notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
						break;
					case SDL_WINDOWEVENT_ENTER:
						// The main loop hears of the pointer entering or leaving only while it is
						// free; the input state is told in either case.
						if (!mouse_held) {
							_send_notification(MainLoop::NOTIFICATION_WM_MOUSE_ENTER);
						}
						input_state->set_mouse_in_window(true);
						break;
					case SDL_WINDOWEVENT_LEAVE:
						if (!mouse_held) {
							_send_notification(MainLoop::NOTIFICATION_WM_MOUSE_EXIT);
						}
						_send_notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
						window_focused = false;
						window_minimized = true;
						input_state->set_mouse_in_window(false);
						break;
					case SDL_WINDOWEVENT_FOCUS_LOST:
						window_minimized = true;
						window_focused = false;
						_send_notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
						break;
					case SDL_WINDOWEVENT_CLOSE:
						_send_notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
						break;
					default:
						break;
				}
			} break;

			case SDL_MOUSEBUTTONDOWN:
			case SDL_MOUSEBUTTONUP: {
				// While captured, a click counts at the stored position, which
				// warp_mouse_position() may have set without moving any cursor.
				if (mouse_capture_mode == MOUSE_MODE_CAPTURED) {
					event.button.x = mouse_position_x;
					event.button.y = mouse_position_y;
				}
				Ref<InputEventMouseButton> mb;
				mb.instance();
				get_key_modifier_state(mb.ptr());
				mb->set_button_mask(get_mouse_button_state(0, true));
				Vector2 position(event.button.x, event.button.y);
				mb->set_position(position);
				mb->set_global_position(position);
				// SDL numbers the middle button 2 and the right one 3; the
				// engine the other way round.
				int index = event.button.button;
				if (index == SDL_BUTTON_MIDDLE) {
					index = BUTTON_MIDDLE;
				} else if (index == SDL_BUTTON_RIGHT) {
					index = BUTTON_RIGHT;
				}
				mb->set_button_index(index);
				mb->set_pressed(event.button.state == SDL_PRESSED);
				// SDL counts quick clicks in a row: 1 is a single click, 2 a double one, and a
				// third (3) counts as double here too.
				mb->set_doubleclick(event.button.clicks > 1);
				input_state->parse_input_event(mb);
			} break;

			case SDL_MOUSEMOTION: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				get_key_modifier_state(mm.ptr());
				mm->set_button_mask(get_mouse_button_state(event.motion.state, false));
				Vector2 position(event.motion.x, event.motion.y);
				mm->set_position(position);
				mm->set_global_position(position);
				input_state->set_mouse_position(position);
				mm->set_speed(input_state->get_last_mouse_speed());
				mm->set_relative(Vector2(event.motion.xrel, event.motion.yrel));
				mouse_position_x = event.motion.x;
				mouse_position_y = event.motion.y;
				// The position and the button mask are already recorded above; only the event is
				// held back, when the mouse is held and the window has no focus.
				if (window_focused || !mouse_held) {
					input_state->parse_input_event(mm);
				}
			} break;

			case SDL_FINGERDOWN:
			case SDL_FINGERUP: {
				Ref<InputEventScreenTouch> st;
				st.instance();
				st->set_device(0);
				// SDL's finger ids have 64 bits; the low 32 are kept. The motion case must cut
				// them the same way, or its lookups would miss.
				const int id = (int32_t)(uint32_t)(uint64_t)event.tfinger.fingerId;
				Vector2 position = _finger_position(event.tfinger.x, event.tfinger.y);
				fix_touch_position(position);
				st->set_position(position);
				st->set_pressed(event.type == SDL_FINGERDOWN);
				if (event.type == SDL_FINGERDOWN) {
					// A second press of a finger already tracked is ignored, so it cannot take
					// another slot.
					if (finger_positions.has(id)) {
						break;
					}
					// A slot still holding this finger (its lift was lost) is
					// freed on the way; it is not chosen in the same walk.
					int slot = -1;
					for (int i = 0; i < MAX_TOUCHES; i++) {
						if (finger_slots[i] == id) {
							finger_slots[i] = -1;
						} else if (slot < 0 && finger_slots[i] == -1) {
							slot = i;
						}
					}
					// All slots are taken. The finger is recorded nowhere, so its later motion and
					// lift are dropped as well.
					if (slot < 0) {
						break;
					}
					// The engine's touch index is the lowest free slot and stays with the finger
					// until it lifts. With fingers in slots 0 and 1, lifting the first leaves the
					// other at 1, and the next finger gets 0.
					st->set_index(slot);
					finger_slots[slot] = id;
					finger_positions[id] = position;
					input_state->parse_input_event(st);
				} else {
					if (!finger_positions.has(id)) {
						break;
					}
					int slot = -1;
					for (int i = 0; i < MAX_TOUCHES && slot < 0; i++) {
						if (finger_slots[i] == id) {
							slot = i;
						}
					}
					if (slot < 0) {
						break;
					}
					st->set_index(slot);
					// Position and slot are given up together: a leftover position would make the
					// next press with this id look like a duplicate.
					finger_positions.erase(id);
					finger_slots[slot] = -1;
					input_state->parse_input_event(st);
				}
			} break;

			case SDL_FINGERMOTION: {
				Ref<InputEventScreenDrag> sd;
				sd.instance();
				sd->set_device(0);
				const int id = (int32_t)(uint32_t)(uint64_t)event.tfinger.fingerId;
				Vector2 position = _finger_position(event.tfinger.x, event.tfinger.y);
				fix_touch_position(position);
				int slot = -1;
				for (int i = 0; i < MAX_TOUCHES && slot < 0; i++) {
					if (finger_slots[i] == id) {
						slot = i;
					}
				}
				if (slot < 0 || !finger_positions.has(id)) {
					break;
				}
				const Vector2 last = finger_positions[id];
				// A report without movement makes no drag event.
				if (position == last) {
					break;
				}
				sd->set_index(slot);
				sd->set_position(position);
				// The movement since the last drag or the press: from (100, 200) to (110, 195) it
				// is (10, -5).
				sd->set_relative(position - last);
				input_state->parse_input_event(sd);
				finger_positions[id] = position;
			} break;

			case SDL_KEYDOWN: {
				// 0 is SDLK_UNKNOWN: the key has no keycode to translate.
				if (event.key.keysym.sym == 0) {
					break;
				}
				// With text input on, a printable key sends no press of its own here, or the game
				// would get it twice: the press comes from the text event, which knows the
				// character. Keys that type nothing go on below.
				if (text_input && KeyMappingSDL::get_non_printable_keycode(event.key.keysym.sym) == 0) {
					pending_echo = event.key.repeat != 0;
					pending_scancode = _engine_keycode(event.key.keysym);
					if (verbose) {
						print("SDL_Event %d;\n", (int)event.type);
					}
					break;
				}
				Ref<InputEventKey> k;
				k.instance();
				get_key_modifier_state(k.ptr());
				k->set_pressed(event.key.state == SDL_PRESSED);
				k->set_echo(event.key.repeat != 0);
				k->set_scancode(_engine_keycode(event.key.keysym));
				input_state->parse_input_event(k);
			} break;

			case SDL_KEYUP: {
				if (event.key.keysym.sym == 0) {
					break;
				}
				Ref<InputEventKey> k;
				k.instance();
				get_key_modifier_state(k.ptr());
				k->set_unicode(event.key.keysym.sym);
				k->set_pressed(event.key.state == SDL_PRESSED);
				k->set_scancode(_engine_keycode(event.key.keysym));
				k->set_echo(event.key.repeat != 0);
				input_state->parse_input_event(k);
			} break;

			case SDL_TEXTINPUT: {
				if (!text_input) {
					break;
				}
				String text;
				text.parse_utf8(event.text.text);
				// One text event may hold several characters, and each becomes a key press of its
				// own. The matching release comes from SDL_KEYUP.
				for (int i = 0; i < text.length(); i++) {
					if (text[i] == 0) {
						continue;
					}
					Ref<InputEventKey> k;
					k.instance();
					get_key_modifier_state(k.ptr());
					k->set_unicode(text[i]);
					k->set_pressed(true);
					// 0 means that no printable key press came before this text in the current
					// call; the scancode is then left unset.
					if (pending_scancode) {
						k->set_scancode(pending_scancode);
					}
					k->set_echo(pending_echo);
					input_state->parse_input_event(k);
				}
				if (verbose) {
					print("SDL_Event %d;\n", (int)event.type);
				}
			} break;

			case SDL_QUIT:
				// SDL makes this of SIGTERM and SIGINT (closing the window is
				// its own event): the game hears a quit request, and the
				// frame loop ends so that the engine shuts down cleanly.
				_send_notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
				quit_requested = true;
				break;

			default:
				if (verbose) {
					print("SDL_Event %d;\n", (int)event.type);
				}
				break;
		}
	}
}

// The mode is stored even without a window; only the grab needs one. Relative mode and the grab
// are set on every change, so leaving CAPTURED or CONFINED also switches them off.
void OS_SDL::set_mouse_mode(MouseMode p_mode) {
	if (p_mode == mouse_capture_mode) {
		return;
	}
	mouse_capture_mode = p_mode;
	if (p_mode == MOUSE_MODE_VISIBLE) {
		SDL_ShowCursor(SDL_ENABLE);
	} else if (p_mode == MOUSE_MODE_HIDDEN) {
		// CAPTURED needs no call of its own: SDL hides the cursor in relative mode.
		SDL_ShowCursor(SDL_DISABLE);
	}
	SDL_SetRelativeMouseMode(p_mode == MOUSE_MODE_CAPTURED ? SDL_TRUE : SDL_FALSE);
	if (sdl_window) {
		SDL_SetWindowGrab(sdl_window, p_mode == MOUSE_MODE_CONFINED ? SDL_TRUE : SDL_FALSE);
	}
}

OS::MouseMode OS_SDL::get_mouse_mode() const {
	return mouse_capture_mode;
}

void OS_SDL::warp_mouse_position(const Point2 &p_to) {
	// Cut to the int range: a plain conversion of a position past it (or of
	// no number) is undefined.
	const int x = Math::truncate_to_int(p_to.x);
	const int y = Math::truncate_to_int(p_to.y);
	// While captured there is no cursor to move, so just the stored position changes. Otherwise
	// SDL moves the cursor, and the stored position follows with the motion event.
	if (mouse_capture_mode == MOUSE_MODE_CAPTURED) {
		mouse_position_x = x;
		mouse_position_y = y;
	} else if (sdl_window) {
		SDL_WarpMouseInWindow(sdl_window, x, y);
	}
}

Point2 OS_SDL::get_mouse_position() const {
	return Point2(mouse_position_x, mouse_position_y);
}

int OS_SDL::get_mouse_button_state() const {
	return button_mask;
}

// Tells the layout by what the six keys right of Tab type. A German keyboard gives "qwertz", a
// French one "azerty"; a row not in the table counts as QWERTY.
OS::LatinKeyboardVariant OS_SDL::get_latin_keyboard_variant() const {
	const SDL_Scancode scancodes[6] = { SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y };
	// One byte more than the keys, all zero, so that strcmp() finds an end.
	char keys[7] = {};
	for (int i = 0; i < 6; i++) {
		SDL_Keycode key = SDL_GetKeyFromScancode(scancodes[i]);
		// A key outside ASCII, such as a Cyrillic letter, becomes '?', which no table entry
		// contains.
		keys[i] = (key > 0 && key < 128) ? (char)key : '?';
	}
	struct Layout {
		const char *keys;
		LatinKeyboardVariant variant;
	};
	static const Layout layouts[] = {
		{ "qwertz", LATIN_KEYBOARD_QWERTZ },
		{ "qwfpgj", LATIN_KEYBOARD_COLEMAK },
		{ "azerty", LATIN_KEYBOARD_AZERTY },
		{ "',.pyf", LATIN_KEYBOARD_DVORAK },
		{ "xvlcwk", LATIN_KEYBOARD_NEO },
	};
	for (const Layout &layout : layouts) {
		if (strcmp(keys, layout.keys) == 0) {
			return layout.variant;
		}
	}
	return LATIN_KEYBOARD_QWERTY;
}

bool OS_SDL::is_joy_known(int p_device) {
	return input_state->is_joy_mapped(p_device);
}

String OS_SDL::get_joy_guid(int p_device) const {
	return input_state->get_joy_guid_remapped(p_device);
}
