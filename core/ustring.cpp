/*
 * Builds, joins, compares and hashes wide strings over a copy-on-write block, and converts them to
 * and from 8-bit text. Construction and assignment go through the copy_from family, which measures
 * the source, resizes the block and writes the characters with a closing NUL. Appends first ask
 * the block for spare room and resize only when it has none, so a write must follow one of those
 * two steps, after which the block has a single owner. Sizes count the terminator and lengths do
 * not, hence the recurring "+ 1". Raw 8-bit text is sign-widened everywhere, while UTF-8 is
 * decoded by parse_utf8 alone.
 */
#include "core/ustring.h"

#include "core/print_string.h"
#include "core/ucaps.h"
#include "core/utf16_joiner.h"
#include "core/utf8_sequence.h"

#include <cstring>
#include <cwchar>

const char CharString::_null = 0;
// Needs a real address: c_str() hands out a pointer to it when a string has no block, and the
// const operator[] returns a reference to it at the position just past the end.
const CharType String::_null = 0;

// 8-bit text widens with its sign: bytes 0x80..0xFF become -128..-1.
static _FORCE_INLINE_ CharType widen(char p_char) {
	// The cast through signed char gives the same result on platforms where plain char is
	// unsigned. Byte 0xE9 becomes -23 on both kinds.
	return (CharType)(signed char)p_char;
}

/*************************************************************************/
/*  CharString                                                           */
/*************************************************************************/

bool CharString::operator<(const CharString &p_right) const {
	// An empty text is less than any text with characters and not less than another empty one.
	if (length() == 0) {
		return p_right.length() != 0;
	}

	const char *this_str = get_data();
	const char *that_str = p_right.get_data();
	while (true) {
		// The terminators are tested before the bytes are compared, so a proper prefix sorts first
		// even when the next byte of the longer text is negative as a char.
		if (*that_str == 0 && *this_str == 0) {
			return false; // Equal is not less.
		} else if (*this_str == 0) {
			return true;
		} else if (*that_str == 0) {
			return false;
		} else if (*this_str < *that_str) {
			return true;
		} else if (*this_str > *that_str) {
			return false;
		}
		this_str++;
		that_str++;
	}
}

CharString &CharString::operator+=(char p_char) {
	int lhs_len = length();
	// Room for the new character and the terminator. With no block yet, the length is 0 and this
	// asks for 2. On failure the character is dropped and the text stays as it was.
	if (resize(lhs_len + 2) != OK) {
		return *this;
	}
	char *dst = ptrw();
	dst[lhs_len] = p_char;
	dst[lhs_len + 1] = 0;
	return *this;
}

const char *CharString::get_data() const {
	if (size()) {
		return &operator[](0);
	}
	return "";
}

/*************************************************************************/
/*  Construction and assignment                                          */
/*************************************************************************/

void String::copy_from(const char *p_cstr) {
	// A null pointer is accepted and gives the empty string, as does "".
	if (!p_cstr) {
		clear();
		return;
	}

	size_t len = strlen(p_cstr);
	// Text longer than a string can hold is refused by resize.
	if (len == 0 || len >= INT32_MAX || resize((int)len + 1) != OK) {
		clear();
		return;
	}

	// A resize to the same length leaves a shared block shared: ptrw()
	// copies it first, so other strings holding it keep their text.
	CharType *dst = _cowdata.ptrw();
	if (unlikely(!dst)) {
		return;
	}
	// Runs to len inclusive, so the source's NUL is copied as the terminator.
	for (size_t i = 0; i <= len; i++) {
		dst[i] = widen(p_cstr[i]);
	}
}

void String::copy_from(const CharType *p_cstr, int p_clip_to) {
	if (!p_cstr) {
		clear();
		return;
	}

	int len = 0;
	const CharType *ptr = p_cstr;
	// The clip test comes first, so a source with no NUL is never read past p_clip_to characters.
	// A negative clip means the NUL alone ends the text. With "hello" and a clip of 3, the loop
	// stops at len 3.
	while ((p_clip_to < 0 || len < p_clip_to) && *(ptr++) != 0) {
		len++;
	}

	// An empty result drops the block instead of keeping one that holds just a terminator.
	if (len == 0) {
		clear();
		return;
	}

	copy_from_unchecked(p_cstr, len);
}

// p_length is at least 1 and the characters hold no terminator of their own.
void String::copy_from_unchecked(const CharType *p_char, int p_length) {
	if (resize(p_length + 1) != OK) {
		return;
	}
	CharType *dst = _cowdata.ptrw();
	if (unlikely(!dst)) {
		return;
	}
	dst[p_length] = 0;
	memcpy(dst, p_char, p_length * sizeof(CharType));
}

void String::copy_from(const CharType &p_char) {
	if (resize(2) != OK) {
		return;
	}
	CharType *dst = _cowdata.ptrw();
	if (unlikely(!dst)) {
		return;
	}
	dst[0] = p_char;
	dst[1] = 0;
}

String::String(const char *p_str) {
	copy_from(p_str);
}

String::String(const CharType *p_str, int p_clip_to_len) {
	copy_from(p_str, p_clip_to_len);
}

// The range's length serves as the clip, so -1 copies up to the first NUL, and a NUL inside a
// longer range also ends the copy.
String::String(const StrRange &p_range) {
	if (!p_range.c_str) {
		return;
	}
	copy_from(p_range.c_str, p_range.len);
}

String &String::operator=(const char *p_str) {
	copy_from(p_str);
	return *this;
}

String &String::operator=(const CharType *p_str) {
	copy_from(p_str);
	return *this;
}

String String::chr(CharType p_char) {
	// Passing through the NUL-terminated constructor makes a NUL argument measure as length 0,
	// which yields the empty string.
	CharType c[2] = { p_char, 0 };
	return String(c);
}

/*************************************************************************/
/*  Concatenation                                                        */
/*************************************************************************/

String String::operator+(const String &p_str) const {
	// One block of the sum's size, both texts copied in: a copy of this
	// text grown by the other would be made and then moved.
	if (empty()) {
		return p_str;
	}
	if (p_str.empty()) {
		return *this;
	}
	const int a = length();
	const int b = p_str.length();
	String res;
	// If the sum cannot be allocated, the result is the left text alone.
	if (res.resize(a + b + 1) != OK) {
		return *this;
	}
	// No copy-on-write step is needed here: res was created just above, so nothing else holds its
	// block.
	CharType *dst = res._cowdata._get_data();
	memcpy(dst, c_str(), a * sizeof(CharType));
	memcpy(dst + a, p_str.c_str(), b * sizeof(CharType));
	dst[a + b] = 0;
	return res;
}

String operator+(const char *p_chr, const String &p_str) {
	String tmp = p_chr;
	tmp += p_str;
	return tmp;
}

String operator+(CharType p_chr, const String &p_str) {
	return (String::chr(p_chr) + p_str);
}

// The block is shared, full or missing, or one of the texts is empty.
String &String::_append_string(const String &p_str) {
	if (empty()) {
		*this = p_str; // Share the other's block.
		return *this;
	}

	if (p_str.empty()) {
		return *this;
	}

	// Growing can release the old block while p_str still refers to it. The local copy keeps the
	// old characters alive, and since its address differs from this, the nested call does not come
	// back to this branch.
	if (unlikely(&p_str == this)) {
		// Appending to itself: hold the block, the growth below moves ours.
		const String copy = p_str;
		return operator+=(copy);
	}

	int from = length();
	int other_length = p_str.length();
	// With spare room the block stays where it is and only its size changes. The old size already
	// counted a terminator, so adding other_length is enough. Otherwise resize sets the size
	// itself.
	if (CowData<CharType>::Header *header = _cowdata._room_for(other_length)) {
		header->size += other_length;
	} else if (resize(from + other_length + 1) != OK) {
		return *this;
	}

	CharType *dst = _cowdata._get_data();
	// The first character copied lands on the old terminator at index from, so a new one has to be
	// written after the copy.
	memcpy(dst + from, p_str.c_str(), other_length * sizeof(CharType));
	dst[from + other_length] = 0;
	return *this;
}

String &String::operator+=(const CharType *p_str) {
	*this += String(p_str);
	return *this;
}

String &String::_append_grow(CharType p_char) {
	int from = length();
	if (resize(from + 2) != OK) {
		return *this;
	}
	CharType *dst = _cowdata._get_data();
	dst[from] = p_char;
	dst[from + 1] = 0;
	return *this;
}

String &String::operator+=(const char *p_str) {
	if (!p_str || p_str[0] == 0) {
		return *this;
	}

	size_t src_len = strlen(p_str);
	int lhs_len = length();
	// Keeps lhs_len + src_len + 1 within an int, so the casts and the sum below cannot overflow.
	// Text that is too long is ignored and the string stays unchanged.
	if (src_len >= (size_t)(INT32_MAX - lhs_len)) {
		return *this;
	}
	CowData<CharType>::Header *header = empty() ? nullptr : _cowdata._room_for((uint32_t)src_len);
	if (header) {
		header->size += (uint32_t)src_len;
	} else if (resize(lhs_len + (int)src_len + 1) != OK) {
		return *this;
	}

	CharType *dst = _cowdata._get_data() + lhs_len;
	// The inclusive bound also copies the source's NUL, which becomes the new terminator.
	for (size_t i = 0; i <= src_len; i++) {
		dst[i] = widen(p_str[i]);
	}
	return *this;
}

/*************************************************************************/
/*  Comparison                                                           */
/*************************************************************************/

bool String::operator==(const String &p_str) const {
	if (ptr() == p_str.ptr()) {
		return true; // One block, or both empty.
	}
	if (length() != p_str.length()) {
		return false;
	}
	// Reached when one text has no block and the other holds a lone terminator: the pointers
	// differ, yet both are empty.
	if (empty()) {
		return true;
	}
	// Comparing bytes is enough for equality, and the equal lengths checked above bound the read.
	// A NUL inside the text does not end the comparison. The result could not be used for
	// ordering, since memcmp looks at bytes and not at whole characters.
	return memcmp(c_str(), p_str.c_str(), length() * sizeof(CharType)) == 0;
}

bool String::operator!=(const String &p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const char *p_str) const {
	int len = 0;
	const char *aux = p_str;
	// p_str must not be null, as it is read before any test.
	while (*(aux++) != 0) {
		len++;
	}
	if (length() != len) {
		return false;
	}
	const CharType *dst = c_str();
	for (int i = 0; i < len; i++) {
		// The 8-bit side is widened just as copy_from does it, so a string built from a C text
		// compares equal to that text, bytes above 0x7F included.
		if (widen(p_str[i]) != dst[i]) {
			return false;
		}
	}
	return true;
}

bool String::operator==(const CharType *p_str) const {
	int len = 0;
	const CharType *aux = p_str;
	while (*(aux++) != 0) {
		len++;
	}
	if (length() != len) {
		return false;
	}
	return len == 0 || memcmp(c_str(), p_str, len * sizeof(CharType)) == 0;
}

bool String::operator==(const StrRange &p_str_range) const {
	int len = p_str_range.len;
	if (length() != len) {
		return false; // A range of -1 never matches.
	}
	if (len == 0) {
		return true;
	}
	return memcmp(c_str(), p_str_range.c_str, len * sizeof(CharType)) == 0;
}

bool String::operator!=(const char *p_str) const {
	return !(*this == p_str);
}

bool String::operator!=(const CharType *p_str) const {
	return !(*this == p_str);
}

bool operator==(const char *p_chr, const String &p_str) {
	return p_str == p_chr;
}

// The ordering walk shared by the three operator< forms.
template <class C>
static bool str_less(const CharType *p_this, const C *p_that) {
	while (true) {
		CharType a = *p_this;
		CharType b = (CharType)*p_that;
		// An ordinary if, so both branches compile for both types. The cast to char is there for
		// the CharType instantiation, which never runs it.
		if (std::is_same<C, char>::value) {
			b = widen((char)*p_that);
		}
		if (a == 0 && b == 0) {
			return false;
		} else if (a == 0) {
			return true;
		} else if (b == 0) {
			return false;
		} else if (a < b) {
			return true;
		} else if (a > b) {
			return false;
		}
		p_this++;
		p_that++;
	}
}

bool String::operator<(const CharType *p_str) const {
	if (empty()) {
		return p_str[0] != 0;
	}
	return str_less(c_str(), p_str);
}

bool String::operator<(const char *p_str) const {
	if (empty()) {
		return p_str[0] != 0;
	}
	return str_less(c_str(), p_str);
}

bool String::operator<(const String &p_str) const {
	// Works on the terminated text, so the ordering stops at the first NUL, while operator==
	// compares the full length.
	return operator<(p_str.c_str());
}

bool String::operator<=(const String &p_str) const {
	return (*this < p_str) || (*this == p_str);
}

signed char String::casecmp_to(const String &p_str) const {
	if (empty() && p_str.empty()) {
		return 0;
	} else if (empty()) {
		return -1;
	} else if (p_str.empty()) {
		return 1;
	}

	const CharType *that_str = p_str.c_str();
	const CharType *this_str = c_str();
	// A text that is a prefix of the other sorts first: "ab" against "abc" reaches its terminator
	// at the third step and gives -1.
	while (true) {
		if (*that_str == 0 && *this_str == 0) {
			return 0;
		} else if (*this_str == 0) {
			return -1;
		} else if (*that_str == 0) {
			return 1;
		} else if (*this_str < *that_str) {
			return -1;
		} else if (*this_str > *that_str) {
			return 1;
		}
		this_str++;
		that_str++;
	}
}

signed char String::nocasecmp_to(const String &p_str) const {
	if (empty() && p_str.empty()) {
		return 0;
	} else if (empty()) {
		return -1;
	} else if (p_str.empty()) {
		return 1;
	}

	const CharType *that_str = p_str.c_str();
	const CharType *this_str = c_str();
	while (true) {
		// Folding to upper case decides where the symbols between "Z" and "a" fall. "_" (0x5F)
		// against "a" compares with "A" (0x41) and gives 1, while casecmp_to compares it with 0x61
		// and gives -1.
		CharType a = char_uppercase(*this_str);
		CharType b = char_uppercase(*that_str);
		if (*that_str == 0 && *this_str == 0) {
			return 0;
		} else if (*this_str == 0) {
			return -1;
		} else if (*that_str == 0) {
			return 1;
		} else if (a < b) {
			return -1;
		} else if (a > b) {
			return 1;
		}
		this_str++;
		that_str++;
	}
}

static _FORCE_INLINE_ bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

// A run of decimal digits as a number; wraps like the 64-bit arithmetic it is.
static int64_t read_digits(const CharType *&p_str) {
	uint64_t value = 0;
	while (is_digit(*p_str)) {
		value = value * 10 + (uint64_t)(*p_str - '0');
		p_str++;
	}
	return (int64_t)value;
}

signed char String::naturalnocasecmp_to(const String &p_str) const {
	const CharType *this_str = c_str();
	const CharType *that_str = p_str.c_str();

	// Names that begin with dots sort first.
	while (*this_str == '.' || *that_str == '.') {
		if (*this_str != '.') {
			return 1;
		}
		if (*that_str != '.') {
			return -1;
		}
		this_str++;
		that_str++;
		if (!*that_str) {
			return 1;
		}
		if (!*this_str) {
			return -1;
		}
	}

	while (*this_str) {
		if (!*that_str) {
			// This text still has characters while the other has ended, so the longer one sorts
			// last.
			return 1;
		} else if (is_digit(*this_str)) {
			// A digit sorts before anything that is not a digit, whichever side it is on; the
			// later branch for that_str mirrors this one.
			if (!is_digit(*that_str)) {
				return -1;
			}
			// Whole runs are compared as numbers, so "file10" sorts after "file9" because 10 > 9,
			// where a comparison by character would stop at "1" < "9". Equal numbers let the walk
			// go on.
			int64_t this_int = read_digits(this_str);
			int64_t that_int = read_digits(that_str);
			if (this_int < that_int) {
				return -1;
			} else if (this_int > that_int) {
				return 1;
			}
		} else if (is_digit(*that_str)) {
			return 1;
		} else {
			CharType a = char_uppercase(*this_str);
			CharType b = char_uppercase(*that_str);
			if (a < b) {
				return -1;
			} else if (a > b) {
				return 1;
			}
			this_str++;
			that_str++;
		}
	}

	// A result of 0 does not mean identical texts: "a01" and "A1" also end here with 0.
	return *that_str ? -1 : 0;
}

/*************************************************************************/
/*  Case mapping                                                         */
/*************************************************************************/

static CharType find_in_table(const int (*p_table)[2], int p_high, CharType p_char) {
	int low = 0;
	int high = p_high;
	while (low <= high) {
		int middle = (low + high) / 2;
		if (p_char < p_table[middle][0]) {
			high = middle - 1;
		} else if (p_table[middle][0] < p_char) {
			low = middle + 1;
		} else {
			return (CharType)p_table[middle][1];
		}
	}
	return p_char;
}

CharType String::char_uppercase(CharType p_char) {
	return find_in_table(caps_table, CAPS_LEN - 1, p_char);
}

CharType String::char_lowercase(CharType p_char) {
	return find_in_table(reverse_caps_table, LTOU_LEN - 1, p_char);
}

/*************************************************************************/
/*  Hashing                                                              */
/*************************************************************************/

// The hash steps h = h * 33 + c four characters at a time, which is
// h * 33^4 + c0 * 33^3 + c1 * 33^2 + c2 * 33 + c3 in the same 32-bit
// arithmetic: the same value as one at a time, with one chain of dependent
// steps where there were four. Every name interned at start-up (some 23,000)
// is hashed here. 8-bit characters widen with their sign, as everywhere.
static _FORCE_INLINE_ uint32_t hash_code(char p_char) {
	return (uint32_t)widen(p_char);
}

static _FORCE_INLINE_ uint32_t hash_code(CharType p_char) {
	return (uint32_t)p_char;
}

template <class C>
static _FORCE_INLINE_ uint32_t hash_chars(const C *p_str, size_t p_len) {
	uint32_t hashv = 5381;
	size_t i = 0;
	// Takes whole groups of four, and the loop after it takes the remaining zero to three. "ab"
	// skips this loop: 5381 * 33 + 97 = 177670, then 177670 * 33 + 98 = 5863208.
	for (; i + 4 <= p_len; i += 4) {
		hashv = hashv * 1185921u + hash_code(p_str[i]) * 35937u + hash_code(p_str[i + 1]) * 1089u + hash_code(p_str[i + 2]) * 33u + hash_code(p_str[i + 3]);
	}
	for (; i < p_len; i++) {
		hashv = hashv * 33u + hash_code(p_str[i]);
	}
	return hashv;
}

uint32_t String::hash(const char *p_cstr) {
	return hash_chars(p_cstr, strlen(p_cstr));
}

uint32_t String::hash(const char *p_cstr, int p_len) {
	// A zero or negative length gives the seed, which is also the hash of an empty text. With a
	// positive length, NULs inside the range are hashed like other characters.
	return p_len > 0 ? hash_chars(p_cstr, (size_t)p_len) : 5381;
}

uint32_t String::hash(const CharType *p_cstr) {
	// Up to the first NUL, as for 8-bit text.
	return hash_chars(p_cstr, wcslen(p_cstr));
}

uint32_t String::hash(const CharType *p_cstr, int p_len) {
	return p_len > 0 ? hash_chars(p_cstr, (size_t)p_len) : 5381;
}

uint32_t String::_hash_text() const {
	// Uses the same steps as the static forms, so a lookup by C text finds a key stored as a
	// String. Hashing stops at the first NUL.
	uint32_t hashv = hash(c_str());
	// 0 marks an empty slot: such a text is hashed again each time.
	if (hashv != 0) {
		_cowdata._cache_hash(hashv);
	}
	return hashv;
}

uint64_t String::hash64() const {
	uint64_t hashv = 5381;
	for (const CharType *c = c_str(); *c; c++) {
		// The shift and add multiply by 33. The cast through int64_t carries the sign of a
		// negative character into the upper half. The low 32 bits equal hash() of the same text,
		// since both do the same arithmetic modulo 2^32.
		hashv = ((hashv << 5) + hashv) + (uint64_t)(int64_t)*c;
	}
	return hashv;
}

/*************************************************************************/
/*  UTF-8 and 8-bit conversions                                          */
/*************************************************************************/

CharString String::ascii(bool p_allow_extended) const {
	if (!length()) {
		return CharString();
	}

	CharString cs;
	if (cs.resize(size()) != OK) {
		return CharString();
	}
	char *dst = cs.ptrw();
	const CharType *src = c_str();
	// Runs over size(), so the terminator is copied too. The narrowing keeps the low byte: U+0141
	// becomes 0x41, "A", and U+0100 becomes a zero byte inside the result.
	for (int i = 0; i < size(); i++) {
		dst[i] = (char)src[i];
	}
	return cs;
}

// The code point written for the character at p_index, and in r_units the
// characters it takes: a high surrogate followed by a low one (text made from
// UTF-16) stands for the one character the pair encodes.
static _FORCE_INLINE_ uint32_t utf8_code_point(const CharType *p_chars, int p_index, int p_length, int &r_units) {
	// Negative characters, which come from widened 8-bit text, turn into huge values here and end
	// up as the replacement character below.
	uint32_t c = (uint32_t)p_chars[p_index];
	r_units = 1;
	// The bounds test keeps a high surrogate at the end of the text from pairing with the
	// terminator. The pair 0xD83D, 0xDE00 joins to U+1F600 and takes two units.
	if (Utf16Joiner::is_high_surrogate(c) && p_index + 1 < p_length && Utf16Joiner::is_low_surrogate((uint32_t)p_chars[p_index + 1])) {
		r_units = 2;
		return Utf16Joiner::join(c, (uint32_t)p_chars[p_index + 1]);
	}
	// Lone surrogates and values past U+10FFFF, which no decoder takes back.
	if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
		return Utf16Joiner::REPLACEMENT;
	}
	return c;
}

static _FORCE_INLINE_ int utf8_length(uint32_t p_code_point) {
	if (p_code_point < 0x80) {
		return 1;
	} else if (p_code_point < 0x800) {
		return 2;
	} else if (p_code_point < 0x10000) {
		return 3;
	}
	return 4;
}

CharString String::utf8() const {
	int l = length();
	if (!l) {
		return CharString();
	}

	const CharType *d = c_str();
	// Counted in 64 bits, since up to four bytes per character can exceed an int. This pass must
	// make the same choices as the writing pass below, or the buffer would not match what is
	// written; both rely on utf8_code_point and utf8_length for that.
	int64_t fl = 0;
	for (int i = 0; i < l;) {
		int units;
		fl += utf8_length(utf8_code_point(d, i, l, units));
		i += units;
	}

	CharString utf8s;
	// A result too large to hold is returned as the empty CharString.
	if (fl >= INT32_MAX || utf8s.resize((int)fl + 1) != OK) {
		return utf8s;
	}

	uint8_t *cdst = (uint8_t *)utf8s.ptrw();

	for (int i = 0; i < l;) {
		int units;
		uint32_t c = utf8_code_point(d, i, l, units);
		i += units;
		switch (utf8_length(c)) {
			case 1:
				*(cdst++) = (uint8_t)c;
				break;
			case 2:
				*(cdst++) = (uint8_t)(0xC0 | ((c >> 6) & 0x1F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
				break;
			// U+20AC splits into 0x2, 0x02 and 0x2C, written as E2 82 AC.
			case 3:
				*(cdst++) = (uint8_t)(0xE0 | ((c >> 12) & 0x0F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
				break;
			default:
				*(cdst++) = (uint8_t)(0xF0 | ((c >> 18) & 0x07));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
				*(cdst++) = (uint8_t)(0x80 | (c & 0x3F));
				break;
		}
	}
	*cdst = 0;

	return utf8s;
}

// The constant true lets parse_utf8 report and refuse in one return statement, as true is its
// failure value.
static bool unicode_error(const char *p_reason) {
	print_line(String("Unicode error: ") + p_reason);
	return true;
}

bool String::parse_utf8(const char *p_utf8, int p_len) {
	// Null counts as a failure, but nothing is printed.
	if (!p_utf8) {
		return true;
	}

	const uint8_t *src = (const uint8_t *)p_utf8;

	// Skip a byte-order mark.
	if (p_len < 0 || p_len >= 3) {
		// With no length given, the comparisons stop at the first mismatch, so a text shorter than
		// three bytes is not read past its NUL.
		if (src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF) {
			src += 3;
			if (p_len >= 0) {
				p_len -= 3;
			}
		}
	}

	// First pass: the structure of the sequences and the character count.
	int cstr_size = 0;
	int str_size = 0;
	{
		int skip = 0;
		const uint8_t *ptrtmp = src;
		// A NUL ends the text even when p_len reaches further.
		while ((p_len < 0 || cstr_size < p_len) && *ptrtmp) {
			uint8_t c = *ptrtmp;
			if (skip == 0) {
				skip = Utf8Sequence::continuation_count(c);
				if (Utf8Sequence::is_overlong_lead(c)) {
					return unicode_error("overlong rejected");
				}
				if (skip < 0) {
					return unicode_error("invalid skip");
				}
				// Counted at lead bytes only, so str_size is the number of characters and
				// cstr_size the number of bytes. Whether the skipped bytes really are continuation
				// bytes is checked in the second pass.
				str_size++;
			} else {
				--skip;
			}
			cstr_size++;
			ptrtmp++;
		}
		// The text ended, by length or by NUL, inside a sequence. Refusing it here lets the second
		// pass read every src[i] of a sequence without a bounds check.
		if (skip) {
			return unicode_error("no space left");
		}
	}

	// Empty input, or a byte-order mark alone, is a success and empties the string.
	if (str_size == 0) {
		clear();
		return false;
	}

	// Second pass: decode into a string of its own, so that a refusal here
	// leaves this one as it was.
	String decoded;
	if (decoded.resize(str_size + 1) != OK) {
		return true;
	}
	CharType *dst = decoded._cowdata._get_data();
	dst[str_size] = 0;

	// Moves by the same sequence lengths as the first pass, so cstr_size reaches exactly 0 and
	// str_size characters are written.
	while (cstr_size) {
		uint8_t lead = *src;
		int skip = Utf8Sequence::continuation_count(lead);
		if (skip == 0) {
			*(dst++) = lead;
			src++;
			cstr_size--;
			continue;
		}
		int len = skip + 1;

		for (int i = 1; i < len; i++) {
			if (!Utf8Sequence::is_continuation(src[i])) {
				return unicode_error("invalid utf8");
			}
		}
		uint32_t unichar = Utf8Sequence::decode(src, skip);
		// Refuses values spelled with more bytes than they need: E0 80 AF carries 0x2F, which fits
		// in one byte.
		if (Utf8Sequence::is_overlong(unichar, skip)) {
			return unicode_error("invalid utf8 overlong");
		}
		if (!Utf8Sequence::is_scalar(unichar)) {
			return unicode_error("invalid utf8");
		}

		*(dst++) = (CharType)unichar;
		src += len;
		cstr_size -= len;
	}

	*this = decoded;
	return false;
}

String String::utf8(const char *p_utf8, int p_len) {
	String ret;
	// The status is dropped, so malformed input gives an empty string here, with the printed line
	// as the only sign.
	ret.parse_utf8(p_utf8, p_len);
	return ret;
}
