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
	// All placeholders are filled in one pass over the template, so a value
	// that itself contains placeholder text is inserted as it is and never
	// substituted again.
	struct Slot {
		String placeholder;
		String value;
		bool once = false; // filled at its first free occurrence only
		bool used = false;
	};
	const bool has_key_marker = p_placeholder.find("_") != -1;
	Vector<Slot> slots;
	for (int i = 0; i < p_entries.size(); i++) {
		const StringFormatEntry &e = p_entries[i];
		Slot slot;
		slot.value = _ustring_strip_quotes(e.value);
		if (e.positional && !has_key_marker) {
			slot.placeholder = p_placeholder;
			slot.once = true;
		} else {
			slot.placeholder = p_placeholder.replace("_", _ustring_strip_quotes(e.key));
		}
		if (!slot.placeholder.empty()) {
			slots.push_back(slot);
		}
	}
	if (slots.empty()) {
		return *this;
	}

	const int len = length();
	const wchar_t *src = c_str();
	String out;
	int copied_to = 0;
	int i = 0;
	while (i < len) {
		int matched = -1;
		// Values are tried in their order: the first that fits here wins, as
		// it would if the values were substituted one after another.
		for (int s = 0; s < slots.size(); s++) {
			const Slot &slot = slots[s];
			if (slot.used) {
				continue;
			}
			const int plen = slot.placeholder.length();
			if (plen > len - i) {
				continue;
			}
			const wchar_t *p = slot.placeholder.c_str();
			bool same = true;
			for (int k = 0; k < plen; k++) {
				if (src[i + k] != p[k]) {
					same = false;
					break;
				}
			}
			if (same) {
				matched = s;
				break;
			}
		}
		if (matched < 0) {
			i++;
			continue;
		}
		Slot &slot = slots.ptrw()[matched];
		out += substr(copied_to, i - copied_to);
		out += slot.value;
		i += slot.placeholder.length();
		copied_to = i;
		if (slot.once) {
			slot.used = true;
		}
	}
	if (copied_to == 0) {
		return *this;
	}
	out += substr(copied_to, len - copied_to);
	return out;
}

// Widths and precisions come from scripts; past this many characters they are
// clamped, so that a format such as "%999999999999d" neither overflows while
// its digits are read nor asks for gigabytes of padding.
static const int SPRINTF_MAX_FIELD = 1 << 20;

static inline int _ustring_add_digit(int p_value, int p_digit) {
	const int v = p_value * 10 + p_digit;
	return v > SPRINTF_MAX_FIELD ? SPRINTF_MAX_FIELD : v;
}

String String::sprintf_args(const StringFormatArgs &p_args, bool *r_error) const {
	String formatted;
	const wchar_t *self = c_str();
	bool in_format = false;
	int value_index = 0;
	int min_chars = 0;
	int min_decimals = 0;
	bool in_decimals = false;
	bool pad_with_zeroes = false;
	bool left_justified = false;
	bool show_sign = false;

	*r_error = true;

	for (; *self; self++) {
		const wchar_t c = *self;

		if (!in_format) {
			if (c == '%') {
				in_format = true;
				min_chars = 0;
				min_decimals = 6;
				pad_with_zeroes = false;
				left_justified = false;
				show_sign = false;
				in_decimals = false;
			} else {
				formatted += c;
			}
			continue;
		}

		switch (c) {
			case '%': {
				formatted += "%";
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
				int base = 16;
				bool capitalize = false;
				switch (c) {
					case 'd':
						base = 10;
						break;
					case 'o':
						base = 8;
						break;
					case 'x':
						break;
					case 'X':
						capitalize = true;
						break;
				}
				// The magnitude as unsigned, so the most negative value has one too.
				const uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
				String str = String::num_uint64(magnitude, base, capitalize);
				const int number_len = str.length();

				// Left justification wins over zero fill: zeros after the
				// digits would change the number.
				if (left_justified) {
					str = str.rpad(min_chars, " ");
				} else {
					str = str.lpad(min_chars, pad_with_zeroes ? "0" : " ");
				}

				// The sign is not counted in the width.
				if (value < 0 || show_sign) {
					const String sign = value < 0 ? "-" : "+";
					if (left_justified || pad_with_zeroes) {
						str = sign + str;
					} else {
						str = str.insert(str.length() - number_len, sign);
					}
				}

				formatted += str;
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
				str = left_justified ? str.rpad(min_chars, " ") : str.lpad(min_chars, " ");

				formatted += str;
				++value_index;
				in_format = false;
				break;
			}
			case 's': {
				if (value_index >= p_args.size()) {
					return "not enough arguments for format string";
				}
				String str = p_args.get_text(value_index);
				str = left_justified ? str.rpad(min_chars, " ") : str.lpad(min_chars, " ");

				formatted += str;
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
					str = String::chr((wchar_t)value);
				} else if (p_args.is_string(value_index)) {
					str = p_args.get_text(value_index);
					if (str.length() != 1) {
						return "%c requires number or single-character string";
					}
				} else {
					return "%c requires number or single-character string";
				}
				str = left_justified ? str.rpad(min_chars, " ") : str.lpad(min_chars, " ");

				formatted += str;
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
				// A negative count means none.
				int64_t size = p_args.get_int(value_index);
				size = size < 0 ? 0 : (size > SPRINTF_MAX_FIELD ? SPRINTF_MAX_FIELD : size);
				if (in_decimals) {
					min_decimals = (int)size;
				} else {
					min_chars = (int)size;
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

	*r_error = false;
	return formatted;
}

Vector<String> String::bigrams() const {
	const int n_pairs = length() - 1;
	Vector<String> b;
	if (n_pairs <= 0) {
		return b;
	}
	b.resize(n_pairs);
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
	Vector<String> tgt_bigrams = p_string.bigrams();
	const int src_size = src_bigrams.size();
	const int tgt_size = tgt_bigrams.size();

	// Each pair of the other text matches at most once, so the score stays
	// within 0 to 1 when a text repeats a pair more often than the other.
	int sum = 0;
	for (int i = 0; i < src_size; i++) {
		const int found = tgt_bigrams.find(src_bigrams[i]);
		if (found >= 0) {
			sum++;
			tgt_bigrams.remove(found);
		}
	}
	return (2.0f * sum) / (src_size + tgt_size);
}

// The front ends over the value layer.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/variant.h"

namespace {
class ArrayFormatArgs : public StringFormatArgs {
	const Array &values;

public:
	explicit ArrayFormatArgs(const Array &p_values)
	    : values(p_values) {}

	int size() const override { return values.size(); }
	bool is_number(int p_index) const override {
		const Variant::Type t = values[p_index].get_type();
		return t == Variant::INT || t == Variant::REAL;
	}
	bool is_string(int p_index) const override { return values[p_index].get_type() == Variant::STRING; }
	int64_t get_int(int p_index) const override { return (long long)values[p_index]; }
	double get_float(int p_index) const override { return (double)values[p_index]; }
	String get_text(int p_index) const override { return values[p_index]; }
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
		Dictionary d = p_values;
		List<Variant> keys;
		d.get_key_list(&keys);
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			StringFormatEntry e;
			e.key = E->get();
			e.value = d[E->get()];
			entries.push_back(e);
		}
	} else {
		REPORT_ERROR("Invalid type: use Array or Dictionary.");
		return *this;
	}
	return format_entries(entries, p_placeholder);
}

String String::sprintf(const Array &p_values, bool *r_error) const {
	return sprintf_args(ArrayFormatArgs(p_values), r_error);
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
