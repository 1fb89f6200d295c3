#include "core/os/keyboard.h"

#include "core/ustring.h"

struct _KeyCodeText {
	int code;
	const char *text;
};

// The key-name table: one name per key, in a fixed order that walks by index
// rely on; no code and no name (without regard to case) occurs twice.
static const _KeyCodeText _keycodes[] = {
	{ 0x1000001, "Escape" },
	{ 0x1000002, "Tab" },
	{ 0x1000003, "BackTab" },
	{ 0x1000004, "BackSpace" },
	{ 0x1000005, "Enter" },
	{ 0x1000006, "Kp Enter" },
	{ 0x1000007, "Insert" },
	{ 0x1000008, "Delete" },
	{ 0x1000009, "Pause" },
	{ 0x100000A, "Print" },
	{ 0x100000B, "SysReq" },
	{ 0x100000C, "Clear" },
	{ 0x100000D, "Home" },
	{ 0x100000E, "End" },
	{ 0x100000F, "Left" },
	{ 0x1000010, "Up" },
	{ 0x1000011, "Right" },
	{ 0x1000012, "Down" },
	{ 0x1000013, "PageUp" },
	{ 0x1000014, "PageDown" },
	{ 0x1000015, "Shift" },
	{ 0x1000016, "Control" },
	{ 0x1000017, "Meta" },
	{ 0x1000018, "Alt" },
	{ 0x1000019, "CapsLock" },
	{ 0x100001A, "NumLock" },
	{ 0x100001B, "ScrollLock" },
	{ 0x100001C, "F1" },
	{ 0x100001D, "F2" },
	{ 0x100001E, "F3" },
	{ 0x100001F, "F4" },
	{ 0x1000020, "F5" },
	{ 0x1000021, "F6" },
	{ 0x1000022, "F7" },
	{ 0x1000023, "F8" },
	{ 0x1000024, "F9" },
	{ 0x1000025, "F10" },
	{ 0x1000026, "F11" },
	{ 0x1000027, "F12" },
	{ 0x1000028, "F13" },
	{ 0x1000029, "F14" },
	{ 0x100002A, "F15" },
	{ 0x100002B, "F16" },
	{ 0x1000081, "Kp Multiply" },
	{ 0x1000082, "Kp Divide" },
	{ 0x1000083, "Kp Subtract" },
	{ 0x1000084, "Kp Period" },
	{ 0x1000085, "Kp Add" },
	{ 0x1000086, "Kp 0" },
	{ 0x1000087, "Kp 1" },
	{ 0x1000088, "Kp 2" },
	{ 0x1000089, "Kp 3" },
	{ 0x100008A, "Kp 4" },
	{ 0x100008B, "Kp 5" },
	{ 0x100008C, "Kp 6" },
	{ 0x100008D, "Kp 7" },
	{ 0x100008E, "Kp 8" },
	{ 0x100008F, "Kp 9" },
	{ 0x100002C, "Super L" },
	{ 0x100002D, "Super R" },
	{ 0x100002E, "Menu" },
	{ 0x100002F, "Hyper L" },
	{ 0x1000030, "Hyper R" },
	{ 0x1000031, "Help" },
	{ 0x1000032, "Direction L" },
	{ 0x1000033, "Direction R" },
	{ 0x1000040, "Back" },
	{ 0x1000041, "Forward" },
	{ 0x1000042, "Stop" },
	{ 0x1000043, "Refresh" },
	{ 0x1000044, "VolumeDown" },
	{ 0x1000045, "VolumeMute" },
	{ 0x1000046, "VolumeUp" },
	{ 0x1000047, "BassBoost" },
	{ 0x1000048, "BassUp" },
	{ 0x1000049, "BassDown" },
	{ 0x100004A, "TrebleUp" },
	{ 0x100004B, "TrebleDown" },
	{ 0x100004C, "MediaPlay" },
	{ 0x100004D, "MediaStop" },
	{ 0x100004E, "MediaPrevious" },
	{ 0x100004F, "MediaNext" },
	{ 0x1000050, "MediaRecord" },
	{ 0x1000051, "HomePage" },
	{ 0x1000052, "Favorites" },
	{ 0x1000053, "Search" },
	{ 0x1000054, "StandBy" },
	{ 0x1000056, "LaunchMail" },
	{ 0x1000057, "LaunchMedia" },
	{ 0x1000058, "Launch0" },
	{ 0x1000059, "Launch1" },
	{ 0x100005A, "Launch2" },
	{ 0x100005B, "Launch3" },
	{ 0x100005C, "Launch4" },
	{ 0x100005D, "Launch5" },
	{ 0x100005E, "Launch6" },
	{ 0x100005F, "Launch7" },
	{ 0x1000060, "Launch8" },
	{ 0x1000061, "Launch9" },
	{ 0x1000062, "LaunchA" },
	{ 0x1000063, "LaunchB" },
	{ 0x1000064, "LaunchC" },
	{ 0x1000065, "LaunchD" },
	{ 0x1000066, "LaunchE" },
	{ 0x1000067, "LaunchF" },
	{ 0x1FFFFFF, "Unknown" },
	{ 0x20, "Space" },
	{ 0x21, "Exclam" },
	{ 0x22, "QuoteDbl" },
	{ 0x23, "NumberSign" },
	{ 0x24, "Dollar" },
	{ 0x25, "Percent" },
	{ 0x26, "Ampersand" },
	{ 0x27, "Apostrophe" },
	{ 0x28, "ParenLeft" },
	{ 0x29, "ParenRight" },
	{ 0x2A, "Asterisk" },
	{ 0x2B, "Plus" },
	{ 0x2C, "Comma" },
	{ 0x2D, "Minus" },
	{ 0x2E, "Period" },
	{ 0x2F, "Slash" },
	{ 0x30, "0" },
	{ 0x31, "1" },
	{ 0x32, "2" },
	{ 0x33, "3" },
	{ 0x34, "4" },
	{ 0x35, "5" },
	{ 0x36, "6" },
	{ 0x37, "7" },
	{ 0x38, "8" },
	{ 0x39, "9" },
	{ 0x3A, "Colon" },
	{ 0x3B, "Semicolon" },
	{ 0x3C, "Less" },
	{ 0x3D, "Equal" },
	{ 0x3E, "Greater" },
	{ 0x3F, "Question" },
	{ 0x40, "At" },
	{ 0x41, "A" },
	{ 0x42, "B" },
	{ 0x43, "C" },
	{ 0x44, "D" },
	{ 0x45, "E" },
	{ 0x46, "F" },
	{ 0x47, "G" },
	{ 0x48, "H" },
	{ 0x49, "I" },
	{ 0x4A, "J" },
	{ 0x4B, "K" },
	{ 0x4C, "L" },
	{ 0x4D, "M" },
	{ 0x4E, "N" },
	{ 0x4F, "O" },
	{ 0x50, "P" },
	{ 0x51, "Q" },
	{ 0x52, "R" },
	{ 0x53, "S" },
	{ 0x54, "T" },
	{ 0x55, "U" },
	{ 0x56, "V" },
	{ 0x57, "W" },
	{ 0x58, "X" },
	{ 0x59, "Y" },
	{ 0x5A, "Z" },
	{ 0x5B, "BracketLeft" },
	{ 0x5C, "BackSlash" },
	{ 0x5D, "BracketRight" },
	{ 0x5E, "AsciiCircum" },
	{ 0x5F, "UnderScore" },
	{ 0x60, "QuoteLeft" },
	{ 0x7B, "BraceLeft" },
	{ 0x7C, "Bar" },
	{ 0x7D, "BraceRight" },
	{ 0x7E, "AsciiTilde" },
	{ 0xA0, "NoBreakSpace" },
	{ 0xA1, "ExclamDown" },
	{ 0xA2, "Cent" },
	{ 0xA3, "Sterling" },
	{ 0xA4, "Currency" },
	{ 0xA5, "Yen" },
	{ 0xA6, "BrokenBar" },
	{ 0xA7, "Section" },
	{ 0xA8, "Diaeresis" },
	{ 0xA9, "Copyright" },
	{ 0xAA, "Ordfeminine" },
	{ 0xAB, "GuillemotLeft" },
	{ 0xAC, "NotSign" },
	{ 0xAD, "Hyphen" },
	{ 0xAE, "Registered" },
	{ 0xAF, "Macron" },
	{ 0xB0, "Degree" },
	{ 0xB1, "PlusMinus" },
	{ 0xB2, "TwoSuperior" },
	{ 0xB3, "ThreeSuperior" },
	{ 0xB4, "Acute" },
	{ 0xB5, "Mu" },
	{ 0xB6, "Paragraph" },
	{ 0xB7, "PeriodCentered" },
	{ 0xB8, "Cedilla" },
	{ 0xB9, "OneSuperior" },
	{ 0xBA, "Masculine" },
	{ 0xBB, "GuillemotRight" },
	{ 0xBC, "OneQuarter" },
	{ 0xBD, "OneHalf" },
	{ 0xBE, "ThreeQuarters" },
	{ 0xBF, "QuestionDown" },
	{ 0xC0, "Agrave" },
	{ 0xC1, "Aacute" },
	{ 0xC2, "AcircumFlex" },
	{ 0xC3, "Atilde" },
	{ 0xC4, "Adiaeresis" },
	{ 0xC5, "Aring" },
	{ 0xC6, "Ae" },
	{ 0xC7, "Ccedilla" },
	{ 0xC8, "Egrave" },
	{ 0xC9, "Eacute" },
	{ 0xCA, "Ecircumflex" },
	{ 0xCB, "Ediaeresis" },
	{ 0xCC, "Igrave" },
	{ 0xCD, "Iacute" },
	{ 0xCE, "Icircumflex" },
	{ 0xCF, "Idiaeresis" },
	{ 0xD0, "Eth" },
	{ 0xD1, "Ntilde" },
	{ 0xD2, "Ograve" },
	{ 0xD3, "Oacute" },
	{ 0xD4, "Ocircumflex" },
	{ 0xD5, "Otilde" },
	{ 0xD6, "Odiaeresis" },
	{ 0xD7, "Multiply" },
	{ 0xD8, "Ooblique" },
	{ 0xD9, "Ugrave" },
	{ 0xDA, "Uacute" },
	{ 0xDB, "Ucircumflex" },
	{ 0xDC, "Udiaeresis" },
	{ 0xDD, "Yacute" },
	{ 0xDE, "Thorn" },
	{ 0xDF, "Ssharp" },
	{ 0xF7, "Division" },
	{ 0xFF, "Ydiaeresis" },
	{ 0, nullptr }
};

int find_keycode(const String &p_code) {
	for (int i = 0; _keycodes[i].text; i++) {
		if (p_code.nocasecmp_to(_keycodes[i].text) == 0) {
			return _keycodes[i].code;
		}
	}
	return 0;
}

const char *find_keycode_name(int p_keycode) {
	for (int i = 0; _keycodes[i].text; i++) {
		if (_keycodes[i].code == p_keycode) {
			return _keycodes[i].text;
		}
	}
	return "";
}

String keycode_get_string(uint32_t p_code) {
	String codestr;
	if (p_code & KEY_MASK_SHIFT) {
		codestr += find_keycode_name(KEY_SHIFT);
		codestr += "+";
	}
	if (p_code & KEY_MASK_ALT) {
		codestr += find_keycode_name(KEY_ALT);
		codestr += "+";
	}
	if (p_code & KEY_MASK_CTRL) {
		codestr += find_keycode_name(KEY_CONTROL);
		codestr += "+";
	}
	if (p_code & KEY_MASK_META) {
		codestr += find_keycode_name(KEY_META);
		codestr += "+";
	}

	p_code &= KEY_CODE_MASK;

	const char *name = find_keycode_name(p_code);
	if (name[0] != 0) {
		codestr += name;
	} else if (p_code != 0) {
		codestr += String::chr(p_code);
	}
	return codestr;
}

bool keycode_has_unicode(uint32_t p_keycode) {
	// The special keys without a character; the keypad keys print their
	// character, so they fall outside these ranges.
	if (p_keycode >= 0x1000001 && p_keycode <= 0x1000033) {
		return false;
	}
	if (p_keycode >= 0x1000040 && p_keycode <= 0x1000067) {
		return false;
	}
	return true;
}

int keycode_get_count() {
	int count = 0;
	while (_keycodes[count].text) {
		count++;
	}
	return count;
}

int keycode_get_value_by_index(int p_index) {
	return _keycodes[p_index].code;
}

const char *keycode_get_name_by_index(int p_index) {
	return _keycodes[p_index].text;
}
