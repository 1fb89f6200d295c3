#pragma once

// A small pull reader for XML text, for scripts. The document is held whole
// in memory; each `read` moves to the next node and exposes its type, name or
// text, attributes and empty-element flag. It neither validates, builds a
// tree, resolves namespaces nor expands entities beyond the five named ones;
// malformed markup gives odd nodes rather than errors, and every scan stops
// at the end of the data.

#include "core/error_list.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class XMLParser : public Reference {
	TDCLASS(XMLParser, Reference);

public:
	// Published to scripts: never renumber.
	enum NodeType {
		NODE_NONE,
		NODE_ELEMENT,
		NODE_ELEMENT_END,
		NODE_TEXT,
		NODE_COMMENT,
		NODE_CDATA,
		NODE_UNKNOWN
	};

private:
	struct Attribute {
		String name;
		String value;
	};

	// The document's bytes and one zero byte after them; owned.
	char *data = nullptr;
	// Where the next node starts; null without a document.
	char *P = nullptr;
	uint64_t length = 0;
	// Replacement character, then the entity name with its semicolon.
	Vector<String> special_characters;
	String node_name;
	bool node_empty = false;
	NodeType node_type = NODE_NONE;
	uint64_t node_offset = 0;
	Vector<Attribute> attributes;

	const char *_end() const { return data + length; }
	String _replace_special_characters(const String &p_text) const;
	void _set_text(const char *p_start, const char *p_end);
	void _parse_closing_xml_element();
	void _parse_processing_instruction();
	void _parse_cdata();
	void _parse_comment();
	void _parse_opening_xml_element();
	void _parse_current_node();
	// Takes ownership of `p_data` (length + 1 bytes, the last one zero).
	void _take_document(char *p_data, uint64_t p_length);

protected:
	static void _bind_methods();

public:
	Error read();
	NodeType get_node_type() const;
	String get_node_name() const;
	String get_node_data() const;
	uint64_t get_node_offset() const;
	int get_attribute_count() const;
	String get_attribute_name(int p_idx) const;
	String get_attribute_value(int p_idx) const;
	bool has_attribute(const String &p_name) const;
	String get_attribute_value(const String &p_name) const;
	String get_attribute_value_safe(const String &p_name) const; // Empty when missing, without a report.
	bool is_empty() const;
	int get_current_line() const;

	void skip_section();
	Error seek(uint64_t p_pos);

	// Loads a whole file; a failed open keeps any document held before.
	Error open(const String &p_path);
	Error open_buffer(const Vector<uint8_t> &p_buffer);

	void close();

	XMLParser();
	~XMLParser();
};
