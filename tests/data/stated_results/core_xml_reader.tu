extends Node

# XML documents read node by node, as a script reads them with XMLParser.
# Each node prints its type, then its name or text.
func describe(p):
	match p.get_node_type():
		XMLParser.NODE_ELEMENT:
			var attrs = []
			for i in p.get_attribute_count():
				attrs.append(p.get_attribute_name(i) + "=" + p.get_attribute_value(i))
			return "element %s %s empty %s" % [p.get_node_name(), attrs, p.is_empty()]
		XMLParser.NODE_ELEMENT_END:
			return "end " + p.get_node_name()
		XMLParser.NODE_TEXT:
			return "text [" + p.get_node_data().c_escape() + "]"
		XMLParser.NODE_COMMENT:
			return "comment [" + p.get_node_name() + "]"
		XMLParser.NODE_CDATA:
			return "cdata [" + p.get_node_name() + "]"
		XMLParser.NODE_UNKNOWN:
			return "unknown [" + p.get_node_name() + "]"
	return "type %d" % p.get_node_type()

func nodes(text):
	var p = XMLParser.new()
	p.open_buffer(text.to_utf8())
	var out = []
	for i in 10:
		var err = p.read()
		if err != OK:
			out.append("read %d" % err)
			break
		out.append(describe(p))
	return out

func _ready():
	for text in ["<a x=\"1\" y='2'>hi</a>", "<a/>", "<a />", "<a>\n  <b/></a>", "<a>\n<b/></a>", "<a>\n <b/></a>", "<t>x&lt;y</t>", "<t>&amp;lt;</t>", "<t>&#65;</t>", "<t>&lt;z</t>", "<!-- note -->", "<!DOCTYPE note>", "<?xml version=\"1.0\"?>", "<![CDATA[a<b]]>", "<a/>xy", "<a/>\n"]:
		print("reads ", text.c_escape(), " = ", nodes(text))
	var p = XMLParser.new()
	p.open_buffer("<a><b/>text</a>".to_utf8())
	p.read()
	p.read()
	var offset = p.get_node_offset()
	p.read()
	print("seek to a node's offset reads it again = ", p.seek(offset), " ", p.read(), " ", describe(p))
	var k = XMLParser.new()
	k.open_buffer("<a k='v'>t</a>".to_utf8())
	k.read()
	k.read()
	print("attribute count on a text node = ", k.get_attribute_count(), " empty ", k.is_empty(), " name [", k.get_node_name(), "]")
	p.seek(0)
	p.read()
	print("data of an element = [", p.get_node_data(), "]")
	var e = XMLParser.new()
	print("open_buffer of nothing = ", e.open_buffer(PoolByteArray()))
	var f = File.new()
	f.open("user://empty.xml", File.WRITE)
	f.close()
	print("open of an empty file = ", e.open("user://empty.xml"))
	var s = XMLParser.new()
	s.open_buffer("<a><b>x</b><c/></a><d/>".to_utf8())
	s.read()
	s.skip_section()
	s.read()
	print("skip_section then read = ", describe(s))
