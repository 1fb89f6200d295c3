/*
 * Walks a document held in one zero-terminated buffer, with P marking where the next node starts.
 * read checks that something is left and calls _parse_current_node, which looks at the first
 * characters and hands over to one parser per kind of markup. Each of these overwrites the shared
 * node fields that the getters return, and leaves P after what it consumed. Opening a document
 * only sets P to its start, so a read has to follow before the getters describe it.
 */
#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <cstring>

namespace {

inline bool is_white_space(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Short runs of layout between tags (a line break and an indent of one)
// are not worth a node; longer ones are kept, being possibly meaningful.
constexpr int MAX_SKIPPED_WHITESPACE = 2;

} // namespace

// Replaces the five named entities in one pass over the text. Output is not scanned again, so
// "&amp;lt;" gives "&lt;" and not "<".
String XMLParser::_replace_special_characters(const String &p_text) const {
	int pos = p_text.find_char('&');
	if (pos == -1) {
		return p_text;
	}
	String out;
	int old_pos = 0;
	const int len = p_text.length();
	while (pos != -1 && pos < len - 2) {
		int special = -1;
		for (int i = 0; i < special_characters.size(); i++) {
			const String &entity = special_characters[i];
			// The entry's first character is the replacement, so the name to compare is one
			// shorter: 3 for "<lt;".
			int name_len = entity.length() - 1;
			if (pos + 1 + name_len <= len && p_text.substr(pos + 1, name_len) == entity.substr(1, name_len)) {
				special = i;
				break;
			}
		}
		if (special != -1) {
			out += p_text.substr(old_pos, pos - old_pos);
			out += String::chr(special_characters[special][0]);
			// An entry is as long as the entity in the text, its replacement standing where the
			// "&" would be. In "a &lt; b", pos goes from 2 to 6.
			pos += special_characters[special].length();
		} else {
			// Not a known entity: the "&" is copied as it is and the search resumes right after
			// it.
			out += p_text.substr(old_pos, pos - old_pos + 1);
			pos += 1;
		}
		old_pos = pos;
		pos = p_text.find_char('&', pos);
	}
	// Everything after the last place reached, down to a final single
	// character after an entity.
	if (old_pos < len) {
		out += p_text.substr(old_pos, len - old_pos);
	}
	return out;
}

void XMLParser::_set_text(const char *p_start, const char *p_end) {
	node_type = NODE_TEXT;
	// Lengths are in bytes here; the entities are replaced after the UTF-8 decoding.
	node_name = _replace_special_characters(String::utf8(p_start, int(p_end - p_start)));
}

// Entered with P on the slash. Clears the attributes and the empty flag, so nothing of an earlier
// element shows on the end tag.
void XMLParser::_parse_closing_xml_element() {
	node_type = NODE_ELEMENT_END;
	node_empty = false;
	attributes.clear();

	++P;
	const char *begin = P;
	while (P < _end() && *P != '>') {
		++P;
	}
	node_name = String::utf8(begin, int(P - begin));
	// At the end of the data there is no ">" to step over, and P must not pass _end().
	if (P < _end()) {
		++P;
	}
}

// Everything up to the ">" becomes the name, unsplit: <?xml version="1.0"?> gives ?xml
// version="1.0"? and no parsed attributes.
void XMLParser::_parse_processing_instruction() {
	node_type = NODE_UNKNOWN;
	const char *begin = P; // On the question mark, which the name keeps.
	while (P < _end() && *P != '>') {
		++P;
	}
	node_name = String::utf8(begin, int(P - begin));
	if (P < _end()) {
		++P;
	}
}

void XMLParser::_parse_cdata() {
	node_type = NODE_CDATA;
	// "![CDATA[", taken on trust.
	for (int i = 0; i < 8 && P < _end(); i++) {
		++P;
	}
	const char *begin = P;
	// Only the full "]]>" ends the section, so single brackets and angle brackets stay in the
	// content. The bound keeps q[2] inside the data.
	for (const char *q = begin; q + 2 < _end(); q++) {
		if (q[0] == ']' && q[1] == ']' && q[2] == '>') {
			// Taken literally: entities are not replaced in CDATA.
			node_name = String::utf8(begin, int(q - begin));
			P = const_cast<char *>(q) + 3;
			return;
		}
	}
	// Without a terminator the node is empty and the rest of the document is consumed, so the next
	// read reports the end.
	node_name = String();
	P = data + length;
}

void XMLParser::_parse_comment() {
	node_type = NODE_COMMENT;
	++P; // Past the "!".
	const char *begin = P;
	// Nested angle brackets (as inside a document type declaration) keep the
	// construct open until they balance.
	int count = 1;
	while (P < _end()) {
		if (*P == '>') {
			--count;
			if (count == 0) {
				break;
			}
		} else if (*P == '<') {
			++count;
		}
		++P;
	}
	// Two bytes are dropped at each end: the dashes of "<!-- text -->".
	const char *text_begin = begin + 2;
	const char *text_end = P - 2;
	// For "<!-- hi -->" this leaves " hi ", spaces included. Constructs too short to hold both
	// pairs, such as "<!>", give an empty name instead of a negative length.
	node_name = text_end > text_begin ? String::utf8(text_begin, int(text_end - text_begin)) : String();
	if (P < _end()) {
		++P;
	}
}

// Entered with P on the first character of the name. Collects the name, then the attributes until
// ">", a slash or the end of the data.
void XMLParser::_parse_opening_xml_element() {
	node_type = NODE_ELEMENT;
	node_empty = false;
	attributes.clear();

	const char *name_begin = P;
	while (P < _end() && *P != '>' && !is_white_space(*P)) {
		++P;
	}
	const char *name_end = P;
	// A tag cut off by the end of the data still names its element, with the
	// attributes read up to that point.
	node_name = String::utf8(name_begin, int(name_end - name_begin));

	while (P < _end() && *P != '>') {
		if (is_white_space(*P)) {
			++P;
			continue;
		}
		if (*P == '/') {
			// For <a b="c" />: P now stands on the ">", which the end of the function steps over.
			++P;
			node_empty = true;
			break;
		}
		const char *attr_name_begin = P;
		while (P < _end() && !is_white_space(*P) && *P != '=') {
			++P;
		}
		const char *attr_name_end = P;
		// Skips the "=" or the white space that ended the name. The scan for a quote then passes
		// whatever is left, so name = "x" reads like name="x".
		if (P < _end()) {
			++P;
		}
		while (P < _end() && *P != '"' && *P != '\'') {
			++P;
		}
		// Cut off before the value: this attribute is dropped, those already stored remain.
		if (P >= _end()) {
			return;
		}
		// Only the same kind of quote closes the value, so the other kind may appear inside it.
		const char quote = *P;
		++P;
		const char *value_begin = P;
		while (P < _end() && *P != quote) {
			++P;
		}
		if (P >= _end()) {
			return;
		}
		const char *value_end = P;
		++P;

		Attribute attr;
		attr.name = String::utf8(attr_name_begin, int(attr_name_end - attr_name_begin));
		attr.value = _replace_special_characters(String::utf8(value_begin, int(value_end - value_begin)));
		attributes.push_back(attr);
	}

	// <a/> without a space: the slash ended up in the name.
	if (name_end > name_begin && name_end[-1] == '/') {
		node_name = String::utf8(name_begin, int(name_end - name_begin - 1));
		node_empty = true;
	}
	if (P < _end()) {
		++P;
	}
}

// Needs P inside the data, which read ensures.
void XMLParser::_parse_current_node() {
	// Taken before any white space is skipped, so that seeking to this offset reads the same node
	// again.
	node_offset = uint64_t(P - data);

	if (*P != '<') {
		const char *begin = P;
		while (P < _end() && *P != '<') {
			++P;
		}
		if (P >= _end()) {
			return;
		}
		// A line break and one tab before a tag are 2 bytes and skipped; a line break and two tabs
		// are 3 and become a text node. A short run with any other character in it is kept as
		// well.
		bool skip = P - begin <= MAX_SKIPPED_WHITESPACE;
		for (const char *c = begin; skip && c < P; c++) {
			skip = is_white_space(*c);
		}
		if (!skip) {
			_set_text(begin, P);
			return;
		}
	}

	++P; // Past the "<".
	if (P >= _end()) {
		// A lone "<" at the very end: an element without a name.
		_parse_opening_xml_element();
		return;
	}
	switch (*P) {
		case '/':
			_parse_closing_xml_element();
			break;
		case '?':
			_parse_processing_instruction();
			break;
		case '!':
			// "<![" opens a CDATA section; any other "<!" is a comment or a declaration, and both
			// are reported as NODE_COMMENT.
			if (P + 1 < _end() && P[1] == '[') {
				_parse_cdata();
			} else {
				_parse_comment();
			}
			break;
		default:
			_parse_opening_xml_element();
			break;
	}
}

// Moves to the next node. ERR_FILE_EOF stands both for the end of the document and for having
// none.
Error XMLParser::read() {
	if (!P) {
		return ERR_FILE_EOF;
	}
	uint64_t offset = uint64_t(P - data);
	// The last byte never starts a node: a final line feed ends the document.
	if (length > 0 && offset < length - 1 && *P != 0) {
		_parse_current_node();
		return OK;
	}
	return ERR_FILE_EOF;
}

XMLParser::NodeType XMLParser::get_node_type() const {
	return node_type;
}

// Text lives in node_name too, but is given out only here; get_node_name refuses text nodes, and
// this refuses all others.
String XMLParser::get_node_data() const {
	FAIL_IF_V(node_type != NODE_TEXT, "");
	return node_name;
}

String XMLParser::get_node_name() const {
	FAIL_IF_V(node_type == NODE_TEXT, "");
	return node_name;
}

uint64_t XMLParser::get_node_offset() const {
	return node_offset;
}

int XMLParser::get_attribute_count() const {
	return attributes.size();
}

String XMLParser::get_attribute_name(int p_idx) const {
	FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

bool XMLParser::has_attribute(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return true;
		}
	}
	return false;
}

// The first attribute of that name wins if it is repeated. A missing one is reported, unlike in
// get_attribute_value_safe.
String XMLParser::get_attribute_value(const String &p_name) const {
	int idx = -1;
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			idx = i;
			break;
		}
	}
	FAIL_IF_V(idx < 0, "");
	return attributes[idx].value;
}

String XMLParser::get_attribute_value_safe(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return attributes[i].value;
		}
	}
	return "";
}

bool XMLParser::is_empty() const {
	return node_empty;
}

int XMLParser::get_current_line() const {
	return 0;
}

// Called on an opening tag, reads on to its matching end tag, which is left as the current node.
// An empty element has no content and returns at once.
void XMLParser::skip_section() {
	if (is_empty()) {
		return;
	}
	int depth = 1;
	// Only nesting is counted, names are not compared. From <a> in <a><b/><c></c></a>, depth goes
	// 1, 1 at b, 2, 1, 0. The end of the document stops the loop too.
	while (depth && read() == OK) {
		if (get_node_type() == NODE_ELEMENT && !is_empty()) {
			++depth;
		} else if (get_node_type() == NODE_ELEMENT_END) {
			--depth;
		}
	}
}

// The position is a byte offset, as get_node_offset gives. The node there is read at once, so it
// is already current on return.
Error XMLParser::seek(uint64_t p_pos) {
	FAIL_IF_V(!data, ERR_FILE_EOF);
	FAIL_IF_V(p_pos >= length, ERR_FILE_EOF);
	P = data + p_pos;
	return read();
}

// Frees the former document before taking the new one; a read is needed before the node fields
// change.
void XMLParser::_take_document(char *p_data, uint64_t p_length) {
	if (data) {
		Memory::free_static(data);
	}
	data = p_data;
	length = p_length;
	P = data;
}

Error XMLParser::open(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V(err != OK, err);

	// Named as in the report; the document's own length changes only once
	// the whole file is in.
	const uint64_t length = file->get_len();
	if (length < 1) {
		// Deleted first, since the macro on the next line returns.
		memdelete(file);
		FAIL_IF_V(length < 1, ERR_FILE_CORRUPT);
	}
	// Read in one piece, counted in int.
	if (length > uint64_t(INT32_MAX)) {
		memdelete(file);
		FAIL_IF_V(length > uint64_t(INT32_MAX), ERR_OUT_OF_MEMORY);
	}

	// One byte more than the file, for the closing zero.
	char *doc = static_cast<char *>(Memory::alloc_static(size_t(length) + 1));
	if (!doc) {
		memdelete(file);
		FAIL_NULL_V(doc, ERR_OUT_OF_MEMORY);
	}
	int got = file->get_buffer((uint8_t *)doc, int(length));
	memdelete(file);
	// A file that shrank while being read keeps what could be read.
	uint64_t read = got > 0 ? uint64_t(got) : 0;
	doc[read] = 0;
	_take_document(doc, read);
	return OK;
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	FAIL_IF_V(p_buffer.size() == 0, ERR_INVALID_DATA);
	char *copy = static_cast<char *>(Memory::alloc_static(size_t(p_buffer.size()) + 1));
	FAIL_NULL_V(copy, ERR_OUT_OF_MEMORY);
	// Copied, so the parser does not depend on the caller's buffer afterwards.
	memcpy(copy, p_buffer.ptr(), p_buffer.size());
	copy[p_buffer.size()] = 0;
	_take_document(copy, uint64_t(p_buffer.size()));
	return OK;
}

void XMLParser::close() {
	if (data) {
		Memory::free_static(data);
	}
	// Nulled so that the destructor does not free the buffer again; with P null, read answers
	// ERR_FILE_EOF until another document is opened.
	data = nullptr;
	P = nullptr;
	length = 0;
	node_empty = false;
	node_type = NODE_NONE;
	node_offset = 0;
}

void XMLParser::_bind_methods() {
	ClassDB::bind_method("read", &XMLParser::read);
	ClassDB::bind_method("get_node_type", &XMLParser::get_node_type);
	ClassDB::bind_method("get_node_name", &XMLParser::get_node_name);
	ClassDB::bind_method("get_node_data", &XMLParser::get_node_data);
	ClassDB::bind_method("get_node_offset", &XMLParser::get_node_offset);
	ClassDB::bind_method("get_attribute_count", &XMLParser::get_attribute_count);
	ClassDB::bind_method("get_attribute_name", &XMLParser::get_attribute_name);
	// The two overloads need a cast to pick one, and are bound under different names for scripts.
	ClassDB::bind_method("get_attribute_value", static_cast<String (XMLParser::*)(int) const>(&XMLParser::get_attribute_value));
	ClassDB::bind_method("has_attribute", &XMLParser::has_attribute);
	ClassDB::bind_method("get_named_attribute_value", static_cast<String (XMLParser::*)(const String &) const>(&XMLParser::get_attribute_value));
	ClassDB::bind_method("get_named_attribute_value_safe", &XMLParser::get_attribute_value_safe);
	ClassDB::bind_method("is_empty", &XMLParser::is_empty);
	ClassDB::bind_method("get_current_line", &XMLParser::get_current_line);
	ClassDB::bind_method("skip_section", &XMLParser::skip_section);
	ClassDB::bind_method("seek", &XMLParser::seek);
	ClassDB::bind_method("open", &XMLParser::open);
	ClassDB::bind_method("open_buffer", &XMLParser::open_buffer);

	BIND_ENUM_CONSTANT(NODE_NONE);
	BIND_ENUM_CONSTANT(NODE_ELEMENT);
	BIND_ENUM_CONSTANT(NODE_ELEMENT_END);
	BIND_ENUM_CONSTANT(NODE_TEXT);
	BIND_ENUM_CONSTANT(NODE_COMMENT);
	BIND_ENUM_CONSTANT(NODE_CDATA);
	BIND_ENUM_CONSTANT(NODE_UNKNOWN);
}

XMLParser::XMLParser() {
	// Looks like a plain entity only because the character it yields is the "&" itself; the others
	// show the replacement first.
	special_characters.push_back("&amp;");
	special_characters.push_back("<lt;");
	special_characters.push_back(">gt;");
	special_characters.push_back("\"quot;");
	special_characters.push_back("'apos;");
}

XMLParser::~XMLParser() {
	if (data) {
		Memory::free_static(data);
	}
}
