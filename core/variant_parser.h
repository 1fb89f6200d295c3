#pragma once

#include "core/error_list.h"
#include "core/map.h"
#include "core/object_db.h"
#include "core/set.h"
#include "core/string_buffer.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

class FileAccess;
class Resource;
template <class T>
class Ref;

// Reader of the text notation of values: one value, one tag, or the next item
// (tag or assignment) of a sectioned file such as a text scene, the project
// settings or a configuration file.
//
// Static operations without state of their own: the caller owns the stream
// and the line counter, and reports a failure with its own file name, that
// line and the error text filled here. Any number of threads may read at
// once, each with its own stream.
//
// Containers nest by recursion; the nesting is bounded (MAX_NESTING), so that
// no text can exhaust the stack: deeper text is refused as malformed.
class VariantParser {
	// The next character, taken from the bytes read ahead when there are
	// any (as get_char() would deliver it).
	template <class S>
	static _FORCE_INLINE_ CharType _next_char(S *p_stream) {
		if (p_stream->ahead_pos < p_stream->ahead_len) {
			const uint8_t c = p_stream->ahead[p_stream->ahead_pos++];
			if (c == 0) {
				p_stream->zero_byte = true;
			}
			return c;
		}
		return p_stream->get_char();
	}

	// The next character when it is known without a read (put back, or read
	// ahead), else 0; _drop_peeked() then takes it. A tag as the writer puts
	// it ("name=", a quote, one blank before the next field) is read through
	// these without a token's dispatch per character; anything else goes
	// through get_token, which reads the same character the same way.
	template <class S>
	static _FORCE_INLINE_ CharType _peek_char(const S *p_stream) {
		if (p_stream->pushed_back) {
			return p_stream->pushed_back;
		}
		if (p_stream->ahead_pos < p_stream->ahead_len) {
			return p_stream->ahead[p_stream->ahead_pos];
		}
		return 0;
	}
	template <class S>
	static _FORCE_INLINE_ void _drop_peeked(S *p_stream) {
		if (p_stream->pushed_back) {
			p_stream->pushed_back = 0;
		} else {
			p_stream->ahead_pos++;
		}
	}
	// Takes the next character when it is p_char (not 0).
	template <class S>
	static _FORCE_INLINE_ bool _take_if(S *p_stream, CharType p_char) {
		if (_peek_char(p_stream) != p_char) {
			return false;
		}
		_drop_peeked(p_stream);
		return true;
	}

public:
	// Arrays, dictionaries and Object forms one inside another. The writer
	// cuts values at the same depth, so everything it writes reads back.
	enum {
		MAX_NESTING = VariantRecursion::MAX_DEPTH,
		// Characters of one string literal (bytes, in a file). A literal holds
		// text (names, paths, dialogue, shader code) and costs four bytes a
		// character: 16 Mi characters is far beyond any such text, and keeps a
		// hostile file's literal to 64 MiB. Data goes in arrays.
		MAX_STRING_LENGTH = 16 * 1024 * 1024,
		// The most of a value's leftover text that check_value_end shows:
		// enough to find it on its line, short of filling a log with a line
		// of any length.
		TRAILING_TEXT_SHOWN = 64
	};

	// A source of characters, read once from start to end.
	struct Stream {
	protected:
		// Set when the source delivered a zero byte before its end: text
		// holds none, so the reading stops there with an error instead of
		// taking it for the end.
		bool zero_byte = false;

		// Bytes the source has read ahead, which the tokenizer takes without a
		// call each; empty for a source that keeps none.
		const uint8_t *ahead = nullptr;
		int ahead_pos = 0;
		int ahead_len = 0;

	private:
		friend class VariantParser;
		// Containers open around the reader's position (see MAX_NESTING).
		int nesting = 0;
		// The plain (uncounted) objects that Object() forms made from this
		// stream. They are the reader's: a read that fails frees those it
		// made, and take_plain_objects() hands over the rest.
		Vector<ObjectID> plain_objects;

	public:
		// The plain objects made so far, which the caller now owns (frees, or
		// hands to whatever keeps the values).
		Vector<ObjectID> take_plain_objects();
		// How many plain objects were made so far: a mark for
		// free_plain_objects_since().
		int plain_object_count() const { return plain_objects.size(); }
		// Frees the plain objects made after p_mark, for a value the caller
		// drops.
		void free_plain_objects_since(int p_mark);
		// The same, keeping those p_kept names (a value the caller holds in
		// part).
		void free_plain_objects_since(int p_mark, const Set<ObjectID> &p_kept);

		// One character put back by the tokenizer, delivered before anything
		// else the source holds; 0 when none is saved.
		CharType pushed_back = 0;

		// When set, each property an Object() form names that its object
		// does not take is added here; the value is dropped either way. A
		// reader that knows its file (the project settings) tells them.
		struct RefusedProperty {
			StringName object_class;
			StringName property;
			int line = 0; // The line of its value, as the reader counts.
		};
		Vector<RefusedProperty> *refused_properties = nullptr;

		// The next character; 0 once the source is exhausted.
		virtual CharType get_char() = 0;
		// Whether the characters are the bytes of UTF-8 text, which string
		// literals then decode.
		virtual bool is_utf8() const = 0;
		// Whether the source has signalled its end.
		virtual bool is_eof() const = 0;
		virtual ~Stream() {}
	};

	// Reads the bytes of an open file; the file stays open and stays the
	// caller's. The bytes are read a block at a time (a call per byte cost
	// more than the parsing), so the file stands ahead of the stream: ask
	// get_position() where the stream is, and set_file() to read another.
	struct StreamFile : public Stream {
		FileAccess *file = nullptr;

		virtual CharType get_char() override;
		virtual bool is_utf8() const override { return true; }
		virtual bool is_eof() const override;

		// Reads p_file from its position on, forgetting what was read ahead.
		void set_file(FileAccess *p_file);
		// The file position of the next character the stream delivers,
		// counting the character the tokenizer holds back.
		uint64_t get_position() const;

	private:
		enum {
			BLOCK_SIZE = 4096
		};
		uint8_t block[BLOCK_SIZE];
		// A read found nothing more: the end was signalled.
		bool reached_end = false;

		CharType _refill();
	};

	// Reads a string of its own; shows its end only by character 0.
	struct StreamString : public Stream {
		String text;
		int position = 0;

		virtual CharType get_char() override;
		virtual bool is_utf8() const override { return false; }
		virtual bool is_eof() const override { return position > text.length(); }
	};

	// Fills r_res with the resource that the text names; reads the arguments
	// and the closing ")" itself (through get_token).
	typedef Error (*ResourceParseCallback)(void *p_user_data, Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);

	// How a file format resolves "Resource(...)", "ExtResource(...)" and
	// "SubResource(...)". Without a callback for its identifier, the form's
	// argument is a resource path, loaded from there.
	struct ResourceParser {
		void *user_data = nullptr;
		ResourceParseCallback resource_func = nullptr;
		ResourceParseCallback ext_resource_func = nullptr;
		ResourceParseCallback sub_resource_func = nullptr;
	};

	enum TokenKind {
		TOKEN_BRACE_OPEN,
		TOKEN_BRACE_CLOSE,
		TOKEN_BRACKET_OPEN,
		TOKEN_BRACKET_CLOSE,
		TOKEN_PAREN_OPEN,
		TOKEN_PAREN_CLOSE,
		TOKEN_IDENTIFIER,
		TOKEN_STRING,
		TOKEN_NUMBER,
		TOKEN_COLOR,
		TOKEN_COLON,
		TOKEN_COMMA,
		TOKEN_PERIOD,
		TOKEN_EQUAL,
		TOKEN_EOF,
		TOKEN_ERROR,
		TK_MAX
	};

	// The display text of each kind, for error messages.
	static const char *tk_name[TK_MAX];

	struct Token {
		TokenKind kind = TOKEN_EOF;
		// The text of an identifier or string, the number, or the colour.
		Variant value;
	};

	// A bracketed header with its named fields, ordered by name.
	struct Tag {
		String name;
		Map<String, Variant> fields;
	};

	// Takes the fields of one kind of tag as they are read, in place of the
	// map of a Tag: a reader that knows the few fields it wants (a scene's
	// node tags, thousands to a file) gets each straight from its text,
	// without a string per name and per value. Everything else about the tag
	// reads as parse_tag reads it: the same values, the same references
	// resolved, the same errors on the same lines.
	class FieldSink {
	public:
		// The name of the tags whose fields come here. Such a tag leaves
		// r_tag.name set to it and r_tag.fields empty.
		virtual const String &get_tag_name() const = 0;
		// A tag of that name begins: forget the last one's fields.
		virtual void begin_tag() = 0;
		// The slot of a field by its name, or -1 for a field the reader does
		// not read (its value is read, then dropped).
		virtual int get_slot(const CharType *p_name, int p_length) const = 0;
		// A field whose value is a string literal: its decoded text, valid
		// for this call only. A field given twice keeps its last value.
		virtual void take_text(int p_slot, const CharType *p_text, int p_length) = 0;
		// A field with any other value.
		virtual void take_value(int p_slot, const Variant &p_value) = 0;
		virtual ~FieldSink() {}
	};

	static Error get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str);
	// Reads the value that begins with r_token (read by the caller; used as
	// scratch afterwards).
	static Error parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser = nullptr);
	// One value; ERR_FILE_EOF when the text holds none.
	static Error parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser = nullptr);
	static Error parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// The next item of a sectioned file: an assignment fills r_assign and
	// r_value; a tag fills r_tag and leaves r_assign empty; ERR_FILE_EOF at
	// the end of the text.
	// r_assign_line, when given, receives the line an assignment starts on
	// (r_line ends past its value).
	// p_sink, when given, takes the fields of the tags it names.
	static Error parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false, int *r_assign_line = nullptr, FieldSink *p_sink = nullptr);

	// Frees the plain objects of p_objects from p_from on that still exist.
	static void free_plain_objects(const Vector<ObjectID> &p_objects, int p_from = 0);

	// After an assignment that parse_tag_assign_eof read: OK when its value
	// ends the item (a blank, a comment, the end of the line or of the text
	// follows). A value reads as far as it goes ("270.5.3" reads 270.5), and
	// the rest would begin the next key, silently losing that one; a reader
	// of sectioned files calls this instead and refuses the value. Then the
	// result is ERR_PARSE_ERROR, r_err_str names p_key and the rest (up to
	// TRAILING_TEXT_SHOWN characters, without a comment), and the rest of the
	// line is taken, its line feed left for the next read to count.
	static Error check_value_end(Stream *p_stream, const String &p_key, String &r_err_str);

private:
	// The reads behind the public ones, which add the freeing on failure.
	static Error _parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_tag_from_stream(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag, FieldSink *p_sink);
	static Error _parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag, int *r_assign_line, FieldSink *p_sink);
	// get_token, leaving the text of an identifier or a string in r_text
	// instead of a string in the token's value.
	static Error _get_token(Stream *p_stream, Token &r_token, StringBuffer<> &r_text, int &r_line, String &r_err_str);
	// The rest of an identifier that begins with p_first into r_text; the
	// character after it is put back.
	static void _read_identifier(Stream *p_stream, CharType p_first, StringBuffer<> &r_text);
	// A token of a tag's field list: get_token, with the writer's forms first.
	static void _get_field_token(Stream *p_stream, Token &r_token, StringBuffer<> &r_text, int &r_line, String &r_err_str);
	// Whether the next token is sure to be an identifier: one blank, then
	// the identifier's first character, both known without a read.
	static bool _field_follows(const Stream *p_stream);
	// One field of a sink's tag in the form the writer puts it (one blank,
	// a name, "=", a quoted text of plain printable ASCII), taken from the
	// bytes read ahead in one pass and handed to p_sink; false, with nothing
	// taken, when the bytes ahead hold anything else.
	static bool _take_plain_field(Stream *p_stream, FieldSink *p_sink);
	// The next raw character into r_c, the one put back first; false at the
	// end of the text.
	static bool _read_raw(Stream *p_stream, CharType &r_c);
	// The characters of a string literal into r_text, its opening quote read.
	static Error _read_string(Stream *p_stream, Token &r_token, StringBuffer<> &r_text, int &r_line, String &r_err_str);
	// parse_value of a token read by _get_token, whose text is in p_text.
	static Error _parse_value_of_text(Token &r_token, StringBuffer<> &p_text, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_array(Array &r_array, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_dictionary(Dictionary &r_dict, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_tag(Token &r_token, Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag, FieldSink *p_sink);
	// A constructor's parenthesised number list, each number handed to p_take.
	template <class F>
	static Error _parse_numbers(Stream *p_stream, int &r_line, String &r_err_str, F p_take);
	template <class T>
	static Error _parse_construct(Stream *p_stream, Vector<T> &r_construct, int &r_line, String &r_err_str);
	// A number list of a fixed-size form: up to p_capacity numbers kept in
	// r_values, all of them counted in r_count.
	static Error _parse_reals(Stream *p_stream, float *r_values, int p_capacity, int &r_count, int &r_line, String &r_err_str);

	// The forms that begin with an identifier, out of the recursion's hot
	// frame so that nesting costs little stack.
	static Error _parse_identifier(const CharType *p_id, int p_length, Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_object(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	// p_func is the file format's callback for the form, null for a path.
	static Error _parse_resource(ResourceParseCallback p_func, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_input_event(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str);
	// Counts one more level of nesting; false, with the error text set, past
	// MAX_NESTING.
	static bool _enter(Stream *p_stream, String &r_err_str);
};

// Writer of the text notation: the one canonical text of every value, handed
// piece by piece to a store callback. Writing keeps no state and takes no
// lock; objects are read through their getters on the calling thread.
class VariantWriter {
public:
	// Receives the next piece of text; the writer ignores the result.
	typedef Error (*StoreStringCallback)(void *p_user_data, const String &p_string);
	// The text to write for a resource; empty lets the writer choose.
	typedef String (*EncodeResourceCallback)(void *p_user_data, const Ref<Resource> &p_resource);

	// OK, or ERR_INVALID_DATA when a value nested deeper than the reader
	// accepts (a container that holds itself, for one) was cut: it is
	// written as null, after one report.
	static Error write(const Variant &p_variant, StoreStringCallback p_store_string_func, void *p_store_string_ud, EncodeResourceCallback p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr);
	// Empties r_string, then writes the value into it.
	static Error write_to_string(const Variant &p_variant, String &r_string, EncodeResourceCallback p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr);

	// The text of a real: "0" for zero, else at most six significant digits.
	static String rtosfix(double p_value);

	// Whether every string the value's text would hold reads back: none
	// longer than VariantParser::MAX_STRING_LENGTH characters, which the
	// reader refuses. For a saver to refuse before it touches its file.
	// Objects written in the general form are looked into as write() writes
	// them (their stored properties, read with their getters); with
	// p_resources_apart, resources are not, for a saver that writes them
	// apart and looks into them itself.
	static bool strings_read_back(const Variant &p_variant, bool p_resources_apart = false);

private:
	static void _write(const Variant &p_variant, StoreStringCallback p_store_string_func, void *p_store_string_ud, EncodeResourceCallback p_encode_res_func, void *p_encode_res_ud, VariantRecursion &p_rec);
	static Error _write_to_str(void *p_user_data, const String &p_string);
	static bool _strings_read_back(const Variant &p_variant, bool p_resources_apart, VariantRecursion &p_rec);
	static bool _object_strings_read_back(Object *p_object, bool p_resources_apart, VariantRecursion &p_rec);
};
