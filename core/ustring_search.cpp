// Searching, matching and splitting of String. None of these change the string.

#include "core/ustring.h"

#include "core/error_macros.h"

#include <string.h>

// Every search answers -1 when nothing is found; positions are character indices.

int String::find(const String &p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int src_len = p_str.length();
	const int len = length();
	if (src_len == 0 || len == 0) {
		return -1;
	}
	const wchar_t *src = c_str();
	const wchar_t *what = p_str.c_str();
	for (int i = p_from; i <= len - src_len; i++) {
		bool found = true;
		for (int j = 0; j < src_len; j++) {
			if (src[i + j] != what[j]) {
				found = false;
				break;
			}
		}
		if (found) {
			return i;
		}
	}
	return -1;
}

int String::find(const char *p_str, int p_from) const {
	if (p_from < 0 || !p_str) {
		return -1;
	}
	const int len = length();
	if (len == 0) {
		return -1;
	}
	const wchar_t *src = c_str();
	const int src_len = (int)strlen(p_str);
	if (src_len == 0) {
		return p_from <= len ? p_from : -1;
	}
	// Bytes compare as signed values, as everywhere 8-bit text meets a String.
	if (src_len == 1) {
		const wchar_t needle = (signed char)p_str[0];
		for (int i = p_from; i < len; i++) {
			if (src[i] == needle) {
				return i;
			}
		}
		return -1;
	}
	for (int i = p_from; i <= len - src_len; i++) {
		bool found = true;
		for (int j = 0; j < src_len; j++) {
			if (src[i + j] != (wchar_t)(signed char)p_str[j]) {
				found = false;
				break;
			}
		}
		if (found) {
			return i;
		}
	}
	return -1;
}

int String::find_char(const wchar_t &p_char, int p_from) const {
	if (p_from < 0 || empty()) {
		return -1;
	}
	// The terminator is part of the scan, so searching for 0 answers length().
	const int len = length();
	const wchar_t *src = c_str();
	for (int i = p_from; i <= len; i++) {
		if (src[i] == p_char) {
			return i;
		}
	}
	return -1;
}

int String::find_last(const String &p_str) const {
	int pos = -1;
	int found = find(p_str);
	while (found != -1) {
		pos = found;
		found = find(p_str, found + 1);
	}
	return pos;
}

int String::findn(const String &p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int src_len = p_str.length();
	const int len = length();
	if (src_len == 0 || len == 0) {
		return -1;
	}
	const wchar_t *src = c_str();
	const wchar_t *what = p_str.c_str();
	for (int i = p_from; i <= len - src_len; i++) {
		bool found = true;
		for (int j = 0; j < src_len; j++) {
			if (char_lowercase(src[i + j]) != char_lowercase(what[j])) {
				found = false;
				break;
			}
		}
		if (found) {
			return i;
		}
	}
	return -1;
}

// Shared by rfind and rfindn: the last start at or before p_from, where any
// negative p_from (or one past the limit) means "from the end".
static int _ustring_rfind(const String &p_string, const String &p_what, int p_from, bool p_nocase) {
	const int len = p_string.length();
	const int src_len = p_what.length();
	const int limit = len - src_len;
	if (limit < 0 || src_len == 0 || len == 0) {
		return -1;
	}
	const int start = (p_from >= 0 && p_from <= limit) ? p_from : limit;
	const wchar_t *src = p_string.c_str();
	const wchar_t *what = p_what.c_str();
	for (int i = start; i >= 0; i--) {
		bool found = true;
		for (int j = 0; j < src_len; j++) {
			const wchar_t a = p_nocase ? String::char_lowercase(src[i + j]) : src[i + j];
			const wchar_t b = p_nocase ? String::char_lowercase(what[j]) : what[j];
			if (a != b) {
				found = false;
				break;
			}
		}
		if (found) {
			return i;
		}
	}
	return -1;
}

int String::rfind(const String &p_str, int p_from) const {
	return _ustring_rfind(*this, p_str, p_from, false);
}

int String::rfindn(const String &p_str, int p_from) const {
	return _ustring_rfind(*this, p_str, p_from, true);
}

int String::findmk(const Vector<String> &p_keys, int p_from, int *r_key) const {
	const int len = length();
	if (p_from < 0 || p_keys.size() == 0 || len == 0 || p_from >= len) {
		return -1;
	}
	const wchar_t *src = c_str();
	const int key_count = p_keys.size();
	for (int i = p_from; i < len; i++) {
		// At one position the first key in the list wins, not the longest.
		for (int k = 0; k < key_count; k++) {
			if (r_key) {
				*r_key = k;
			}
			const String &key = p_keys[k];
			const int key_len = key.length();
			if (i + key_len > len) {
				continue;
			}
			const wchar_t *kp = key.c_str();
			bool found = true;
			for (int j = 0; j < key_len; j++) {
				if (src[i + j] != kp[j]) {
					found = false;
					break;
				}
			}
			if (found) {
				return i;
			}
		}
	}
	return -1;
}

bool String::begins_with(const String &p_string) const {
	const int l = p_string.length();
	if (l > length()) {
		return false;
	}
	if (l == 0) {
		return true;
	}
	const wchar_t *src = c_str();
	const wchar_t *what = p_string.c_str();
	for (int i = 0; i < l; i++) {
		if (src[i] != what[i]) {
			return false;
		}
	}
	return true;
}

bool String::begins_with(const char *p_string) const {
	if (!p_string || empty()) {
		return false;
	}
	const wchar_t *src = c_str();
	int i = 0;
	while (p_string[i]) {
		if (src[i] == 0 || src[i] != (wchar_t)(signed char)p_string[i]) {
			return false;
		}
		i++;
	}
	return true;
}

bool String::ends_with(const String &p_string) const {
	const int pos = find_last(p_string);
	if (pos == -1) {
		return false;
	}
	return pos + p_string.length() == length();
}

bool String::is_enclosed_in(const String &p_string) const {
	return begins_with(p_string) && ends_with(p_string);
}

bool String::is_subsequence_of(const String &p_string) const {
	return _base_is_subsequence_of(p_string, false);
}

bool String::is_subsequence_ofi(const String &p_string) const {
	return _base_is_subsequence_of(p_string, true);
}

bool String::_base_is_subsequence_of(const String &p_string, bool case_insensitive) const {
	const int len = length();
	if (len == 0) {
		return true;
	}
	if (len > p_string.length()) {
		return false;
	}
	const wchar_t *src = c_str();
	const wchar_t *tgt = p_string.c_str();
	for (; *tgt; tgt++) {
		const bool match = case_insensitive ? char_lowercase(*src) == char_lowercase(*tgt) : *src == *tgt;
		if (match) {
			src++;
			if (!*src) {
				return true;
			}
		}
	}
	return false;
}

// "*" matches any run of characters, "?" any one character except ".".
// Written as a loop that backtracks only to the latest "*" rather than as a
// recursion: the result is the same, but a long text or a pattern with many
// stars can neither exhaust the stack nor take exponential time.
static bool _wildcard_match(const wchar_t *p_pattern, const wchar_t *p_string, bool p_case_sensitive) {
	const wchar_t *star = nullptr;
	const wchar_t *star_string = nullptr;
	while (true) {
		if (*p_pattern == '*') {
			star = ++p_pattern;
			star_string = p_string;
			continue;
		}
		if (*p_pattern == 0 && *p_string == 0) {
			return true;
		}
		bool step = false;
		if (*p_pattern != 0 && *p_string != 0) {
			if (*p_pattern == '?') {
				step = *p_string != '.';
			} else if (p_case_sensitive) {
				step = *p_string == *p_pattern;
			} else {
				step = String::char_uppercase(*p_string) == String::char_uppercase(*p_pattern);
			}
		}
		if (step) {
			p_pattern++;
			p_string++;
			continue;
		}
		// Mismatch: let the latest "*" swallow one more character, if any is left.
		if (star && *star_string != 0) {
			p_pattern = star;
			p_string = ++star_string;
			continue;
		}
		return false;
	}
}

bool String::match(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty()) {
		return false;
	}
	return _wildcard_match(p_wildcard.c_str(), c_str(), true);
}

bool String::matchn(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty()) {
		return false;
	}
	return _wildcard_match(p_wildcard.c_str(), c_str(), false);
}

wchar_t String::ord_at(int p_idx) const {
	FAIL_INDEX_V(p_idx, length(), 0);
	return operator[](p_idx);
}

int String::get_slice_count(String p_splitter) const {
	if (empty() || p_splitter.empty()) {
		return 0;
	}
	int pos = 0;
	int slices = 1;
	while ((pos = find(p_splitter, pos)) >= 0) {
		slices++;
		pos += p_splitter.length();
	}
	return slices;
}

String String::get_slice(String p_splitter, int p_slice) const {
	if (empty() || p_splitter.empty() || p_slice < 0) {
		return String();
	}
	int pos = 0;
	int prev_pos = 0;
	if (find(p_splitter) == -1) {
		return *this;
	}
	int i = 0;
	while (true) {
		pos = find(p_splitter, pos);
		if (pos == -1) {
			pos = length(); // the last piece runs to the end
		}
		const int from = prev_pos;
		if (p_slice == i) {
			return substr(from, pos - from);
		}
		if (pos == length()) {
			return String();
		}
		pos += p_splitter.length();
		prev_pos = pos;
		i++;
	}
}

String String::get_slicec(wchar_t p_splitter, int p_slice) const {
	if (empty() || p_slice < 0) {
		return String();
	}
	const wchar_t *c = c_str();
	int i = 0;
	int prev = 0;
	int count = 0;
	while (true) {
		if (c[i] == 0 || c[i] == p_splitter) {
			if (p_slice == count) {
				return substr(prev, i - prev);
			} else if (c[i] == 0) {
				return String();
			}
			count++;
			prev = i + 1;
		}
		i++;
	}
}

Vector<String> String::split(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> ret;
	const int len = length();
	int from = 0;
	while (true) {
		// An empty splitter is never found, so the whole string is one piece
		// and the loop ends after it.
		int end = find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			if (p_maxsplit <= 0) {
				ret.push_back(substr(from, end - from));
			} else if (ret.size() >= p_maxsplit) {
				ret.push_back(substr(from, len - from));
				break;
			} else {
				ret.push_back(substr(from, end - from));
			}
		}
		if (end == len) {
			break;
		}
		from = end + p_splitter.length();
	}
	return ret;
}

Vector<String> String::rsplit(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> ret;
	const int splitter_len = p_splitter.length();
	int remaining = length();
	while (true) {
		if (remaining < splitter_len || (p_maxsplit > 0 && ret.size() >= p_maxsplit)) {
			if (p_allow_empty || remaining > 0) {
				ret.push_back(substr(0, remaining));
			}
			break;
		}
		const int left = rfind(p_splitter, remaining - splitter_len);
		if (left < 0) {
			ret.push_back(substr(0, remaining));
			break;
		}
		const int piece_from = left + splitter_len;
		if (p_allow_empty || remaining > piece_from) {
			ret.push_back(substr(piece_from, remaining - piece_from));
		}
		remaining = left;
	}
	ret.invert();
	return ret;
}

static inline bool _ustring_is_blank(wchar_t p_char) {
	// Negative codes are raw 8-bit bytes (0x80-0xFF), text rather than blanks.
	return p_char >= 0 && p_char <= 32;
}

Vector<String> String::split_spaces() const {
	Vector<String> ret;
	const int len = length();
	if (len == 0) {
		return ret;
	}
	const wchar_t *c = c_str();
	int from = 0;
	bool in_word = false;
	for (int i = 0; i <= len; i++) {
		const bool blank = c[i] == 0 || _ustring_is_blank(c[i]);
		if (!in_word && !blank) {
			from = i;
			in_word = true;
		} else if (in_word && blank) {
			ret.push_back(substr(from, i - from));
			in_word = false;
		}
	}
	return ret;
}

Vector<int> String::split_ints(const String &p_splitter, bool p_allow_empty) const {
	Vector<int> ret;
	const int len = length();
	int from = 0;
	while (true) {
		int end = find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			ret.push_back((int)String::to_int(&c_str()[from], end - from));
		}
		if (end == len) {
			break;
		}
		from = end + p_splitter.length();
	}
	return ret;
}

Vector<float> String::split_floats(const String &p_splitter, bool p_allow_empty) const {
	Vector<float> ret;
	const int len = length();
	int from = 0;
	while (true) {
		int end = find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			// The number is read from the piece's start to wherever it ends.
			ret.push_back((float)String::to_double(&c_str()[from], nullptr));
		}
		if (end == len) {
			break;
		}
		from = end + p_splitter.length();
	}
	return ret;
}

// An empty splitter would match at the current position forever; it can never
// separate anything, so the multi-splitter forms leave empty splitters out.
static Vector<String> _ustring_non_empty_splitters(const Vector<String> &p_splitters) {
	Vector<String> ret;
	for (int i = 0; i < p_splitters.size(); i++) {
		if (!p_splitters[i].empty()) {
			ret.push_back(p_splitters[i]);
		}
	}
	return ret;
}

Vector<int> String::split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	const Vector<String> splitters = _ustring_non_empty_splitters(p_splitters);
	Vector<int> ret;
	const int len = length();
	int from = 0;
	while (true) {
		int idx = 0;
		int end = findmk(splitters, from, &idx);
		int splitter_len = 0;
		if (end < 0) {
			end = len;
		} else {
			splitter_len = splitters[idx].length();
		}
		if (p_allow_empty || end > from) {
			ret.push_back((int)String::to_int(&c_str()[from], end - from));
		}
		if (end == len) {
			break;
		}
		from = end + splitter_len;
	}
	return ret;
}

Vector<float> String::split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	const Vector<String> splitters = _ustring_non_empty_splitters(p_splitters);
	Vector<float> ret;
	const int len = length();
	int from = 0;
	while (true) {
		int idx = 0;
		int end = findmk(splitters, from, &idx);
		int splitter_len = 0;
		if (end < 0) {
			end = len;
		} else {
			splitter_len = splitters[idx].length();
		}
		if (p_allow_empty || end > from) {
			ret.push_back((float)String::to_double(&c_str()[from], nullptr));
		}
		if (end == len) {
			break;
		}
		from = end + splitter_len;
	}
	return ret;
}

bool String::is_valid_ip_address() const {
	if (find(":") >= 0) {
		// IPv6: the group count is not checked, and a dotted IPv4 tail is allowed.
		const Vector<String> ip = split(":");
		for (int i = 0; i < ip.size(); i++) {
			const String &n = ip[i];
			if (n.empty()) {
				continue;
			}
			if (n.is_valid_hex_number(false)) {
				const int nint = n.hex_to_int(false);
				if (nint < 0 || nint > 0xffff) {
					return false;
				}
				continue;
			}
			if (!n.is_valid_ip_address()) {
				return false;
			}
		}
	} else {
		const Vector<String> ip = split(".");
		if (ip.size() != 4) {
			return false;
		}
		for (int i = 0; i < ip.size(); i++) {
			const String &n = ip[i];
			if (!n.is_valid_integer()) {
				return false;
			}
			const int val = n.to_int();
			if (val < 0 || val > 255) {
				return false;
			}
		}
	}
	return true;
}
