extends Node

# Searching, matching and splitting a text, with the edge cases a game meets:
# empty texts, positions outside the text, overlapping finds.
func _ready():
	print("find aaa aa from 0 = ", "aaa".find("aa", 0), ", 1 = ", "aaa".find("aa", 1), ", 2 = ", "aaa".find("aa", 2), ", -1 = ", "aaa".find("aa", -1))
	print("find empty what = ", "abc".find("", 0), ", in empty = ", "".find("a", 0))
	print("rfind aaa aa from -1 = ", "aaa".rfind("aa", -1), ", 0 = ", "aaa".rfind("aa", 0), ", empty what = ", "abc".rfind(""))
	print("find_last aaaa aa = ", "aaaa".find_last("aa"))
	print("findn xabcx ABC = ", "xabcx".findn("ABC"), ", rfindn = ", "xabcxabc".rfindn("ABC"))
	print("matchn HE*O = ", "hello".matchn("HE*O"), ", match = ", "hello".match("HE*O"))
	print("begins_with empty in empty = ", "".begins_with(""), ", empty in abc = ", "abc".begins_with(""))
	print("ends_with empty = ", "abc".ends_with(""), ", c = ", "abc".ends_with("c"))
	print("match * on empty = ", "".match("*"), ", ? on . = ", ".".match("?"), ", * on . = ", ".".match("*"))
	print("subsequence empty = ", "".is_subsequence_of("x"), ", abc of aXbXc = ", "abc".is_subsequence_of("aXbXc"), ", acb of abc = ", "acb".is_subsequence_of("abc"), ", ABC of aXbXc ignoring case = ", "ABC".is_subsequence_ofi("aXbXc"))
	print("split a,,b = ", "a,,b".split(","), ", without empty = ", "a,,b".split(",", false), ", at most 1 = ", "a,,b".split(",", true, 1), ", without empty at most 1 = ", "a,,b".split(",", false, 1))
	print("split empty size = ", "".split(",").size(), ", without empty = ", "".split(",", false).size(), ", empty splitter = ", "abc".split(""))
	print("rsplit a,b,c at most 1 = ", "a,b,c".rsplit(",", true, 1), ", ,a, at most 1 = ", ",a,".rsplit(",", true, 1))
	print("rsplit a,,b without empty = ", "a,,b".rsplit(",", false), ", empty splitter = ", "abc".rsplit(""), ", empty size = ", "".rsplit(",").size())
	print("split_floats 1.5.2 by . = ", "1.5.2".split_floats("."), ", 1  2 by space = ", "1  2".split_floats(" "), ", 1,,2 without empty = ", "1,,2".split_floats(",", false))
	for ip in ["256.0.0.1", "1.2.3", "1..2.3", "0.0.0.0", "1:2", ":", "1.2.3.4:5", "::ffff:1.2.3.4", "fffff::1", "1.2.3.04"]:
		print("is_valid_ip_address ", ip, " = ", ip.is_valid_ip_address())
	print("ord_at 1 = ", "abc".ord_at(1), ", 3 = ", "abc".ord_at(3))
