extends Node

# Ordering, case-blind comparison, hashes and the UTF-8 and 8-bit forms of
# texts, as a script meets them.

func bytes(list):
	var out = PoolByteArray()
	for b in list:
		out.append(b)
	return out

func _ready():
	for pair in [["abc", "abd"], ["ab", "abc"], ["", "a"], ["abc", "abc"], ["b", "a"], ["a", ""]]:
		print("less ", pair[0], " < ", pair[1], " = ", pair[0] < pair[1])
	for pair in [["a", "B"], ["", ""], ["", "a"], ["a", ""], ["ab", "abc"], ["abc", "ab"], ["ABC", "abc"]]:
		print("casecmp ", pair[0], " to ", pair[1], " = ", pair[0].casecmp_to(pair[1]), " nocase ", pair[0].nocasecmp_to(pair[1]))
	print("nocase dotless i to I = ", char(0x131).nocasecmp_to("I"))
	print("hash empty = ", "".hash())
	print("hash a = ", "a".hash())
	print("hash ab = ", "ab".hash())
	print("upper y diaeresis = ", char(0xFF).to_upper().ord_at(0))
	print("upper dotless i = ", char(0x131).to_upper())
	print("upper final sigma = ", char(0x3C2).to_upper().ord_at(0))
	print("lower I = ", "I".to_lower())
	print("lower dotted I = ", char(0x130).to_lower().ord_at(0))
	print("upper georgian = ", char(0x10D0).to_upper().ord_at(0))
	print("upper circled a = ", char(0x24D0).to_upper().ord_at(0))
	print("utf8 e acute = ", Array(char(0xE9).to_utf8()))
	print("utf8 euro = ", Array(char(0x20AC).to_utf8()))
	print("utf8 grinning = ", Array(char(0x1F600).to_utf8()))
	print("utf8 empty = ", "".to_utf8().size())
	print("from utf8 with mark = ", bytes([0xEF, 0xBB, 0xBF, 0x41]).get_string_from_utf8())
	print("from utf8 only mark = [", bytes([0xEF, 0xBB, 0xBF]).get_string_from_utf8(), "]")
	print("from utf8 nul inside = ", bytes([0x61, 0x62, 0, 0x63, 0x64]).get_string_from_utf8())
	print("from utf8 empty = [", PoolByteArray().get_string_from_utf8(), "]")
	print("from utf8 two bytes = ", bytes([0xC3, 0xA9]).get_string_from_utf8().ord_at(0))
	print("from utf8 four bytes = ", bytes([0xF0, 0x9F, 0x98, 0x80]).get_string_from_utf8().ord_at(0))
	print("from utf8 overlong lead = [", bytes([0xC0, 0x80]).get_string_from_utf8(), "]")
	print("from utf8 cut short = [", bytes([0xE2, 0x82]).get_string_from_utf8(), "]")
	print("from utf8 bad follower = [", bytes([0xC3, 0x41]).get_string_from_utf8(), "]")
	print("from utf8 overlong three = [", bytes([0xE0, 0x80, 0x80]).get_string_from_utf8(), "]")
	print("from utf8 continuation first = [", bytes([0x80, 0x41]).get_string_from_utf8(), "]")
	print("from utf8 e0 81 80 = [", bytes([0xE0, 0x81, 0x80]).get_string_from_utf8(), "]")
	print("ascii Ab = ", Array("Ab".to_ascii()))
	print("ascii L stroke = ", Array(char(0x141).to_ascii()))
	print("from ascii = ", bytes([0x41, 0x62]).get_string_from_ascii())
