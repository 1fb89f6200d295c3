#pragma once

// String: the engine's text, a copy-on-write array of 32-bit characters (one
// code point each) that always ends in a NUL. The empty string owns no block.
// CharString: its 8-bit counterpart, the result of the UTF-8 and ASCII
// conversions.
//
// Wherever 8-bit C text is copied, appended, compared or hashed as
// characters, each byte is widened with its sign (0x80..0xFF become
// -128..-1); text that is not plain ASCII goes through parse_utf8.
//
// The operations are grouped by family; each family keeps its bodies in its
// own source file (ustring.cpp holds storage, comparison, hashing and the
// UTF-8 and 8-bit conversions).

#include "core/cowdata.h"
#include "core/typedefs.h"
#include "core/vector.h"

class Array;
class StringFormatArgs;
class Variant;
struct StringFormatEntry;

// What the non-const operator[] of String and CharString returns: reads give
// 0 at the terminator position, writes copy a shared block first.
template <class T>
class CharProxy {
	friend class CharString;
	friend class String;

	const int _index;
	CowData<T> &_cowdata;
	static const T _null = 0;

	_FORCE_INLINE_ CharProxy(const int &p_index, CowData<T> &p_cowdata) :
			_index(p_index),
			_cowdata(p_cowdata) {}

public:
	_FORCE_INLINE_ operator T() const {
		if (unlikely(_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(_index);
	}

	_FORCE_INLINE_ const T *operator&() const {
		return _cowdata.ptr() + _index;
	}

	_FORCE_INLINE_ void operator=(const T &p_other) const {
		_cowdata.set(_index, p_other);
	}

	_FORCE_INLINE_ void operator=(const CharProxy<T> &p_other) const {
		_cowdata.set(_index, p_other.operator T());
	}
};

class CharString {
	CowData<char> _cowdata;
	static const char _null;

public:
	_FORCE_INLINE_ char *ptrw() { return _cowdata.ptrw(); }
	_FORCE_INLINE_ const char *ptr() const { return _cowdata.ptr(); }
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	[[nodiscard]] Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Drops the bytes past p_size (at most size()); see CowData::resize_shrink.
	void resize_shrink(int p_size) { _cowdata.resize_shrink(p_size); }

	_FORCE_INLINE_ char get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, const char &p_elem) { _cowdata.set(p_index, p_elem); }
	_FORCE_INLINE_ const char &operator[](int p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}
	_FORCE_INLINE_ CharProxy<char> operator[](int p_index) { return CharProxy<char>(p_index, _cowdata); }

	_FORCE_INLINE_ CharString() {}
	_FORCE_INLINE_ CharString(const CharString &p_str) { _cowdata._ref(p_str._cowdata); }
	_FORCE_INLINE_ CharString &operator=(const CharString &p_str) {
		_cowdata._ref(p_str._cowdata);
		return *this;
	}

	bool operator<(const CharString &p_right) const;
	CharString &operator+=(char p_char);
	int length() const { return size() ? size() - 1 : 0; }
	// The characters, or "" when there are none: never null.
	const char *get_data() const;
	operator const char *() const { return get_data(); }
};

// Characters someone else owns, compared or copied without a copy first.
// A length of -1 means up to the first NUL.
struct StrRange {
	const CharType *c_str;
	int len;

	StrRange(const CharType *p_c_str = nullptr, int p_len = 0) {
		c_str = p_c_str;
		len = p_len;
	}
};

class String {
	// Appends in place into the block's spare capacity.
	friend class StringBuilder;

	CowData<CharType> _cowdata;
	static const CharType _null;

	// The longest text an append copies inline, a word or a short name;
	// past it, memcpy out of line copies faster than a loop and its call
	// costs little beside the copy.
	static constexpr int APPEND_INLINE_LENGTH = 16;

	// Whether a text of p_length characters, with its terminator, fits in one
	// block: what grows a text by a count it is given checks this first, as
	// a failed append leaves the text as it was.
	static bool _fits_length(int64_t p_length) {
		return p_length >= 0 && uint64_t(p_length + 1) * sizeof(CharType) <= CowData<CharType>::MAX_ALLOC_BYTES;
	}

	void copy_from(const char *p_cstr);
	void copy_from(const CharType *p_cstr, int p_clip_to = -1);
	void copy_from(const CharType &p_char);
	void copy_from_unchecked(const CharType *p_char, int p_length);
	_NO_INLINE_ String &_append_grow(CharType p_char);
	_NO_INLINE_ String &_append_string(const String &p_str);
	uint32_t _hash_text() const;

public:
	//----------------------------------------------------------------------
	// Storage, comparison and hashing (ustring.cpp)

	_FORCE_INLINE_ CharType *ptrw() { return _cowdata.ptrw(); }
	_FORCE_INLINE_ const CharType *ptr() const { return _cowdata.ptr(); }

	// size() counts the terminator; length() does not.
	_FORCE_INLINE_ int size() const { return _cowdata.size(); }
	[[nodiscard]] Error resize(int p_size) { return _cowdata.resize(p_size); }
	// Drops the characters past p_size (at most size()); see CowData::resize_shrink.
	void resize_shrink(int p_size) { _cowdata.resize_shrink(p_size); }
	void clear() { _cowdata.resize_shrink(0); }

	_FORCE_INLINE_ CharType get(int p_index) const { return _cowdata.get(p_index); }
	_FORCE_INLINE_ void set(int p_index, const CharType &p_elem) { _cowdata.set(p_index, p_elem); }

	_FORCE_INLINE_ const CharType &operator[](int p_index) const {
		if (unlikely(p_index == _cowdata.size())) {
			return _null;
		}
		return _cowdata.get(p_index);
	}
	_FORCE_INLINE_ CharProxy<CharType> operator[](int p_index) { return CharProxy<CharType>(p_index, _cowdata); }

	// A lone terminator counts as empty.
	_FORCE_INLINE_ int length() const {
		int s = size();
		return s ? (s - 1) : 0;
	}
	_FORCE_INLINE_ bool empty() const { return length() == 0; }

	// The characters, NUL-terminated; never null.
	_FORCE_INLINE_ const CharType *c_str() const {
		return _cowdata._ptr ? _cowdata._ptr : &_null;
	}

	bool operator==(const String &p_str) const;
	bool operator!=(const String &p_str) const;
	bool operator==(const char *p_str) const;
	bool operator==(const CharType *p_str) const;
	bool operator==(const StrRange &p_str_range) const;
	bool operator!=(const char *p_str) const;
	bool operator!=(const CharType *p_str) const;

	bool operator<(const CharType *p_str) const;
	bool operator<(const char *p_str) const;
	bool operator<(const String &p_str) const;
	bool operator<=(const String &p_str) const;

	// -1, 0 or 1 by character codes.
	signed char casecmp_to(const String &p_str) const;
	// The same on upper-cased characters.
	signed char nocasecmp_to(const String &p_str) const;
	// For file names: leading dots first, runs of digits compared as numbers.
	signed char naturalnocasecmp_to(const String &p_str) const;

	String operator+(const String &p_str) const;
	// Appending to a string with one owner is amortised constant time: the
	// block keeps spare capacity (see CowData). A short text goes straight
	// into that capacity inline; longer ones, sharing, growing and the empty
	// cases go out of line. Appending a string to itself fits the fast path
	// too: the copy reads the old text and writes past it.
	_FORCE_INLINE_ String &operator+=(const String &p_str) {
		const int other_length = p_str.length();
		if (likely(other_length > 0 && other_length <= APPEND_INLINE_LENGTH)) {
			if (CowData<CharType>::Header *header = _cowdata._room_for(other_length)) {
				CharType *dst = CowData<CharType>::_end(header) - 1;
				const CharType *src = p_str._cowdata._ptr;
				for (int i = 0; i < other_length; i++) {
					dst[i] = src[i];
				}
				dst[other_length] = 0;
				header->size += other_length;
				return *this;
			}
		}
		return _append_string(p_str);
	}
	_FORCE_INLINE_ String &operator+=(CharType p_char) {
		// A block always holds the terminator, which the character replaces.
		CowData<CharType>::Header *header = _cowdata._room_for(1);
		if (likely(header)) {
			CharType *dst = CowData<CharType>::_end(header) - 1;
			dst[0] = p_char;
			dst[1] = 0;
			header->size++;
			return *this;
		}
		return _append_grow(p_char);
	}
	String &operator+=(const char *p_str);
	String &operator+=(const CharType *p_str);

	String &operator=(const char *p_str);
	String &operator=(const CharType *p_str);

	// A one-character string; NUL gives the empty string.
	static String chr(CharType p_char);

	// Case mapping of single characters through the built-in tables.
	static CharType char_uppercase(CharType p_char);
	static CharType char_lowercase(CharType p_char);

	// djb2. The forms without a length stop at the first NUL. A string whose
	// block is shared keeps its hash there, so a map key or a name held in
	// several places hashes its text once.
	_FORCE_INLINE_ uint32_t hash() const {
		uint32_t cached = _cowdata._cached_hash();
		return cached ? cached : _hash_text();
	}
	uint64_t hash64() const;
	static uint32_t hash(const char *p_cstr);
	static uint32_t hash(const char *p_cstr, int p_len);
	static uint32_t hash(const CharType *p_cstr);
	static uint32_t hash(const CharType *p_cstr, int p_len);

	//----------------------------------------------------------------------
	// UTF-8 and 8-bit conversions (ustring.cpp)

	// Low 8 bits of each character; the flag does not change the result.
	CharString ascii(bool p_allow_extended = false) const;
	CharString utf8() const;
	// Replaces the contents; false on success. Malformed input is refused with
	// one printed "Unicode error: " line and leaves the string unchanged.
	bool parse_utf8(const char *p_utf8, int p_len = -1);
	static String utf8(const char *p_utf8, int p_len = -1);

	//----------------------------------------------------------------------
	// Number text and validity tests (ustring_number.cpp)

	// Fixed point with 6 decimals (p_decimals negative) or up to 16, trailing
	// zeros and a bare point removed.
	static String num(double p_num, int p_decimals = -1);
	// The C library's general format ("%lg").
	static String num_scientific(double p_num);
	// At most 6 decimals, always with a point.
	static String num_real(double p_num);
	// p_base is 2 or more; digits past 9 are letters.
	static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	static String num_uint64(uint64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	// A byte count in powers of 1024: "1.5 KB".
	static String humanize_size(size_t p_size);

	String pad_zeros(int p_digits) const;
	String pad_decimals(int p_digits) const;

	// Digits before the first "." (others skipped); wraps on overflow.
	int to_int() const;
	int64_t to_int64() const;
	static int to_int(const char *p_str, int p_len = -1);
	static int64_t to_int(const CharType *p_str, int p_len = -1);
	float to_float() const;
	double to_double() const;
	static double to_double(const char *p_str);
	static double to_double(const CharType *p_str, const CharType **r_end = nullptr);
	int hex_to_int(bool p_with_prefix = true) const;
	int64_t hex_to_int64(bool p_with_prefix = true) const;

	bool is_numeric() const;
	bool is_valid_integer() const;
	bool is_valid_float() const;
	bool is_valid_hex_number(bool p_with_prefix) const;
	bool is_valid_identifier() const;

	// ---- Search, matching and splitting (ustring_search.cpp) ----
	// Every search answers -1 when nothing is found.
	int find(const String &p_str, int p_from = 0) const;
	int find(const char *p_str, int p_from = 0) const;
	int find_char(const wchar_t &p_char, int p_from = 0) const;
	int find_last(const String &p_str) const;
	int findn(const String &p_str, int p_from = 0) const;
	int rfind(const String &p_str, int p_from = -1) const;
	int rfindn(const String &p_str, int p_from = -1) const;
	int findmk(const Vector<String> &p_keys, int p_from = 0, int *r_key = nullptr) const;
	bool begins_with(const String &p_string) const;
	bool begins_with(const char *p_string) const;
	bool ends_with(const String &p_string) const;
	bool is_enclosed_in(const String &p_string) const;
	bool is_subsequence_of(const String &p_string) const;
	bool is_subsequence_ofi(const String &p_string) const;
	bool match(const String &p_wildcard) const;
	bool matchn(const String &p_wildcard) const;
	wchar_t ord_at(int p_idx) const;
	String get_slice(String p_splitter, int p_slice) const;
	String get_slicec(wchar_t p_splitter, int p_slice) const;
	int get_slice_count(String p_splitter) const;
	Vector<String> split(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> rsplit(const String &p_splitter, bool p_allow_empty = true, int p_maxsplit = 0) const;
	Vector<String> split_spaces() const;
	Vector<int> split_ints(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<int> split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;
	Vector<float> split_floats(const String &p_splitter, bool p_allow_empty = true) const;
	Vector<float> split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty = true) const;
	bool is_valid_ip_address() const;

	// ---- Editing and case (ustring_edit.cpp) ----
	// A result equal to the whole string shares its block.
	String substr(int p_from, int p_chars) const;
	String left(int p_pos) const;
	String right(int p_pos) const;
	String strip_edges(bool left = true, bool right = true) const;
	String lstrip(const String &p_chars) const;
	String rstrip(const String &p_chars) const;
	String trim_prefix(const String &p_prefix) const;
	String trim_suffix(const String &p_suffix) const;
	String insert(int p_at_pos, const String &p_string) const;
	void erase(int p_pos, int p_chars);
	String replace(const String &p_key, const String &p_with) const;
	String replace(const char *p_key, const char *p_with) const;
	String replacen(const String &p_key, const String &p_with) const;
	String replace_first(const String &p_key, const String &p_with) const;
	String to_upper() const;
	String to_lower() const;
	String capitalize() const;
	String camelcase_to_underscore(bool lowercase = true) const;
	String word_wrap(int p_chars_per_line) const;
	String dedent() const;
	String join(Vector<String> parts) const;
	String lpad(int min_length, const String &character = " ") const;
	String rpad(int min_length, const String &character = " ") const;
	String quote(String quotechar = "\"") const;
	bool is_quoted() const;
	String unquote() const;

	// ---- Escaping and encoding (ustring_escape.cpp) ----
	String c_escape() const;
	String c_escape_multiline() const;
	String c_unescape() const;
	String json_escape() const;
	String xml_escape(bool p_escape_quotes = false) const;
	String xml_unescape() const;
	String http_escape() const;
	String http_unescape() const;
	String percent_encode() const;
	String percent_decode() const;
	String strip_escapes() const;
	static String hex_encode_buffer(const uint8_t *p_buffer, int p_len);
	static String md5(const uint8_t *p_md5);
	String md5_text() const;
	String sha256_text() const;
	Vector<uint8_t> md5_buffer() const;
	Vector<uint8_t> sha256_buffer() const;

	// ---- File paths (ustring_path.cpp) ----
	// Pure text operations: the file system is never asked.
	bool is_abs_path() const;
	bool is_rel_path() const;
	bool is_resource_file() const;
	String plus_file(const String &p_file) const;
	String get_extension() const;
	String get_basename() const;
	String get_base_dir() const;
	String get_file() const;
	String path_to(const String &p_path) const;
	String path_to_file(const String &p_path) const;
	String simplify_path() const;

	// ---- Formatting and similarity (ustring_format.cpp) ----
	// The Variant and Array forms are built with the value layer; the
	// formatting itself reads its values through StringFormatEntry and
	// StringFormatArgs (core/string_format_args.h).
	String format(const Variant &p_values, const String &p_placeholder = "{_}") const;
	String format_entries(const Vector<StringFormatEntry> &p_entries, const String &p_placeholder = "{_}") const;
	String sprintf(const Array &p_values, bool *r_error) const;
	String sprintf_args(const StringFormatArgs &p_args, bool *r_error) const;
	Vector<String> bigrams() const;
	float similarity(const String &p_string) const;

private:
	bool _base_is_subsequence_of(const String &p_string, bool case_insensitive) const;

public:

	//----------------------------------------------------------------------
	// Colour text (color.cpp)

	// Whether Color::html_is_valid accepts the text.
	bool is_valid_html_color() const;

	//----------------------------------------------------------------------
	// Construction

	_FORCE_INLINE_ String() {}
	_FORCE_INLINE_ String(const String &p_str) { _cowdata._ref(p_str._cowdata); }
	_FORCE_INLINE_ String &operator=(const String &p_str) {
		_cowdata._ref(p_str._cowdata);
		return *this;
	}

	String(const char *p_str);
	String(const CharType *p_str, int p_clip_to_len = -1);
	String(const StrRange &p_range);
};

bool operator==(const char *p_chr, const String &p_str);
String operator+(const char *p_chr, const String &p_str);
String operator+(CharType p_chr, const String &p_str);

// The number formatters used wherever a number becomes text.
String itos(int64_t p_val);
String rtos(double p_val);
String rtoss(double p_val); // Scientific notation where the magnitude calls for it.

// ---- Free functions of the string family (ustring_edit.cpp, ustring_format.cpp) ----
// Tab, space and ASCII punctuation except "_": word boundaries for text editing.
bool is_symbol(wchar_t c);
// The half-open bounds of the word (or run of symbols) at a column.
bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end);
// An interface text, preferring the tool translation.
String RTR(const String &p_text);

// The engine's own parser of real numbers, for 8-bit and wide text; stores
// where parsing stopped through r_end when given.
template <class C>
double built_in_strtod(const C *p_string, C **r_end = nullptr);
