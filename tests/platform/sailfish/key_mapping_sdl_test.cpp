#include "core/os/keyboard.h"
#include "platform/sailfish/key_mapping_sdl.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

namespace {

struct KeyCase {
	int sdl_key;
	unsigned int engine_key;
};

// SDL key codes written as numbers where the table gives them so: characters
// by code, keys without a character as their scancode with bit 30 set.
constexpr int sc(int p_scancode) {
	return p_scancode | (1 << 30);
}

TEST(KeyMappingSDL, MapsKeysWithoutCharacters) {
	const KeyCase cases[] = {
		{ 27, KEY_ESCAPE },
		{ 9, KEY_TAB },
		{ 13, KEY_ENTER },
		{ sc(158), KEY_ENTER }, // Return2
		{ 127, KEY_DELETE },
		{ sc(156), KEY_DELETE }, // Clear
		{ sc(162), KEY_DELETE }, // ClearAgain
		{ sc(80), KEY_LEFT },
		{ sc(229), KEY_SHIFT }, // right shift
		{ sc(231), KEY_SUPER_R },
		{ sc(205), KEY_SPACE }, // the keypad's space
		{ sc(99), KEY_KP_PERIOD },
		{ sc(216), KEY_KP_PERIOD }, // the keypad's clear
		{ sc(98), KEY_KP_0 },
		{ sc(97), KEY_KP_9 },
		{ sc(69), KEY_F12 },
		{ sc(104), KEY_F13 },
		{ sc(107), KEY_F16 },
		{ sc(264), KEY_OPENURL },
		{ sc(267), KEY_LAUNCH0 },
		{ sc(266), KEY_LAUNCH1 },
		{ sc(282), KEY_STANDBY },
	};
	for (const KeyCase &c : cases) {
		EXPECT_EQ(KeyMappingSDL::get_non_printable_keycode(c.sdl_key), c.engine_key) << "SDL key " << c.sdl_key;
	}
}

TEST(KeyMappingSDL, PrintableAndUnknownKeysGiveZero) {
	const int keys[] = { 'a', '1', ' ', SDLK_F17, sc(500), 0 };
	for (int key : keys) {
		EXPECT_EQ(KeyMappingSDL::get_non_printable_keycode(key), 0u) << "SDL key " << key;
	}
}

TEST(KeyMappingSDL, CharactersGiveTheEngineKeyOfTheirCapital) {
	const KeyCase cases[] = {
		{ 'a', KEY_A },
		{ 'w', KEY_W },
		{ 'Z', KEY_Z },
		{ '0', KEY_0 },
		{ ' ', KEY_SPACE },
		{ ',', KEY_COMMA },
		{ '`', KEY_QUOTELEFT },
		{ '~', KEY_ASCIITILDE },
		{ 0xe9, KEY_EACUTE }, // a French layout's key
		{ 0xf7, KEY_DIVISION }, // no capital
		{ 0xdf, KEY_SSHARP }, // its capital is two letters
		{ 0xff, KEY_YDIAERESIS }, // its capital lies outside Latin-1
		{ 0xb5, KEY_MU },
		{ 0x436, 0x416 }, // a Russian layout's key
		{ 27, 0 }, // in the table, not a character
		{ 127, 0 },
		{ 31, 0 },
		{ SDLK_F17, 0 },
		{ sc(500), 0 },
		{ 0, 0 },
	};
	for (const KeyCase &c : cases) {
		EXPECT_EQ(KeyMappingSDL::get_printable_keycode(c.sdl_key), c.engine_key) << "SDL key " << c.sdl_key;
	}
}

TEST(KeyMappingSDL, TableRowsComeBeforeCharacters) {
	const KeyCase cases[] = {
		{ SDLK_TAB, KEY_TAB },
		{ SDLK_ESCAPE, KEY_ESCAPE },
		{ SDLK_DELETE, KEY_DELETE },
		{ SDLK_KP_SPACE, KEY_SPACE },
		{ SDLK_q, KEY_Q },
		{ SDLK_F17, 0 },
	};
	for (const KeyCase &c : cases) {
		EXPECT_EQ(KeyMappingSDL::get_keycode(c.sdl_key), c.engine_key) << "SDL key " << c.sdl_key;
	}
}

TEST(KeyMappingSDL, EngineKeyValuesMatchTheGlobalConstants) {
	EXPECT_EQ(KEY_ESCAPE, (1 << 24) + 1);
	EXPECT_EQ(KEY_KP_PERIOD, (1 << 24) + 132);
	EXPECT_EQ(KEY_STANDBY, (1 << 24) + 84);
	EXPECT_EQ(KEY_F1, 16777244);
	EXPECT_EQ(KEY_LAUNCHF, 16777319);
	EXPECT_EQ(KEY_SPACE, 32);
	EXPECT_EQ(KEY_YDIAERESIS, 255);
	EXPECT_EQ((int)KEY_MODIFIER_MASK, -16777216);
}

} // namespace
