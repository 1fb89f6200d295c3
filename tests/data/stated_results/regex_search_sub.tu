extends Node

# Regular expressions as a script compiles, searches and substitutes them.
func _ready():
	print("empty pattern = ", _re("").compile(""), " ", _re("").search("abc", 1).get_start())
	print("search before the end = ", _re("c").search("abc", 0, 2), ", end -1 = ", _re("c").search("abc", 0, -1).get_start(), ", end 10 = ", _re("c").search("abc", 0, 10).get_start())
	print("offset past the end = ", _re("a").search("abc", 5))
	print("search_all x* = ", _starts(_re("x*").search_all("axxb")), ", a over aaa ends = ", _ends(_re("a").search_all("aaa")))
	var named = _re("(?<n>a)|(?<n>b)")
	print("duplicate names = ", named.search("b").names, " ", named.search("a").names, " ", named.search("b").get_string("n"))
	var two = _re("(a)(b)").search("ab")
	print("past the groups = [", two.get_string(5), "] ", two.get_start(5), " [", two.get_string("nosuch"), "]")
	var fresh = RegExMatch.new()
	print("a fresh match = ", fresh.get_group_count(), " [", fresh.get_string(), "] ", fresh.names, " ", fresh.get_start())
	print("sub = ", _re("o").sub("hello world", "X", false), " ", _re("o").sub("hello world", "X", true))
	print("sub from 3 = ", _re("a").sub("aaaaa", "X", true, 3), " ", _re("a").sub("aaaaa", "X", true, 3, 4))
	print("sub with a missing group = [", _re("(a)").sub("a", "${9}"), "]")
	print("a long replacement = ", _re("a").sub("aaaa", "bbbbbbbbbb", true).length())
	var failed = RegEx.new()
	failed.compile("(")
	print("after a failed compile = ", failed.get_pattern(), " ", failed.is_valid())
	failed.clear()
	print("after clear = ", failed.get_pattern())

func _re(p_pattern):
	var re = RegEx.new()
	re.compile(p_pattern)
	return re

func _starts(p_matches):
	var starts = []
	for m in p_matches:
		starts.append(m.get_start())
	return starts

func _ends(p_matches):
	var ends = []
	for m in p_matches:
		ends.append(m.get_end())
	return ends
