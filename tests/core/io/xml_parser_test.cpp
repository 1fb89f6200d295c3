/*
 * Drives the XML parser through documents held in memory, read from files, or passed in by method
 * name through the class registry. A document is opened, each read() moves to the next node until
 * it returns something other than OK, and the getters describe the node reached last. Most tests
 * turn that node into one line of text with describe and compare it with the expected line;
 * xml_parser_read_all does so for a whole document. The parser keeps its position and current node
 * between calls, so the order of calls inside a test matters.
 */
#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/os/file_access.h"

#include "io_object_env.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string xml_parser_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

Vector<uint8_t> bytes(const std::string &p_text) {
	Vector<uint8_t> v;
	// A failed resize yields an empty vector, which open_buffer then refuses, so the calling test
	// fails as well.
	FAIL_IF_V(v.resize(int(p_text.size())) != OK, Vector<uint8_t>());
	for (size_t i = 0; i < p_text.size(); i++) {
		v.write_proxy[int(i)] = uint8_t(p_text[i]);
	}
	return v;
}

// One node as a line of text: type, then the name or text, then attributes,
// then "/" for an empty element.
std::string describe(XMLParser &p) {
	// Indexed by the node type's number, so the order must follow the enum.
	// ScriptsReachItThroughTheRegistry pins two of these numbers: 5 for cdata and 6 for unknown.
	static const char *types[] = { "none", "element", "end", "text", "comment", "cdata", "unknown" };
	std::string s = types[p.get_node_type()];
	s += " ";
	// Each getter reports an error on the wrong kind of node: get_node_data on anything but text,
	// get_node_name on text. Choosing by type keeps describe free of reports.
	s += xml_parser_utf8(p.get_node_type() == XMLParser::NODE_TEXT ? p.get_node_data() : p.get_node_name());
	if (p.get_node_type() == XMLParser::NODE_ELEMENT) {
		for (int i = 0; i < p.get_attribute_count(); i++) {
			s += " " + xml_parser_utf8(p.get_attribute_name(i)) + "=" + xml_parser_utf8(p.get_attribute_value(i));
		}
		if (p.is_empty()) {
			s += " /";
		}
	}
	return s;
}

std::vector<std::string> xml_parser_read_all(const std::string &p_doc) {
	Ref<XMLParser> p = memnew(XMLParser);
	EXPECT_EQ(p->open_buffer(bytes(p_doc)), OK);
	std::vector<std::string> nodes;
	while (p->read() == OK) {
		nodes.push_back(describe(*p.ptr()));
		// Turns a parser that never reaches the end into a test failure instead of a hang. The
		// limit is far above the node count of the documents used here.
		if (nodes.size() > 1000) {
			ADD_FAILURE() << "no end";
			break;
		}
	}
	return nodes;
}

typedef std::vector<std::string> Nodes;

TEST(XMLParser, ReadsDocumentsNodeByNode) {
	struct Case {
		const char *doc;
		Nodes nodes;
	};
	// Entities are decoded once, so "&amp;lt;" becomes "&lt;" and not "<", and unknown or numeric
	// ones stay as written. Dropped layout means whitespace only: "\n" and "\n " vanish, "\n  " is
	// kept, and a short text such as "hi" is still a node. A "<!" node loses two characters at
	// each end of its content, which turns "-- note --" into " note " and "DOCTYPE note" into
	// "CTYPE no".
	const Case cases[] = {
		{ "<a x=\"1\" y='2'>hi</a>", { "element a x=1 y=2", "text hi", "end a" } },
		{ "<a/>.", { "element a /" } },
		{ "<a />.", { "element a /" } },
		{ "<a b='say \"hi\"' c=\"it's\"/>", { "element a b=say \"hi\" c=it's /" } },
		// Short layout between tags is dropped, three bytes or more are text.
		{ "<a>\n<b/>\n <c/>\n  <d/></a>", { "element a", "element b /", "element c /", "text \n  ", "element d /", "end a" } },
		{ "<p>x&lt;y &amp;lt; &#65; &quot;q&apos;</p>", { "element p", "text x<y &lt; &#65; \"q'", "end p" } },
		// An entity right before the last character keeps that character.
		{ "<p>&gt;x</p>", { "element p", "text >x", "end p" } },
		{ "<p a='&amp;&unknown;'/>", { "element p a=&&unknown; /" } },
		{ "<!-- note --><a/>", { "comment  note ", "element a /" } },
		{ "<!DOCTYPE note><a/>", { "comment CTYPE no", "element a /" } },
		// A lone "<" inside a comment keeps it open until the brackets balance.
		{ "<!-- a < b --><x>y</x>", { "comment  a < b --><x>y</" } },
		{ "<?xml version=\"1.0\"?><a/>", { "unknown ?xml version=\"1.0\"?", "element a /" } },
		{ "<![CDATA[a<b]]><a/>", { "cdata a<b", "element a /" } },
		{ "<![CDATA[never closed", { "cdata " } },
		// Closing tags keep what they hold, spaces included.
		{ "<a></a >", { "element a", "end a " } },
		// Non-ASCII names and texts are UTF-8.
		{ "<h\xC3\xA9 n='\xE2\x82\xAC'>\xC3\xBC</h\xC3\xA9>", { "element h\xC3\xA9 n=\xE2\x82\xAC", "text \xC3\xBC", "end h\xC3\xA9" } },
		// An attribute list that runs into the end of the data ends the tag there.
		{ "<a b='1' c='unterminated", { "element a b=1" } },
		{ "<a b", { "element a" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.doc);
		EXPECT_EQ(xml_parser_read_all(c.doc), c.nodes);
	}
}

TEST(XMLParser, AttributeWithoutValueRunsOnToTheNextQuotedText) {
	// The name runs to the next space or "=", which gives "b><c". The parser then moves on to the
	// next quote, passing over " d=", and takes 1 as the value.
	EXPECT_EQ(xml_parser_read_all("<a b><c d='1'/>"), Nodes({ "element a b><c=1 /" }));
}

TEST(XMLParser, TrailingBytesWithoutTag) {
	Ref<XMLParser> p = memnew(XMLParser);
	ASSERT_EQ(p->open_buffer(bytes("<a x='1'/>zz")), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(describe(*p.ptr()), "element a x=1 /");
	// Two trailing bytes: one more OK with nothing changed but the offset.
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(describe(*p.ptr()), "element a x=1 /");
	// The tag fills bytes 0 to 9, so the trailing bytes begin at 10.
	EXPECT_EQ(p->get_node_offset(), 10u);
	EXPECT_EQ(p->read(), ERR_FILE_EOF);

	// A single trailing byte ends the document at once.
	ASSERT_EQ(p->open_buffer(bytes("<a/>\n")), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
}

TEST(XMLParser, OffsetsAndSeek) {
	Ref<XMLParser> p = memnew(XMLParser);
	ASSERT_EQ(p->open_buffer(bytes("<a>\n<b k='v'/></a>")), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->get_node_offset(), 0u);
	ASSERT_EQ(p->read(), OK);
	// The skipped line feed is where the parse of <b> began.
	EXPECT_EQ(p->get_node_offset(), 3u);
	EXPECT_EQ(describe(*p.ptr()), "element b k=v /");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(describe(*p.ptr()), "end a");

	// seek also reads the node at that offset, so no read() is needed before describing it. Offset
	// 3 is the value get_node_offset gave for this node.
	ASSERT_EQ(p->seek(3), OK);
	EXPECT_EQ(describe(*p.ptr()), "element b k=v /");
	// The document has 18 bytes, so 100 lies past its end.
	EXPECT_REPORT(EXPECT_EQ(p->seek(100), ERR_FILE_EOF), "Condition ' p_pos >= length ' is true. returned: ERR_FILE_EOF");

	p->close();
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_NONE);
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
	// After close() even offset 0 fails, and for another reason than above: there is no data left
	// to seek in.
	EXPECT_REPORT(EXPECT_EQ(p->seek(0), ERR_FILE_EOF), "Condition ' !data ' is true. returned: ERR_FILE_EOF");
}

TEST(XMLParser, SkipSection) {
	Ref<XMLParser> p = memnew(XMLParser);
	ASSERT_EQ(p->open_buffer(bytes("<r><a><b><c/></b>text</a><z/></r>")), OK);
	ASSERT_EQ(p->read(), OK); // r
	ASSERT_EQ(p->read(), OK); // a
	// Starts on <a> and stops on its own end tag, not after it. The end of the nested <b> must not
	// stop it, and <c/> has no end tag to wait for.
	p->skip_section();
	EXPECT_EQ(describe(*p.ptr()), "end a");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(describe(*p.ptr()), "element z /");
	// On an empty element it returns at once.
	p->skip_section();
	EXPECT_EQ(describe(*p.ptr()), "element z /");
}

TEST(XMLParser, GettersReportOnTheWrongNode) {
	Ref<XMLParser> p = memnew(XMLParser);
	ASSERT_EQ(p->open_buffer(bytes("<a k='v'>text</a>")), OK);
	ASSERT_EQ(p->read(), OK);
	// The current node is the element a with a single attribute, so index 0 is the only valid one.
	EXPECT_REPORT(EXPECT_EQ(p->get_node_data(), String()), "Condition ' node_type != NODE_TEXT ' is true. returned: \"\"");
	EXPECT_REPORT(EXPECT_EQ(p->get_attribute_name(1), String()), "Index p_idx=1 out of size (attributes.size()=1)");
	EXPECT_REPORT(EXPECT_EQ(p->get_attribute_value(-1), String()), "Index p_idx=-1 out of size (attributes.size()=1)");
	EXPECT_REPORT(EXPECT_EQ(p->get_attribute_value("nope"), String()), "Condition ' idx < 0 ' is true. returned: \"\"");
	// Gives the same empty result as the call above for a missing name, but without a report.
	EXPECT_NO_REPORT(EXPECT_EQ(p->get_attribute_value_safe("nope"), String()));
	EXPECT_TRUE(p->has_attribute("k"));
	EXPECT_FALSE(p->has_attribute("K"));
	EXPECT_EQ(p->get_attribute_value("k"), String("v"));

	ASSERT_EQ(p->read(), OK);
	// The current node is now the text, so the name getter is the one that reports.
	EXPECT_REPORT(EXPECT_EQ(p->get_node_name(), String()), "Condition ' node_type == NODE_TEXT ' is true. returned: \"\"");
	// A text node leaves the attributes of the last tag in place.
	EXPECT_EQ(p->get_attribute_count(), 1);
	EXPECT_EQ(p->get_current_line(), 0);
}

TEST(XMLParser, EmptyBufferIsRefused) {
	Ref<XMLParser> p = memnew(XMLParser);
	// The refused buffer leaves the parser without a document, and the read below then ends at
	// once.
	EXPECT_REPORT(EXPECT_EQ(p->open_buffer(Vector<uint8_t>()), ERR_INVALID_DATA), "Condition ' p_buffer.size() == 0 ' is true. returned: ERR_INVALID_DATA");
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
}

TEST(XMLParser, EveryTruncationOfADocumentEnds) {
	const std::string doc = "<?xml version='1.0'?><!DOCTYPE x><r a='1' b=\"2\"><![CDATA[c]]><!-- d --><e/>f&amp;g</r>";
	// Starts at one byte because open_buffer refuses an empty buffer. The whole document has eight
	// nodes, so the limit of ten leaves a cut little room to produce extra ones, and a cut that
	// never ended would hit the cap in xml_parser_read_all.
	for (size_t cut = 1; cut <= doc.size(); cut++) {
		SCOPED_TRACE(cut);
		tandu_test::ReportCapture quiet;
		Nodes nodes = xml_parser_read_all(doc.substr(0, cut));
		EXPECT_LE(nodes.size(), 10u);
	}
}

TEST(XMLParser, ReadsARealConfigurationFileToTheEnd) {
	std::string doc = tandu_test::read_file("/etc/fonts/fonts.conf");
	if (doc.empty()) {
		GTEST_SKIP() << "no /etc/fonts/fonts.conf here";
	}
	Ref<XMLParser> p = memnew(XMLParser);
	ASSERT_EQ(p->open_buffer(bytes(doc)), OK);
	int depth = 0;
	int elements = 0;
	bool saw_fontconfig = false;
	while (p->read() == OK) {
		if (p->get_node_type() == XMLParser::NODE_ELEMENT) {
			elements++;
			if (p->get_node_name() == "fontconfig") {
				saw_fontconfig = true;
			}
			// An empty element such as <a/> gives no end node, so counting it would leave depth
			// above zero at the end.
			if (!p->is_empty()) {
				depth++;
			}
		} else if (p->get_node_type() == XMLParser::NODE_ELEMENT_END) {
			depth--;
		}
		// Checked after each node, because an end tag without a start could be hidden by a later
		// start if only the final depth were compared.
		ASSERT_GE(depth, 0);
	}
	EXPECT_TRUE(saw_fontconfig);
	EXPECT_GT(elements, 10);
	EXPECT_EQ(depth, 0);
}

} // namespace

namespace {

TEST(XMLParser, ScriptsReachItThroughTheRegistry) {
	tandu_test::setup_io_object_model();
	// Registration must come before the lookups and the instance below, which find the class by
	// its name.
	ClassDB::register_class<XMLParser>();
	EXPECT_EQ(ClassDB::get_integer_constant("XMLParser", "NODE_CDATA"), 5);
	EXPECT_EQ(ClassDB::get_integer_constant("XMLParser", "NODE_UNKNOWN"), 6);

	Object *obj = ClassDB::instance("XMLParser");
	ASSERT_NE(obj, nullptr);
	// The registry returns a plain Object pointer. Holding it as a counted reference inside the
	// Variant keeps the parser alive for the calls and releases it afterwards.
	Variant parser = REF(Object::cast_to<Reference>(obj));
	PoolVector<uint8_t> doc;
	for (char c : std::string("<a k='v'/>")) {
		doc.push_back(uint8_t(c));
	}
	// Calls by name use the bound methods, where lookup by attribute name and lookup by index have
	// separate names; in C++ both are overloads of get_attribute_value.
	EXPECT_EQ(int(parser.call("open_buffer", doc)), int(OK));
	EXPECT_EQ(int(parser.call("read")), int(OK));
	EXPECT_EQ(String(parser.call("get_node_name")), String("a"));
	EXPECT_EQ(String(parser.call("get_named_attribute_value", "k")), String("v"));
	EXPECT_EQ(String(parser.call("get_attribute_value", 0)), String("v"));
	EXPECT_TRUE(bool(parser.call("is_empty")));
	EXPECT_EQ(int(parser.call("read")), int(ERR_FILE_EOF));
}

} // namespace

namespace {

TEST(XMLParser, OpensFiles) {
	// Must outlive the opens below, which use paths inside it.
	tandu_test::TempDir dir;
	String doc = String::utf8(dir.write("doc.xml", "<a x='1'>t</a>").c_str());
	String empty = String::utf8(dir.write("empty.xml", "").c_str());

	Ref<XMLParser> p = memnew(XMLParser);
	ASSERT_EQ(p->open(doc), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(describe(*p.ptr()), "element a x=1");

	// Failed opens keep the document held before.
	EXPECT_REPORT(EXPECT_EQ(p->open(empty), ERR_FILE_CORRUPT), "Condition ' length < 1 ' is true. returned: ERR_FILE_CORRUPT");
	// dir.file is used only for its path here; nothing is written there, so the open itself fails.
	EXPECT_REPORT(EXPECT_EQ(p->open(String::utf8(dir.file("missing.xml").c_str())), ERR_FILE_CANT_OPEN), "Condition ' err != OK ' is true. returned: err");
	// Continues after <a> in the first document. Had a failed open reset the position, this would
	// give the element again instead of the text.
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(describe(*p.ptr()), "text t");

	// The real configuration file of the system's fonts, read through the file layer.
	if (FileAccess::exists("/etc/fonts/fonts.conf")) {
		// A successful open, unlike the failed ones, replaces the document, although the previous
		// one was not read to its end.
		ASSERT_EQ(p->open("/etc/fonts/fonts.conf"), OK);
		int nodes = 0;
		while (p->read() == OK) {
			nodes++;
		}
		EXPECT_GT(nodes, 10);
	}
}

} // namespace
