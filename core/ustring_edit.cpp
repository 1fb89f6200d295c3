// Cutting, trimming, replacing, padding, quoting and re-casing of String.
// Whenever a result equals the whole string, the string itself is returned so
// that its block is shared instead of copied.

#include "core/ustring.h"

#include <string.h>

// Finds positions in a String and builds results from the pieces between them, mostly cut by
// substr, which clips the count and answers empty for a start outside the text. The replace family
// scans left to right, copying the text before each match and then the new text. capitalize chains
// several steps: camelcase_to_underscore, replace, strip_edges, then slicing. Of the String
// methods here only erase changes the string it is called on. strip_edges, dedent and select_word
// share one test for blanks, codes 0 to 32, which counts NUL as blank.
static inline bool _ustring_edit_is_blank(wchar_t p_char) {
	// Negative codes are raw 8-bit bytes (0x80-0xFF), text rather than blanks.
	return p_char >= 0 && p_char <= 32;
}

String String::substr(int p_from, int p_chars) const {
	const int len = length();
	if (len == 0 || p_from < 0 || p_from >= len || p_chars <= 0) {
		return String();
	}
	// Compared as len - p_from because p_from + p_chars could overflow when a caller passes a huge
	// count to mean "to the end".
	if (p_chars > len - p_from) {
		p_chars = len - p_from;
	}
	if (p_from == 0 && p_chars == len) {
		return *this;
	}
	// Copied by hand rather than through the C-string constructor, which
	// would stop at an embedded NUL character.
	String s;
	// The size includes the terminator, which is written by hand below.
	FAIL_IF_V(s.resize(p_chars + 1) != OK, String());
	wchar_t *w = s.ptrw();
	memcpy(w, c_str() + p_from, p_chars * sizeof(wchar_t));
	w[p_chars] = 0;
	return s;
}

String String::left(int p_pos) const {
	if (p_pos <= 0) {
		return String();
	}
	if (p_pos >= length()) {
		return *this;
	}
	return substr(0, p_pos);
}

// p_pos counts from the start: the result is what follows the first p_pos characters, so "abcdef"
// with 2 gives "cdef".
String String::right(int p_pos) const {
	if (p_pos >= length()) {
		return String();
	}
	if (p_pos <= 0) {
		return *this;
	}
	return substr(p_pos, length() - p_pos);
}

String String::strip_edges(bool p_left, bool p_right) const {
	const int len = length();
	const wchar_t *c = c_str();
	int beg = 0;
	int end = len;
	if (p_left) {
		while (beg < len && _ustring_edit_is_blank(c[beg])) {
			beg++;
		}
	}
	if (p_right) {
		// Stopping at beg keeps the range valid for all-blank text: three spaces give beg = 3 and
		// end = 3, and substr answers an empty string.
		while (end > beg && _ustring_edit_is_blank(c[end - 1])) {
			end--;
		}
	}
	if (beg == 0 && end == len) {
		return *this;
	}
	return substr(beg, end - beg);
}

String String::lstrip(const String &p_chars) const {
	const int len = length();
	int beg = 0;
	const wchar_t *c = c_str();
	// find_char also finds the terminator, so a NUL character is never in the set.
	while (beg < len && c[beg] != 0 && p_chars.find_char(c[beg]) != -1) {
		beg++;
	}
	if (beg == 0) {
		return *this;
	}
	return substr(beg, len - beg);
}

String String::rstrip(const String &p_chars) const {
	const int len = length();
	int end = len;
	const wchar_t *c = c_str();
	while (end > 0 && c[end - 1] != 0 && p_chars.find_char(c[end - 1]) != -1) {
		end--;
	}
	if (end == len) {
		return *this;
	}
	return substr(0, end);
}

// Removes the prefix once at most: "aab" without "a" is "ab", where lstrip would go on to "b".
String String::trim_prefix(const String &p_prefix) const {
	if (!p_prefix.empty() && begins_with(p_prefix)) {
		return substr(p_prefix.length(), length() - p_prefix.length());
	}
	return *this;
}

String String::trim_suffix(const String &p_suffix) const {
	if (!p_suffix.empty() && ends_with(p_suffix)) {
		return substr(0, length() - p_suffix.length());
	}
	return *this;
}

// A negative position leaves the text unchanged, while one past the end appends: "abc" with "x" at
// 99 gives "abcx".
String String::insert(int p_at_pos, const String &p_string) const {
	if (p_at_pos < 0) {
		return *this;
	}
	if (p_at_pos > length()) {
		p_at_pos = length();
	}
	String pre;
	if (p_at_pos > 0) {
		pre = substr(0, p_at_pos);
	}
	String post;
	if (p_at_pos < length()) {
		post = substr(p_at_pos, length() - p_at_pos);
	}
	return pre + p_string + post;
}

void String::erase(int p_pos, int p_chars) {
	// The pieces as left and substr clip them: a negative count goes on
	// from before p_pos, so text there comes twice.
	*this = left(p_pos) + substr(p_pos + p_chars, length() - (p_pos + p_chars));
}

// Shared by replace and replacen: occurrences never overlap and replaced
// text is never searched again.
static String _ustring_replace(const String &p_string, const String &p_key, const String &p_with, bool p_nocase) {
	int search_from = 0;
	int result = 0;
	String new_string;
	while ((result = (p_nocase ? p_string.findn(p_key, search_from) : p_string.find(p_key, search_from))) >= 0) {
		new_string += p_string.substr(search_from, result - search_from);
		new_string += p_with;
		search_from = result + p_key.length();
	}
	// With a non-empty key a match always moves search_from past 0, so 0 here means nothing
	// matched and the block can stay shared.
	if (search_from == 0) {
		return p_string;
	}
	new_string += p_string.substr(search_from, p_string.length() - search_from);
	return new_string;
}

String String::replace(const String &p_key, const String &p_with) const {
	return _ustring_replace(*this, p_key, p_with, false);
}

String String::replacen(const String &p_key, const String &p_with) const {
	return _ustring_replace(*this, p_key, p_with, true);
}

// A null or empty key changes nothing, and a null p_with deletes each match.
String String::replace(const char *p_key, const char *p_with) const {
	if (!p_key || !p_key[0]) {
		return *this;
	}
	const int key_len = (int)strlen(p_key);
	int search_from = 0;
	int result = 0;
	String new_string;
	while ((result = find(p_key, search_from)) >= 0) {
		new_string += substr(search_from, result - search_from);
		if (p_with) {
			new_string += p_with;
		}
		search_from = result + key_len;
	}
	if (search_from == 0) {
		return *this;
	}
	new_string += substr(search_from, length() - search_from);
	return new_string;
}

String String::replace_first(const String &p_key, const String &p_with) const {
	const int pos = find(p_key);
	if (pos >= 0) {
		// The last count is deliberately too large, since substr clips it to the end; a key that
		// ends the text leaves an empty tail.
		return substr(0, pos) + p_with + substr(pos + p_key.length(), length());
	}
	return *this;
}

String String::to_upper() const {
	// Starts shared; the first character that changes makes the copy.
	String upper = *this;
	const int len = length();
	for (int i = 0; i < len; i++) {
		const wchar_t s = upper.get(i);
		const wchar_t t = char_uppercase(s);
		if (s != t) {
			upper.set(i, t);
		}
	}
	return upper;
}

// Shares its block until a character changes, as to_upper does; each character maps to one
// character, so the length stays the same.
String String::to_lower() const {
	String lower = *this;
	const int len = length();
	for (int i = 0; i < len; i++) {
		const wchar_t s = lower.get(i);
		const wchar_t t = char_lowercase(s);
		if (s != t) {
			lower.set(i, t);
		}
	}
	return lower;
}

String String::camelcase_to_underscore(bool lowercase) const {
	const wchar_t *cstr = c_str();
	const int len = length();
	String new_string;
	int start_index = 0;

	// Classes are ASCII only; positions past the terminator belong to none.
	auto at = [&](int i) -> wchar_t { return i <= len ? cstr[i] : 0; };
	auto is_upper = [](wchar_t c) { return c >= 'A' && c <= 'Z'; };
	auto is_lower = [](wchar_t c) { return c >= 'a' && c <= 'z'; };
	auto is_digit = [](wchar_t c) { return c >= '0' && c <= '9'; };

	// Starts at 1 because every rule looks at the previous character. At i == len the terminator
	// matches no rule, so no underscore is added after the text.
	for (int i = 1; i <= len; i++) {
		const wchar_t cur = at(i);
		const wchar_t prev = at(i - 1);
		const wchar_t next = at(i + 1);
		const wchar_t next_next = at(i + 2);

		// A capital after anything but a capital or a digit starts a word: "fooBar" gives
		// "foo_Bar".
		const bool cond_a = is_upper(cur) && !is_upper(prev) && !is_digit(prev);
		// The last capital of a run belongs to the word after it: "HTTPServer" splits at "S" into
		// "HTTP_Server". Two lower-case letters must follow, so "HTTPIs" stays whole.
		const bool cond_b = is_upper(cur) && is_upper(prev) && is_lower(next) && is_lower(next_next);
		// The first digit of a number starts a piece: "node2" gives "node_2".
		const bool cond_c = is_digit(cur) && !is_digit(prev);
		// Text after a number splits off only if its second character is a lower-case letter or a
		// digit, so "node2d" becomes "node_2d" but "2dnode" becomes "2_dnode".
		const bool cond_d = !is_digit(cur) && is_digit(prev) && (is_lower(next) || is_digit(next));

		if (cond_a || cond_b || cond_c || cond_d) {
			new_string += substr(start_index, i - start_index) + "_";
			start_index = i;
		}
	}
	new_string += substr(start_index, len - start_index);
	return lowercase ? new_string.to_lower() : new_string;
}

// "fooBar_baz" becomes "foo_bar_baz", then "foo bar baz", and finally "Foo Bar Baz".
String String::capitalize() const {
	const String aux = camelcase_to_underscore(true).replace("_", " ").strip_edges();
	String cap;
	const int count = aux.get_slice_count(" ");
	for (int i = 0; i < count; i++) {
		String slice = aux.get_slicec(' ', i);
		// Neighbouring underscores leave empty slices; skipping them keeps extra spaces out of the
		// result and avoids setting a character in an empty string.
		if (slice.length() > 0) {
			slice.set(0, char_uppercase(slice.get(0)));
			if (i > 0) {
				cap += " ";
			}
			cap += slice;
		}
	}
	return cap;
}

String String::word_wrap(int p_chars_per_line) const {
	const int len = length();
	String ret;
	int from = 0;
	int last_space = -1;
	for (int i = 0; i < len; i++) {
		const wchar_t c = operator[](i);
		if (i - from >= p_chars_per_line) {
			if (last_space == -1) {
				ret += substr(from, i - from + 1) + "\n";
			} else {
				// Break at the remembered blank, which is dropped.
				ret += substr(from, last_space - from) + "\n";
				// Scanning resumes just after the blank, so the characters already passed are
				// counted again for the new line. With width 4, "ab cd ef" overflows at "d", goes
				// back to the first space and ends as three lines of two letters.
				i = last_space;
			}
			from = i + 1;
			last_space = -1;
		} else if (c == ' ' || c == '\t') {
			last_space = i;
		} else if (c == '\n') {
			ret += substr(from, i - from) + "\n";
			from = i + 1;
			last_space = -1;
		}
	}
	if (from < len) {
		ret += substr(from, len - from);
	}
	return ret;
}

// Removes the indentation of the first line with text from every line, as far as each line matches
// it. After a first line indented by two tabs, a line with three keeps one and a line with one
// loses just that one. Lines of blanks alone become empty.
String String::dedent() const {
	String new_string;
	String indent;
	bool has_indent = false;
	bool has_text = false;
	int line_start = 0;
	// Where the kept part of the current line begins, or -1 while unknown. Once has_text is true
	// it is set, because indent holds only blanks and a text character can never match it; the
	// cuts below rely on that.
	int indent_stop = -1;
	const int len = length();

	for (int i = 0; i < len; i++) {
		const wchar_t c = operator[](i);
		if (c == '\n') {
			if (has_text) {
				new_string += substr(indent_stop, i - indent_stop);
			}
			new_string += "\n";
			has_text = false;
			line_start = i + 1;
			indent_stop = -1;
		} else if (!has_text) {
			if (!_ustring_edit_is_blank(c)) {
				has_text = true;
				if (!has_indent) {
					// The first line with text fixes the indentation to remove.
					has_indent = true;
					indent = substr(line_start, i - line_start);
					indent_stop = i;
				}
			}
			// Runs for the text character too, after has_text is set: that is what fixes the cut
			// for a line with less indentation than the first.
			if (has_indent && indent_stop < 0) {
				const int j = i - line_start;
				if (j >= indent.length() || c != indent[j]) {
					indent_stop = i;
				}
			}
		}
	}
	if (has_text) {
		new_string += substr(indent_stop, len - indent_stop);
	}
	return new_string;
}

// The string itself is the separator: ", " joining "a" and "b" gives "a, b", and no parts give an
// empty string.
String String::join(Vector<String> parts) const {
	String ret;
	for (int i = 0; i < parts.size(); ++i) {
		if (i > 0) {
			ret += *this;
		}
		ret += parts[i];
	}
	return ret;
}

String String::lpad(int min_length, const String &character) const {
	String s = *this;
	// Counts repetitions of the pad text, not characters: "7" padded to 3 with "ab" gets two
	// copies and becomes "abab7". Computed in 64 bits, as the difference and the product below can
	// exceed an int.
	const int64_t padding = (int64_t)min_length - s.length();
	if (padding > 0 && !character.empty()) {
		const int64_t total = s.length() + padding * character.length();
		FAIL_IF_V(!_fits_length(total), *this);
		String pad;
		for (int64_t i = 0; i < padding; i++) {
			pad += character;
		}
		s = pad + s;
	}
	return s;
}

String String::rpad(int min_length, const String &character) const {
	String s = *this;
	const int64_t padding = (int64_t)min_length - s.length();
	if (padding > 0 && !character.empty()) {
		const int64_t total = s.length() + padding * character.length();
		// Checked before the loop, so a result too long to hold returns the text unpadded instead
		// of growing part of the way.
		FAIL_IF_V(!_fits_length(total), *this);
		for (int64_t i = 0; i < padding; i++) {
			s += character;
		}
	}
	return s;
}

// Quote characters already inside the text are not escaped.
String String::quote(String quotechar) const {
	return quotechar + *this + quotechar;
}

bool String::is_quoted() const {
	return is_enclosed_in("\"") || is_enclosed_in("'");
}

String String::unquote() const {
	if (!is_quoted()) {
		return *this;
	}
	return substr(1, length() - 2);
}

// ASCII punctuation, tab and space are symbols. The underscore is excluded although it lies
// between "[" and "`", so identifiers stay whole, and non-ASCII characters count as word
// characters.
bool is_symbol(wchar_t c) {
	return c != '_' && ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~') || c == '\t' || c == ' ');
}

// Finds the run of word characters, or of symbols, around p_col, with r_end one past its last
// character: column 1 of "foo bar" gives 0 and 3. On a blank it returns false and leaves both
// outputs untouched.
bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end) {
	const String &s = p_s;
	const int len = s.length();
	// A column outside the text is clamped, and the one just past the last character is valid: a
	// caret after "foo" still selects the word by walking left.
	int beg = p_col < 0 ? 0 : (p_col > len ? len : p_col);
	int end = beg;

	// The terminator counts as blank, so it stops the walk to the right.
	if (!_ustring_edit_is_blank(s[beg]) || beg == len) {
		const bool symbol = beg < len && is_symbol(s[beg]);

		while (beg > 0 && !_ustring_edit_is_blank(s[beg - 1]) && (symbol == is_symbol(s[beg - 1]))) {
			beg--;
		}
		while (end < len && !_ustring_edit_is_blank(s[end + 1]) && (symbol == is_symbol(s[end + 1]))) {
			end++;
		}
		// The walk leaves end on the last character of the run, so one step makes it exclusive;
		// starting at len it is already past the text.
		if (end < len) {
			end += 1;
		}
		r_beg = beg;
		r_end = end;
		return true;
	}
	return false;
}
