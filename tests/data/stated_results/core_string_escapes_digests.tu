extends Node

# The escaped forms of texts, URL encodings and digests, as a script calls
# them. Texts holding control characters print as codes.
func codes(text):
	return Array(text.to_utf8())

func _ready():
	print("c_escape backslash = ", "\\".c_escape())
	print("c_escape tab = ", "\t".c_escape())
	print("c_escape question mark = ", "?".c_escape())
	print("c_escape quotes = ", "'\"".c_escape())
	print("c_escape controls = ", (char(7) + char(8) + char(12) + "\n\r" + char(11)).c_escape())
	print("c_unescape all = ", codes("\\a\\b\\f\\n\\r\\t\\v\\'\\\"\\?".c_unescape()))
	print("json_escape = ", ("\\\"/" + char(8) + char(12) + "\n\r\t" + char(233)).json_escape())
	print("xml_escape = ", "a&b<c>d'e\"f".xml_escape())
	print("xml_escape of an entity = ", "&lt;".xml_escape())
	print("xml_unescape back = ", "&lt;".xml_escape().xml_unescape())
	print("xml_unescape named = ", "&gt;&lt;&amp;&quot;&apos;".xml_unescape())
	print("xml_unescape &#x41 at the end = ", "&#x41".xml_unescape())
	print("xml_unescape short = ", "&am".xml_unescape())
	print("xml_unescape empty = [", "".xml_unescape(), "]")
	print("percent_encode = ", (" +\n-._~aZ9" + char(233)).percent_encode())
	print("percent_decode = ", codes("%c3%a9%C3%A9".percent_decode()))
	print("percent_decode %zz = ", "%zz".percent_decode())
	print("percent_decode one after = ", "a%4".percent_decode())
	print("percent_decode nul = ", "ab%00cd".percent_decode())
	print("percent_decode plus = ", "a+b".percent_decode())
	print("query of a space, plus, e acute = ", HTTPClient.new().query_string_from_dict({"k": " +\n" + char(233)}))
	print("md5_text empty = ", "".md5_text())
	print("md5_text abc = ", "abc".md5_text())
	print("sha256_text empty = ", "".sha256_text())
	print("sha256_text abc = ", "abc".sha256_text())
	print("md5_buffer size = ", "abc".md5_buffer().size(), " first ", "abc".md5_buffer()[0])
	print("sha256_buffer size = ", "".sha256_buffer().size(), " first ", "".sha256_buffer()[0])
	print("md5_text of e acute = ", char(233).md5_text())
