// Strings through the C tables: construction, text in and out, comparison.

#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Carries engine strings across the C boundary: a C block is treated as the storage of an engine
// String or CharString. The constructors here build a value in raw memory from the caller, the
// other calls read it in place, and the destroy calls end it. Text leaves as a byte block from
// tandu_string_utf8, is read through tandu_char_string_get_data and is then given up with
// tandu_char_string_destroy. The size check lets wide pointers pass to and from the engine without
// conversion.
static_assert(sizeof(wchar_t) == sizeof(CharType), "wide text from C is the engine's characters");

extern "C" tandu_int tandu_char_string_length(const tandu_char_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<CharString>(p_self).length();
}

extern "C" const char *tandu_char_string_get_data(const tandu_char_string *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Nothing is copied for the caller, so the pointer must not be freed, nor used once the block
	// is destroyed.
	return redozevi_value<CharString>(p_self).get_data();
}

// A destroyed block is left holding the empty value, so a second destroy of
// it does nothing: the buffer's count is dropped once (a second drop freed a
// buffer another string still held).
extern "C" void tandu_char_string_destroy(tandu_char_string *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<CharString>(p_self).~CharString();
	memnew_placement(p_self, CharString);
}

extern "C" void tandu_string_new(tandu_string *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// The block is treated as raw memory: a string already living there would be overwritten
	// without its destructor running.
	memnew_placement(r_dest, String);
}

extern "C" void tandu_string_new_copy(tandu_string *r_dest, const tandu_string *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(String, r_dest, p_src == nullptr);
	memnew_placement(r_dest, String(redozevi_value<String>(p_src)));
}

extern "C" void tandu_string_new_with_wide_string(tandu_string *r_dest, const wchar_t *p_contents, const tandu_int p_size) {
	FAIL_IF(r_dest == nullptr);
	// Null text is accepted as the empty string whatever p_size says, and the block still ends up
	// constructed.
	if (p_contents == nullptr) {
		memnew_placement(r_dest, String);
		return;
	}
	memnew_placement(r_dest, String(p_contents, p_size));
}

extern "C" const wchar_t *tandu_string_wide_str(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return redozevi_value<String>(p_self).c_str();
}

extern "C" tandu_bool tandu_string_operator_equal(const tandu_string *p_self, const tandu_string *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<String>(p_self) == redozevi_value<String>(p_b);
}

extern "C" tandu_string tandu_string_operator_plus(const tandu_string *p_self, const tandu_string *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self) + redozevi_value<String>(p_b));
}

extern "C" tandu_int tandu_string_length(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).length();
}

extern "C" tandu_char_string tandu_string_utf8(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_char_string>(CharString()));
	return redozevi_result<tandu_char_string>(redozevi_value<String>(p_self).utf8());
}

extern "C" tandu_string tandu_string_chars_to_utf8(const char *p_utf8) {
	FAIL_IF_V(p_utf8 == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String::utf8(p_utf8));
}

extern "C" tandu_string tandu_string_chars_to_utf8_with_len(const char *p_utf8, tandu_int p_length) {
	// Null with length 0 is a valid empty input; null with another length is reported.
	FAIL_IF_V(p_utf8 == nullptr && p_length != 0, redozevi_result<tandu_string>(String()));
	if (p_length == 0) {
		return redozevi_result<tandu_string>(String());
	}
	return redozevi_result<tandu_string>(String::utf8(p_utf8, p_length));
}

// Left holding the empty string, as tandu_char_string_destroy leaves its
// block.
extern "C" void tandu_string_destroy(tandu_string *p_self) {
	FAIL_IF(p_self == nullptr);
	// The destructor is called by hand because the memory belongs to the caller; only the string
	// inside it ends here.
	redozevi_value<String>(p_self).~String();
	memnew_placement(p_self, String);
}
