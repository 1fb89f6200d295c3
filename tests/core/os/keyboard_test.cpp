/*
 * Checks the key name table in both directions, from codes to text and from names to codes, and
 * then walks it by index to prove that the two agree. The cases sit in tables looped over with
 * EXPECT macros, so a failing row prints its code or name and the remaining rows still run.
 */
#include "core/os/keyboard.h"
#include "core/ustring.h"

#include <gtest/gtest.h>

TEST(KeyNames, CodeToTextWithModifiers) {
	struct Case {
		uint32_t code;
		String text;
	};
	// Prefixes come out in the fixed order Shift, Alt, Control, Meta, however the flags were
	// joined. The keypad and group switch masks add no prefix, and 0x61, which has no name, falls
	// back to its character.
	const Case cases[] = {
		{ KEY_A | KEY_MASK_SHIFT | KEY_MASK_CTRL, "Shift+Control+A" },
		{ KEY_A | KEY_MASK_META | KEY_MASK_ALT | KEY_MASK_CTRL | KEY_MASK_SHIFT, "Shift+Alt+Control+Meta+A" },
		{ KEY_ESCAPE, "Escape" },
		{ KEY_MASK_KPAD | KEY_KP_0, "Kp 0" },
		{ KEY_MASK_GROUP_SWITCH | KEY_F1, "F1" },
		{ 0, "" },
		{ 0x61, "a" },
		{ KEY_OPENURL, String::chr(KEY_OPENURL) },
		{ KEY_SPACE, "Space" },
		{ KEY_YDIAERESIS, "Ydiaeresis" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(keycode_get_string(c.code), c.text) << c.code;
	}
}

TEST(KeyNames, BareCodeToName) {
	// A code without a name gives an empty string, not null. Modifier bits are not stripped here,
	// unlike in keycode_get_string, so A with Shift has no name.
	EXPECT_STREQ(find_keycode_name(KEY_CONTROL), "Control");
	EXPECT_STREQ(find_keycode_name(KEY_OPENURL), "");
	EXPECT_STREQ(find_keycode_name(KEY_A | KEY_MASK_SHIFT), "");
	EXPECT_STREQ(find_keycode_name(KEY_UNKNOWN), "Unknown");
}

TEST(KeyNames, NameToCode) {
	struct Case {
		const char *name;
		int code;
	};
	// Matching ignores case but not punctuation: "kp enter" is found, while "Kp_Enter" gives 0,
	// the answer for no match. Modifier prefixes are not parsed either.
	const Case cases[] = {
		{ "Escape", 0x1000001 },
		{ "eScApE", 0x1000001 },
		{ "ESCAPE", 0x1000001 },
		{ "kp enter", 0x1000006 },
		{ "Kp_Enter", 0 },
		{ "Shift+A", 0 },
		{ "", 0 },
		{ "a", KEY_A },
		{ "Super L", KEY_SUPER_L },
		{ "Kp 9", KEY_KP_9 },
		{ "LaunchF", KEY_LAUNCHF },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(find_keycode(c.name), c.code) << c.name;
	}
}

TEST(KeyNames, EveryRowRoundTrips) {
	// An ASSERT, because the last row is read below at the fixed index 240, which is the count
	// less one.
	ASSERT_EQ(keycode_get_count(), 241);
	EXPECT_EQ(keycode_get_value_by_index(0), 0x1000001);
	EXPECT_STREQ(keycode_get_name_by_index(0), "Escape");
	EXPECT_EQ(keycode_get_value_by_index(240), 255);
	EXPECT_STREQ(keycode_get_name_by_index(240), "Ydiaeresis");
	for (int i = 0; i < keycode_get_count(); i++) {
		const int code = keycode_get_value_by_index(i);
		const char *name = keycode_get_name_by_index(i);
		EXPECT_EQ(find_keycode(name), code) << name;
		EXPECT_STREQ(find_keycode_name(code), name);
		EXPECT_EQ(keycode_get_string(code), String(name));
	}
}

TEST(KeyNames, CharacterTest) {
	const uint32_t not_chars[] = { KEY_F1, KEY_BACK, KEY_LAUNCHF, KEY_ESCAPE, KEY_DIRECTION_R };
	for (uint32_t c : not_chars) {
		EXPECT_FALSE(keycode_has_unicode(c)) << c;
	}
	// The whole value decides, mask bits included: KEY_F1 alone is no character, yet with the
	// Shift bit added it counts as one.
	const uint32_t chars[] = { KEY_KP_0, KEY_UNKNOWN, KEY_SPACE, 0x1000034, 0, KEY_F1 | KEY_MASK_SHIFT };
	for (uint32_t c : chars) {
		EXPECT_TRUE(keycode_has_unicode(c)) << c;
	}
}
