extends Node

# Texts filled from values as a script fills them: format's placeholders,
# the "%" operator's directives, and the pair measures of similarity.
func _ready():
	print("format array = ", "{0} and {1}".format(["a", "b"]), ", {} pattern = ", "{} and {}".format(["a", "b"], "{}"))
	print("format dictionary = ", "Hi {name}".format({"name": "Ann"}), ", pair = ", "Hi {name}".format([["name", "Ann"]]))
	print("format quoted word = ", "<{0}>".format(["\"word\""]), ", lone quote = ", "<{0}>".format(["\""]))
	print("format chained = ", "{0}".format(["{1}", "x"]))
	print("format int = ", "{0}".format(5))
	for row in [["%5d", 42], ["%-5d", 42], ["%05d", 42], ["%05d", -42], ["%5d", -42], ["%-5d", -42], ["%+d", 5], ["%x", 255], ["%X", 255], ["%o", 8]]:
		print(row[0], " of ", row[1], " = [", row[0] % row[1], "]")
	for row in [["%f", 1], ["%.2f", 3.14159], ["%+.1f", -2], ["%08.2f", 3.14159]]:
		print(row[0], " of ", row[1], " = [", row[0] % row[1], "]")
	print("%*d of 4, 7 = [", "%*d" % [4, 7], "], %.*f of 1, 2.25 = [", "%.*f" % [1, 2.25], "], %% = [", "100%%" % [], "]")
	print("bigrams abc = ", "abc".bigrams(), ", of a = ", "a".bigrams().size())
	print("similarity empty = ", "".similarity(""), ", a b = ", "a".similarity("b"), ", night nacht = ", "night".similarity("nacht"), ", aaa aa = ", "aaa".similarity("aa"))
