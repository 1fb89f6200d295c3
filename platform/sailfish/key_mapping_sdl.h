#pragma once

// Turns SDL key codes of keys without a character into the engine's key
// codes. Printable keys are not in the table: their text comes through SDL's
// text input, and their key events carry SDL's scancode.
class KeyMappingSDL {
	KeyMappingSDL() {}

public:
	// The engine key for an SDL key code, 0 when the table has none.
	static unsigned int get_non_printable_keycode(int p_sdl_key);
};
