extends Node

# Values written in the text notation and read back, as var2str and str2var
# give them to a script. Written texts print escaped, so that each case
# stays on its line.
func w(value):
	return var2str(value).c_escape()

func r(text):
	var value = str2var(text)
	if typeof(value) == TYPE_OBJECT:
		return "a new %s (%s)" % [value.get_class(), typeof(value)]
	return "%s (%s)" % [str(value), typeof(value)]

func _ready():
	for value in [1.0, 0.5, 100000.0, 1000000.0, 0.00001, 3.14159265, 123456789.0, -0.0, 0.1, 1e-50, 2.0, 1e20, 16777217.0]:
		print("float ", value, " writes ", w(value))
	print("big int writes ", w(9007199254740993))
	print("negative int writes ", w(-42))
	print("vector writes ", w(Vector2(1, 0.5)))
	print("rect writes ", w(Rect2(1, 2, 3, 4)))
	print("transform2d writes ", w(Transform2D()))
	print("basis writes ", w(Basis()))
	print("transform writes ", w(Transform()))
	print("color writes ", w(Color(1, 0.5, 0, 1)))
	print("empty array writes ", w([]))
	print("nested empty writes ", w([[]]))
	print("empty dictionary writes ", w({}))
	print("empty pool writes ", w(PoolIntArray()))
	print("key order writes ", w({1: 0, "a": 0, true: 0}))
	print("key order b a 3 writes ", w({"b": 0, "a": 0, 3: 0}))
	print("string writes ", w("\\\"\n"))
	print("node path writes ", w(NodePath("a?b")))
	print("pool strings write ", w(PoolStringArray(["a\tb", "c"])))
	print("pool vectors write ", w(PoolVector2Array([Vector2(1, 2), Vector2(3, 4)])))
	print("pool bytes write ", w(PoolByteArray([0, 255])))
	print("null writes ", w(null), " bools ", w(true), " ", w(false))
	print("object of no stored property writes ", w(Reference.new()))
	for text in ["1E5", "1e5", "1.", "1e+06", "-x", "RID( 5 )", "#ff0000 ", "[ 1, 2, ]", "{ 1: 2, }", "PoolStringArray( \"a\", )", "PoolVector2Array( 1, 2, 3, 4, 5 )", "PoolIntArray(  )", "nil", "null", "Matrix32( 1, 0, 0, 1, 5, 6 )", "Rect3( 1, 2, 3, 4, 5, 6 )", "\"a\\u0041\\q\"", "Vector2( 1, 2 ) trailing", "{ \"k\": 1, \"k\": 2 }", "NodePath(\"a:b\")", "Object(Reference,)"]:
		print("reads ", text.c_escape(), " = ", r(text))
	print("node path with a tab reads back = ", str2var(var2str(NodePath("a\tb"))) == NodePath("a\tb"))
	print("string with a line feed reads back = ", str2var(var2str("a\nb")) == "a\nb")
	print("array of an RID reads back = ", str2var(var2str([RID()])))
	print("dictionary of an RID writes ", w({"k": RID()}))
	for text in ["Vector2( 1, 2, 3 )", "Vector2( 1 )", "Color( 1, 2, 3 )", "Vector2( 1, )", "Vector2(  )", "inf", "Object(NoSuchClass,)", ":", "'"]:
		print("refuses ", text, " = ", r(text))
