// The text notation reader over arbitrary text (bytes taken as UTF-8 when
// they are, else one character each): one value, then the same text as a
// sectioned file with full and with simple tags. Every value read is written
// again, and the writer's text must read back.
#include "fuzz_target.h"
#include "plain_objects.h"

#include "core/object.h"
#include "core/reference.h"
#include "core/variant_parser.h"

#include <cstdlib>
#include <initializer_list>

using tandu_fuzz::free_plain_objects;

static void check_written_text_reads_back(const Variant &p_value) {
	String text;
	VariantWriter::write_to_string(p_value, text);
	VariantParser::StreamString ss;
	ss.text = text;
	Variant again;
	String error;
	int line = 1;
	if (VariantParser::parse(&ss, again, error, line) != OK) {
		abort();
	}
	free_plain_objects(again, 0);
}

TANDU_FUZZ_TARGET(variant_parser) {
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}

	{
		VariantParser::StreamString ss;
		ss.text = text;
		Variant value;
		String error;
		int line = 1;
		if (VariantParser::parse(&ss, value, error, line) == OK) {
			check_written_text_reads_back(value);
		}
		free_plain_objects(value, 0);
	}

	for (bool simple : { false, true }) {
		VariantParser::StreamString ss;
		ss.text = text;
		String error;
		int line = 1;
		// Each item consumes at least one character, so this ends.
		for (int items = 0; items <= text.length(); items++) {
			VariantParser::Tag tag;
			String key;
			Variant value;
			if (VariantParser::parse_tag_assign_eof(&ss, line, error, tag, key, value, nullptr, simple) != OK) {
				break;
			}
			check_written_text_reads_back(value);
			free_plain_objects(value, 0);
		}
	}
	return 0;
}
