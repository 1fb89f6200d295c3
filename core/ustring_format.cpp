// Template filling (format), printf-style formatting (sprintf), bigram
// similarity and interface-text translation (RTR).
//
// format and sprintf read their values through StringFormatEntry and
// StringFormatArgs, so the formatting itself depends on strings alone; thin
// Variant, Array and Dictionary front ends sit at the end of this file.

#include "core/ustring.h"

#include "core/error_macros.h"
#include "core/string_format_args.h"
#include "core/string_name.h"
#include "core/translation.h"

// A text enclosed in double quotes loses them; a lone double quote becomes empty.
static String _ustring_strip_quotes(const String &p_text) {
	const int len = p_text.length();
	if (len > 0 && p_text[0] == '"' && p_text[len - 1] == '"') {
		return p_text.substr(1, len - 2);
	}
	return p_text;
}

String String::format_entries(const Vector<StringFormatEntry> &p_entries, const String &p_placeholder) const {
	// The values are put in one after another, each into the text the ones
	// before it left, so a value holding placeholder text is filled by the
	// values after it: "{0}" with "{1}" and "x" gives "x".
	const bool has_key_marker = p_placeholder.find("_") != -1;
	String result = *this;
	for (int i = 0; i < p_entries.size(); i++) {
		const StringFormatEntry &e = p_entries[i];
		const String value = _ustring_strip_quotes(e.value);
		if (e.positional && !has_key_marker) {
			// Without a key marker a value takes the first free placeholder.
			if (!p_placeholder.empty()) {
				result = result.replace_first(p_placeholder, value);
			}
			continue;
		}
		const String placeholder = p_placeholder.replace("_", _ustring_strip_quotes(e.key));
		if (!placeholder.empty()) {
			result = result.replace(placeholder, value);
		}
	}
	return result;
}

// Widths and precisions come from scripts; past this many characters they are
// clamped, so that a format such as "%999999999999d" neither overflows while
// its digits are read nor asks for gigabytes of padding.
static const int SPRINTF_MAX_FIELD = 1 << 20;

// The decimals of "%f" when the directive gives no precision, as in C.
static const int SPRINTF_DEFAULT_DECIMALS = 6;

static inline int _ustring_add_digit(int p_value, int p_digit) {
	const int v = p_value * 10 + p_digit;
	return v > SPRINTF_MAX_FIELD ? SPRINTF_MAX_FIELD : v;
}

namespace {

// The text sprintf builds. Most results are short: they are written into a
// buffer on the stack and copied into their string once, so a directive
// costs no string of its own; longer ones spill into a string that grows by
// doubling.
class SprintfOutput {
	// Enough for the formats of game text and log lines; past it the output
	// spills, so this only decides how often a long result is copied.
	static const int LOCAL_CHARS = 256;
	CharType local[LOCAL_CHARS];
	int count = 0;
	// Where the text goes: the caller's result itself, so that it is not
	// copied again on the way out.
	String &text;

	void _flush() {
		const int old = text.length();
		if (text.resize(old + count + 1) != OK) {
			count = 0;
			return;
		}
		CharType *dst = text.ptrw();
		memcpy(dst + old, local, count * sizeof(CharType));
		dst[old + count] = 0;
		count = 0;
	}

public:
	explicit SprintfOutput(String &r_text) :
			text(r_text) {}

	_FORCE_INLINE_ void put(CharType p_char) {
		if (unlikely(count == LOCAL_CHARS)) {
			_flush();
		}
		local[count++] = p_char;
	}
	void append(const CharType *p_chars, int p_length) {
		while (p_length > 0) {
			if (count == LOCAL_CHARS) {
				_flush();
			}
			const int n = MIN(p_length, LOCAL_CHARS - count);
			memcpy(local + count, p_chars, n * sizeof(CharType));
			count += n;
			p_chars += n;
			p_length -= n;
		}
	}
	void append(const String &p_text) { append(p_text.ptr(), p_text.length()); }
	void fill(CharType p_char, int p_count) {
		for (int i = 0; i < p_count; i++) {
			put(p_char);
		}
	}
	// p_text padded with spaces to p_width characters, on the right when
	// p_left_justified.
	void append_padded(const String &p_text, int p_width, bool p_left_justified) {
		const int padding = p_width - p_text.length();
		if (!p_left_justified) {
			fill(' ', padding);
		}
		append(p_text);
		if (p_left_justified) {
			fill(' ', padding);
		}
	}
	// Writes what is still on the stack into the text.
	void finish() {
		if (count > 0) {
			_flush();
		}
	}
};

} // namespace

// Formats p_format into r_output; null, or the reason the format failed.
static const char *_sprintf_run(const CharType *p_format, const StringFormatArgs &p_args, SprintfOutput &r_output) {
	const CharType *self = p_format;
	bool in_format = false;
	int value_index = 0;
	int min_chars = 0;
	int min_decimals = 0;
	bool in_decimals = false;
	bool pad_with_zeroes = false;
	bool left_justified = false;
	bool show_sign = false;

	while (*self) {
		if (!in_format) {
			// Plain text up to the next directive goes over in one piece.
			const CharType *run = self;
			while (*self && *self != '%') {
				self++;
			}
			r_output.append(run, int(self - run));
			if (*self == '%') {
				in_format = true;
				min_chars = 0;
				min_decimals = SPRINTF_DEFAULT_DECIMALS;
				pad_with_zeroes = false;
				left_justified = false;
				show_sign = false;
				in_decimals = false;
				self++;
			}
			continue;
		}

		const CharType c = *self++;
		switch (c) {
			case '%': {
				r_output.put('%');
				in_format = false;
				break;
			}
			case 'd':
			case 'o':
			case 'x':
			case 'X': {
				if (value_index >= p_args.size()) {
					return "not enough arguments for format string";
				}
				if (!p_args.is_number(value_index)) {
					return "a number is required";
				}
				const int64_t value = p_args.get_int(value_index);
				const int base = c == 'd' ? 10 : (c == 'o' ? 8 : 16);
				const CharType ten = c == 'X' ? 'A' : 'a';
				// The magnitude as unsigned, so the most negative value has one too.
				uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
				// 22 octal digits hold any 64-bit magnitude.
				CharType digits[24];
				int first = 24;
				if (base == 10) {
					// Decimal, the common case: a constant divisor is a
					// multiply, and two digits go per step.
					while (magnitude >= 100) {
						const int pair = int(magnitude % 100);
						magnitude /= 100;
						digits[--first] = CharType('0' + pair % 10);
						digits[--first] = CharType('0' + pair / 10);
					}
					if (magnitude >= 10) {
						digits[--first] = CharType('0' + int(magnitude % 10));
						magnitude /= 10;
					}
					digits[--first] = CharType('0' + int(magnitude));
				} else {
					do {
						const int digit = int(magnitude % (uint64_t)base);
						digits[--first] = digit >= 10 ? CharType(ten + (digit - 10)) : CharType('0' + digit);
						magnitude /= (uint64_t)base;
					} while (magnitude);
				}
				const int number_len = 24 - first;
				const int padding = min_chars - number_len;
				const bool has_sign = value < 0 || show_sign;
				const CharType sign = value < 0 ? '-' : '+';

				// The sign is not counted in the width. Left justification
				// wins over zero fill: zeros after the digits would change
				// the number.
				if (left_justified || pad_with_zeroes) {
					if (has_sign) {
						r_output.put(sign);
					}
					if (!left_justified) {
						r_output.fill('0', padding);
					}
					r_output.append(digits + first, number_len);
					if (left_justified) {
						r_output.fill(' ', padding);
					}
				} else {
					r_output.fill(' ', padding);
					if (has_sign) {
						r_output.put(sign);
					}
					r_output.append(digits + first, number_len);
				}
				++value_index;
				in_format = false;
				break;
			}
			case 'f': {
				if (value_index >= p_args.size()) {
					return "not enough arguments for format string";
				}
				if (!p_args.is_number(value_index)) {
					return "a number is required";
				}
				const double value = p_args.get_float(value_index);
				String str = String::num(value, min_decimals);
				// num trims trailing zeros; the directive asks for exactly this many.
				str = str.pad_decimals(min_decimals);
				if (show_sign && !str.begins_with("-")) {
					str = str.insert(0, "+");
				}
				r_output.append_padded(str, min_chars, left_justified);
				++value_index;
				in_format = false;
				break;
			}
			case 's': {
				if (value_index >= p_args.size()) {
					return "not enough arguments for format string";
				}
				const String *held = p_args.get_string(value_index);
				if (held) {
					r_output.append_padded(*held, min_chars, left_justified);
				} else {
					r_output.append_padded(p_args.get_text(value_index), min_chars, left_justified);
				}
				++value_index;
				in_format = false;
				break;
			}
			case 'c': {
				if (value_index >= p_args.size()) {
					return "not enough arguments for format string";
				}
				String str;
				if (p_args.is_number(value_index)) {
					const int64_t value = p_args.get_int(value_index);
					if (value < 0) {
						return "unsigned byte integer is lower than maximum";
					} else if (value > 255) {
						return "unsigned byte integer is greater than maximum";
					}
					str = String::chr((CharType)value);
				} else if (p_args.is_string(value_index)) {
					str = p_args.get_text(value_index);
					if (str.length() != 1) {
						return "%c requires number or single-character string";
					}
				} else {
					return "%c requires number or single-character string";
				}
				r_output.append_padded(str, min_chars, left_justified);
				++value_index;
				in_format = false;
				break;
			}
			case '-': {
				left_justified = true;
				break;
			}
			case '+': {
				show_sign = true;
				break;
			}
			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9': {
				const int n = c - '0';
				if (in_decimals) {
					min_decimals = _ustring_add_digit(min_decimals, n);
				} else if (c == '0' && min_chars == 0) {
					pad_with_zeroes = true;
				} else {
					min_chars = _ustring_add_digit(min_chars, n);
				}
				break;
			}
			case '.': {
				if (in_decimals) {
					return "too many decimal points in format";
				}
				in_decimals = true;
				min_decimals = 0;
				break;
			}
			case '*': {
				if (value_index >= p_args.size()) {
					return "not enough arguments for format string";
				}
				if (!p_args.is_number(value_index)) {
					return "* wants number";
				}
				// A negative width means no padding; a negative precision is
				// taken as if none was given (the default decimals), as C's
				// printf does, rather than dropping the decimals unrounded.
				int64_t size = p_args.get_int(value_index);
				size = size > SPRINTF_MAX_FIELD ? SPRINTF_MAX_FIELD : size;
				if (in_decimals) {
					min_decimals = size < 0 ? SPRINTF_DEFAULT_DECIMALS : (int)size;
				} else {
					min_chars = size < 0 ? 0 : (int)size;
				}
				++value_index;
				break;
			}
			default: {
				return "unsupported format character";
			}
		}
	}

	if (in_format) {
		return "incomplete format";
	}
	if (value_index != p_args.size()) {
		return "not all arguments converted during string formatting";
	}
	return nullptr;
}

String String::sprintf_args(const StringFormatArgs &p_args, bool *r_error) const {
	// One named result on every road, built where the caller wants it.
	String result;
	const char *failure;
	{
		SprintfOutput formatted(result);
		failure = _sprintf_run(c_str(), p_args, formatted);
		formatted.finish();
	}
	*r_error = failure != nullptr;
	if (failure) {
		result = failure;
	}
	return result;
}

Vector<String> String::bigrams() const {
	const int n_pairs = length() - 1;
	Vector<String> b;
	if (n_pairs <= 0) {
		return b;
	}
	FAIL_IF_V(b.resize(n_pairs) != OK, Vector<String>());
	String *w = b.ptrw();
	for (int i = 0; i < n_pairs; i++) {
		w[i] = substr(i, 2);
	}
	return b;
}

float String::similarity(const String &p_string) const {
	if (operator==(p_string)) {
		return 1.0f;
	}
	if (length() < 2 || p_string.length() < 2) {
		return 0.0f;
	}

	const Vector<String> src_bigrams = bigrams();
	const Vector<String> tgt_bigrams = p_string.bigrams();
	const int src_size = src_bigrams.size();
	const int tgt_size = tgt_bigrams.size();

	// The other text's pairs are never used up: each pair of this text that
	// occurs there counts, however often it repeats, so a text that repeats
	// a pair can score above 1 ("aaa" against "aa" gives 4/3).
	int sum = 0;
	for (int i = 0; i < src_size; i++) {
		if (tgt_bigrams.find(src_bigrams[i]) >= 0) {
			sum++;
		}
	}
	return (2.0f * sum) / (src_size + tgt_size);
}

// The front ends over the value layer.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/variant.h"
#include "core/variant_format_args.h"
#include "core/variant_internal.h"

namespace {
// Reads the elements straight from the array's storage: a directive asks
// several questions of each value, and numbers and strings (what formats
// nearly always get) are answered without a call out per question. Only the
// text of other values can run script code that changes the array, so the
// view is taken again after each such conversion.
class ArrayFormatSource {
	const Array *values;
	const Variant *elements = nullptr;
	int count = 0;

public:
	explicit ArrayFormatSource(const Array &p_values) :
			values(&p_values) { refresh(); }

	int size() const { return count; }
	const Variant &at(int p_index) const { return elements[p_index]; }
	void refresh() {
		count = values->size();
		elements = count > 0 ? &(*values)[0] : nullptr;
	}
};
} // namespace

String String::format(const Variant &p_values, const String &p_placeholder) const {
	Vector<StringFormatEntry> entries;
	if (p_values.get_type() == Variant::ARRAY) {
		const Array values = p_values;
		for (int i = 0; i < values.size(); i++) {
			StringFormatEntry e;
			if (values[i].get_type() == Variant::ARRAY) {
				const Array pair = values[i];
				if (pair.size() != 2) {
					REPORT_ERROR(String("STRING.format Inner Array size != 2 "));
					continue;
				}
				e.key = pair[0];
				e.value = pair[1];
			} else {
				e.key = itos(i);
				e.value = values[i];
				e.positional = true;
			}
			entries.push_back(e);
		}
	} else if (p_values.get_type() == Variant::DICTIONARY) {
		const Dictionary d = p_values;
		// Each value with its key, never looked up again: a key changed
		// since it went in is no longer found, and the look-up inserted it.
		const Array keys = d.keys();
		const Array values = d.values();
		for (int i = 0; i < keys.size(); i++) {
			StringFormatEntry e;
			e.key = keys[i];
			e.value = values[i];
			entries.push_back(e);
		}
	} else {
		REPORT_ERROR("Invalid type: use Array or Dictionary.");
		return *this;
	}
	return format_entries(entries, p_placeholder);
}

String String::sprintf(const Array &p_values, bool *r_error) const {
	return sprintf_args(VariantFormatArgs<ArrayFormatSource>(ArrayFormatSource(p_values)), r_error);
}

// Interface texts: the tool translation first, then the game's translations;
// before the translation server exists every text is its own translation.
String RTR(const String &p_text) {
	if (TranslationServer::get_singleton()) {
		const String rtr = TranslationServer::get_singleton()->tool_translate(p_text);
		if (rtr == String() || rtr == p_text) {
			return TranslationServer::get_singleton()->translate(p_text);
		}
		return rtr;
	}
	return p_text;
}
