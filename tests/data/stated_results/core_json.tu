extends Node

# JSON read and written by a script: numbers, trailing commas, what follows
# the first value, the messages for bad texts, escapes and indentation.
func _ready():
	for text in ["[1, 2]", "{\"a\": 1}", "[1,]", "{\"a\":1,}", "1 2", "{} x", "\"a\"", "\"\\u00e9\"", "\"\\q\"", "\"a\nb\""]:
		var result = JSON.parse(text)
		print("parse ", text.c_escape(), " = ", result.error, " ", result.result, " ", typeof(result.result) if typeof(result.result) != TYPE_ARRAY else typeof(result.result[0]))
	print("parse - = ", JSON.parse("-").error, " ", JSON.parse("-").result == 0)
	for text in ["[1", "[1 ", "[-]", "tru", "a", "[,]", "{1:2}", "{\"a\" 1}", "\"\\u12G4\""]:
		var result = JSON.parse(text)
		print("parse ", text.c_escape(), " = ", result.error, " line ", result.error_line, " [", result.error_string, "]")
	print("print compact = ", JSON.print({"a": 1}))
	print("print indented = ", JSON.print({"a": 1}, "\t").c_escape())
	print("empty dictionary = ", JSON.print({}), " ", JSON.print({}, "\t").c_escape(), ", empty array = ", JSON.print([], "\t").c_escape())
	print("nested = ", JSON.print({"a": [1, {"b": 2}]}, " ").c_escape())
	print("sorted = ", JSON.print({"b": 1, "a": 2}, "", true))
	print("bytes and a number key = ", JSON.print({1: PoolByteArray([1])}))
	print("1e20 = ", JSON.print(1e20), ", 0.0000001 = ", JSON.print(0.0000001))
	# A peer's document holding \u0000 and a vertical tab, printed back and
	# read again.
	var peer = JSON.parse("[\"a\\u0000b\\u000bc\"]")
	var printed = JSON.print(peer.result)
	var again = JSON.parse(printed)
	print("\\u0000 and a vertical tab = ", peer.error, " ", printed, " read back ", again.error, " ", again.error_string, " same ", again.result == peer.result)
