// More of the strings through the C tables: comparisons, numbers, hashes,
// encodings, search, editing, paths and splitting. Each entry forwards to the
// String operation of its name; character indices outside the string are
// reported and give a neutral result.

#include "core/array.h"
#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

// Extends the C string calls with the wider set of operations, following one pattern: check the
// pointers, view the C block as an engine object through redozevi_value, run the operation, and
// wrap a new object with redozevi_result. A null input ends a call early with a neutral value such
// as 0, -1 or an empty object. Lists cross the boundary through three helpers: string_bytes for
// digests, string_array for split results, and string_keys for key lists coming in. Most calls
// leave their string untouched and return a new one, which the caller then has to destroy.
static PoolByteArray string_bytes(const Vector<uint8_t> &p_bytes) {
	PoolByteArray bytes;
	FAIL_IF_V(bytes.resize(p_bytes.size()) != OK, PoolByteArray());
	// Write access is taken after the resize, so it refers to storage of the final size, and one
	// access serves the whole loop.
	PoolByteArray::Write w = bytes.write();
	for (int i = 0; i < p_bytes.size(); i++) {
		w[i] = p_bytes[i];
	}
	return bytes;
}

// Turns an engine vector into a generic array, keeping the order. The element type varies with the
// caller: strings from split and bigrams, numbers from the float and integer splits. Each element
// becomes a Variant on assignment, so one template serves them all.
template <class T>
static Array string_array(const Vector<T> &p_parts) {
	Array array;
	// Sizing first lets the loop assign by index; if the array cannot grow, an empty one is
	// returned instead of a partly filled one.
	FAIL_IF_V(array.resize(p_parts.size()) != OK, Array());
	for (int i = 0; i < p_parts.size(); i++) {
		array[i] = p_parts[i];
	}
	return array;
}

// Gives a writable pointer to one character. It points into the string's own buffer, so it must be
// used before the string is changed, copied or destroyed. Only real characters can be reached: for
// "abc" the indices are 0 to 2, and the terminator at 3 is refused.
extern "C" wchar_t * tandu_string_operator_index(tandu_string *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	String &s = redozevi_value<String>(p_self);
	FAIL_INDEX_V(p_idx, s.length(), nullptr);
	// ptrw gives this string a buffer of its own if it was sharing one, so a write through the
	// pointer does not show up in other strings. The index is checked before this, so a bad one
	// costs no copy.
	return &s.ptrw()[p_idx];
}

// Indices up to the element count read: the terminating NUL at the length
// and 0 at the element count (the length plus one, 0 for the empty string),
// as the engine's constant indexing reads them; further ones are reported.
extern "C" wchar_t tandu_string_operator_index_const(const tandu_string *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const String &s = redozevi_value<String>(p_self);
	// For "abc" this is 3 + 2 = 5, so indices 0 to 4 are accepted and 5 is reported. The empty
	// string is handled apart because it gives 1 and not 2: only index 0 is accepted.
	const int readable_count = s.empty() ? 1 : s.length() + 2;
	FAIL_INDEX_V(p_idx, readable_count, 0);
	// Indices at or past the length are answered here without touching the string's storage, so
	// with "abc" both 3 and 4 give 0.
	return p_idx < s.length() ? s[p_idx] : 0;
}

extern "C" tandu_bool tandu_string_operator_less(const tandu_string *p_self, const tandu_string *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, 0);
	return redozevi_value<String>(p_self) < redozevi_value<String>(p_b);
}

// The result is a three-way order: negative when p_self sorts first, positive when it sorts after,
// and 0 when the two are equal. A null argument also gives 0, after being reported.
extern "C" tandu_int tandu_string_casecmp_to(const tandu_string *p_self, const tandu_string *p_str) {
	FAIL_IF_V(p_self == nullptr || p_str == nullptr, 0);
	return redozevi_value<String>(p_self).casecmp_to(redozevi_value<String>(p_str));
}

extern "C" tandu_int tandu_string_nocasecmp_to(const tandu_string *p_self, const tandu_string *p_str) {
	FAIL_IF_V(p_self == nullptr || p_str == nullptr, 0);
	return redozevi_value<String>(p_self).nocasecmp_to(redozevi_value<String>(p_str));
}

// Natural order compares runs of digits as numbers, so "file2" sorts before "file10", where a
// plain character comparison would put "file10" first. Letter case is ignored.
extern "C" tandu_int tandu_string_naturalnocasecmp_to(const tandu_string *p_self, const tandu_string *p_str) {
	FAIL_IF_V(p_self == nullptr || p_str == nullptr, 0);
	return redozevi_value<String>(p_self).naturalnocasecmp_to(redozevi_value<String>(p_str));
}

extern "C" tandu_bool tandu_string_begins_with(const tandu_string *p_self, const tandu_string *p_string) {
	FAIL_IF_V(p_self == nullptr || p_string == nullptr, 0);
	return redozevi_value<String>(p_self).begins_with(redozevi_value<String>(p_string));
}

extern "C" tandu_bool tandu_string_begins_with_char_array(const tandu_string *p_self, const char *p_char_array) {
	FAIL_IF_V(p_self == nullptr || p_char_array == nullptr, 0);
	// The char overload of begins_with is chosen by the argument type, so C text can be tested
	// without the caller building a string block first.
	return redozevi_value<String>(p_self).begins_with(p_char_array);
}

extern "C" tandu_string tandu_string_chr(wchar_t p_character) {
	return redozevi_result<tandu_string>(String::chr(p_character));
}

extern "C" tandu_bool tandu_string_ends_with(const tandu_string *p_self, const tandu_string *p_string) {
	FAIL_IF_V(p_self == nullptr || p_string == nullptr, 0);
	return redozevi_value<String>(p_self).ends_with(redozevi_value<String>(p_string));
}

// Writes two hex digits for each byte, so a buffer of 3 bytes gives 6 characters. A null buffer is
// refused even with length 0, unlike in tandu_string_chars_to_utf8_with_len.
extern "C" tandu_string tandu_string_hex_encode_buffer(const uint8_t *p_buffer, tandu_int p_len) {
	FAIL_IF_V(p_buffer == nullptr, redozevi_result<tandu_string>(String()));
	// A negative length is stopped here, before it can be used as a count of bytes to read; 0 goes
	// through.
	FAIL_IF_V(p_len < 0, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String::hex_encode_buffer(p_buffer, p_len));
}

// Expects the 0x prefix, as in "0x1F" for 31. Digits without a prefix belong to
// tandu_string_hex_to_int_without_prefix.
extern "C" tandu_int tandu_string_hex_to_int(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).hex_to_int(true);
}

extern "C" tandu_int tandu_string_hex_to_int_without_prefix(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).hex_to_int(false);
}

extern "C" tandu_bool tandu_string_is_numeric(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_numeric();
}

// The direction matters: this asks whether p_self can be found inside p_string with its characters
// in order but not necessarily adjacent. "abc" is a subsequence of "a1b2c", but not the other way
// round.
extern "C" tandu_bool tandu_string_is_subsequence_of(const tandu_string *p_self, const tandu_string *p_string) {
	FAIL_IF_V(p_self == nullptr || p_string == nullptr, 0);
	return redozevi_value<String>(p_self).is_subsequence_of(redozevi_value<String>(p_string));
}

extern "C" tandu_bool tandu_string_is_subsequence_ofi(const tandu_string *p_self, const tandu_string *p_string) {
	FAIL_IF_V(p_self == nullptr || p_string == nullptr, 0);
	// Same test and same direction as tandu_string_is_subsequence_of, with letter case ignored.
	return redozevi_value<String>(p_self).is_subsequence_ofi(redozevi_value<String>(p_string));
}

// The text is p_self and the pattern is p_wildcard, where * stands for any run of characters and ?
// for one. "icon.png" matches "*.png"; swapping the arguments asks a different question.
extern "C" tandu_bool tandu_string_match(const tandu_string *p_self, const tandu_string *p_wildcard) {
	FAIL_IF_V(p_self == nullptr || p_wildcard == nullptr, 0);
	return redozevi_value<String>(p_self).match(redozevi_value<String>(p_wildcard));
}

extern "C" tandu_bool tandu_string_matchn(const tandu_string *p_self, const tandu_string *p_wildcard) {
	FAIL_IF_V(p_self == nullptr || p_wildcard == nullptr, 0);
	return redozevi_value<String>(p_self).matchn(redozevi_value<String>(p_wildcard));
}

// Formats a digest that has already been computed; it does not hash anything. To hash a string and
// get the text in one step, use tandu_string_md5_text.
extern "C" tandu_string tandu_string_md5(const uint8_t *p_md5) {
	FAIL_IF_V(p_md5 == nullptr, redozevi_result<tandu_string>(String()));
	// No length is passed along, so the buffer must hold a whole MD5 digest, which is 16 bytes.
	return redozevi_result<tandu_string>(String::md5(p_md5));
}

extern "C" tandu_string tandu_string_num(double p_num) {
	return redozevi_result<tandu_string>(String::num(p_num));
}

// The base sets the digits used: 255 is "255" in base 10 and "ff" in base 16. The base is handed
// on unchecked by this function.
extern "C" tandu_string tandu_string_num_int64(int64_t p_num, tandu_int p_base) {
	return redozevi_result<tandu_string>(String::num_int64(p_num, p_base));
}

extern "C" tandu_string tandu_string_num_int64_capitalized(int64_t p_num, tandu_int p_base, tandu_bool p_capitalize_hex) {
	// The extra flag affects only digits above 9, so 255 in base 16 becomes "FF" when it is set,
	// while base 10 text is the same either way.
	return redozevi_result<tandu_string>(String::num_int64(p_num, p_base, p_capitalize_hex));
}

extern "C" tandu_string tandu_string_num_real(double p_num) {
	return redozevi_result<tandu_string>(String::num_real(p_num));
}

extern "C" tandu_string tandu_string_num_scientific(double p_num) {
	return redozevi_result<tandu_string>(String::num_scientific(p_num));
}

extern "C" tandu_string tandu_string_num_with_decimals(double p_num, tandu_int p_decimals) {
	// Uses the same String::num as tandu_string_num, but with the number of decimals given by the
	// caller instead of the engine's default.
	return redozevi_result<tandu_string>(String::num(p_num, p_decimals));
}

// Compares the two texts as a whole and gives a score, not an order; higher means more alike. A
// null argument scores 0, the same as texts with nothing in common.
extern "C" tandu_real tandu_string_similarity(const tandu_string *p_self, const tandu_string *p_string) {
	FAIL_IF_V(p_self == nullptr || p_string == nullptr, 0);
	return redozevi_value<String>(p_self).similarity(redozevi_value<String>(p_string));
}

extern "C" double tandu_string_to_double(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).to_double();
}

// Reads the same text as tandu_string_to_double but returns a tandu_real, so a caller that needs
// the full precision of a double should use the other call.
extern "C" tandu_real tandu_string_to_float(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).to_float();
}

extern "C" tandu_int tandu_string_to_int(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).to_int();
}

extern "C" double tandu_string_char_to_double(const char *p_what) {
	FAIL_IF_V(p_what == nullptr, 0);
	// String::to_double is the static overload that parses C text directly, so no String is built
	// for the conversion. The text has to end in a NUL, since no length is given.
	return String::to_double(p_what);
}

extern "C" tandu_int tandu_string_char_to_int(const char *p_what) {
	FAIL_IF_V(p_what == nullptr, 0);
	return String::to_int(p_what);
}

// The wide pointer selects a different to_int overload from the one tandu_string_char_to_int uses,
// and the result is 64 bits wide here.
extern "C" int64_t tandu_string_wchar_to_int(const wchar_t *p_str) {
	FAIL_IF_V(p_str == nullptr, 0);
	return String::to_int(p_str);
}

extern "C" tandu_int tandu_string_char_to_int_with_len(const char *p_what, tandu_int p_len) {
	FAIL_IF_V(p_what == nullptr, 0);
	// The length is passed on unchecked, so what a negative value means is decided by
	// String::to_int and not by this function.
	return String::to_int(p_what, p_len);
}

// Takes wide characters although its name says char: it is the counterpart of
// tandu_string_wchar_to_int with a length, not of tandu_string_char_to_int_with_len.
extern "C" int64_t tandu_string_char_to_int64_with_len(const wchar_t *p_str, int p_len) {
	FAIL_IF_V(p_str == nullptr, 0);
	return String::to_int(p_str, p_len);
}

// The plain name means the opposite of what it means for tandu_string_hex_to_int: here the digits
// come without a prefix, as in "1F" for 31. Text such as "0x1F" goes to
// tandu_string_hex_to_int64_with_prefix.
extern "C" int64_t tandu_string_hex_to_int64(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).hex_to_int64(false);
}

extern "C" int64_t tandu_string_hex_to_int64_with_prefix(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).hex_to_int64(true);
}

extern "C" int64_t tandu_string_to_int64(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).to_int64();
}

// r_end goes to the parser, which uses it to tell where the number stopped, so a caller can
// continue reading from there. When p_str is null the function returns before that, and r_end
// keeps what the caller put in it.
extern "C" double tandu_string_unicode_char_to_double(const wchar_t *p_str, const wchar_t **r_end) {
	FAIL_IF_V(p_str == nullptr, 0);
	return String::to_double(p_str, r_end);
}

extern "C" wchar_t tandu_string_char_lowercase(wchar_t p_char) {
	return String::char_lowercase(p_char);
}

extern "C" wchar_t tandu_string_char_uppercase(wchar_t p_char) {
	return String::char_uppercase(p_char);
}

// Stricter than tandu_string_operator_index_const: only real characters may be read. With "abc",
// index 3 is reported here, while the other call returns the terminator quietly. Both give 0, so
// the value alone does not show which case occurred.
extern "C" wchar_t tandu_string_ord_at(const tandu_string *p_self, tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const String &s = redozevi_value<String>(p_self);
	FAIL_INDEX_V(p_idx, s.length(), 0);
	return s.ord_at(p_idx);
}

// Returns a byte block like tandu_string_utf8, so its text is read with tandu_char_string_get_data
// and the block is ended with tandu_char_string_destroy, not with tandu_string_destroy.
extern "C" tandu_char_string tandu_string_ascii(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_char_string>(CharString()));
	return redozevi_result<tandu_char_string>(redozevi_value<String>(p_self).ascii(false));
}

extern "C" tandu_char_string tandu_string_ascii_extended(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_char_string>(CharString()));
	// The flag admits the extended range, that is codes above 127 that still fit in one byte; text
	// with characters beyond that needs tandu_string_utf8.
	return redozevi_result<tandu_char_string>(redozevi_value<String>(p_self).ascii(true));
}

// Decodes into the existing string and replaces what it held, so p_self must already be
// constructed. tandu_string_chars_to_utf8 does the same job but returns a new string.
extern "C" tandu_bool tandu_string_parse_utf8(tandu_string *p_self, const char *p_utf8) {
	FAIL_IF_V(p_self == nullptr || p_utf8 == nullptr, 0);
	// The parser's own result is passed on unchanged.
	return redozevi_value<String>(p_self).parse_utf8(p_utf8);
}

extern "C" tandu_bool tandu_string_parse_utf8_with_len(tandu_string *p_self, const char *p_utf8, tandu_int p_len) {
	FAIL_IF_V(p_self == nullptr || p_utf8 == nullptr, 0);
	// With a length the bytes need not end in a NUL, which suits a slice of a larger buffer. Only
	// the pointers are checked here; the length goes on as given.
	return redozevi_value<String>(p_self).parse_utf8(p_utf8, p_len);
}

extern "C" uint32_t tandu_string_hash(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).hash();
}

// A separate 64-bit hash, not a widened tandu_string_hash: values from the two calls must not be
// compared with each other or mixed as keys in one table.
extern "C" uint64_t tandu_string_hash64(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).hash64();
}

// Hashes C text where it lies, without building a string, which makes it cheap for lookups by
// literal.
extern "C" uint32_t tandu_string_hash_chars(const char *p_cstr) {
	FAIL_IF_V(p_cstr == nullptr, 0);
	return String::hash(p_cstr);
}

extern "C" uint32_t tandu_string_hash_chars_with_len(const char *p_cstr, tandu_int p_len) {
	FAIL_IF_V(p_cstr == nullptr, 0);
	// A negative length is reported and hashes to 0. Length 0 is allowed and goes on to the
	// engine.
	FAIL_IF_V(p_len < 0, 0);
	return String::hash(p_cstr, p_len);
}

extern "C" uint32_t tandu_string_hash_utf8_chars(const wchar_t *p_str) {
	FAIL_IF_V(p_str == nullptr, 0);
	// The input is wide text, not UTF-8 bytes. A temporary String is built and hashed, so the
	// result equals tandu_string_hash of a string block with the same contents.
	return String(p_str).hash();
}

extern "C" uint32_t tandu_string_hash_utf8_chars_with_len(const wchar_t *p_str, tandu_int p_len) {
	FAIL_IF_V(p_str == nullptr, 0);
	FAIL_IF_V(p_len < 0, 0);
	return String(p_str, p_len).hash();
}

// The digest is raw bytes, 16 of them for MD5, and string_bytes moves them from the engine's
// vector into a pool array for the caller. An empty array therefore means a null input or a failed
// allocation, not the digest of an empty string.
extern "C" tandu_pool_byte_array tandu_string_md5_buffer(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_byte_array>(PoolByteArray()));
	return redozevi_result<tandu_pool_byte_array>(string_bytes(redozevi_value<String>(p_self).md5_buffer()));
}

extern "C" tandu_string tandu_string_md5_text(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).md5_text());
}

// Works like tandu_string_md5_buffer with a 32-byte digest. The text form in
// tandu_string_sha256_text writes two hex digits for each byte, 64 characters in all.
extern "C" tandu_pool_byte_array tandu_string_sha256_buffer(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_pool_byte_array>(PoolByteArray()));
	return redozevi_result<tandu_pool_byte_array>(string_bytes(redozevi_value<String>(p_self).sha256_buffer()));
}

extern "C" tandu_string tandu_string_sha256_text(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).sha256_text());
}

// A null pointer is reported and answers 0, so it does not count as an empty string; a caller that
// treats the two alike must test for null itself.
extern "C" tandu_bool tandu_string_empty(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).empty();
}

// Picks a unit that suits the size and adds it to the number, so the text is meant for display and
// not for reading the exact byte count back.
extern "C" tandu_string tandu_string_humanize_size(uint64_t p_size) {
	return redozevi_result<tandu_string>(String::humanize_size(p_size));
}

extern "C" tandu_bool tandu_string_is_valid_float(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_valid_float();
}

// The flag says which form is expected, matching the two forms of the hex conversions: check with
// it set before tandu_string_hex_to_int, and cleared before
// tandu_string_hex_to_int_without_prefix.
extern "C" tandu_bool tandu_string_is_valid_hex_number(const tandu_string *p_self, tandu_bool p_with_prefix) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_valid_hex_number(p_with_prefix);
}

extern "C" tandu_bool tandu_string_is_valid_html_color(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_valid_html_color();
}

extern "C" tandu_bool tandu_string_is_valid_identifier(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_valid_identifier();
}

extern "C" tandu_bool tandu_string_is_valid_integer(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_valid_integer();
}

extern "C" tandu_bool tandu_string_is_valid_ip_address(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_valid_ip_address();
}

// p_what comes by value, so the function sees a bitwise copy of the caller's block. The string
// inside is only read and is not destroyed here, which leaves the caller still responsible for its
// own block. The other calls that take string blocks by value work the same way.
extern "C" tandu_int tandu_string_find(const tandu_string *p_self, tandu_string p_what) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).find(redozevi_value<String>(&p_what));
}

// Starts looking at p_from, but the returned position still counts from the start of the string:
// finding "a" in "banana" from 2 gives 3. To walk through every match, continue from the last
// position plus one.
extern "C" tandu_int tandu_string_find_from(const tandu_string *p_self, tandu_string p_what, tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).find(redozevi_value<String>(&p_what), p_from);
}

// Differs from tandu_string_find only in ignoring letter case, so "Name" is found in "filename" at
// position 4.
extern "C" tandu_int tandu_string_findn(const tandu_string *p_self, tandu_string p_what) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).findn(redozevi_value<String>(&p_what));
}

extern "C" tandu_int tandu_string_findn_from(const tandu_string *p_self, tandu_string p_what, tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).findn(redozevi_value<String>(&p_what), p_from);
}

extern "C" tandu_int tandu_string_find_last(const tandu_string *p_self, tandu_string p_what) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).find_last(redozevi_value<String>(&p_what));
}

// The values arrive in one variant, which can hold a list or a dictionary for the placeholders.
// This is the brace style of formatting; percent-style formatting is in tandu_string_sprintf.
extern "C" tandu_string tandu_string_format(const tandu_string *p_self, const tandu_variant *p_values) {
	FAIL_IF_V(p_self == nullptr || p_values == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).format(redozevi_value<Variant>(p_values)));
}

extern "C" tandu_string tandu_string_format_with_custom_placeholder(const tandu_string *p_self, const tandu_variant *p_values, const char *p_placeholder) {
	FAIL_IF_V(p_self == nullptr || p_values == nullptr || p_placeholder == nullptr, redozevi_result<tandu_string>(String()));
	// The placeholder arrives as C text and is made into a temporary String for this call.
	// tandu_string_format leaves the argument out and so gets the engine's default placeholder.
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).format(redozevi_value<Variant>(p_values), String(p_placeholder)));
}

// Returns a new string and leaves p_self as it was: inserting "XY" into "abcd" at position 2 gives
// "abXYcd". tandu_string_erase, by contrast, edits in place.
extern "C" tandu_string tandu_string_insert(const tandu_string *p_self, tandu_int p_at_pos, tandu_string p_string) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).insert(p_at_pos, redozevi_value<String>(&p_string)));
}

// p_min_length is the length to reach, not the number of characters to add. A string already that
// long comes back unpadded.
extern "C" tandu_string tandu_string_lpad(const tandu_string *p_self, tandu_int p_min_length) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).lpad(p_min_length));
}

extern "C" tandu_string tandu_string_lpad_with_custom_character(const tandu_string *p_self, tandu_int p_min_length, const tandu_string *p_character) {
	FAIL_IF_V(p_self == nullptr || p_character == nullptr, redozevi_result<tandu_string>(String()));
	// With "0" as the character and a minimum length of 3, "7" becomes "007": two characters are
	// added because one is already there.
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).lpad(p_min_length, redozevi_value<String>(p_character)));
}

// Works on the digits after the decimal point, so "1.5" with 3 digits becomes "1.500". Digits
// before the point are the business of tandu_string_pad_zeros.
extern "C" tandu_string tandu_string_pad_decimals(const tandu_string *p_self, tandu_int p_digits) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).pad_decimals(p_digits));
}

extern "C" tandu_string tandu_string_pad_zeros(const tandu_string *p_self, tandu_int p_digits) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// Counts only the digits before the decimal point, so "1.5" with 3 digits becomes "001.5" and
	// not a text of three characters.
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).pad_zeros(p_digits));
}

// Changes just the first match: replacing "-" with "+" in "a-b-c" gives "a+b-c", where
// tandu_string_replace gives "a+b+c". Both key and replacement are read from by-value blocks that
// stay the caller's to destroy.
extern "C" tandu_string tandu_string_replace_first(const tandu_string *p_self, tandu_string p_key, tandu_string p_with) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).replace_first(redozevi_value<String>(&p_key), redozevi_value<String>(&p_with)));
}

extern "C" tandu_string tandu_string_replace(const tandu_string *p_self, tandu_string p_key, tandu_string p_with) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).replace(redozevi_value<String>(&p_key), redozevi_value<String>(&p_with)));
}

extern "C" tandu_string tandu_string_replacen(const tandu_string *p_self, tandu_string p_key, tandu_string p_with) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// Letter case is ignored when looking for the key; the replacement is inserted exactly as
	// given.
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).replacen(redozevi_value<String>(&p_key), redozevi_value<String>(&p_with)));
}

// Searches from the end backwards but reports the position from the start, so "a" in "banana"
// gives 5.
extern "C" tandu_int tandu_string_rfind(const tandu_string *p_self, tandu_string p_what) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).rfind(redozevi_value<String>(&p_what));
}

extern "C" tandu_int tandu_string_rfindn(const tandu_string *p_self, tandu_string p_what) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).rfindn(redozevi_value<String>(&p_what));
}

extern "C" tandu_int tandu_string_rfind_from(const tandu_string *p_self, tandu_string p_what, tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr, 0);
	// The search moves from p_from towards the start, so later matches are passed over: "a" in
	// "banana" from 4 gives 3, although there is another at 5.
	return redozevi_value<String>(p_self).rfind(redozevi_value<String>(&p_what), p_from);
}

extern "C" tandu_int tandu_string_rfindn_from(const tandu_string *p_self, tandu_string p_what, tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).rfindn(redozevi_value<String>(&p_what), p_from);
}

// Fills on the right up to the minimum length, so the original text stays at the start;
// tandu_string_lpad keeps it at the end.
extern "C" tandu_string tandu_string_rpad(const tandu_string *p_self, tandu_int p_min_length) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).rpad(p_min_length));
}

extern "C" tandu_string tandu_string_rpad_with_custom_character(const tandu_string *p_self, tandu_int p_min_length, const tandu_string *p_character) {
	FAIL_IF_V(p_self == nullptr || p_character == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).rpad(p_min_length, redozevi_value<String>(p_character)));
}

// The third argument is a count and not an end position: from 2 with 3 characters, "abcdef" gives
// "cde".
extern "C" tandu_string tandu_string_substr(const tandu_string *p_self, tandu_int p_from, tandu_int p_chars) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).substr(p_from, p_chars));
}

// Keeps the letters as they are and only adds separators, so "FooBar" becomes "Foo_Bar"; the
// lowercased call gives "foo_bar".
extern "C" tandu_string tandu_string_camelcase_to_underscore(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).camelcase_to_underscore(false));
}

extern "C" tandu_string tandu_string_camelcase_to_underscore_lowercased(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).camelcase_to_underscore(true));
}

// Does more than raise the first letter: underscores become spaces and each word is capitalized,
// so "foo_bar" turns into "Foo Bar".
extern "C" tandu_string tandu_string_capitalize(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).capitalize());
}

// Counts the pieces, not the splitters: "a:b:c" has 3 slices with ":", so the valid slice numbers
// for tandu_string_get_slice run from 0 to 2.
extern "C" tandu_int tandu_string_get_slice_count(const tandu_string *p_self, tandu_string p_splitter) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).get_slice_count(redozevi_value<String>(&p_splitter));
}

extern "C" tandu_string tandu_string_get_slice(const tandu_string *p_self, tandu_string p_splitter, tandu_int p_slice) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).get_slice(redozevi_value<String>(&p_splitter), p_slice));
}

// Takes a single wide character as the splitter, so the caller has no string block to build and
// destroy for it.
extern "C" tandu_string tandu_string_get_slicec(const tandu_string *p_self, wchar_t p_splitter, tandu_int p_slice) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).get_slicec(p_splitter, p_slice));
}

// Drops empty pieces: "a,,b" split on "," gives two elements here and three from
// tandu_string_split_allow_empty, the middle one empty. Positions in the result therefore need not
// match the columns of the input.
extern "C" tandu_array tandu_string_split(const tandu_string *p_self, const tandu_string *p_splitter) {
	FAIL_IF_V(p_self == nullptr || p_splitter == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split(redozevi_value<String>(p_splitter), false)));
}

extern "C" tandu_array tandu_string_split_allow_empty(const tandu_string *p_self, const tandu_string *p_splitter) {
	FAIL_IF_V(p_self == nullptr || p_splitter == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split(redozevi_value<String>(p_splitter), true)));
}

// The elements are numbers, already parsed, not pieces of text. With empty pieces dropped, "1,,2"
// gives two of them.
extern "C" tandu_array tandu_string_split_floats(const tandu_string *p_self, const tandu_string *p_splitter) {
	FAIL_IF_V(p_self == nullptr || p_splitter == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_floats(redozevi_value<String>(p_splitter), false)));
}

extern "C" tandu_array tandu_string_split_floats_allows_empty(const tandu_string *p_self, const tandu_string *p_splitter) {
	FAIL_IF_V(p_self == nullptr || p_splitter == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_floats(redozevi_value<String>(p_splitter), true)));
}

// Same shape as the float split, but the pieces are parsed as integers before string_array stores
// them.
extern "C" tandu_array tandu_string_split_ints(const tandu_string *p_self, const tandu_string *p_splitter) {
	FAIL_IF_V(p_self == nullptr || p_splitter == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_ints(redozevi_value<String>(p_splitter), false)));
}

extern "C" tandu_array tandu_string_split_ints_allows_empty(const tandu_string *p_self, const tandu_string *p_splitter) {
	FAIL_IF_V(p_self == nullptr || p_splitter == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_ints(redozevi_value<String>(p_splitter), true)));
}

// Needs no splitter argument because the break is at white space; otherwise the result is an array
// of strings like that of tandu_string_split.
extern "C" tandu_array tandu_string_split_spaces(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_spaces()));
}

extern "C" tandu_string tandu_string_to_lower(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).to_lower());
}

extern "C" tandu_string tandu_string_to_upper(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).to_upper());
}

// Removes only the extension and keeps the directory: "dir/b.png" gives "dir/b". For the name
// without its directory use tandu_string_get_file, which gives "b.png".
extern "C" tandu_string tandu_string_get_basename(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).get_basename());
}

// The dot is not part of the result, so "dir/b.png" gives "png".
extern "C" tandu_string tandu_string_get_extension(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).get_extension());
}

extern "C" tandu_string tandu_string_left(const tandu_string *p_self, tandu_int p_pos) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).left(p_pos));
}

// Puts a separator between the two parts when one is needed, so "dir" and "b.png" give
// "dir/b.png". Joining with tandu_string_operator_plus would give "dirb.png".
extern "C" tandu_string tandu_string_plus_file(const tandu_string *p_self, const tandu_string *p_file) {
	FAIL_IF_V(p_self == nullptr || p_file == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).plus_file(redozevi_value<String>(p_file)));
}

extern "C" tandu_string tandu_string_right(const tandu_string *p_self, tandu_int p_pos) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).right(p_pos));
}

// The two flags are independent: with only p_left set, white space at the end is kept.
extern "C" tandu_string tandu_string_strip_edges(const tandu_string *p_self, tandu_bool p_left, tandu_bool p_right) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).strip_edges(p_left, p_right));
}

extern "C" tandu_string tandu_string_strip_escapes(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).strip_escapes());
}

// Edits the string in place and returns nothing, so the block must be writable: erasing 2
// characters at position 1 turns "abcdef" into "adef". Pointers obtained earlier from
// tandu_string_wide_str or tandu_string_operator_index must not be used afterwards.
extern "C" void tandu_string_erase(tandu_string *p_self, tandu_int p_pos, tandu_int p_chars) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<String>(p_self).erase(p_pos, p_chars);
}

// The counterpart of tandu_string_get_file: "dir/b.png" splits into "dir" here and "b.png" there,
// and tandu_string_plus_file joins them again.
extern "C" tandu_string tandu_string_get_base_dir(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).get_base_dir());
}

extern "C" tandu_string tandu_string_get_file(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).get_file());
}

extern "C" tandu_bool tandu_string_is_abs_path(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_abs_path();
}

extern "C" tandu_bool tandu_string_is_rel_path(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_rel_path();
}

extern "C" tandu_bool tandu_string_is_resource_file(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<String>(p_self).is_resource_file();
}

// The result is relative and leads from p_self to p_path, so swapping the arguments gives the way
// back. Here p_self is taken as a directory; tandu_string_path_to_file is the variant that starts
// from a file.
extern "C" tandu_string tandu_string_path_to(const tandu_string *p_self, const tandu_string *p_path) {
	FAIL_IF_V(p_self == nullptr || p_path == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).path_to(redozevi_value<String>(p_path)));
}

extern "C" tandu_string tandu_string_path_to_file(const tandu_string *p_self, const tandu_string *p_path) {
	FAIL_IF_V(p_self == nullptr || p_path == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).path_to_file(redozevi_value<String>(p_path)));
}

// Works on the text alone: "a/./b/../c" becomes "a/c" whether or not such directories exist.
extern "C" tandu_string tandu_string_simplify_path(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).simplify_path());
}

extern "C" tandu_string tandu_string_c_escape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).c_escape());
}

// Leaves line breaks as they are, so the text keeps its lines, whereas tandu_string_c_escape turns
// them into escape sequences.
extern "C" tandu_string tandu_string_c_escape_multiline(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).c_escape_multiline());
}

extern "C" tandu_string tandu_string_c_unescape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).c_unescape());
}

extern "C" tandu_string tandu_string_http_escape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).http_escape());
}

extern "C" tandu_string tandu_string_http_unescape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).http_unescape());
}

extern "C" tandu_string tandu_string_json_escape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).json_escape());
}

// The argument limits the characters on a line, not the number of lines.
extern "C" tandu_string tandu_string_word_wrap(const tandu_string *p_self, tandu_int p_chars_per_line) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).word_wrap(p_chars_per_line));
}

extern "C" tandu_string tandu_string_xml_escape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// With the flag cleared, quotes stay as they are, which suits text between tags. A value
	// placed inside an attribute needs tandu_string_xml_escape_with_quotes.
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).xml_escape(false));
}

extern "C" tandu_string tandu_string_xml_escape_with_quotes(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).xml_escape(true));
}

extern "C" tandu_string tandu_string_xml_unescape(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).xml_unescape());
}

extern "C" tandu_string tandu_string_percent_decode(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).percent_decode());
}

extern "C" tandu_string tandu_string_percent_encode(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).percent_encode());
}

// Removes the indentation that the lines share, so text written inside indented code can be used
// without its margin.
extern "C" tandu_string tandu_string_dedent(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).dedent());
}

// Removes the prefix once, and only when the string really starts with it; otherwise the text
// comes back unchanged.
extern "C" tandu_string tandu_string_trim_prefix(const tandu_string *p_self, const tandu_string *p_prefix) {
	FAIL_IF_V(p_self == nullptr || p_prefix == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).trim_prefix(redozevi_value<String>(p_prefix)));
}

extern "C" tandu_string tandu_string_trim_suffix(const tandu_string *p_self, const tandu_string *p_suffix) {
	FAIL_IF_V(p_self == nullptr || p_suffix == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).trim_suffix(redozevi_value<String>(p_suffix)));
}

// p_chars is a set of characters, not a suffix: "xabab" stripped of "ab" leaves "x", because each
// trailing character is in the set. tandu_string_trim_suffix with the same text removes it once
// and leaves "xab".
extern "C" tandu_string tandu_string_rstrip(const tandu_string *p_self, const tandu_string *p_chars) {
	FAIL_IF_V(p_self == nullptr || p_chars == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(redozevi_value<String>(p_self).rstrip(redozevi_value<String>(p_chars)));
}

// The keys of a C array, as the engine's search takes them.
static Vector<String> string_keys(const tandu_array *p_keys) {
	// The pointer is used without a test here, so a caller has to rule out null before calling.
	const Array &keys = redozevi_value<Array>(p_keys);
	Vector<String> out;
	for (int i = 0; i < keys.size(); i++) {
		// The conversion from Variant to String happens on this push, and no element is skipped.
		// Keys therefore keep their positions, which lets a key number from findmk serve as an
		// index into the caller's array.
		out.push_back(keys[i]);
	}
	return out;
}

// Gives the overlapping pairs of neighbouring characters: "word" yields "wo", "or" and "rd".
extern "C" tandu_array tandu_string_bigrams(const tandu_string *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).bigrams()));
}

extern "C" tandu_int tandu_string_findmk(const tandu_string *p_self, const tandu_array *p_keys) {
	// -1 is used for null arguments because 0 would be a real match position.
	FAIL_IF_V(p_self == nullptr || p_keys == nullptr, -1);
	return redozevi_value<String>(p_self).findmk(string_keys(p_keys));
}

extern "C" tandu_int tandu_string_findmk_from(const tandu_string *p_self, const tandu_array *p_keys, tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr || p_keys == nullptr, -1);
	return redozevi_value<String>(p_self).findmk(string_keys(p_keys), p_from);
}

// Also tells which key matched, as its index in p_keys. When searching "a;b,c" from 0 with the
// keys "," and ";", the result is 1 and the key is 1, since ";" comes first in the text.
extern "C" tandu_int tandu_string_findmk_from_in_place(const tandu_string *p_self, const tandu_array *p_keys, tandu_int p_from, tandu_int *r_key) {
	FAIL_IF_V(p_self == nullptr || p_keys == nullptr, -1);
	// The engine writes through an int pointer, so a local is used and then converted to
	// tandu_int. Starting at -1 leaves a value that is no valid index if no key is set.
	int key = -1;
	int found = redozevi_value<String>(p_self).findmk(string_keys(p_keys), p_from, &key);
	// A caller that does not need the key may pass null.
	if (r_key) {
		*r_key = key;
	}
	return found;
}

// A format whose values do not fit sets the flag and gives the engine's
// error text; nothing is read past the array.
extern "C" tandu_string tandu_string_sprintf(const tandu_string *p_self, const tandu_array *p_values, tandu_bool *r_error) {
	FAIL_IF_V(p_self == nullptr || p_values == nullptr, redozevi_result<tandu_string>(String()));
	// Starts as true, so the call counts as failed unless the engine clears the flag.
	bool error = true;
	String result = redozevi_value<String>(p_self).sprintf(redozevi_value<Array>(p_values), &error);
	// The flag is optional, but without it the error text cannot be told apart from a properly
	// formatted result.
	if (r_error) {
		*r_error = error;
	}
	return redozevi_result<tandu_string>(result);
}

// Any of the keys ends a piece, so "1,2;3" with "," and ";" gives three numbers. Empty pieces are
// left out, as in tandu_string_split_floats.
extern "C" tandu_array tandu_string_split_floats_mk(const tandu_string *p_self, const tandu_array *p_splitters) {
	FAIL_IF_V(p_self == nullptr || p_splitters == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_floats_mk(string_keys(p_splitters), false)));
}

extern "C" tandu_array tandu_string_split_floats_mk_allows_empty(const tandu_string *p_self, const tandu_array *p_splitters) {
	FAIL_IF_V(p_self == nullptr || p_splitters == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_floats_mk(string_keys(p_splitters), true)));
}

// string_keys builds the splitter list for this one call, so later changes to the caller's array
// have no effect on the result.
extern "C" tandu_array tandu_string_split_ints_mk(const tandu_string *p_self, const tandu_array *p_splitters) {
	FAIL_IF_V(p_self == nullptr || p_splitters == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_ints_mk(string_keys(p_splitters), false)));
}

// Empty pieces are kept, so adjacent splitters still produce an element and the positions follow
// the columns of the input.
extern "C" tandu_array tandu_string_split_ints_mk_allows_empty(const tandu_string *p_self, const tandu_array *p_splitters) {
	FAIL_IF_V(p_self == nullptr || p_splitters == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(string_array(redozevi_value<String>(p_self).split_ints_mk(string_keys(p_splitters), true)));
}

// Unlike the other splits it returns a pool array of strings, not a generic array, so the result
// needs the calls for that type.
extern "C" tandu_pool_string_array tandu_string_rsplit(const tandu_string *p_self, const tandu_string *p_divisor, const tandu_bool p_allow_empty, const tandu_int p_maxsplit) {
	FAIL_IF_V(p_self == nullptr || p_divisor == nullptr, redozevi_result<tandu_pool_string_array>(PoolStringArray()));
	// Splits are counted from the right: "a/b/c" on "/" with a maximum of 1 gives "a/b" and "c".
	// The pieces still come in reading order.
	Vector<String> parts = redozevi_value<String>(p_self).rsplit(redozevi_value<String>(p_divisor), p_allow_empty, p_maxsplit);
	PoolStringArray result;
	for (int i = 0; i < parts.size(); i++) {
		// Appending keeps the order of the pieces, and a string without the divisor simply yields
		// one element.
		result.push_back(parts[i]);
	}
	return redozevi_result<tandu_pool_string_array>(result);
}
