extends Node

# Numbers, strings and match statements as the script reader takes them.
func _ready():
	print("numbers = ", 0x1F, " ", 1.e3, " ", .5, " ", 1_000, " ", typeof(1e5), " ", 1e5-3)
	print("strings = ", "a\tb".c_escape(), " ", "\u00e9", " ", """two
lines""".c_escape(), " ", typeof(@"a/b"), " ", @"a/b")
	for value in [1, 3, "1", [], [1, 2], [1], {"a": 1}, {"a": 2, "b": 3}, 9]:
		print("match ", var2str(value).replace("\n", " "), " = ", _match(value))

func _match(p_value):
	match p_value:
		1:
			return "one"
		2, 3:
			return "two or three"
		[]:
			return "empty array"
		[var a, var b]:
			return "pair " + str(a) + " " + str(b)
		[1, ..]:
			return "starts with one"
		{"a": 1}:
			return "a is one"
		{"a", ..}:
			return "has a"
		_:
			return "other"
