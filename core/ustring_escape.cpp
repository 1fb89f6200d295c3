// Escaped forms of String (C, JSON, XML, URLs) and back, and hexadecimal
// renderings of bytes and digests. Nothing here changes the string it is
// called on.

#include "core/ustring.h"

#include "core/md5.h"
#include "core/sha256.h"

#include <string.h>

static const char *_ustring_hex_lower = "0123456789abcdef";

String String::c_escape() const {
	String escaped = *this;
	escaped = escaped.replace("\\", "\\\\");
	escaped = escaped.replace("\a", "\\a");
	escaped = escaped.replace("\b", "\\b");
	escaped = escaped.replace("\f", "\\f");
	escaped = escaped.replace("\n", "\\n");
	escaped = escaped.replace("\r", "\\r");
	escaped = escaped.replace("\t", "\\t");
	escaped = escaped.replace("\v", "\\v");
	escaped = escaped.replace("\'", "\\'");
	escaped = escaped.replace("\?", "\\?");
	escaped = escaped.replace("\"", "\\\"");
	return escaped;
}

String String::c_escape_multiline() const {
	String escaped = *this;
	escaped = escaped.replace("\\", "\\\\");
	escaped = escaped.replace("\"", "\\\"");
	return escaped;
}

// One pass from left to right, so that an escaped backslash is never read
// again as the start of another escape: c_unescape(c_escape(s)) == s for
// every s. Unknown escapes stay as they are.
String String::c_unescape() const {
	const int len = length();
	if (find_char('\\') < 0) {
		return *this;
	}
	const wchar_t *src = c_str();
	String out;
	FAIL_IF_V(out.resize(len + 1) != OK, String());
	wchar_t *dst = out.ptrw();
	int n = 0;
	for (int i = 0; i < len; i++) {
		const wchar_t c = src[i];
		if (c != '\\' || i + 1 >= len) {
			dst[n++] = c;
			continue;
		}
		wchar_t r = 0;
		switch (src[i + 1]) {
			case 'a':
				r = '\a';
				break;
			case 'b':
				r = '\b';
				break;
			case 'f':
				r = '\f';
				break;
			case 'n':
				r = '\n';
				break;
			case 'r':
				r = '\r';
				break;
			case 't':
				r = '\t';
				break;
			case 'v':
				r = '\v';
				break;
			case '\'':
				r = '\'';
				break;
			case '"':
				r = '"';
				break;
			case '?':
				r = '?';
				break;
			case '\\':
				r = '\\';
				break;
			default:
				break;
		}
		if (r) {
			dst[n++] = r;
			i++;
		} else {
			dst[n++] = c;
		}
	}
	dst[n] = 0;
	out.resize_shrink(n + 1);
	return out;
}

// Every character that JSON does not allow raw in a string body is escaped:
// the short forms where JSON has one, \u00XX for the other control characters.
String String::json_escape() const {
	const int len = length();
	const wchar_t *src = c_str();
	String out;
	for (int i = 0; i < len; i++) {
		const wchar_t c = src[i];
		switch (c) {
			case '\\':
				out += "\\\\";
				break;
			case '"':
				out += "\\\"";
				break;
			case '\b':
				out += "\\b";
				break;
			case '\f':
				out += "\\f";
				break;
			case '\n':
				out += "\\n";
				break;
			case '\r':
				out += "\\r";
				break;
			case '\t':
				out += "\\t";
				break;
			default:
				if (c >= 0 && c < 0x20) {
					const char u[7] = { '\\', 'u', '0', '0', _ustring_hex_lower[(c >> 4) & 0xF], _ustring_hex_lower[c & 0xF], 0 };
					out += u;
				} else {
					out += c;
				}
		}
	}
	return out;
}

String String::xml_escape(bool p_escape_quotes) const {
	String str = *this;
	str = str.replace("&", "&amp;");
	str = str.replace("<", "&lt;");
	str = str.replace(">", "&gt;");
	if (p_escape_quotes) {
		str = str.replace("'", "&apos;");
		str = str.replace("\"", "&quot;");
	}
	return str;
}

static inline int _ustring_digit_value(wchar_t p_char, int p_base) {
	int v = -1;
	if (p_char >= '0' && p_char <= '9') {
		v = p_char - '0';
	} else if (p_char >= 'a' && p_char <= 'f') {
		v = p_char - 'a' + 10;
	} else if (p_char >= 'A' && p_char <= 'F') {
		v = p_char - 'A' + 10;
	}
	return v < p_base ? v : -1;
}

// A character reference "&#" digits or "&#x" hex digits, ended by ";" or by
// the end of the text. Answers the characters it spans (0 when it is not a
// well-formed reference to a valid code point) and the character.
static int _ustring_parse_char_ref(const wchar_t *p_src, int p_left, wchar_t *r_char) {
	int i = 2; // past "&#"
	int base = 10;
	if (i < p_left && (p_src[i] == 'x' || p_src[i] == 'X')) {
		base = 16;
		i++;
	}
	const int digits_from = i;
	uint32_t value = 0;
	while (i < p_left) {
		const int d = _ustring_digit_value(p_src[i], base);
		if (d < 0) {
			break;
		}
		if (value <= 0x10FFFF) { // keeps growing past the limit without overflow
			value = value * base + d;
		}
		i++;
	}
	if (i == digits_from) {
		return 0;
	}
	if (i < p_left) {
		if (p_src[i] != ';') {
			return 0;
		}
		i++;
	}
	// No NUL (it would cut the text), nothing past Unicode, no lone surrogates.
	if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
		return 0;
	}
	*r_char = (wchar_t)value;
	return i;
}

static inline bool _ustring_entity_at(const wchar_t *p_src, int p_left, const char *p_entity) {
	int i = 0;
	for (; p_entity[i]; i++) {
		if (i >= p_left || p_src[i] != (wchar_t)p_entity[i]) {
			return false;
		}
	}
	return true;
}

String String::xml_unescape() const {
	const int len = length();
	if (len == 0) {
		return String();
	}
	const wchar_t *src = c_str();
	String out;
	// Decoding never makes the text longer: size it once, shrink at the end.
	FAIL_IF_V(out.resize(len + 1) != OK, String());
	wchar_t *dst = out.ptrw();
	int n = 0;
	int i = 0;
	while (i < len) {
		const wchar_t c = src[i];
		const int left = len - i;
		// A reference by number takes at least four characters: "&#", a
		// digit and ";" (or the end of the text after a second digit).
		if (c == '&' && left >= 4 && src[i + 1] == '#') {
			wchar_t ch = 0;
			const int used = _ustring_parse_char_ref(src + i, left, &ch);
			if (used > 0) {
				dst[n++] = ch;
				i += used;
				continue;
			}
		} else if (c == '&') {
			struct Entity {
				const char *name;
				wchar_t ch;
			};
			static const Entity entities[] = { { "&gt;", '>' }, { "&lt;", '<' }, { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' } };
			bool found = false;
			for (const Entity &e : entities) {
				if (_ustring_entity_at(src + i, left, e.name)) {
					dst[n++] = e.ch;
					i += (int)strlen(e.name);
					found = true;
					break;
				}
			}
			if (found) {
				continue;
			}
		}
		dst[n++] = c;
		i++;
	}
	dst[n] = 0;
	out.resize_shrink(n + 1);
	return out;
}

static inline bool _ustring_is_unreserved(uint8_t p_byte) {
	return (p_byte >= 'a' && p_byte <= 'z') || (p_byte >= 'A' && p_byte <= 'Z') || (p_byte >= '0' && p_byte <= '9') || p_byte == '-' || p_byte == '.' || p_byte == '_' || p_byte == '~';
}

static String _ustring_percent_encode(const String &p_string, const char *p_hex) {
	const CharString temp = p_string.utf8();
	String res;
	const int len = temp.length();
	for (int i = 0; i < len; ++i) {
		const uint8_t ord = (uint8_t)temp[i];
		if (_ustring_is_unreserved(ord)) {
			res += (wchar_t)ord;
		} else {
			const char h[4] = { '%', p_hex[ord >> 4], p_hex[ord & 0xF], 0 };
			res += h;
		}
	}
	return res;
}

String String::http_escape() const {
	return _ustring_percent_encode(*this, "0123456789ABCDEF");
}

String String::percent_encode() const {
	return _ustring_percent_encode(*this, _ustring_hex_lower);
}

static inline bool _ustring_is_upper_hex(wchar_t p_char) {
	return (p_char >= '0' && p_char <= '9') || (p_char >= 'A' && p_char <= 'F');
}

String String::http_unescape() const {
	// Works on characters; every character that is not an escape goes into the
	// byte string as its UTF-8 bytes, so text that was never escaped (such as
	// U+00E9 itself) survives the decoding.
	const int len = length();
	const wchar_t *src = c_str();
	CharString bytes;
	int i = 0;
	while (i < len) {
		const wchar_t c = src[i];
		if (c == '%' && len - i >= 3) {
			const wchar_t a = src[i + 1];
			const wchar_t b = src[i + 2];
			if (!_ustring_is_upper_hex(a)) {
				bytes += '%';
				i++;
				continue;
			}
			if (!_ustring_is_upper_hex(b)) {
				i++; // the "%" is dropped, both characters stay as text
				continue;
			}
			bytes += (char)((_ustring_digit_value(a, 16) << 4) | _ustring_digit_value(b, 16));
			i += 3;
			continue;
		}
		if (c >= 0 && c < 0x80) {
			bytes += (char)c;
		} else {
			const CharString utf = String::chr(c).utf8();
			for (int k = 0; k < utf.length(); k++) {
				bytes += utf[k];
			}
		}
		i++;
	}
	String res;
	res.parse_utf8(bytes.get_data());
	return res;
}

String String::percent_decode() const {
	const CharString src = utf8();
	const int len = src.length();
	CharString pe;
	int i = 0;
	while (i < len) {
		const uint8_t c = (uint8_t)src[i];
		if (c == '%' && len - i >= 3) {
			const int a = _ustring_digit_value(src[i + 1], 16);
			const int b = _ustring_digit_value(src[i + 2], 16);
			if (a >= 0 && b >= 0) {
				pe += (char)((a << 4) | b);
				i += 3;
			} else {
				i++; // the "%" is dropped
			}
			continue;
		}
		pe += (char)c;
		i++;
	}
	String res;
	res.parse_utf8(pe.get_data());
	return res;
}

String String::strip_escapes() const {
	const int len = length();
	const wchar_t *c = c_str();
	int beg = 0;
	int end = len;
	while (beg < len && c[beg] >= 0 && c[beg] <= 31) {
		beg++;
	}
	while (end > beg && c[end - 1] >= 0 && c[end - 1] <= 31) {
		end--;
	}
	if (beg == 0 && end == len) {
		return *this;
	}
	return substr(beg, end - beg);
}

String String::hex_encode_buffer(const uint8_t *p_buffer, int p_len) {
	if (p_len <= 0 || !p_buffer) {
		return String();
	}
	// Two characters a byte: a buffer past half the longest text is refused
	// before anything is read (its doubled length overflowed, and the write
	// went through the text that could not be made).
	FAIL_IF_V(!_fits_length(int64_t(p_len) * 2), String());
	String ret;
	if (ret.resize(p_len * 2 + 1) != OK) {
		return String();
	}
	wchar_t *w = ret.ptrw();
	for (int i = 0; i < p_len; i++) {
		w[i * 2] = _ustring_hex_lower[p_buffer[i] >> 4];
		w[i * 2 + 1] = _ustring_hex_lower[p_buffer[i] & 0xF];
	}
	w[p_len * 2] = 0;
	return ret;
}

String String::md5(const uint8_t *p_md5) {
	return String::hex_encode_buffer(p_md5, 16);
}

String String::md5_text() const {
	const Vector<uint8_t> digest = md5_buffer();
	return String::hex_encode_buffer(digest.ptr(), digest.size());
}

String String::sha256_text() const {
	const Vector<uint8_t> digest = sha256_buffer();
	return String::hex_encode_buffer(digest.ptr(), digest.size());
}

Vector<uint8_t> String::md5_buffer() const {
	const CharString cs = utf8();
	MD5_CTX ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, (unsigned char *)cs.get_data(), (unsigned int)cs.length());
	MD5Final(&ctx);

	Vector<uint8_t> ret;
	FAIL_IF_V(ret.resize(16) != OK, Vector<uint8_t>());
	uint8_t *w = ret.ptrw();
	for (int i = 0; i < 16; i++) {
		w[i] = ctx.digest[i];
	}
	return ret;
}

Vector<uint8_t> String::sha256_buffer() const {
	const CharString cs = utf8();
	unsigned char hash[32];
	sha256_context ctx;
	sha256_init(&ctx);
	sha256_hash(&ctx, (const unsigned char *)cs.get_data(), (unsigned int)cs.length());
	sha256_done(&ctx, hash);

	Vector<uint8_t> ret;
	FAIL_IF_V(ret.resize(32) != OK, Vector<uint8_t>());
	uint8_t *w = ret.ptrw();
	for (int i = 0; i < 32; i++) {
		w[i] = hash[i];
	}
	return ret;
}
