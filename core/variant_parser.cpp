/*
 * Turns text, taken from a file in blocks or from a string, into Variant values and into the tags
 * and assignments of sectioned text files. A stream supplies characters and keeps one place for a
 * character put back; the tokenizer groups them into tokens, and a recursive reader builds values
 * from those. The public entry points wrap internal readers: they note how many uncounted objects
 * the stream has recorded, run the read, turn a zero byte into an error and free what a failed
 * read made. Put-back character, nesting depth and object list live in the stream and carry over
 * between calls.
 */
#include "core/variant_parser.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/string_buffer.h"
#include "core/utf16_joiner.h"

// Indexed by token kind in the message of _parse_value, so the order here has to follow the order
// of the kinds in the enum: a kind inserted there without its text here would shift the names
// after it.
const char *VariantParser::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR",
};

// Serves bytes from the loaded block and calls _refill once the block is used up. A byte comes
// back undecoded as one character; UTF-8 is decoded later, inside string literals, by
// LiteralDecoder.
CharType VariantParser::StreamFile::get_char() {
	if (ahead_pos == ahead_len) {
		return _refill();
	}
	const uint8_t c = block[ahead_pos++];
	// The value 0 also stands for the end of the text, so a real zero byte leaves a mark here,
	// which the entry points test through _refuse_zero_byte. Otherwise a text cut at such a byte
	// would pass for a complete one.
	if (c == 0) {
		zero_byte = true;
	}
	return c;
}

// Loads the next block and returns its first byte. The end is noticed by a read that gets nothing:
// with a file of 3 bytes the first call loads 3 and returns one, get_char serves two more, and the
// fourth request comes here again, sets reached_end and returns 0. Until then is_eof() stays
// false, even with no byte left.
CharType VariantParser::StreamFile::_refill() {
	FAIL_NULL_V(file, 0);
	ahead = block;
	ahead_pos = 0;
	ahead_len = 0;
	if (!reached_end) {
		const int got = file->get_buffer(block, BLOCK_SIZE);
		ahead_len = got > 0 ? got : 0;
	}
	if (ahead_len == 0) {
		reached_end = true;
		return 0;
	}
	const uint8_t c = block[ahead_pos++];
	if (c == 0) {
		zero_byte = true;
	}
	return c;
}

bool VariantParser::StreamFile::is_eof() const {
	// A stream without a file holds nothing.
	return !file || (reached_end && ahead_pos == ahead_len);
}

// Starts over on another file: the bytes read ahead and the character put back belong to the
// former one and are dropped. The file is kept as a plain pointer, so it has to stay open while
// the stream reads from it.
void VariantParser::StreamFile::set_file(FileAccess *p_file) {
	file = p_file;
	ahead = block;
	ahead_pos = 0;
	ahead_len = 0;
	reached_end = false;
	pushed_back = 0;
}

// The file itself stands at the end of the loaded block, so the bytes not yet served are taken
// off, and one more for a character put back. With 100 bytes loaded, 40 of them served and one put
// back: 100 - 60 - 1 = 39.
uint64_t VariantParser::StreamFile::get_position() const {
	FAIL_NULL_V(file, 0);
	return file->get_position() - (ahead_len - ahead_pos) - (pushed_back ? 1 : 0);
}

// Past the last character this returns 0 again and again without moving, which is how the end of a
// string shows to the readers.
CharType VariantParser::StreamString::get_char() {
	if (position >= text.length()) {
		return 0;
	}
	return text[position++];
}

static inline bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static inline bool _is_hex_digit(CharType c) {
	return _is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that passed _is_hex_digit: whatever is neither a digit nor a to f is
// computed as A to F. For 'f' the result is 5 + 10 = 15.
static inline int _hex_value(CharType c) {
	if (_is_digit(c)) {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	return c - 'A' + 10;
}

static inline bool _is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The end of the text: the source has signalled it, or delivered character 0.
static inline bool _is_end(VariantParser::Stream *p_stream, CharType c) {
	return c == 0 || p_stream->is_eof();
}

// The next raw character into r_c, the one put back first; false at the end
// of the text. Every loop over raw characters stops there, so that a string
// stream, which never signals its end, ends them all.
// A byte read ahead is delivered without a call: the source has not ended
// while it holds one, so only a zero byte ends the text there.
inline bool VariantParser::_read_raw(Stream *p_stream, CharType &r_c) {
	// In pushed_back 0 means that no character is waiting. Hence the end of the text can be put
	// back with no effect, as _read_identifier does when a name is the last thing in the text.
	if (p_stream->pushed_back) {
		r_c = p_stream->pushed_back;
		p_stream->pushed_back = 0;
		return true;
	}
	if (p_stream->ahead_pos < p_stream->ahead_len) {
		r_c = _next_char(p_stream);
		return r_c != 0;
	}
	r_c = p_stream->get_char();
	return !_is_end(p_stream, r_c);
}

/*************************************************************************/
/*  Tokenizer                                                            */
/*************************************************************************/

// The characters of a file's string literal, decoded from UTF-8 as its bytes
// arrive, so that the literal is held once, in its final form. Malformed UTF-8
// is reported once and turns the literal into one character per byte, as it
// was read: the characters decoded so far go back to their bytes.
class LiteralDecoder {
public:
	explicit LiteralDecoder(StringBuffer<> &r_text) :
			text(r_text) {}

	// Collects one sequence at a time: need is the count of continuation bytes still to come,
	// pending the bytes taken so far. For C3 A9 the first byte leaves need = 1 and code_point = 3;
	// the second gives (3 << 6) | 0x29 = 0xE9, one character.
	void add_byte(uint8_t p_byte) {
		if (raw) {
			text.append((CharType)p_byte);
			return;
		}
		if (need == 0) {
			if (p_byte < 0x80) {
				text.append((CharType)p_byte);
				return;
			}
			if ((p_byte & 0xE0) == 0xC0) {
				need = 1;
				// The lead bytes C0 and C1 leave at most the lowest payload bit set, so with
				// whatever follows the result stays below 0x80, which a single byte already
				// covers.
				if ((p_byte & 0x1E) == 0) {
					_malformed("overlong rejected", p_byte);
					return;
				}
			} else if ((p_byte & 0xF0) == 0xE0) {
				need = 2;
			} else if ((p_byte & 0xF8) == 0xF0) {
				need = 3;
			} else {
				_malformed("invalid skip", p_byte);
				return;
			}
			// Strips the length marker from the lead byte: the mask is 0x1F for need = 1, 0x0F for
			// 2 and 0x07 for 3.
			code_point = p_byte & (0xFF >> (need + 2));
			pending[0] = p_byte;
			pending_count = 1;
			return;
		}
		if ((p_byte & 0xC0) != 0x80) {
			_malformed("invalid utf8", p_byte);
			return;
		}
		code_point = (code_point << 6) | (p_byte & 0x3F);
		pending[pending_count++] = p_byte;
		if (--need) {
			return;
		}
		// The smallest code point each sequence length may carry: anything
		// below is an overlong form.
		static const uint32_t min_value[4] = { 0, 0x80, 0x800, 0x10000 };
		// At this point pending_count is the length of the sequence, so a three-byte one is
		// checked against 0x800: E0 80 80 gives 0 and is refused. The last byte is already in
		// pending, so _malformed gets -1 and does not add it twice.
		if (code_point < min_value[pending_count - 1]) {
			_malformed("invalid utf8 overlong", -1);
		} else if (code_point > 0x10FFFF || Utf16Joiner::is_low_surrogate(code_point) || Utf16Joiner::is_high_surrogate(code_point)) {
			_malformed("invalid utf8", -1);
		} else {
			text.append((CharType)code_point);
			pending_count = 0;
		}
	}

	// A character given by an escape, not 0.
	void add_char(CharType p_char) {
		// An escape inside an unfinished sequence breaks it. The call sets raw, so the character
		// is then added below in the form that raw text needs.
		if (!raw && need) {
			_malformed("invalid utf8", -1);
		}
		// In raw text one character stands for one byte, so a character outside ASCII goes in as
		// its UTF-8 bytes: 0xE9 becomes C3 and A9.
		if (!raw || p_char < 0x80) {
			text.append(p_char);
			return;
		}
		_add_bytes_of(String::chr(p_char));
	}

	// At the closing quote: a sequence cut short is malformed.
	void finish() {
		if (!raw && need) {
			_malformed("no space left", -1);
		}
	}

private:
	StringBuffer<> &text;
	uint32_t code_point = 0;
	int need = 0;
	uint8_t pending[4] = {};
	int pending_count = 0;
	bool raw = false;

	void _add_bytes_of(const String &p_text) {
		CharString bytes = p_text.utf8();
		for (int i = 0; i < bytes.length(); i++) {
			text.append((CharType)(uint8_t)bytes[i]);
		}
	}

	// p_byte is the byte that broke the sequence, or -1 when it was taken.
	void _malformed(const char *p_reason, int p_byte) {
		// Puts the text back into byte form in the order it was read: the characters decoded so
		// far, the bytes of the open sequence, then the breaking byte. For C3 A9 FF the buffer
		// held 0xE9 and ends up with the three characters C3, A9 and FF.
		print_line(String("Unicode error: ") + p_reason);
		String decoded = text.as_string();
		text = StringBuffer<>();
		_add_bytes_of(decoded);
		for (int i = 0; i < pending_count; i++) {
			text.append((CharType)pending[i]);
		}
		if (p_byte >= 0) {
			text.append((CharType)p_byte);
		}
		raw = true;
		need = 0;
		pending_count = 0;
	}
};

// Sets the token kind besides returning the error, since several callers ignore the returned code
// and go by the kind.
static Error _string_error(VariantParser::Token &r_token, String &r_err_str, const String &p_text) {
	r_err_str = p_text;
	r_token.kind = VariantParser::TOKEN_ERROR;
	return ERR_PARSE_ERROR;
}

// The characters of a string literal, up to and including its closing quote
// (the opening one is read), at most MAX_STRING_LENGTH of them. A file
// stream's literal is UTF-8, decoded as it is read; a "\u" escape stands for
// its character in both kinds of stream, a surrogate pair in two escapes for
// the one character it encodes.
// The text goes to r_str, gathered on the stack: a short literal (a name, a
// path) is made into a string once, or not at all, instead of growing one
// character at a time.
Error VariantParser::_read_string(Stream *p_stream, Token &r_token, StringBuffer<> &str, int &r_line, String &r_err_str) {
	// Works in three stages: the plain run inside the loaded block, the plain run beyond it one
	// character at a time, then a general loop for escapes, line breaks and characters outside
	// ASCII. The result stays in str and not in r_token.value; get_token makes the string from it.
	const bool utf8 = p_stream->is_utf8();
	str.clear();
	LiteralDecoder decoder(str);
	Utf16Joiner joiner;
	int64_t read = 0;
	// Most literals are plain ASCII (names, paths, class names): their
	// leading run goes straight in. The decoding below then starts clean at
	// the first other character, as it would have after that run.
	const uint8_t *ahead = p_stream->ahead;
	int pos = p_stream->ahead_pos;
	const int len = p_stream->ahead_len;
	while (pos < len && read < MAX_STRING_LENGTH) {
		const uint8_t b = ahead[pos];
		if (b < 32 || b >= 127 || b == '"' || b == '\\') {
			break;
		}
		str.append(b);
		read++;
		pos++;
	}
	// The local position has to be written back before the stream is used again; otherwise the run
	// would be read a second time.
	p_stream->ahead_pos = pos;
	CharType held = _next_char(p_stream);
	while (held >= 32 && held < 127 && held != '"' && held != '\\') {
		if (++read > MAX_STRING_LENGTH) {
			return _string_error(r_token, r_err_str, "String literal longer than " + itos(MAX_STRING_LENGTH) + " characters");
		}
		str.append(held);
		held = _next_char(p_stream);
	}
	bool have_held = true;
	while (true) {
		CharType ch;
		if (have_held) {
			ch = held;
			have_held = false;
		} else {
			ch = _next_char(p_stream);
		}
		if (ch == 0) {
			return _string_error(r_token, r_err_str, "Unterminated String");
		}
		// An escape counts as one character, since what follows its backslash is read without
		// counting. The closing quote does not count.
		if (ch != '"' && ++read > MAX_STRING_LENGTH) {
			return _string_error(r_token, r_err_str, "String literal longer than " + itos(MAX_STRING_LENGTH) + " characters");
		}
		CharType res = ch;
		bool escaped_unit = false;
		if (ch == '\\') {
			CharType next = _next_char(p_stream);
			if (next == 0) {
				return _string_error(r_token, r_err_str, "Unterminated String");
			}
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
					res = 0;
					for (int j = 0; j < 4; j++) {
						CharType c = _next_char(p_stream);
						if (c == 0) {
							return _string_error(r_token, r_err_str, "Unterminated String");
						}
						if (!_is_hex_digit(c)) {
							return _string_error(r_token, r_err_str, "Malformed hex constant in string");
						}
						res = (res << 4) | _hex_value(c);
					}
					escaped_unit = true;
				} break;
				// A backslash before another character stands for that character, which covers the
				// quote and the backslash itself. In a file stream this may be the first byte of a
				// UTF-8 sequence, which then goes on through add_byte.
				default:
					res = next;
					break;
			}
		} else if (ch == '\n') {
			r_line++;
		}

		// Characters from escapes are whole; any other is a byte of a file's
		// UTF-8, or a whole character of a string stream.
		CharType chars[2];
		int count = 0;
		if (escaped_unit) {
			count = joiner.add_unit((uint32_t)res, chars);
		} else if (CharType lone = joiner.flush()) {
			chars[count++] = lone;
		}
		for (int i = 0; i < count; i++) {
			if (chars[i] == 0) {
				// A string cannot hold character 0: "\u0000" stands for nothing.
			} else if (utf8) {
				decoder.add_char(chars[i]);
			} else {
				str.append(chars[i]);
			}
		}
		// The test is on ch, not on res: an escaped quote has a backslash in ch and a quote in
		// res, so it goes into the text and does not end the literal.
		if (ch == '"') {
			break;
		}
		if (!escaped_unit) {
			if (utf8) {
				decoder.add_byte((uint8_t)res);
			} else {
				str.append(res);
			}
		}
	}
	decoder.finish();

	r_token.kind = TOKEN_STRING;
	return OK;
}

static inline bool _is_identifier_char(CharType c) {
	return _is_ascii_letter(c) || c == '_' || _is_digit(c);
}

// Expects the first character to be taken from the stream already and reads up to the first one
// that cannot belong to a name, which is put back. For "node name" the text is node, and
// pushed_back holds the blank that _field_follows looks for.
void VariantParser::_read_identifier(Stream *p_stream, CharType p_first, StringBuffer<> &r_text) {
	r_text.clear();
	r_text.append(p_first);
	// The bytes read ahead first, in a loop of its own.
	const uint8_t *ahead = p_stream->ahead;
	int pos = p_stream->ahead_pos;
	const int len = p_stream->ahead_len;
	while (pos < len && _is_identifier_char(ahead[pos])) {
		r_text.append(ahead[pos++]);
	}
	p_stream->ahead_pos = pos;
	CharType c = _next_char(p_stream);
	while (_is_identifier_char(c)) {
		r_text.append(c);
		c = _next_char(p_stream);
	}
	p_stream->pushed_back = c;
}

// A shortcut for tags: one blank and then a name are handled here, and the rest falls to
// _get_token, which skips further blanks itself. No code is returned, so callers go by
// r_token.kind, which is TOKEN_ERROR on a failure.
void VariantParser::_get_field_token(Stream *p_stream, Token &r_token, StringBuffer<> &r_text, int &r_line, String &r_err_str) {
	_take_if(p_stream, ' ');
	const CharType c = _peek_char(p_stream);
	if (_is_ascii_letter(c) || c == '_') {
		_drop_peeked(p_stream);
		_read_identifier(p_stream, c, r_text);
		r_token.kind = TOKEN_IDENTIFIER;
		return;
	}
	_get_token(p_stream, r_token, r_text, r_line, r_err_str);
}

// Looks without taking anything. A false answer may also mean that the loaded block ends here;
// _parse_tag then goes on token by token.
bool VariantParser::_field_follows(const Stream *p_stream) {
	if (p_stream->pushed_back != ' ' || p_stream->ahead_pos >= p_stream->ahead_len) {
		return false;
	}
	const CharType c = p_stream->ahead[p_stream->ahead_pos];
	return _is_ascii_letter(c) || c == '_';
}

namespace {

// What each byte may be in a field of the writer's form, so that the scan
// takes one look-up a byte.
enum PlainByte : uint8_t {
	PLAIN_NAME_START = 1, // A letter or "_".
	PLAIN_NAME = 2, // A letter, a digit or "_".
	PLAIN_TEXT = 4, // Printable ASCII other than the quote and the backslash.
};

// Built at compile time from the flags above: 'a' gets 1 + 2 + 4 = 7, '5' gets 2 + 4 = 6, a blank
// gets 4 and the quote 0.
struct PlainBytes {
	uint8_t of[256] = {};

	constexpr PlainBytes() {
		for (int c = 0; c < 256; c++) {
			const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
			const bool digit = c >= '0' && c <= '9';
			of[c] = uint8_t((letter ? PLAIN_NAME_START : 0) | (letter || digit ? PLAIN_NAME : 0) | (c >= 32 && c < 127 && c != '"' && c != '\\' ? PLAIN_TEXT : 0));
		}
	}
};

constexpr PlainBytes plain_bytes;

} // namespace

// Reads one field such as name="Door" straight from the loaded block. Up to the last check it
// works on a local position and local copies, so on false neither the stream nor the sink has
// changed, and _parse_tag can read the same field again token by token.
bool VariantParser::_take_plain_field(Stream *p_stream, FieldSink *p_sink) {
	// Names and texts longer than this take the general reading; the
	// writer's names, types and paths are far shorter.
	enum {
		MAX_PLAIN_NAME = 32,
		MAX_PLAIN_TEXT = 256
	};
	const uint8_t *a = p_stream->ahead;
	const int len = p_stream->ahead_len;
	int pos = p_stream->ahead_pos;
	// The blank before the field: put back after the tag's name, else ahead.
	if (p_stream->pushed_back) {
		if (p_stream->pushed_back != ' ') {
			return false;
		}
	} else if (pos < len && a[pos] == ' ') {
		pos++;
	}

	if (pos >= len || !(plain_bytes.of[a[pos]] & PLAIN_NAME_START)) {
		return false;
	}
	CharType name[MAX_PLAIN_NAME];
	int name_length = 0;
	while (pos < len && (plain_bytes.of[a[pos]] & PLAIN_NAME)) {
		if (name_length == MAX_PLAIN_NAME) {
			return false;
		}
		name[name_length++] = a[pos++];
	}
	// The name must end inside the bytes ahead, at the "=" and the quote.
	if (pos + 1 >= len || a[pos] != '=' || a[pos + 1] != '"') {
		return false;
	}
	pos += 2;
	CharType text[MAX_PLAIN_TEXT];
	int text_length = 0;
	// Line breaks, backslashes and bytes outside ASCII lack PLAIN_TEXT, so a text with one of them
	// ends the loop early and fails the quote test below. That is why no line has to be counted
	// and no escape decoded here.
	while (pos < len && (plain_bytes.of[a[pos]] & PLAIN_TEXT)) {
		if (text_length == MAX_PLAIN_TEXT) {
			return false;
		}
		text[text_length++] = a[pos++];
	}
	if (pos >= len || a[pos] != '"') {
		return false;
	}

	// A negative slot means that the sink has no place for the name; the field is consumed all the
	// same.
	const int slot = p_sink->get_slot(name, name_length);
	if (slot >= 0) {
		p_sink->take_text(slot, text, text_length);
	}
	p_stream->pushed_back = 0;
	p_stream->ahead_pos = pos + 1;
	return true;
}

// The form for callers that want the text in the token. For punctuation r_token.value is left as
// it was, so check the kind before using the value.
Error VariantParser::get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str) {
	StringBuffer<> text;
	const Error err = _get_token(p_stream, r_token, text, r_line, r_err_str);
	if (err == OK && (r_token.kind == TOKEN_IDENTIFIER || r_token.kind == TOKEN_STRING)) {
		r_token.value = text.as_string();
	}
	return err;
}

// The text of an identifier or string is left in r_text with r_token.value untouched, while
// numbers and colours go into the value. The character after a name, number or colour is needed to
// find its end and is put back for the next call. An error also sets TOKEN_ERROR, so a caller that
// looks at the kind alone notices it.
Error VariantParser::_get_token(Stream *p_stream, Token &r_token, StringBuffer<> &r_text, int &r_line, String &r_err_str) {
	while (true) {
		CharType cchar;
		if (p_stream->pushed_back) {
			cchar = p_stream->pushed_back;
			p_stream->pushed_back = 0;
		} else if (p_stream->ahead_pos < p_stream->ahead_len) {
			// A byte read ahead: the source has not ended.
			cchar = _next_char(p_stream);
		} else {
			// The end is asked for after the read, since a file stream notices it by a read that
			// gets nothing.
			cchar = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.kind = TOKEN_EOF;
				return OK;
			}
		}

		switch (cchar) {
			case '\n': {
				r_line++;
				continue;
			}
			case 0: {
				r_token.kind = TOKEN_EOF;
				return OK;
			}
			case '{': {
				r_token.kind = TOKEN_BRACE_OPEN;
				return OK;
			}
			case '}': {
				r_token.kind = TOKEN_BRACE_CLOSE;
				return OK;
			}
			case '[': {
				r_token.kind = TOKEN_BRACKET_OPEN;
				return OK;
			}
			case ']': {
				r_token.kind = TOKEN_BRACKET_CLOSE;
				return OK;
			}
			case '(': {
				r_token.kind = TOKEN_PAREN_OPEN;
				return OK;
			}
			case ')': {
				r_token.kind = TOKEN_PAREN_CLOSE;
				return OK;
			}
			case ':': {
				r_token.kind = TOKEN_COLON;
				return OK;
			}
			case ';': {
				while (true) {
					CharType ch = p_stream->get_char();
					if (_is_end(p_stream, ch)) {
						r_token.kind = TOKEN_EOF;
						return OK;
					}
					if (ch == '\n') {
						r_line++;
						break;
					}
				}
				continue;
			}
			case ',': {
				r_token.kind = TOKEN_COMMA;
				return OK;
			}
			case '.': {
				r_token.kind = TOKEN_PERIOD;
				return OK;
			}
			case '=': {
				r_token.kind = TOKEN_EQUAL;
				return OK;
			}
			case '#': {
				StringBuffer<> color_str;
				color_str.append('#');
				while (true) {
					CharType ch = p_stream->get_char();
					if (p_stream->is_eof()) {
						r_token.kind = TOKEN_EOF;
						return OK;
					}
					if (_is_hex_digit(ch)) {
						color_str.append(ch);
					} else {
						p_stream->pushed_back = ch;
						break;
					}
				}
				r_token.value = Color::html(color_str.as_string());
				r_token.kind = TOKEN_COLOR;
				return OK;
			}
			case '"': {
				return _read_string(p_stream, r_token, r_text, r_line, r_err_str);
			}
			default: {
				if (cchar <= 32) {
					continue;
				}

				if (cchar == '-' || _is_digit(cchar)) {
					// The sign and integer digits, then an optional fraction,
					// then an optional exponent with one sign before its digits.
					enum {
						READING_INT,
						READING_DEC,
						READING_EXP,
						READING_DONE
					} reading = READING_INT;
					bool is_float = false;
					bool exp_sign = false;
					bool exp_beg = false;

					// An integer's value as its digits come (wrapping as
					// String::to_int does): a plain integer, the common case,
					// needs neither its text kept nor a second pass over it.
					uint64_t integer = 0;
					// Kept apart from the digits: the magnitude is built unsigned, where overflow
					// wraps in a defined way, and the sign is applied at the end. For "-7" the
					// uint64_t result of 0 - 7, cast to int64_t, is -7.
					bool negative = false;
					CharType head[64];
					int head_length = 0;
					CharType c = cchar;
					if (c == '-') {
						head[head_length++] = '-';
						negative = true;
						c = _next_char(p_stream);
					}
					// At most 63 characters go into head, the sign included. A longer integer
					// leaves this loop with a digit in c, so it does not return below but goes on
					// in the general loop, where integer keeps growing.
					while (_is_digit(c) && head_length < 63) {
						integer = integer * 10 + (uint64_t)(c - '0');
						head[head_length++] = c;
						c = _next_char(p_stream);
					}
					if (!_is_digit(c) && c != '.' && c != 'e') {
						p_stream->pushed_back = c;
						r_token.kind = TOKEN_NUMBER;
						r_token.value = (int64_t)(negative ? 0 - integer : integer);
						return OK;
					}

					// A fraction, an exponent or a very long integer: read on
					// with the text so far.
					StringBuffer<> num;
					// Copies the text alone: integer already includes these digits and must not
					// take them again.
					for (int i = 0; i < head_length; i++) {
						num.append(head[i]);
					}
					// With "1.5e-3" the point moves on to READING_DEC, the e to READING_EXP, the
					// minus sets exp_sign, the 3 sets exp_beg, and the character after it ends the
					// number. A second point, or a sign after an exponent digit, also ends it and
					// is put back.
					while (true) {
						switch (reading) {
							case READING_INT: {
								if (_is_digit(c)) {
									integer = integer * 10 + (uint64_t)(c - '0');
								} else if (c == '.') {
									reading = READING_DEC;
									is_float = true;
								} else if (c == 'e') {
									reading = READING_EXP;
									is_float = true;
								} else {
									reading = READING_DONE;
								}
							} break;
							case READING_DEC: {
								if (_is_digit(c)) {
									// Stays.
								} else if (c == 'e') {
									reading = READING_EXP;
								} else {
									reading = READING_DONE;
								}
							} break;
							case READING_EXP: {
								if (_is_digit(c)) {
									exp_beg = true;
								} else if ((c == '-' || c == '+') && !exp_sign && !exp_beg) {
									exp_sign = true;
								} else {
									reading = READING_DONE;
								}
							} break;
							case READING_DONE:
								break;
						}

						if (reading == READING_DONE) {
							break;
						}
						num.append(c);
						c = _next_char(p_stream);
					}

					p_stream->pushed_back = c;

					r_token.kind = TOKEN_NUMBER;
					// A point or an exponent decides the type of the Variant: 1 becomes an
					// integer, 1.0 and 1e0 become floating-point values.
					if (is_float) {
						r_token.value = num.as_double();
					} else {
						r_token.value = (int64_t)(negative ? 0 - integer : integer);
					}
					return OK;
				}

				if (_is_ascii_letter(cchar) || cchar == '_') {
					_read_identifier(p_stream, cchar, r_text);
					r_token.kind = TOKEN_IDENTIFIER;
					return OK;
				}

				r_err_str = "Unexpected character.";
				r_token.kind = TOKEN_ERROR;
				return ERR_PARSE_ERROR;
			}
		}
	}
}

/*************************************************************************/
/*  Values                                                               */
/*************************************************************************/

bool VariantParser::_enter(Stream *p_stream, String &r_err_str) {
	// The count lives in the stream because arrays, dictionaries and objects reach one another
	// through _parse_value, and it bounds the depth of that recursion. After true the caller must
	// lower nesting again, on success and on failure alike; after false it must not.
	if (p_stream->nesting >= MAX_NESTING) {
		r_err_str = "Too many nested arrays, dictionaries and objects (more than " + itos(MAX_NESTING) + ")";
		return false;
	}
	p_stream->nesting++;
	return true;
}

// Reads '(', numbers with commas between them and ')', and hands a number to p_take as soon as it
// is read, so those before an error have been handed over already. "()" gives no number. After a
// comma a number has to follow, so "(1,)" is refused.
template <class F>
Error VariantParser::_parse_numbers(Stream *p_stream, int &r_line, String &r_err_str, F p_take) {
	Token token;
	// The returned code is not looked at: a failed read has the kind TOKEN_ERROR, which none of
	// the checks here accepts.
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		r_err_str = "Expected '(' in constructor";
		return ERR_PARSE_ERROR;
	}

	bool first = true;
	while (true) {
		if (!first) {
			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind == TOKEN_COMMA) {
				// The next number follows.
			} else if (token.kind == TOKEN_PAREN_CLOSE) {
				break;
			} else {
				r_err_str = "Expected ',' or ')' in constructor";
				return ERR_PARSE_ERROR;
			}
		}
		get_token(p_stream, token, r_line, r_err_str);

		if (first && token.kind == TOKEN_PAREN_CLOSE) {
			break;
		} else if (token.kind != TOKEN_NUMBER) {
			r_err_str = "Expected float in constructor";
			return ERR_PARSE_ERROR;
		}

		p_take(token.value);
		first = false;
	}

	return OK;
}

template <class T>
Error VariantParser::_parse_construct(Stream *p_stream, Vector<T> &r_construct, int &r_line, String &r_err_str) {
	return _parse_numbers(p_stream, r_line, r_err_str, [&r_construct](const Variant &p_number) { r_construct.push_back(p_number); });
}

// On return r_count may be larger than p_capacity, while r_values holds at most p_capacity
// numbers. With 13 numbers and room for 12 the count is 13, which fits no fixed-size form.
Error VariantParser::_parse_reals(Stream *p_stream, float *r_values, int p_capacity, int &r_count, int &r_line, String &r_err_str) {
	r_count = 0;
	// Numbers past the form's count are only counted: the count is refused
	// whole.
	return _parse_numbers(p_stream, r_line, r_err_str, [&](const Variant &p_number) {
		if (r_count < p_capacity) {
			r_values[r_count] = p_number;
		}
		r_count++;
	});
}

// For tokens from _get_token, whose identifier and string text is in p_text and not in
// r_token.value. These two kinds are handled here because _parse_value would look for the text in
// the token.
Error VariantParser::_parse_value_of_text(Token &r_token, StringBuffer<> &p_text, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	if (r_token.kind == TOKEN_IDENTIFIER) {
		return _parse_identifier(p_text.ptr(), p_text.length(), r_token, r_value, p_stream, r_line, r_err_str, p_res_parser);
	}
	if (r_token.kind == TOKEN_STRING) {
		r_value = p_text.as_string();
		return OK;
	}
	return _parse_value(r_token, r_value, p_stream, r_line, r_err_str, p_res_parser);
}

// Expects the first token of the value to be read already, with the text of an identifier or
// string in r_token.value as get_token leaves it, and reads on from there.
Error VariantParser::_parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	switch (r_token.kind) {
		case TOKEN_BRACE_OPEN: {
			if (!_enter(p_stream, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			Dictionary d;
			Error err = _parse_dictionary(d, p_stream, r_line, r_err_str, p_res_parser);
			// Lowered before the error is looked at, so the depth is right again after a failed
			// read too.
			p_stream->nesting--;
			if (err) {
				return err;
			}
			r_value = d;
			return OK;
		}
		case TOKEN_BRACKET_OPEN: {
			if (!_enter(p_stream, r_err_str)) {
				return ERR_PARSE_ERROR;
			}
			Array a;
			Error err = _parse_array(a, p_stream, r_line, r_err_str, p_res_parser);
			p_stream->nesting--;
			if (err) {
				return err;
			}
			r_value = a;
			return OK;
		}
		case TOKEN_IDENTIFIER: {
			// A copy of its own: _parse_identifier reads further tokens into r_token, which would
			// replace the characters it was given.
			const String id = r_token.value;
			return _parse_identifier(id.c_str(), id.length(), r_token, r_value, p_stream, r_line, r_err_str, p_res_parser);
		}
		case TOKEN_NUMBER:
		case TOKEN_STRING:
		case TOKEN_COLOR: {
			r_value = r_token.value;
			return OK;
		}
		default: {
			r_err_str = "Expected value, got " + String(tk_name[r_token.kind]) + ".";
			return ERR_PARSE_ERROR;
		}
	}
}

// Copies a number list into a pool array, p_stride numbers per element
// (numbers left over at the end are ignored). False, with the error text
// set, when the record pool has no room for the array.
template <class T, class E, class F>
static bool _fill_pool(const Vector<E> &p_numbers, int p_stride, PoolVector<T> &r_pool, String &r_err_str, F p_make) {
	// Rounds down to whole elements: 7 numbers with a stride of 2 make 3. With none, r_pool is
	// left as the caller made it.
	const int len = p_numbers.size() / p_stride;
	if (len == 0) {
		return true;
	}
	if (r_pool.resize(len) != OK) {
		r_err_str = "Out of memory for a pool array of " + itos(len) + " elements";
		return false;
	}
	typename PoolVector<T>::Write w = r_pool.write();
	const E *src = p_numbers.ptr();
	for (int i = 0; i < len; i++) {
		w[i] = p_make(src + i * p_stride);
	}
	return true;
}

// Whether the identifier p_id is the word p_word.
template <int N>
static inline bool _is_word(const CharType *p_id, int p_length, const char (&p_word)[N]) {
	// N counts the terminating zero of the literal, so "RID" has N = 4 and asks for a length of 3.
	// As the length is compared first, "Transform" does not match "Transform2D", and the tests in
	// _parse_identifier do not depend on their order.
	if (p_length != N - 1) {
		return false;
	}
	for (int i = 0; i < N - 1; i++) {
		if (p_id[i] != (CharType)p_word[i]) {
			return false;
		}
	}
	return true;
}

// Compares the word with the known forms and reads the arguments of the one that matches. Some
// branches read further tokens into r_token, so p_id must not point into its value; the message at
// the end uses p_id once more.
Error VariantParser::_parse_identifier(const CharType *p_id, int p_length, Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	if (_is_word(p_id, p_length, "true")) {
		r_value = true;
		return OK;
	}
	if (_is_word(p_id, p_length, "false")) {
		r_value = false;
		return OK;
	}
	if (_is_word(p_id, p_length, "null") || _is_word(p_id, p_length, "nil")) {
		r_value = Variant();
		return OK;
	}

	// The fixed-size math forms: a list of exactly p_count numbers, read
	// onto the stack (the longest form, Transform, takes twelve).
	float args[12];
	auto read_reals = [&](int p_count) -> Error {
		int count = 0;
		Error err = _parse_reals(p_stream, args, 12, count, r_line, r_err_str);
		if (err) {
			return err;
		}
		if (count != p_count) {
			r_err_str = "Expected " + itos(p_count) + " arguments for constructor";
			return ERR_PARSE_ERROR;
		}
		return OK;
	};

	if (_is_word(p_id, p_length, "Vector2")) {
		Error err = read_reals(2);
		if (err == OK) {
			r_value = Vector2(args[0], args[1]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Rect2")) {
		Error err = read_reals(4);
		if (err == OK) {
			r_value = Rect2(args[0], args[1], args[2], args[3]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Vector3")) {
		Error err = read_reals(3);
		if (err == OK) {
			r_value = Vector3(args[0], args[1], args[2]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Transform2D") || _is_word(p_id, p_length, "Matrix32")) {
		Error err = read_reals(6);
		if (err == OK) {
			r_value = Transform2D(args[0], args[1], args[2], args[3], args[4], args[5]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Plane")) {
		Error err = read_reals(4);
		if (err == OK) {
			r_value = Plane(args[0], args[1], args[2], args[3]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Quat")) {
		Error err = read_reals(4);
		if (err == OK) {
			r_value = Quat(args[0], args[1], args[2], args[3]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "AABB") || _is_word(p_id, p_length, "Rect3")) {
		Error err = read_reals(6);
		if (err == OK) {
			r_value = ::AABB(Vector3(args[0], args[1], args[2]), Vector3(args[3], args[4], args[5]));
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Basis") || _is_word(p_id, p_length, "Matrix3")) {
		Error err = read_reals(9);
		if (err == OK) {
			r_value = Basis(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]);
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Transform")) {
		Error err = read_reals(12);
		if (err == OK) {
			r_value = Transform(Basis(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]), Vector3(args[9], args[10], args[11]));
		}
		return err;
	}
	if (_is_word(p_id, p_length, "Color")) {
		Error err = read_reals(4);
		if (err == OK) {
			r_value = Color(args[0], args[1], args[2], args[3]);
		}
		return err;
	}

	// The pool arrays of vectors and colours take any count of numbers.
	Vector<float> numbers;
	if (_is_word(p_id, p_length, "NodePath")) {
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_PAREN_OPEN) {
			r_err_str = "Expected '('";
			return ERR_PARSE_ERROR;
		}
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_STRING) {
			r_err_str = "Expected string as argument for NodePath()";
			return ERR_PARSE_ERROR;
		}
		// Made from the token before the next read overwrites it. The ')' is checked afterwards,
		// so r_value counts only when OK is returned.
		r_value = NodePath(String(r_token.value));
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_PAREN_CLOSE) {
			r_err_str = "Expected ')'";
			return ERR_PARSE_ERROR;
		}
		return OK;
	}

	if (_is_word(p_id, p_length, "RID")) {
		// Written forms carry no RID; an old one reads as its number.
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_PAREN_OPEN) {
			r_err_str = "Expected '('";
			return ERR_PARSE_ERROR;
		}
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_NUMBER) {
			r_err_str = "Expected number as argument";
			return ERR_PARSE_ERROR;
		}
		r_value = r_token.value;
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_PAREN_CLOSE) {
			r_err_str = "Expected ')'";
			return ERR_PARSE_ERROR;
		}
		return OK;
	}

	if (_is_word(p_id, p_length, "Object")) {
		if (!_enter(p_stream, r_err_str)) {
			return ERR_PARSE_ERROR;
		}
		Error err = _parse_object(r_value, p_stream, r_line, r_err_str, p_res_parser);
		p_stream->nesting--;
		return err;
	}

	// A file format's callback for the form reads its arguments; without
	// one the argument is a path.
	if (_is_word(p_id, p_length, "Resource")) {
		// The parser may be absent, or present without a callback for this form; in both cases a
		// null callback is passed and the argument is read as a path.
		return _parse_resource(p_res_parser ? p_res_parser->resource_func : nullptr, r_value, p_stream, r_line, r_err_str, p_res_parser);
	}
	if (_is_word(p_id, p_length, "ExtResource")) {
		return _parse_resource(p_res_parser ? p_res_parser->ext_resource_func : nullptr, r_value, p_stream, r_line, r_err_str, p_res_parser);
	}
	if (_is_word(p_id, p_length, "SubResource")) {
		return _parse_resource(p_res_parser ? p_res_parser->sub_resource_func : nullptr, r_value, p_stream, r_line, r_err_str, p_res_parser);
	}

	if (_is_word(p_id, p_length, "InputEvent")) {
		return _parse_input_event(r_value, p_stream, r_line, r_err_str);
	}

	if (_is_word(p_id, p_length, "PoolByteArray") || _is_word(p_id, p_length, "ByteArray")) {
		// The count is not known in advance, so the numbers are gathered first and the pool array
		// is then sized once.
		Vector<uint8_t> numbers;
		Error err = _parse_construct<uint8_t>(p_stream, numbers, r_line, r_err_str);
		if (err) {
			return err;
		}
		PoolVector<uint8_t> arr;
		if (!_fill_pool(numbers, 1, arr, r_err_str, [](const uint8_t *p) { return p[0]; })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}
	if (_is_word(p_id, p_length, "PoolIntArray") || _is_word(p_id, p_length, "IntArray")) {
		Vector<int32_t> numbers;
		Error err = _parse_construct<int32_t>(p_stream, numbers, r_line, r_err_str);
		if (err) {
			return err;
		}
		PoolVector<int> arr;
		if (!_fill_pool(numbers, 1, arr, r_err_str, [](const int32_t *p) { return (int)p[0]; })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}
	if (_is_word(p_id, p_length, "PoolRealArray") || _is_word(p_id, p_length, "FloatArray")) {
		Vector<float> numbers;
		Error err = _parse_construct<float>(p_stream, numbers, r_line, r_err_str);
		if (err) {
			return err;
		}
		PoolVector<real_t> arr;
		if (!_fill_pool(numbers, 1, arr, r_err_str, [](const float *p) { return (real_t)p[0]; })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}
	if (_is_word(p_id, p_length, "PoolStringArray") || _is_word(p_id, p_length, "StringArray")) {
		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TOKEN_PAREN_OPEN) {
			r_err_str = "Expected '('";
			return ERR_PARSE_ERROR;
		}

		Vector<String> cs;
		bool first = true;
		while (true) {
			if (!first) {
				get_token(p_stream, r_token, r_line, r_err_str);
				if (r_token.kind == TOKEN_COMMA) {
					// The next string follows.
				} else if (r_token.kind == TOKEN_PAREN_CLOSE) {
					break;
				} else {
					r_err_str = "Expected ',' or ')'";
					return ERR_PARSE_ERROR;
				}
			}
			get_token(p_stream, r_token, r_line, r_err_str);

			// This check is not tied to the first pass, so unlike in the number lists a ')' after
			// a comma is accepted: PoolStringArray("a", ) holds one string.
			if (r_token.kind == TOKEN_PAREN_CLOSE) {
				break;
			} else if (r_token.kind != TOKEN_STRING) {
				r_err_str = "Expected string";
				return ERR_PARSE_ERROR;
			}

			first = false;
			cs.push_back(r_token.value);
		}

		PoolVector<String> arr;
		if (!_fill_pool(cs, 1, arr, r_err_str, [](const String *p) { return p[0]; })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}
	if (_is_word(p_id, p_length, "PoolVector2Array") || _is_word(p_id, p_length, "Vector2Array")) {
		// The numbers come as one flat list, two to a vector: (1, 2, 3, 4) gives (1, 2) and (3,
		// 4).
		Error err = _parse_construct<float>(p_stream, numbers, r_line, r_err_str);
		if (err) {
			return err;
		}
		PoolVector<Vector2> arr;
		if (!_fill_pool(numbers, 2, arr, r_err_str, [](const float *p) { return Vector2(p[0], p[1]); })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}
	if (_is_word(p_id, p_length, "PoolVector3Array") || _is_word(p_id, p_length, "Vector3Array")) {
		Error err = _parse_construct<float>(p_stream, numbers, r_line, r_err_str);
		if (err) {
			return err;
		}
		PoolVector<Vector3> arr;
		if (!_fill_pool(numbers, 3, arr, r_err_str, [](const float *p) { return Vector3(p[0], p[1], p[2]); })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}
	if (_is_word(p_id, p_length, "PoolColorArray") || _is_word(p_id, p_length, "ColorArray")) {
		Error err = _parse_construct<float>(p_stream, numbers, r_line, r_err_str);
		if (err) {
			return err;
		}
		PoolVector<Color> arr;
		if (!_fill_pool(numbers, 4, arr, r_err_str, [](const float *p) { return Color(p[0], p[1], p[2], p[3]); })) {
			return ERR_OUT_OF_MEMORY;
		}
		r_value = arr;
		return OK;
	}

	r_err_str = "Unexpected identifier: '" + String(p_id, p_length) + "'.";
	return ERR_PARSE_ERROR;
}

// Reads '(', a class name, a comma and then pairs of a quoted property name and a value, as in
// Object(Node, "name": "Door"). The object is made before its properties are read, and a property
// is set as soon as its value is known, so setters run in the order of the text.
Error VariantParser::_parse_object(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		r_err_str = "Expected '('";
		return ERR_PARSE_ERROR;
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_IDENTIFIER) {
		r_err_str = "Expected identifier with type of object";
		return ERR_PARSE_ERROR;
	}

	const String type = token.value;
	// Making one would take over the live singleton.
	if (ClassDB::is_singleton_class(type)) {
		r_err_str = "Can't instance Object() of type: " + type + " (the class of an engine singleton)";
		return ERR_PARSE_ERROR;
	}
	Object *obj = ClassDB::instance(type);
	if (!obj) {
		r_err_str = "Can't instance Object() of type: " + type;
		return ERR_PARSE_ERROR;
	}

	// A counted object is held by a handle from here on, and anything else
	// is deleted below when the form fails: a form that fails part-way
	// leaves nothing behind.
	REF ref = REF(Object::cast_to<Reference>(obj));
	// The object's script (attached by a "script" key: its _init, a
	// setter) may free it: the free waits for this scope, and the form
	// fails.
	const Object::CallOutScope call_out(obj);

	Error err = OK;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_COMMA) {
		r_err_str = "Expected ',' after object type";
		err = ERR_PARSE_ERROR;
	}

	// Here at_key says which half of a pair comes next, and need_comma that a pair has just ended,
	// so that a comma or ')' has to follow. The ')' is looked for first, so a comma after the last
	// pair is accepted.
	bool at_key = true;
	bool need_comma = false;
	StringName key;
	while (err == OK) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing Object()";
			err = ERR_FILE_CORRUPT;
			break;
		}

		if (at_key) {
			err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				break;
			}

			if (token.kind == TOKEN_PAREN_CLOSE) {
				break;
			}

			if (need_comma) {
				if (token.kind != TOKEN_COMMA) {
					r_err_str = "Expected '}' or ','";
					err = ERR_PARSE_ERROR;
				} else {
					need_comma = false;
				}
				// Serves both outcomes above: with err set the loop condition ends the loop,
				// otherwise the next token is read as a property name.
				continue;
			}

			if (token.kind != TOKEN_STRING) {
				r_err_str = "Expected property name as string";
				err = ERR_PARSE_ERROR;
				break;
			}

			key = String(token.value);

			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TOKEN_COLON) {
				r_err_str = "Expected ':'";
				err = ERR_PARSE_ERROR;
				break;
			}
			at_key = false;
		} else {
			err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				break;
			}

			Variant v;
			err = _parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser);
			if (err) {
				break;
			}
			bool taken = true;
			obj->set(key, v, &taken);
			// Has to come before obj is used again below, since the setter may have run the script
			// that frees it.
			if (call_out.freed()) {
				r_err_str = "The Object() of class " + type + " was freed by its script while it was being read";
				err = ERR_PARSE_ERROR;
				break;
			}
			// A property that the object does not take is no error here; it is noted with class,
			// name and line if the stream was given a list for it.
			if (!taken && p_stream->refused_properties) {
				p_stream->refused_properties->push_back({ obj->get_class_name(), key, r_line });
			}
			need_comma = true;
			at_key = true;
		}
	}

	// A counted object is released by ref; one without a count has no owner yet and is deleted
	// here.
	if (err != OK) {
		if (ref.is_null()) {
			memdelete(obj);
		}
		return err;
	}

	if (ref.is_valid()) {
		r_value = ref;
	} else {
		// Nothing counts the uses of such an object, so its id is recorded in the stream: if an
		// enclosing read fails later, the object is freed through free_plain_objects_since.
		p_stream->plain_objects.push_back(obj->get_instance_id());
		r_value = obj;
	}
	return OK;
}

Error VariantParser::_parse_resource(ResourceParseCallback p_func, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		r_err_str = "Expected '('";
		return ERR_PARSE_ERROR;
	}

	// The callback has to read the rest of the form, its ')' included, as no token is checked
	// after it returns.
	if (p_func) {
		Ref<Resource> res;
		Error err = p_func(p_res_parser->user_data, p_stream, res, r_line, r_err_str);
		if (err) {
			return err;
		}
		r_value = res;
		return OK;
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_STRING) {
		r_err_str = "Expected string as argument for Resource().";
		return ERR_PARSE_ERROR;
	}

	// Read from outside: only the project's files and the user's data.
	const String path = ResourceLoader::confine_path(token.value, "res://");
	// An empty result is the refusal, and it is tested before the loader sees the path.
	if (path.empty()) {
		r_err_str = "Resource path '" + String(token.value) + "' leads outside res:// and user://.";
		return ERR_PARSE_ERROR;
	}
	Ref<Resource> res = ResourceLoader::load(path);
	if (res.is_null()) {
		r_err_str = "Can't load resource at path: '" + path + "'.";
		return ERR_PARSE_ERROR;
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}

	r_value = res;
	return OK;
}

Error VariantParser::_parse_input_event(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_PAREN_OPEN) {
		r_err_str = "Expected '('";
		return ERR_PARSE_ERROR;
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TOKEN_IDENTIFIER) {
		r_err_str = "Expected identifier";
		return ERR_PARSE_ERROR;
	}

	const String id = token.value;
	// Stays null for NONE, so that form yields a null event. In the other branches the event is
	// made first and filled as the tokens come; on an error the local handle drops it, and r_value
	// keeps what it held.
	Ref<InputEvent> ie;

	if (id == "NONE") {
		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_PAREN_CLOSE) {
			r_err_str = "Expected ')'";
			return ERR_PARSE_ERROR;
		}
	} else if (id == "KEY") {
		Ref<InputEventKey> key;
		key.instance();
		ie = key;

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_COMMA) {
			r_err_str = "Expected ','";
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind == TOKEN_IDENTIFIER) {
			key->set_scancode(find_keycode(token.value));
		} else if (token.kind == TOKEN_NUMBER) {
			key->set_scancode((uint32_t)token.value);
		} else {
			r_err_str = "Expected string or integer for keycode";
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind == TOKEN_COMMA) {
			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TOKEN_IDENTIFIER) {
				r_err_str = "Expected identifier with modifier flas";
				return ERR_PARSE_ERROR;
			}

			const String mods = token.value;
			// The four letters are searched for separately and in either case, so their order does
			// not matter: "CS" and "sc" both set control and shift.
			if (mods.findn("C") != -1) {
				key->set_control(true);
			}
			if (mods.findn("A") != -1) {
				key->set_alt(true);
			}
			if (mods.findn("S") != -1) {
				key->set_shift(true);
			}
			if (mods.findn("M") != -1) {
				key->set_metakey(true);
			}

			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TOKEN_PAREN_CLOSE) {
				r_err_str = "Expected ')'";
				return ERR_PARSE_ERROR;
			}
		} else if (token.kind != TOKEN_PAREN_CLOSE) {
			r_err_str = "Expected ')' or modifier flags.";
			return ERR_PARSE_ERROR;
		}
	} else if (id == "MBUTTON" || id == "JBUTTON") {
		Ref<InputEventMouseButton> mb;
		Ref<InputEventJoypadButton> jb;
		if (id == "MBUTTON") {
			mb.instance();
			ie = mb;
		} else {
			jb.instance();
			ie = jb;
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_COMMA) {
			r_err_str = "Expected ','";
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			r_err_str = "Expected button index";
			return ERR_PARSE_ERROR;
		}
		if (mb.is_valid()) {
			mb->set_button_index((int)token.value);
		} else {
			jb->set_button_index((int)token.value);
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_PAREN_CLOSE) {
			r_err_str = "Expected ')'";
			return ERR_PARSE_ERROR;
		}
	} else if (id == "JAXIS") {
		Ref<InputEventJoypadMotion> jm;
		jm.instance();
		ie = jm;

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_COMMA) {
			r_err_str = "Expected ','";
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			r_err_str = "Expected axis index";
			return ERR_PARSE_ERROR;
		}
		jm->set_axis((int)token.value);

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_COMMA) {
			r_err_str = "Expected ',' after axis index";
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_NUMBER) {
			r_err_str = "Expected axis sign";
			return ERR_PARSE_ERROR;
		}
		jm->set_axis_value((float)token.value);

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TOKEN_PAREN_CLOSE) {
			r_err_str = "Expected ')' for jaxis";
			return ERR_PARSE_ERROR;
		}
	} else {
		r_err_str = "Invalid input event type.";
		return ERR_PARSE_ERROR;
	}

	r_value = ie;
	return OK;
}

// Expects the '[' to be read already. In "[1, 2]" need_comma is raised after 1, the comma lowers
// it, 2 raises it again and ']' ends the loop. As ']' is tested first, "[]" and a comma before the
// ']' are accepted; "[, 1]" fails, since a comma is no value.
Error VariantParser::_parse_array(Array &r_array, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	Token token;
	bool need_comma = false;

	while (true) {
		// Reached when the element before ran into the end of a file: in "[1" the number reads one
		// character too far to find its own end. If get_token itself meets the end, the TOKEN_EOF
		// it gives is refused by the checks below instead.
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing array";
			return ERR_FILE_CORRUPT;
		}

		Error err = get_token(p_stream, token, r_line, r_err_str);
		if (err != OK) {
			return err;
		}

		if (token.kind == TOKEN_BRACKET_CLOSE) {
			return OK;
		}

		if (need_comma) {
			if (token.kind != TOKEN_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			}
			need_comma = false;
			continue;
		}

		Variant v;
		err = _parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}

		r_array.push_back(v);
		need_comma = true;
	}
}

// Expects the '{' to be read already and alternates between a key with its ':' and a value. A key
// is read as a full value, so it need not be a string. The '}' is accepted where a key could
// start, also after a comma, but not in place of a value.
Error VariantParser::_parse_dictionary(Dictionary &r_dict, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	bool at_key = true;
	Variant key;
	Token token;
	bool need_comma = false;

	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing dictionary";
			return ERR_FILE_CORRUPT;
		}

		if (at_key) {
			Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}

			if (token.kind == TOKEN_BRACE_CLOSE) {
				return OK;
			}

			if (need_comma) {
				if (token.kind != TOKEN_COMMA) {
					r_err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				}
				need_comma = false;
				continue;
			}

			err = _parse_value(token, key, p_stream, r_line, r_err_str, p_res_parser);
			if (err) {
				return err;
			}

			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TOKEN_COLON) {
				r_err_str = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
		} else {
			Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}

			Variant v;
			err = _parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser);
			if (err) {
				return err;
			}
			// A key that occurs twice keeps its last value: {"a": 1, "a": 2} holds 2.
			r_dict[key] = v;
			need_comma = true;
			at_key = true;
		}
	}
}

/*************************************************************************/
/*  Tags and sectioned files                                             */
/*************************************************************************/

// Whether the text is that of p_string.
static inline bool _text_is(const StringBuffer<> &p_text, const String &p_string) {
	const int len = p_text.length();
	if (len != p_string.length()) {
		return false;
	}
	const CharType *a = p_text.ptr();
	const CharType *b = p_string.c_str();
	for (int i = 0; i < len; i++) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}

// Expects the '[' in r_token and reads up to the ']'. In [node name="A" index=3] the tag's name
// ends at the blank; with a sink for "node", name is taken in one pass and index, which has no
// quote, token by token. Fields go to the sink if its tag name matches, else to r_tag.fields,
// which stays empty when the sink is used.
Error VariantParser::_parse_tag(Token &r_token, Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag, FieldSink *p_sink) {
	r_tag.fields.clear();

	if (r_token.kind != TOKEN_BRACKET_OPEN) {
		r_err_str = "Expected '['";
		return ERR_PARSE_ERROR;
	}

	if (p_simple_tag) {
		// The name is the raw text up to the first ']' with the blanks at both ends removed, so it
		// may hold characters that the tokenizer would refuse. No fields are looked for.
		r_tag.name = "";
		StringBuffer<> name;
		while (true) {
			CharType c;
			if (!_read_raw(p_stream, c)) {
				r_err_str = "Unexpected EOF while parsing simple tag";
				return ERR_PARSE_ERROR;
			}
			if (c == ']') {
				break;
			}
			name.append(c);
		}
		r_tag.name = name.as_string().strip_edges();
		return OK;
	}

	// The line of the tag's "[": a tag left open is reported there, however
	// many of its fields follow on later lines.
	const int open_line = r_line;

	// Names and texts are read into buffers and made into strings only where
	// a string is kept: a field sink's tag keeps none.
	StringBuffer<> text;
	_get_field_token(p_stream, r_token, text, r_line, r_err_str);
	if (r_token.kind != TOKEN_IDENTIFIER) {
		r_err_str = "Expected identifier (tag name)";
		return ERR_PARSE_ERROR;
	}

	// The name grows by "." and ":" parts until the first field; then it is
	// set in r_tag (on an error before that, too) and the sink is chosen.
	StringBuffer<> name;
	name.append(text.ptr(), text.length());
	bool parsing_tag = true;
	FieldSink *sink = nullptr;
	auto name_done = [&]() {
		parsing_tag = false;
		// The sink takes the fields of the one tag name it states. With another name sink stays
		// null and the fields go to the map. The call of begin_tag comes before the first field is
		// handed over.
		if (p_sink && _text_is(name, p_sink->get_tag_name())) {
			sink = p_sink;
			r_tag.name = sink->get_tag_name();
			sink->begin_tag();
		} else {
			r_tag.name = name.as_string();
		}
	};
	// A failure while the name still grows leaves it as read so far.
	auto keep_name = [&]() {
		if (parsing_tag) {
			r_tag.name = name.as_string();
		}
	};

	while (true) {
		if (p_stream->is_eof()) {
			keep_name();
			r_err_str = "Unexpected End of File while parsing tag: " + r_tag.name;
			return ERR_FILE_CORRUPT;
		}

		// The writer's fields, in one pass each. The name ends where a field
		// follows, as it does below when the next token is an identifier.
		if (parsing_tag && p_sink && _field_follows(p_stream)) {
			name_done();
		}
		if (sink && _take_plain_field(p_stream, sink)) {
			continue;
		}

		// Noted before the read, so that a '[' on a later line can be told from one on the same
		// line, which gets the general message below.
		const int tag_line = r_line;
		_get_field_token(p_stream, r_token, text, r_line, r_err_str);
		if (r_token.kind == TOKEN_BRACKET_CLOSE) {
			if (parsing_tag) {
				name_done();
			}
			break;
		}
		if (r_token.kind == TOKEN_BRACKET_OPEN && r_line > tag_line) {
			// The next tag began before this one was closed: the line that
			// lacks the "]" is this tag's, not the next one's.
			keep_name();
			r_line = open_line;
			r_err_str = "Expected Identifier (the tag \"" + r_tag.name + "\" lacks its closing ']')";
			return ERR_PARSE_ERROR;
		}

		// In "[a.b c=1]" the point adds '.' and fetches b, which is appended further down. Then c
		// arrives with no separator before it, so name_done() runs and c goes on, in this same
		// pass, as the name of the first field.
		if (parsing_tag && r_token.kind == TOKEN_PERIOD) {
			name.append('.');
			_get_token(p_stream, r_token, text, r_line, r_err_str);
		} else if (parsing_tag && r_token.kind == TOKEN_COLON) {
			name.append(':');
			_get_token(p_stream, r_token, text, r_line, r_err_str);
		} else if (parsing_tag) {
			name_done();
		}

		if (r_token.kind != TOKEN_IDENTIFIER) {
			keep_name();
			r_err_str = "Expected Identifier";
			return ERR_PARSE_ERROR;
		}

		if (parsing_tag) {
			name.append(text.ptr(), text.length());
			continue;
		}

		// A field: its slot in the sink, or its name as the map's key.
		int slot = -1;
		String id;
		// Has to happen before the value is read, because text is reused for it.
		if (sink) {
			slot = sink->get_slot(text.ptr(), text.length());
		} else {
			id = text.as_string();
		}

		if (_take_if(p_stream, '=')) {
			r_token.kind = TOKEN_EQUAL;
		} else {
			_get_token(p_stream, r_token, text, r_line, r_err_str);
		}
		if (r_token.kind != TOKEN_EQUAL) {
			// The error text is left as it was.
			return ERR_PARSE_ERROR;
		}

		// The result is not checked here: on a failure the kind is TOKEN_ERROR, for which
		// _parse_value_of_text returns an error.
		if (_take_if(p_stream, '"')) {
			_read_string(p_stream, r_token, text, r_line, r_err_str);
		} else {
			_get_token(p_stream, r_token, text, r_line, r_err_str);
		}
		if (sink && r_token.kind == TOKEN_STRING) {
			if (slot >= 0) {
				sink->take_text(slot, text.ptr(), text.length());
			}
			continue;
		}
		Variant value;
		// Read even if the sink has no slot for the name, since the value has to be passed to
		// reach the next field.
		Error err = _parse_value_of_text(r_token, text, value, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}

		if (sink) {
			if (slot >= 0) {
				sink->take_value(slot, value);
			}
		} else {
			r_tag.fields[id] = value;
		}
	}

	return OK;
}

/*************************************************************************/
/*  Plain objects                                                        */
/*************************************************************************/

void VariantParser::free_plain_objects(const Vector<ObjectID> &p_objects, int p_from) {
	// Goes from the newest to the oldest. _parse_object records an object after those nested in
	// its properties, so the outer one is freed first; if it takes an inner one with it, the
	// look-up by id gives null for that one and it is not freed twice.
	for (int i = p_objects.size() - 1; i >= p_from; i--) {
		Object *obj = ObjectDB::get_instance(p_objects[i]);
		if (obj && !Object::cast_to<Reference>(obj)) {
			memdelete(obj);
		}
	}
}

// Hands the list over: with the stream's own copy cleared, a later failing read no longer frees
// these objects, and that falls to the caller.
Vector<ObjectID> VariantParser::Stream::take_plain_objects() {
	Vector<ObjectID> taken = plain_objects;
	plain_objects.clear();
	return taken;
}

// The mark is the length of the list when the read began. With a mark of 2 and 5 entries, those at
// 4, 3 and 2 are freed and the list is cut back to 2.
void VariantParser::Stream::free_plain_objects_since(int p_mark) {
	if (plain_objects.size() > p_mark) {
		VariantParser::free_plain_objects(plain_objects, p_mark);
		FAIL_IF(plain_objects.resize(p_mark) != OK);
	}
}

// Moves the kept ids down in place; kept is at most i, so no id is overwritten before it is looked
// at. With a mark of 1, the ids 10, 11, 12, 13 and 12 to be kept, the list becomes 10, 12, and
// then 13 and 11 are freed.
void VariantParser::Stream::free_plain_objects_since(int p_mark, const Set<ObjectID> &p_kept) {
	Vector<ObjectID> dropped;
	int kept = p_mark;
	for (int i = p_mark; i < plain_objects.size(); i++) {
		if (p_kept.has(plain_objects[i])) {
			plain_objects.set(kept++, plain_objects[i]);
		} else {
			dropped.push_back(plain_objects[i]);
		}
	}
	FAIL_IF(plain_objects.resize(kept) != OK);
	VariantParser::free_plain_objects(dropped);
}

// A read that met a zero byte fails there, whatever it made of the text
// before it.
static Error _refuse_zero_byte(Error p_err, bool p_zero_byte, String &r_err_str) {
	// Overrides OK and ERR_FILE_EOF as well: the readers take character 0 for the end of the text,
	// so what lies behind it would be lost unnoticed.
	if (!p_zero_byte) {
		return p_err;
	}
	r_err_str = "Unexpected zero byte: text holds none";
	return ERR_PARSE_ERROR;
}

// A failed read frees the plain objects it made (those past p_mark): nothing
// of it is left to the caller.
static Error _free_made_on_failure(Error p_err, VariantParser::Stream *p_stream, int p_mark) {
	if (p_err != OK && p_err != ERR_FILE_EOF) {
		p_stream->free_plain_objects_since(p_mark);
	}
	return p_err;
}

// The recursion uses _parse_value instead, because the mark and the freeing belong once around the
// whole read. The zero byte is checked first, so that a read it turns into an error has its
// objects freed too.
Error VariantParser::parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	const int mark = p_stream->plain_objects.size();
	const Error err = _parse_value(r_token, r_value, p_stream, r_line, r_err_str, p_res_parser);
	return _free_made_on_failure(_refuse_zero_byte(err, p_stream->zero_byte, r_err_str), p_stream, mark);
}

Error VariantParser::parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	const int mark = p_stream->plain_objects.size();
	const Error err = _parse_tag_from_stream(p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag, nullptr);
	return _free_made_on_failure(_refuse_zero_byte(err, p_stream->zero_byte, r_err_str), p_stream, mark);
}

// Blanks, line breaks and comments before the '[' are skipped by get_token. If the text ends
// there, ERR_FILE_EOF tells that no further tag follows, which is not treated as a failure.
Error VariantParser::_parse_tag_from_stream(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag, FieldSink *p_sink) {
	Token token;
	if (_take_if(p_stream, '[')) {
		token.kind = TOKEN_BRACKET_OPEN;
	} else {
		get_token(p_stream, token, r_line, r_err_str);
	}

	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}

	if (token.kind != TOKEN_BRACKET_OPEN) {
		r_err_str = "Expected '['";
		return ERR_PARSE_ERROR;
	}

	return _parse_tag(token, p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag, p_sink);
}

// One call delivers one item, a tag or an assignment, or ERR_FILE_EOF when none is left. r_assign
// is emptied at the start and filled for an assignment, so after OK a non-empty r_assign marks
// one.
Error VariantParser::parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag, int *r_assign_line, FieldSink *p_sink) {
	const int mark = p_stream->plain_objects.size();
	const Error err = _parse_tag_assign_eof(p_stream, r_line, r_err_str, r_tag, r_assign, r_value, p_res_parser, p_simple_tag, r_assign_line, p_sink);
	return _free_made_on_failure(_refuse_zero_byte(err, p_stream->zero_byte, r_err_str), p_stream, mark);
}

Error VariantParser::_parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag, int *r_assign_line, FieldSink *p_sink) {
	// Assignments: a key, "=", one value. The key is a string literal or the
	// characters before the "=" with the blanks left out.
	if (!r_assign.empty()) {
		r_assign = String();
	}
	StringBuffer<> what;

	while (true) {
		// Characters are read raw here and not as tokens, since a key may hold some that the
		// tokenizer refuses: "a/b = 5" gives the key a/b.
		CharType c;
		if (!_read_raw(p_stream, c)) {
			return ERR_FILE_EOF;
		}

		if (c == ';') {
			// A comment up to the end of its line.
			while (true) {
				CharType ch = p_stream->get_char();
				if (_is_end(p_stream, ch)) {
					return ERR_FILE_EOF;
				}
				if (ch == '\n') {
					r_line++;
					break;
				}
			}
			continue;
		}

		// Holds at the start of an item alone: after a first key character a '[' is part of the
		// key, as in "a[0] = 1". The '[' is put back because _parse_tag_from_stream reads it
		// itself.
		if (c == '[' && what.length() == 0) {
			// A tag.
			p_stream->pushed_back = '[';
			return _parse_tag_from_stream(p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag, p_sink);
		}

		if (c > 32) {
			// A key with a blank, an '=' or a ';' in it needs the quoted form, as the raw reading
			// drops or acts on these.
			if (c == '"') {
				// A quoted key, in place of what was read before it.
				p_stream->pushed_back = '"';
				Token tk;
				Error err = _get_token(p_stream, tk, what, r_line, r_err_str);
				if (err) {
					return err;
				}
			} else if (c != '=') {
				what.append(c);
			} else {
				r_assign = what.as_string();
				// Noted before the value is read, as the value may span several lines.
				if (r_assign_line) {
					*r_assign_line = r_line;
				}
				Token token;
				StringBuffer<> text;
				_get_token(p_stream, token, text, r_line, r_err_str);
				return _parse_value_of_text(token, text, r_value, p_stream, r_line, r_err_str, p_res_parser);
			}
		} else if (c == '\n') {
			r_line++;
		}
	}
}

// Meant for the moment right after an assignment's value, when the end, a blank or a comment has
// to follow. For "a=1x2 ; note" the value is 1, and the message shows x2, without the comment.
Error VariantParser::check_value_end(Stream *p_stream, const String &p_key, String &r_err_str) {
	CharType c;
	if (!_read_raw(p_stream, c)) {
		return OK;
	}
	if (c <= 32 || c == ';') {
		// Put back for the next read, which has to count a line break and skip a comment.
		p_stream->pushed_back = c;
		return OK;
	}
	String rest;
	bool comment = false;
	// The rest of the line is consumed, with at most TRAILING_TEXT_SHOWN characters of it kept for
	// the message. The line break is put back below, so that the next read starts there and counts
	// it.
	while (c != '\n') {
		comment = comment || c == ';';
		if (!comment && rest.length() < TRAILING_TEXT_SHOWN) {
			rest += c;
		}
		if (!_read_raw(p_stream, c)) {
			break;
		}
	}
	if (c == '\n') {
		p_stream->pushed_back = c;
	}
	r_err_str = "the value of \"" + p_key + "\" is followed by \"" + rest.strip_edges() + "\", which is no part of it";
	return ERR_PARSE_ERROR;
}

// Reads one value and does not check what follows it. r_err_line is the running line count, raised
// at line breaks and not set here, so the caller gives it its starting value. A text without a
// value yields ERR_FILE_EOF.
Error VariantParser::parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser) {
	const int mark = p_stream->plain_objects.size();
	Token token;
	Error err = get_token(p_stream, token, r_err_line, r_err_str);
	if (err || token.kind == TOKEN_EOF) {
		// No object has been made at this point, so there is nothing to free.
		return _refuse_zero_byte(err ? err : ERR_FILE_EOF, p_stream->zero_byte, r_err_str);
	}

	err = _parse_value(token, r_ret, p_stream, r_err_line, r_err_str, p_res_parser);
	return _free_made_on_failure(_refuse_zero_byte(err, p_stream->zero_byte, r_err_str), p_stream, mark);
}
