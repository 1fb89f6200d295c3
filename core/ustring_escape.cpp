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

// Whole-text replacements one after another, the reverse of c_escape's
// list, with the escaped backslash last: so a backslash, a backslash and
// "n" read as a backslash and a line feed. Unknown escapes stay as they are.
String String::c_unescape() const {
	String escaped = *this;
	escaped = escaped.replace("\\a", "\a");
	escaped = escaped.replace("\\b", "\b");
	escaped = escaped.replace("\\f", "\f");
	escaped = escaped.replace("\\n", "\n");
	escaped = escaped.replace("\\r", "\r");
	escaped = escaped.replace("\\t", "\t");
	escaped = escaped.replace("\\v", "\v");
	escaped = escaped.replace("\\'", "\'");
	escaped = escaped.replace("\\\"", "\"");
	escaped = escaped.replace("\\?", "\?");
	escaped = escaped.replace("\\\\", "\\");
	return escaped;
}

// The backslash, the double quote and six control characters get their
// short forms (\v among them); every other character passes unchanged.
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
			case '\v':
				out += "\\v";
				break;
			default:
				out += c;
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

// A reference by number from its "&#" up to and including the first ";" (or
// to the end of the text): its hexadecimal digits folded into one value,
// whatever else stands between them, so "&#x41;" and "&#41;" are both "A" and
// "&#;" is U+0000. Answers the characters it spans.
static int _ustring_read_char_ref(const wchar_t *p_src, int p_left, wchar_t *r_char) {
	uint32_t value = 0;
	int i = 2;
	for (; i < p_left; i++) {
		const wchar_t c = p_src[i];
		if (c == ';') {
			i++;
			break;
		}
		const int digit = _ustring_digit_value(c, 16);
		if (digit >= 0) {
			value = value * 16 + uint32_t(digit);
		}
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
		// An entity or a reference takes at least four characters.
		if (c == '&' && left >= 4 && src[i + 1] == '#') {
			wchar_t ch = 0;
			i += _ustring_read_char_ref(src + i, left, &ch);
			dst[n++] = ch;
			continue;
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
