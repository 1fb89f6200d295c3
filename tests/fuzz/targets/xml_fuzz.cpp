// The XML reader over arbitrary bytes: every node of the document is read and
// looked at; skipping sections and seeking back are mixed in.
#include "fuzz_target.h"

#include "core/io/xml_parser.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(xml) {
	Vector<uint8_t> buffer;
	if (buffer.resize(int(size)) != OK) {
		return 0;
	}
	for (size_t i = 0; i < size; i++) {
		buffer.write_proxy[int(i)] = data[i];
	}
	Ref<XMLParser> parser = memnew(XMLParser);
	if (parser->open_buffer(buffer) != OK) {
		return 0;
	}
	int nodes = 0;
	while (parser->read() == OK) {
		// Every read moves forward, so a document of n bytes has fewer than
		// n nodes; anything more is a reader stuck in place.
		if (++nodes > int(size)) {
			abort();
		}
		switch (parser->get_node_type()) {
			case XMLParser::NODE_ELEMENT:
				for (int i = 0; i < parser->get_attribute_count(); i++) {
					parser->get_attribute_value_safe(parser->get_attribute_name(i));
				}
				if (nodes % 7 == 0) {
					parser->skip_section();
				}
				break;
			case XMLParser::NODE_TEXT:
				parser->get_node_data();
				break;
			default:
				parser->get_node_name();
				break;
		}
	}
	if (size > 0) {
		parser->seek(size / 2);
	}
	return 0;
}
