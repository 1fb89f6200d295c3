extends Node

# JSON texts read token by token: each bad token and its message and line,
# and values of every kind written back.
func _ready():
	for text in ["+1", ".5", " ", "", "]", "}", ":", "{", "[", "\"ab", "\"a\\", "\"\\u00", "\"\\u00e", "{\"a\":1 \"b\":2}", "[1 2]", "\n\n[1\n,]x", "\"\n\n\\u12G4\"", "True", "NULL", "[true, false, null]", "{\"k\": -}", "[1e2, 2E-1, -0.5, 3.]", "{\"a\":1,\"a\":2,\"b\":3}", "\"\\b\\f\\n\\r\\t\\/\\\"\\\\\"", "[\"\\uD83D\\uDE00\"]", "{\"a\" : [ ] , }", "{,}", "[1,,2]", "{\"a\":}", "{\"a\"", "{\"a\":", "[", "{", "[1,", "\u0001[2]", "#", "1.2.3", "-x", "a1"]:
		var r = JSON.parse(text)
		print("parse ", text.c_escape(), " = ", r.error, " line ", r.error_line, " [", r.error_string, "] ", var2str(r.result).replace("\n", " "))
	print("print ", JSON.print([2.0, 0.25, 1, true, null, "a\"b\\c\u000bd\u0001", Vector2(1, 2), NodePath("a/b"), Color(1, 0, 0)]))
	print("print pools ", JSON.print([PoolIntArray([1, 2]), PoolRealArray([1.5]), PoolStringArray(["x"]), PoolVector2Array([Vector2(1, 1)]), PoolColorArray([Color(1, 1, 1)])]))
	print("print keys ", JSON.print({Vector2(1, 2): 1, null: 2, true: 3, 1.5: 4}))
	print("print indent ", JSON.print([[1], {"a": {}}], "ab").c_escape())
	print("print sort mixed ", JSON.print({"b": 1, 2: 2, "a": 3, 1: 4}, "", true))
	print("print big ", JSON.print(-1e20), " ", JSON.print(123456789.123456789), " ", JSON.print(-0.0), " ", JSON.print(1e-6), " ", JSON.print(0.0000005))
	print("print int64 ", JSON.print(9223372036854775807), " ", JSON.print(-9223372036854775807 - 1))
	print("parse big ", JSON.parse("12345678901234567890").result, " ", JSON.parse("1e400").result, " ", JSON.parse("00012").result, " ", JSON.parse("-0").result)
	var r2 = JSON.parse("[1")
	print("keep result ", r2.result, " ", r2.error_string == "")
