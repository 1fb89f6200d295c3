extends Node

# Cutting, padding, re-casing and replacing in a text, with the edge cases a
# game meets: positions past the end or below zero, empty texts.
func _ready():
	print("substr from length = [", "abc".substr(3, 1), "], far past the end = ", "abc".substr(1, 100))
	print("left -1 = [", "abc".left(-1), "], right of empty = [", "".right(2), "], right 1 = ", "abc".right(1))
	print("strip_edges blanks = [", " \t \t".strip_edges(), "], neither end = [", " a ".strip_edges(false, false), "]")
	print("lstrip ab of abcab = ", "abcab".lstrip("ab"), ", rstrip = ", "abcab".rstrip("ab"))
	print("trim_prefix = ", "abcab".trim_prefix("ab"), ", trim_suffix = ", "abcab".trim_suffix("ab"), ", no prefix = ", "abc".trim_prefix("x"))
	print("insert past the end = ", "abc".insert(13, "X"), ", at -1 = ", "abc".insert(-1, "X"), ", at 1 = ", "abc".insert(1, "X"))
	print("replace aa by b in aaaa = ", "aaaa".replace("aa", "b"), ", in aaa = ", "aaa".replace("aa", "b"))
	print("replacen ab by x in ABab = ", "ABab".replacen("ab", "x"))
	print("capitalize empty = [", "".capitalize(), "], underscores = [", "___".capitalize(), "], snake = ", "move_local_x".capitalize(), ", camel = ", "camelCaseName".capitalize())
	print("dedent 4 then 2 = [", "    a\n  b".dedent(), "], 2 then 4 = [", "  a\n    b".dedent(), "]")
	print("to_upper = ", "aBc".to_upper(), ", to_lower = ", "AbC".to_lower())
