extends Node

# Text functions as a script calls them: real numbers past 18 digits, the
# escape chains, character references, the text form of an RID and the
# escapes JSON prints. Texts holding control characters print as codes.
func codes(text):
	return Array(text.to_utf8())

func _ready():
	print("to_float of twenty zeros and 1 = ", "000000000000000000001".to_float())
	print("to_float of 17 zeros and 12 = ", "0000000000000000012".to_float())
	print("to_float of 0.00000000000000000000123e3 = ", "0.00000000000000000000123e3".to_float())
	print("c_unescape of backslash backslash n = ", codes("\\\\n".c_unescape()))
	print("c_unescape of two backslashes = ", codes("\\\\".c_unescape()))
	print("c_unescape of backslash n = ", codes("\\n".c_unescape()))
	print("json_escape of U+000B = ", char(11).json_escape())
	print("json_escape of U+0001 = ", codes(char(1).json_escape()))
	for text in ["&#41;", "&#x41;", "&#65;", "&#41", "&#;x", "&#5", "&gt", "&GT;", "&amp;lt;"]:
		print("xml_unescape ", text, " = ", codes(text.xml_unescape()))
	print("var2str [RID] = ", var2str([RID()]).c_escape())
	print("[RID] reads back as ", str2var(var2str([RID()])))
	print("var2str [1, RID] = ", var2str([1, RID()]).c_escape())
	print("JSON.print of a vertical tab = ", JSON.print("a" + char(11) + "b"))
	print("read back = ", JSON.parse(JSON.print("a" + char(11) + "b")).result)
	print("JSON.print of U+0001 = ", codes(JSON.print(char(1))))
