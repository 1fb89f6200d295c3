#pragma once

// Turns SDL key codes into the engine's key codes. Keys without a character
// are looked up in a table; a key with a character (SDL's key code is then
// the character itself) becomes the engine key of that character, letters as
// their upper-case codes, so an action bound to KEY_W hears the W key.
class KeyMappingSDL {
	KeyMappingSDL() {}

public:
	// The engine key for an SDL key code, 0 when the table has none.
	static unsigned int get_non_printable_keycode(int p_sdl_key);
	// The engine key of the character an SDL key code stands for, 0 when it
	// stands for none (keys named by their scancode, control characters).
	static unsigned int get_printable_keycode(int p_sdl_key);
	// The table's key, else the character's, else 0.
	static unsigned int get_keycode(int p_sdl_key);
};
