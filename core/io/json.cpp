#include "core/io/json.h"

#include "core/list.h"
#include "core/utf16_joiner.h"
#include "core/utf8_sequence.h"
#include "core/variant_internal.h"

#include <cmath>
#include <cstring>
#include <type_traits>

const char *JSON::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

namespace {

// Whether the bytes (up to p_len or a NUL) are text that String's UTF-8
// decoder takes: the same sequences, values and refusals, checked in one pass.
// r_len is where the text ends.
bool json_utf8_valid(const uint8_t *p_src, int p_len, int &r_len) {
	int i = 0;
	while (i < p_len && p_src[i]) {
		// Eight ASCII bytes, none of them NUL, at a time.
		while (i + 8 <= p_len) {
			uint64_t word;
			memcpy(&word, p_src + i, 8);
			const uint64_t high = 0x8080808080808080ull;
			if ((word & high) || ((word - 0x0101010101010101ull) & ~word & high)) {
				break;
			}
			i += 8;
		}
		if (i >= p_len || !p_src[i]) {
			break;
		}
		uint8_t lead = p_src[i];
		if (lead < 0x80) {
			i++;
			continue;
		}
		int count = Utf8Sequence::continuation_count(lead);
		if (count < 0 || Utf8Sequence::is_overlong_lead(lead)) {
			return false;
		}
		for (int j = 1; j <= count; j++) {
			if (i + j >= p_len || !Utf8Sequence::is_continuation(p_src[i + j])) {
				return false; // Cut short, by the end, a NUL or another byte.
			}
		}
		uint32_t value = Utf8Sequence::decode(p_src + i, count);
		if (Utf8Sequence::is_overlong(value, count) || !Utf8Sequence::is_scalar(value)) {
			return false;
		}
		i += count + 1;
	}
	r_len = i;
	return true;
}

// The source as characters: wide text as it is, UTF-8 bytes (checked whole
// before reading) decoded where a character is not ASCII. Past the end reads
// as NUL, as the terminator of a String does.
struct WideSource {
	typedef CharType Unit;
	static _FORCE_INLINE_ CharType at(const CharType *p_src, int p_len, int p_index, int &r_width) {
		r_width = 1;
		return p_index < p_len ? p_src[p_index] : 0;
	}
};

struct Utf8Source {
	typedef uint8_t Unit;
	static _FORCE_INLINE_ CharType at(const uint8_t *p_src, int p_len, int p_index, int &r_width) {
		if (p_index >= p_len) {
			r_width = 1;
			return 0;
		}
		uint8_t lead = p_src[p_index];
		if (lead < 0x80) {
			r_width = 1;
			return lead;
		}
		int count = Utf8Sequence::continuation_count(lead);
		r_width = count + 1;
		return (CharType)Utf8Sequence::decode(p_src + p_index, count);
	}
};

template <class C>
struct JsonSourceOf;
template <>
struct JsonSourceOf<CharType> {
	typedef WideSource Type;
};
template <>
struct JsonSourceOf<uint8_t> {
	typedef Utf8Source Type;
};

// Whether p_value has p_len characters and they are p_chars; for the
// interned strings.
template <class U>
bool json_same_text(const String &p_value, const U *p_chars, int p_len) {
	if (p_value.length() != p_len) {
		return false;
	}
	const CharType *text = p_value.ptr();
	for (int i = 0; i < p_len; i++) {
		if (text[i] != (CharType)p_chars[i]) {
			return false;
		}
	}
	return true;
}

// A string of exactly these characters, embedded NULs included.
template <class U>
String json_make_string(const U *p_chars, int p_len) {
	String out;
	if (p_len == 0 || out.resize(p_len + 1) != OK) {
		return out;
	}
	CharType *dst = out.ptrw();
	if (std::is_same<U, CharType>::value) {
		memcpy(dst, p_chars, p_len * sizeof(CharType));
	} else {
		for (int i = 0; i < p_len; i++) {
			dst[i] = (CharType)p_chars[i];
		}
	}
	dst[p_len] = 0;
	return out;
}

_FORCE_INLINE_ bool json_is_number_char(uint32_t p_char) {
	return (p_char >= '0' && p_char <= '9') || p_char == '.' || p_char == '-' || p_char == '+' || p_char == 'e' || p_char == 'E';
}

// The common numbers, read as the decimal reader reads them: at most 15
// digits, with a point and an exponent that leave a power of ten up to
// 10^22. Their digits are an exact integer and such a power is an exact
// double, so the reader's one multiplication or division gives this very
// value. Anything else (and a number the reader would stop short in, such as
// "1.5.3") is left to the reader: false.
template <class C>
bool json_read_common_number(const C *p_src, int p_len, int &r_count, double &r_value) {
	static const double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
	int i = 0;
	const bool negative = i < p_len && p_src[i] == '-';
	if (negative) {
		i++;
	}
	uint64_t digits = 0;
	int count = 0;
	while (i < p_len && p_src[i] >= '0' && p_src[i] <= '9') {
		digits = digits * 10 + (uint64_t)(p_src[i] - '0');
		count++;
		i++;
	}
	if (count == 0) {
		return false;
	}
	int exponent = 0;
	if (i < p_len && p_src[i] == '.') {
		i++;
		int fraction_start = i;
		while (i < p_len && p_src[i] >= '0' && p_src[i] <= '9') {
			digits = digits * 10 + (uint64_t)(p_src[i] - '0');
			count++;
			i++;
		}
		if (i == fraction_start) {
			return false;
		}
		exponent = fraction_start - i;
	}
	if (count > 15) {
		return false;
	}
	if (i < p_len && (p_src[i] == 'e' || p_src[i] == 'E')) {
		i++;
		bool exponent_negative = false;
		if (i < p_len && (p_src[i] == '-' || p_src[i] == '+')) {
			exponent_negative = p_src[i] == '-';
			i++;
		}
		int written = 0;
		int start = i;
		while (i < p_len && p_src[i] >= '0' && p_src[i] <= '9' && i - start < 3) {
			written = written * 10 + (int)(p_src[i] - '0');
			i++;
		}
		if (i == start) {
			return false;
		}
		exponent += exponent_negative ? -written : written;
	}
	if ((i < p_len && json_is_number_char((uint32_t)p_src[i])) || exponent < -22 || exponent > 22) {
		return false;
	}
	double value = (double)digits;
	value = exponent < 0 ? value / powers[-exponent] : value * powers[exponent];
	r_value = negative ? -value : value;
	r_count = i;
	return true;
}

} // namespace

// One parse: the text, where it is, the line, and buffers kept for the whole
// text, so a token costs no allocation beyond the string it makes.
template <class C>
class JSON::Reader {
	typedef typename JsonSourceOf<C>::Type Source;

	// Strings up to this length are looked up among the recent ones first: a
	// document repeats its keys in every object, and a repeated key then
	// shares one block (and its cached hash) instead of owning a copy.
	static constexpr int INTERN_MAX_LENGTH = 32;
	// A power of two; enough for the keys of the objects a document repeats.
	// Keys and other strings have a table each, so a run of names that never
	// repeat cannot push the keys out; each hash has two places, so two
	// strings of one hash that keep coming back do not push each other out
	// either (the one used longer ago makes way).
	static constexpr int INTERN_SETS = 64;

	const C *src;
	const int len;
	int index = 0;
	int &line;
	String &err;

	// The characters of a string that holds escapes or wide characters,
	// reused by every such string.
	Vector<CharType> scratch;
	int scratch_len = 0;
	// A string made from bytes keeps them beside it, so a look-up by bytes
	// compares bytes instead of characters.
	struct Interned {
		String text;
		int length = -1; // The bytes kept, or -1 when made from characters.
		uint64_t bytes[INTERN_MAX_LENGTH / 8]; // Zero past the length.
	};
	// Places are made on first use (a bit each in interned_filled), so a
	// small document pays only for the ones it fills. A set's two places
	// are side by side; keys are table 1.
	alignas(Interned) unsigned char interned_storage[2 * INTERN_SETS * 2 * sizeof(Interned)];
	uint64_t interned_filled[2][INTERN_SETS * 2 / 64] = {};
	uint8_t interned_recent[2][INTERN_SETS] = {}; // The place used last in each set.

	_FORCE_INLINE_ Interned *intern_place(int p_table, int p_index) {
		return reinterpret_cast<Interned *>(interned_storage) + p_table * INTERN_SETS * 2 + p_index;
	}
	_FORCE_INLINE_ bool intern_filled(int p_table, int p_index) const {
		return (interned_filled[p_table][p_index >> 6] >> (p_index & 63)) & 1;
	}

	// The values of the arrays and objects being read, innermost last (an
	// object's as key, value, key, ...): they gather here and move into
	// their container when it closes, so it is sized once instead of growing
	// by steps. The storage
	// moves as it grows, bytes and all: a variant holds no pointer into
	// itself. What is left here after a fault is freed with the reader.
	Variant *stack = nullptr;
	int stack_len = 0;
	int stack_cap = 0;

	// A new nil value on top of the stack; null when it could not grow.
	Variant *stack_push() {
		if (unlikely(stack_len == stack_cap)) {
			int new_cap = stack_cap ? stack_cap * 2 : 64;
			void *grown = Memory::realloc_static(stack, sizeof(Variant) * (size_t)new_cap);
			if (!grown) {
				return nullptr;
			}
			stack = static_cast<Variant *>(grown);
			stack_cap = new_cap;
		}
		return memnew_placement(&stack[stack_len++], Variant);
	}

	_FORCE_INLINE_ CharType at(int p_index, int &r_width) const {
		return Source::at(src, len, p_index, r_width);
	}
	_FORCE_INLINE_ CharType at(int p_index) const {
		int width;
		return Source::at(src, len, p_index, width);
	}

	void scratch_add(CharType p_char) {
		if (scratch_len == scratch.size()) {
			if (scratch.resize(scratch_len < 32 ? 64 : scratch_len * 2) != OK) {
				return;
			}
		}
		scratch.ptrw()[scratch_len++] = p_char;
	}

	// The first p_count (at most eight) bytes as a word, zero above them:
	// one load when eight bytes of the text may be read there.
	_FORCE_INLINE_ uint64_t low_bytes(const uint8_t *p_bytes, int p_count) const {
		uint64_t word = 0;
		if (p_bytes + 8 <= reinterpret_cast<const uint8_t *>(src + len)) {
			memcpy(&word, p_bytes, 8);
			return p_count == 8 ? word : word & ((1ull << (8 * p_count)) - 1);
		}
		for (int i = 0; i < p_count; i++) {
			word |= (uint64_t)p_bytes[i] << (8 * i);
		}
		return word;
	}

	// Bytes are hashed and compared eight at a time (a string of more than
	// eight ends with the eight last bytes, overlapping the word before), and
	// they come from the text itself.
	template <class U>
	uint32_t intern_hash(const U *p_chars, int p_len) const {
		if (!std::is_same<U, uint8_t>::value) {
			uint32_t hash = 5381;
			for (int i = 0; i < p_len; i++) {
				hash = ((hash << 5) + hash) + (uint32_t)(CharType)p_chars[i];
			}
			return hash;
		}
		const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p_chars);
		const uint64_t mix = 0x9E3779B97F4A7C15ull;
		uint64_t hash = (uint64_t)p_len;
		if (p_len <= 8) {
			hash = (hash ^ low_bytes(bytes, p_len)) * mix;
		} else {
			uint64_t word;
			for (int i = 0; i + 8 < p_len; i += 8) {
				memcpy(&word, bytes + i, 8);
				hash = (hash ^ word) * mix;
			}
			memcpy(&word, bytes + p_len - 8, 8);
			hash = (hash ^ word) * mix;
		}
		return (uint32_t)(hash >> 40);
	}

	template <class U>
	bool intern_matches(const Interned &p_entry, const U *p_chars, int p_len) const {
		if (!std::is_same<U, uint8_t>::value) {
			return json_same_text(p_entry.text, p_chars, p_len);
		}
		if (p_entry.length != p_len) {
			return false;
		}
		const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p_chars);
		if (p_len <= 8) {
			return low_bytes(bytes, p_len) == p_entry.bytes[0];
		}
		const uint8_t *kept = reinterpret_cast<const uint8_t *>(p_entry.bytes);
		uint64_t a, b;
		for (int i = 0; i + 8 < p_len; i += 8) {
			memcpy(&a, bytes + i, 8);
			memcpy(&b, kept + i, 8);
			if (a != b) {
				return false;
			}
		}
		memcpy(&a, bytes + p_len - 8, 8);
		memcpy(&b, kept + p_len - 8, 8);
		return a == b;
	}

	template <class U>
	String make_string(const U *p_chars, int p_len, bool p_key = false) {
		if (p_len == 0 || p_len > INTERN_MAX_LENGTH) {
			return json_make_string(p_chars, p_len);
		}
		const uint32_t set = intern_hash(p_chars, p_len) & (INTERN_SETS - 1);
		const int table = p_key ? 1 : 0;
		const int first = (int)set * 2;
		uint8_t &recent = interned_recent[table][set];
		int way = recent;
		if (!intern_filled(table, first + way) || !intern_matches(*intern_place(table, first + way), p_chars, p_len)) {
			way ^= 1;
			const int index = first + way;
			if (!intern_filled(table, index) || !intern_matches(*intern_place(table, index), p_chars, p_len)) {
				if (!intern_filled(table, index)) {
					memnew_placement(intern_place(table, index), Interned);
					interned_filled[table][index >> 6] |= 1ull << (index & 63);
				}
				Interned &entry = *intern_place(table, index);
				entry.text = json_make_string(p_chars, p_len);
				if (std::is_same<U, uint8_t>::value) {
					entry.length = p_len;
					memset(entry.bytes, 0, sizeof(entry.bytes));
					memcpy(entry.bytes, p_chars, p_len);
				} else {
					entry.length = -1;
				}
			}
			recent = (uint8_t)way;
		}
		return intern_place(table, first + way)->text;
	}

	// A nil value (a place on the stack) gets the string made in place.
	template <class U>
	_FORCE_INLINE_ void set_string(Variant &r_value, const U *p_chars, int p_len, bool p_key) {
		if (r_value.get_type() == Variant::NIL) {
			VariantInternal::emplace_over_nil<String>(r_value, Variant::STRING, [&] { return make_string(p_chars, p_len, p_key); });
		} else {
			r_value = make_string(p_chars, p_len, p_key);
		}
	}

	Error read_string(Variant &r_value, bool p_key = false);
	Error read_number(Variant &r_value);
	Error read_word(Variant &r_value);
	_FORCE_INLINE_ Error get_token(Token &r_token, bool p_defer = false);
	Error parse_value(Variant &r_value, Token &p_token, int p_depth);
	Error parse_stacked_value(Token &p_token, int p_depth);
	Error parse_array(Variant &r_value, int p_depth);
	Error parse_object(Variant &r_value, int p_depth);

public:
	Reader(const C *p_src, int p_len, int &r_line, String &r_err) :
			src(p_src), len(p_len), line(r_line), err(r_err) {}
	~Reader() {
		for (int table = 0; table < 2; table++) {
			for (int word = 0; word < INTERN_SETS * 2 / 64; word++) {
				for (uint64_t bits = interned_filled[table][word]; bits; bits &= bits - 1) {
					intern_place(table, word * 64 + __builtin_ctzll(bits))->~Interned();
				}
			}
		}
		for (int i = 0; i < stack_len; i++) {
			stack[i].~Variant();
		}
		if (stack) {
			Memory::free_static(stack);
		}
	}

	Error parse(Variant &r_ret) {
		Token token;
		Error error = get_token(token, true);
		if (error) {
			return error;
		}
		Variant value;
		error = parse_value(value, token, 0);
		if (error) {
			return error;
		}
		VariantInternal::move_over(r_ret, value);
		return OK;
	}
};

template <class C>
Error JSON::Reader<C>::read_string(Variant &r_value, bool p_key) {
	index++;
	// Most strings hold no escape and no wide character: take them in one
	// piece straight from the source.
	int plain_end = index;
	if (std::is_same<C, uint8_t>::value) {
		// Eight bytes at a time while none of them is a quote, a backslash,
		// a line feed, a NUL or part of a wide character.
		const uint64_t ones = 0x0101010101010101ull;
		const uint64_t high = 0x8080808080808080ull;
		while (plain_end + 8 <= len) {
			uint64_t word;
			memcpy(&word, src + plain_end, 8);
			uint64_t quote = word ^ (ones * '"');
			uint64_t backslash = word ^ (ones * '\\');
			uint64_t line_feed = word ^ (ones * '\n');
			uint64_t stops = ((word - ones) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((line_feed - ones) & ~line_feed);
			uint64_t found = (stops | word) & high;
			if (found) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
				// The lowest flag marks the first such byte (a flag above a
				// found byte may be false, one below it never is).
				plain_end += __builtin_ctzll(found) >> 3;
#endif
				break;
			}
			plain_end += 8;
		}
	}
	while (plain_end < len) {
		CharType c = (CharType)src[plain_end];
		if (c == 0 || c == '"' || c == '\\' || c == '\n' || (std::is_same<C, uint8_t>::value && c >= 0x80)) {
			break;
		}
		plain_end++;
	}
	if (plain_end < len && src[plain_end] == '"') {
		set_string(r_value, src + index, plain_end - index, p_key);
		index = plain_end + 1;
		return OK;
	}

	scratch_len = 0;
	for (int i = index; i < plain_end; i++) {
		scratch_add((CharType)src[i]);
	}
	index = plain_end;
	Utf16Joiner joiner;
	while (true) {
		int width;
		CharType c = at(index, width);
		if (c != '\\' || at(index + 1) != 'u') {
			if (CharType lone = joiner.flush()) {
				scratch_add(lone);
			}
		}
		if (c == 0) {
			err = "Unterminated String";
			return ERR_PARSE_ERROR;
		} else if (c == '"') {
			index++;
			break;
		} else if (c == '\\') {
			// Escaped characters.
			index++;
			CharType next = at(index, width);
			if (next == 0) {
				err = "Unterminated String";
				return ERR_PARSE_ERROR;
			}
			CharType res = 0;

			switch (next) {
				case 'b':
					res = 8;
					break;
				case 't':
					res = 9;
					break;
				case 'n':
					res = 10;
					break;
				case 'f':
					res = 12;
					break;
				case 'r':
					res = 13;
					break;
				case 'u': {
					// A surrogate pair in two escapes is one character.
					for (int j = 0; j < 4; j++) {
						CharType h = at(index + j + 1);
						if (h == 0) {
							err = "Unterminated String";
							return ERR_PARSE_ERROR;
						}
						CharType v;
						if (h >= '0' && h <= '9') {
							v = h - '0';
						} else if (h >= 'a' && h <= 'f') {
							v = h - 'a' + 10;
						} else if (h >= 'A' && h <= 'F') {
							v = h - 'A' + 10;
						} else {
							err = "Malformed hex constant in string";
							return ERR_PARSE_ERROR;
						}
						res = (res << 4) | v;
					}
					index += 5;
					CharType joined[2];
					int count = joiner.add_unit((uint32_t)res, joined);
					for (int j = 0; j < count; j++) {
						scratch_add(joined[j]);
					}
					continue;
				}
				default: {
					res = next;
				} break;
			}

			scratch_add(res);
		} else {
			if (c == '\n') {
				line++;
			}
			scratch_add(c);
		}
		index += width;
	}

	set_string(r_value, scratch.ptr(), scratch_len, p_key);
	return OK;
}

template <class C>
Error JSON::Reader<C>::read_number(Variant &r_value) {
	// As much as the decimal reader takes, which may be nothing at all for a
	// lone minus sign.
	double number;
	int count;
	if (json_read_common_number(src + index, len - index, count, number)) {
		index += count;
	} else if (std::is_same<C, CharType>::value) {
		const CharType *start = (const CharType *)src + index;
		const CharType *end;
		number = String::to_double(start, &end);
		index += int(end - start);
	} else {
		// The reader wants a terminated text: the bytes that can belong to a
		// number, copied.
		char digits[64];
		count = 0;
		while (index + count < len && count < (int)sizeof(digits) - 1) {
			char c = (char)src[index + count];
			if (!json_is_number_char((uint8_t)c)) {
				break;
			}
			digits[count++] = c;
		}
		if (count == (int)sizeof(digits) - 1) {
			// A longer run than any number needs: read it from a copy of its own.
			CharString run;
			int run_len = count;
			while (index + run_len < len) {
				if (!json_is_number_char((uint8_t)src[index + run_len])) {
					break;
				}
				run_len++;
			}
			if (run.resize(run_len + 1) != OK) {
				return ERR_OUT_OF_MEMORY;
			}
			memcpy(run.ptrw(), src + index, run_len);
			run.ptrw()[run_len] = 0;
			char *end;
			number = built_in_strtod<char>(run.ptr(), &end);
			index += int(end - run.ptr());
		} else {
			digits[count] = 0;
			char *end;
			number = built_in_strtod<char>(digits, &end);
			index += int(end - digits);
		}
	}
	if (VariantInternal::holds_plain(r_value)) {
		VariantInternal::set_real_over_plain(r_value, number);
	} else {
		r_value = number;
	}
	return OK;
}

// A word where a value stands: one of the three the format knows, read
// straight from the source.
template <class C>
Error JSON::Reader<C>::read_word(Variant &r_value) {
	int start = index;
	while (index < len && ((src[index] >= 'A' && src[index] <= 'Z') || (src[index] >= 'a' && src[index] <= 'z'))) {
		index++;
	}
	const C *word = src + start;
	const int word_len = index - start;
	const bool is_true = word_len == 4 && word[0] == 't' && word[1] == 'r' && word[2] == 'u' && word[3] == 'e';
	if (is_true || (word_len == 5 && word[0] == 'f' && word[1] == 'a' && word[2] == 'l' && word[3] == 's' && word[4] == 'e')) {
		if (VariantInternal::holds_plain(r_value)) {
			VariantInternal::set_bool_over_plain(r_value, is_true);
		} else {
			r_value = is_true;
		}
	} else if (word_len == 4 && word[0] == 'n' && word[1] == 'u' && word[2] == 'l' && word[3] == 'l') {
		r_value = Variant();
	} else {
		err = "Expected 'true','false' or 'null', got '" + make_string(word, word_len) + "'.";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// With p_defer, a string, number or word is only recognised, left where it
// starts, and parse_value reads it straight into its place; otherwise it is
// read into the token.
template <class C>
Error JSON::Reader<C>::get_token(Token &r_token, bool p_defer) {
	while (len > 0) {
		int width;
		CharType c = at(index, width);
		switch (c) {
			case '\n': {
				line++;
				index += width;
				break;
			}
			case 0: {
				r_token.type = TK_EOF;
				return OK;
			}
			case '{': {
				r_token.type = TK_CURLY_BRACKET_OPEN;
				index++;
				return OK;
			}
			case '}': {
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				index++;
				return OK;
			}
			case '[': {
				r_token.type = TK_BRACKET_OPEN;
				index++;
				return OK;
			}
			case ']': {
				r_token.type = TK_BRACKET_CLOSE;
				index++;
				return OK;
			}
			case ':': {
				r_token.type = TK_COLON;
				index++;
				return OK;
			}
			case ',': {
				r_token.type = TK_COMMA;
				index++;
				return OK;
			}
			case '"': {
				r_token.type = TK_STRING;
				r_token.deferred = p_defer;
				return p_defer ? OK : read_string(r_token.value);
			}
			default: {
				if (c <= 32) {
					index += width;
					break;
				}

				if (c == '-' || (c >= '0' && c <= '9')) {
					r_token.type = TK_NUMBER;
					r_token.deferred = p_defer;
					return p_defer ? OK : read_number(r_token.value);
				}

				if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
					r_token.type = TK_IDENTIFIER;
					r_token.deferred = p_defer;
					if (p_defer) {
						return OK;
					}
					int start = index;
					while (index < len && ((src[index] >= 'A' && src[index] <= 'Z') || (src[index] >= 'a' && src[index] <= 'z'))) {
						index++;
					}
					r_token.value = make_string(src + start, index - start);
					return OK;
				}

				err = "Unexpected character.";
				return ERR_PARSE_ERROR;
			}
		}
	}

	return ERR_PARSE_ERROR;
}

template <class C>
Error JSON::Reader<C>::parse_value(Variant &r_value, Token &p_token, int p_depth) {
	if (p_token.type == TK_CURLY_BRACKET_OPEN || p_token.type == TK_BRACKET_OPEN) {
		if (p_depth >= JSON_MAX_DEPTH) {
			err = "Too many nested arrays and objects";
			return ERR_PARSE_ERROR;
		}
	}

	if (p_token.type == TK_CURLY_BRACKET_OPEN) {
		return parse_object(r_value, p_depth + 1);
	} else if (p_token.type == TK_BRACKET_OPEN) {
		return parse_array(r_value, p_depth + 1);
	} else if (p_token.type == TK_IDENTIFIER && p_token.deferred) {
		return read_word(r_value);
	} else if (p_token.type == TK_STRING && p_token.deferred) {
		return read_string(r_value);
	} else if (p_token.type == TK_NUMBER && p_token.deferred) {
		return read_number(r_value);
	} else if (p_token.type == TK_IDENTIFIER) {
		const String id = p_token.value;
		if (id == "true") {
			r_value = true;
		} else if (id == "false") {
			r_value = false;
		} else if (id == "null") {
			r_value = Variant();
		} else {
			err = "Expected 'true','false' or 'null', got '" + id + "'.";
			return ERR_PARSE_ERROR;
		}
		return OK;
	} else if (p_token.type == TK_NUMBER || p_token.type == TK_STRING) {
		r_value = p_token.value;
		return OK;
	} else {
		err = "Expected value, got " + String(tk_name[p_token.type]) + ".";
		return ERR_PARSE_ERROR;
	}
}

// The value that starts with p_token, read onto the top of the stack.
template <class C>
Error JSON::Reader<C>::parse_stacked_value(Token &p_token, int p_depth) {
	if (p_token.type == TK_BRACKET_OPEN || p_token.type == TK_CURLY_BRACKET_OPEN) {
		// A container gathers its own values above the ones before it: it
		// is read aside and moved on top when whole.
		Variant value;
		Error error = parse_value(value, p_token, p_depth);
		if (error) {
			return error;
		}
		Variant *slot = stack_push();
		if (!slot) {
			return ERR_OUT_OF_MEMORY;
		}
		VariantInternal::move_over(*slot, value);
		return OK;
	}
	Variant *slot = stack_push();
	if (!slot) {
		return ERR_OUT_OF_MEMORY;
	}
	if (p_token.deferred) {
		switch (p_token.type) {
			case TK_STRING:
				return read_string(*slot);
			case TK_NUMBER:
				return read_number(*slot);
			case TK_IDENTIFIER:
				return read_word(*slot);
			default:
				break;
		}
	}
	return parse_value(*slot, p_token, p_depth);
}

// r_value is nil and stays so unless the whole array reads.
template <class C>
Error JSON::Reader<C>::parse_array(Variant &r_value, int p_depth) {
	Token token;
	bool need_comma = false;
	const int base = stack_len;

	while (index < len) {
		// After a value only ',' or ']' may follow: anything else is read
		// whole first, so its own fault is the one reported.
		Error error = get_token(token, !need_comma);
		if (error != OK) {
			return error;
		}

		if (token.type == TK_BRACKET_CLOSE) {
			Array &array = VariantInternal::emplace_over_nil<Array>(r_value, Variant::ARRAY, [] { return Array(); });
			const int count = stack_len - base;
			if (count) {
				if (array.resize(count) != OK) {
					return ERR_OUT_OF_MEMORY;
				}
				// The new elements are nils, which own nothing: the gathered
				// values' bytes go over them and leave the stack.
				memcpy(static_cast<void *>(array.ptrw()), static_cast<const void *>(stack + base), sizeof(Variant) * (size_t)count);
				stack_len = base;
			}
			return OK;
		}

		if (need_comma) {
			if (token.type != TK_COMMA) {
				err = "Expected ','";
				return ERR_PARSE_ERROR;
			} else {
				need_comma = false;
				continue;
			}
		}

		error = parse_stacked_value(token, p_depth);
		if (error) {
			return error;
		}
		need_comma = true;
	}

	return ERR_PARSE_ERROR;
}

// r_value is nil and stays so unless the whole object reads.
template <class C>
Error JSON::Reader<C>::parse_object(Variant &r_value, int p_depth) {
	bool at_key = true;
	Token token;
	bool need_comma = false;
	const int base = stack_len;

	while (index < len) {
		if (at_key) {
			// A key is read straight onto the stack; after a value, whatever
			// stands in the place of ',' or '}' is read whole first, so its
			// own fault is the one reported.
			Error error = get_token(token, !need_comma);
			if (error != OK) {
				return error;
			}

			if (token.type == TK_CURLY_BRACKET_CLOSE) {
				const int count = stack_len - base;
				Dictionary &object = VariantInternal::emplace_over_nil<Dictionary>(r_value, Variant::DICTIONARY, [count] { return Dictionary::make_with_room(count / 2); });
				// A repeated key keeps its first place and takes its last
				// value, as setting the pairs in turn does.
				for (int i = base; i < stack_len; i += 2) {
					object.set_moved(static_cast<Variant &&>(stack[i]), static_cast<Variant &&>(stack[i + 1]));
					// The value is nil now; the key too unless it was there.
					stack[i].~Variant();
				}
				stack_len = base;
				return OK;
			}

			if (need_comma) {
				if (token.type != TK_COMMA) {
					err = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				} else {
					need_comma = false;
					continue;
				}
			}

			if (token.type != TK_STRING) {
				err = "Expected key";
				return ERR_PARSE_ERROR;
			}
			Variant *key = stack_push();
			if (!key) {
				return ERR_OUT_OF_MEMORY;
			}
			error = read_string(*key, true);
			if (error != OK) {
				return error;
			}

			error = get_token(token);
			if (error != OK) {
				return error;
			}
			if (token.type != TK_COLON) {
				err = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
		} else {
			Error error = get_token(token, true);
			if (error != OK) {
				return error;
			}
			error = parse_stacked_value(token, p_depth);
			if (error != OK) {
				return error;
			}
			need_comma = true;
			at_key = true;
		}
	}

	return ERR_PARSE_ERROR;
}

namespace {

// rtos(p_value) (six decimals, trailing zeros and a bare point trimmed) into
// r_buf, which holds 32 bytes; -1 when the value needs the general formatter.
// Below 8e6 the product with a million is within 2^-10 of the exact one, so
// it rounds as the exact value does unless that sits within 2^-8 of a half:
// those, like large, infinite and not-a-number values, go the general way.
int json_format_real(double p_value, char *r_buf) {
	double magnitude = std::fabs(p_value);
	if (!(magnitude < 8.0e6)) {
		return -1;
	}
	double scaled = magnitude * 1.0e6;
	double whole = std::floor(scaled);
	double fraction = scaled - whole;
	if (std::fabs(fraction - 0.5) < 1.0 / 256) {
		return -1;
	}
	uint64_t units = (uint64_t)whole + (fraction > 0.5 ? 1 : 0);
	uint64_t integer = units / 1000000;
	uint32_t decimals = (uint32_t)(units % 1000000);

	char digits[24];
	int count = 0;
	do {
		digits[count++] = (char)('0' + integer % 10);
		integer /= 10;
	} while (integer);

	int len = 0;
	if (std::signbit(p_value)) {
		r_buf[len++] = '-'; // Also a negative value that rounds to zero.
	}
	while (count) {
		r_buf[len++] = digits[--count];
	}
	if (decimals) {
		r_buf[len++] = '.';
		for (uint32_t unit = 100000; unit && decimals; unit /= 10) {
			r_buf[len++] = (char)('0' + decimals / unit);
			decimals %= unit;
		}
	}
	return len;
}

// itos(p_value) into r_buf, which holds 24 bytes.
int json_format_int(int64_t p_value, char *r_buf) {
	uint64_t magnitude = p_value < 0 ? 0 - (uint64_t)p_value : (uint64_t)p_value;
	char digits[24];
	int count = 0;
	do {
		digits[count++] = (char)('0' + magnitude % 10);
		magnitude /= 10;
	} while (magnitude);
	int len = 0;
	if (p_value < 0) {
		r_buf[len++] = '-';
	}
	while (count) {
		r_buf[len++] = digits[--count];
	}
	return len;
}

// The escape a character is printed with, or null when it is written as it
// is: the other control characters among them. String::json_escape's, but
// for the two it would make unreadable: a raw NUL ends the reader's string
// ("Unterminated String") and the reader takes \v for the letter v, so a
// document holding either would not read back as it was.
_FORCE_INLINE_ const char *json_escape_of(CharType p_char) {
	switch (p_char) {
		case 0:
			return "\\u0000";
		case '\\':
			return "\\\\";
		case '"':
			return "\\\"";
		case '\b':
			return "\\b";
		case '\f':
			return "\\f";
		case '\n':
			return "\\n";
		case '\r':
			return "\\r";
		case '\t':
			return "\\t";
		case '\v':
			return "\\u000b";
		default:
			return nullptr;
	}
}

} // namespace

// One print into one growing buffer: a String's characters or, for
// print_utf8, UTF-8 bytes encoded as String::utf8 encodes the same text
// (a high surrogate followed by a low one is one character, any other
// surrogate or value past U+10FFFF is U+FFFD).
template <class S>
class JSON::Writer {
	typedef typename std::remove_reference<decltype(*std::declval<S &>().ptrw())>::type C;
	static constexpr bool UTF8 = std::is_same<C, char>::value;
	// The first block; it doubles from there.
	static constexpr int INITIAL_CAPACITY = 256;

	S out;
	C *buf = nullptr;
	int pos = 0;
	int cap = 0;
	bool failed = false;
	// UTF-8 only: a high surrogate waiting for the character after it.
	uint32_t pending_high = 0;

	const String &indent;
	const bool pretty;
	const bool sort_keys;
	// Once a value was cut at the depth limit, the rest of the walk cuts every
	// container at once, so a container that holds itself several times
	// cannot make the walk explode.
	bool exceeded = false;

	_NO_INLINE_ bool grow(int p_more) {
		int64_t want = (int64_t)pos + p_more;
		int64_t new_cap = cap < INITIAL_CAPACITY ? INITIAL_CAPACITY : cap;
		while (new_cap < want) {
			new_cap *= 2;
		}
		if (new_cap >= INT32_MAX || out.resize((int)new_cap) != OK) {
			failed = true;
			return false;
		}
		buf = out.ptrw();
		cap = (int)new_cap;
		return true;
	}

	_FORCE_INLINE_ bool reserve(int p_more) {
		return likely(pos + p_more <= cap) || (!failed && grow(p_more));
	}

	_FORCE_INLINE_ void put_ascii(const char *p_text, int p_len) {
		if (UTF8 && unlikely(pending_high)) {
			flush_pending();
		}
		if (!reserve(p_len)) {
			return;
		}
		for (int i = 0; i < p_len; i++) {
			buf[pos + i] = (C)p_text[i];
		}
		pos += p_len;
	}

	_FORCE_INLINE_ void put_ascii(const char *p_text) {
		put_ascii(p_text, (int)strlen(p_text));
	}

	void flush_pending() {
		pending_high = 0;
		put_code_point(Utf16Joiner::REPLACEMENT);
	}

	void put_code_point(uint32_t p_code_point) {
		if (!reserve(4)) {
			return;
		}
		if (p_code_point < 0x80) {
			buf[pos++] = (C)p_code_point;
		} else if (p_code_point < 0x800) {
			buf[pos++] = (C)(0xC0 | ((p_code_point >> 6) & 0x1F));
			buf[pos++] = (C)(0x80 | (p_code_point & 0x3F));
		} else if (p_code_point < 0x10000) {
			buf[pos++] = (C)(0xE0 | ((p_code_point >> 12) & 0x0F));
			buf[pos++] = (C)(0x80 | ((p_code_point >> 6) & 0x3F));
			buf[pos++] = (C)(0x80 | (p_code_point & 0x3F));
		} else {
			buf[pos++] = (C)(0xF0 | ((p_code_point >> 18) & 0x07));
			buf[pos++] = (C)(0x80 | ((p_code_point >> 12) & 0x3F));
			buf[pos++] = (C)(0x80 | ((p_code_point >> 6) & 0x3F));
			buf[pos++] = (C)(0x80 | (p_code_point & 0x3F));
		}
	}

	// One character of text as it stands.
	void put_char(CharType p_char) {
		if (!UTF8) {
			if (reserve(1)) {
				buf[pos++] = (C)p_char;
			}
			return;
		}
		uint32_t c = (uint32_t)p_char;
		if (pending_high) {
			if (Utf16Joiner::is_low_surrogate(c)) {
				uint32_t high = pending_high;
				pending_high = 0;
				put_code_point(Utf16Joiner::join(high, c));
				return;
			}
			flush_pending();
		}
		if (Utf16Joiner::is_high_surrogate(c)) {
			pending_high = c;
		} else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
			put_code_point(Utf16Joiner::REPLACEMENT);
		} else {
			put_code_point(c);
		}
	}

	void put_raw(const String &p_text) {
		const CharType *text = p_text.ptr();
		for (int i = 0; i < p_text.length(); i++) {
			put_char(text[i]);
		}
	}

	// The text between quotes, escaped by json_escape_of.
	void put_quoted(const String &p_text) {
		put_ascii("\"", 1);
		const CharType *text = p_text.ptr();
		const int len = p_text.length();
		for (int i = 0; i < len; i++) {
			CharType c = text[i];
			if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && !(UTF8 && pending_high)) {
				if (likely(reserve(1))) {
					buf[pos++] = (C)c;
				}
				continue;
			}
			if (const char *escape = json_escape_of(c)) {
				put_ascii(escape);
			} else {
				put_char(c);
			}
		}
		put_ascii("\"", 1);
	}

	void put_indent(int p_count) {
		if (!pretty) {
			return;
		}
		for (int i = 0; i < p_count; i++) {
			put_raw(indent);
		}
	}

	void put_real(double p_value) {
		char text[32];
		int len = json_format_real(p_value, text);
		if (len >= 0) {
			put_ascii(text, len);
		} else {
			put_raw(rtos(p_value));
		}
	}

	void put_int(int64_t p_value) {
		char text[24];
		put_ascii(text, json_format_int(p_value, text));
	}

	void put_line_end() {
		if (pretty) {
			put_ascii("\n", 1);
		}
	}

public:
	Writer(const String &p_indent, bool p_sort_keys) :
			indent(p_indent), pretty(!p_indent.empty()), sort_keys(p_sort_keys) {}

	void value(const Variant &p_var, int p_cur_indent) {
		switch (p_var.get_type()) {
			case Variant::NIL:
				put_ascii("null", 4);
				return;
			case Variant::BOOL:
				put_ascii(p_var.operator bool() ? "true" : "false");
				return;
			case Variant::INT:
				put_int(p_var);
				return;
			case Variant::REAL:
				put_real(p_var);
				return;
			case Variant::POOL_INT_ARRAY:
			case Variant::POOL_REAL_ARRAY:
			case Variant::POOL_STRING_ARRAY:
			case Variant::ARRAY:
			case Variant::DICTIONARY:
				break;
			case Variant::STRING:
				put_quoted(VariantInternal::get<String>(p_var));
				return;
			default:
				put_quoted(String(p_var));
				return;
		}

		if (exceeded || p_cur_indent >= JSON_MAX_DEPTH) {
			if (!exceeded) {
				REPORT_ERROR("JSON::print: values nest deeper than the limit (or hold themselves); the rest prints as null.");
				exceeded = true;
			}
			put_ascii("null", 4);
			return;
		}

		if (p_var.get_type() == Variant::DICTIONARY) {
			put_ascii("{", 1);
			put_line_end();
			// Printing runs no script (an object prints as its class and
			// id), so the containers stay as they are while they are walked.
			const Dictionary &d = VariantInternal::get<Dictionary>(p_var);
			if (sort_keys) {
				List<Variant> keys;
				d.get_key_list(&keys);
				keys.sort();
				for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
					entry(E->get(), *d.getptr(E->get()), p_cur_indent + 1, E == keys.front());
				}
			} else {
				// In the dictionary's order, straight from its entries.
				EntryWalk walk = { this, p_cur_indent + 1, true };
				d.for_each(put_walked_entry, &walk);
			}
			put_line_end();
			put_indent(p_cur_indent);
			put_ascii("}", 1);
			return;
		}

		put_ascii("[", 1);
		put_line_end();
		if (p_var.get_type() == Variant::ARRAY) {
			put_items(VariantInternal::get<Array>(p_var), p_cur_indent + 1);
		} else {
			put_items(Array(p_var), p_cur_indent + 1);
		}
		put_line_end();
		put_indent(p_cur_indent);
		put_ascii("]", 1);
	}

	void put_items(const Array &p_array, int p_indent) {
		const int size = p_array.size();
		for (int i = 0; i < size; i++) {
			if (i > 0) {
				put_ascii(",", 1);
				put_line_end();
			}
			put_indent(p_indent);
			value(p_array[i], p_indent);
		}
	}

	// One "key": value pair of an object, after a comma unless it is the first.
	void entry(const Variant &p_key, const Variant &p_value, int p_indent, bool p_first) {
		if (!p_first) {
			put_ascii(",", 1);
			put_line_end();
		}
		put_indent(p_indent);
		if (p_key.get_type() == Variant::STRING) {
			put_quoted(VariantInternal::get<String>(p_key));
		} else {
			put_quoted(String(p_key));
		}
		put_ascii(pretty ? ": " : ":");
		value(p_value, p_indent);
	}

	struct EntryWalk {
		Writer *writer;
		int indent;
		bool first;
	};

	static void put_walked_entry(void *p_data, const Variant &p_key, const Variant &p_value) {
		EntryWalk &walk = *static_cast<EntryWalk *>(p_data);
		walk.writer->entry(p_key, p_value, walk.indent, walk.first);
		walk.first = false;
	}

	S finish() {
		if (UTF8 && pending_high) {
			flush_pending();
		}
		if (failed || pos == 0 || !reserve(1)) {
			return S();
		}
		buf[pos] = 0;
		out.resize_shrink(pos + 1);
		return out;
	}
};

String JSON::print(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	Writer<String> writer(p_indent, p_sort_keys);
	writer.value(p_var, 0);
	return writer.finish();
}

CharString JSON::print_utf8(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	Writer<CharString> writer(p_indent, p_sort_keys);
	writer.value(p_var, 0);
	return writer.finish();
}


Error JSON::parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	r_err_line = 0;
	Reader<CharType> reader(p_json.ptr(), p_json.length(), r_err_line, r_err_str);
	return reader.parse(r_ret);
}

Error JSON::parse_utf8(const char *p_utf8, int p_len, Variant &r_ret, String &r_err_str, int &r_err_line) {
	r_err_line = 0;
	if (!p_utf8) {
		return parse(String(), r_ret, r_err_str, r_err_line);
	}
	const uint8_t *src = (const uint8_t *)p_utf8;
	int len = p_len < 0 ? (int)strlen(p_utf8) : p_len;
	// A byte-order mark is no part of the text.
	if (len >= 3 && src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF) {
		src += 3;
		len -= 3;
	}
	int text_len;
	if (!json_utf8_valid(src, len, text_len)) {
		// The decoder reports the fault, and the text reads as empty.
		return parse(String::utf8(p_utf8, p_len), r_ret, r_err_str, r_err_line);
	}
	Reader<uint8_t> reader(src, text_len, r_err_line, r_err_str);
	return reader.parse(r_ret);
}
