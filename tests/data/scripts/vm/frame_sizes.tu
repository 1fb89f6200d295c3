extends SceneTree

# Frames of every size to past a dozen slots, an object held in the first,
# a middle or the last local, or in the frame's last slot alone: the object
# goes as the call ends, before the caller goes on, whether the call came
# from script code or through call(). In top_<n> the object is left in the
# slot its call's result went to, the frame's last, alone: the tag is a
# number, which holds nothing.

class Noisy:
	extends Reference
	var name = ""
	func _init(n):
		name = n
	func _notification(what):
		if what == NOTIFICATION_PREDELETE:
			print("gone ", name)

func hold_0(tag):
	var only = Noisy.new(tag)
	return 0

func hold_1(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	return (0 if l0 is Noisy else l0)

func hold_2(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1)

func hold_3(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2)

func hold_4(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3)

func hold_5(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4)

func hold_6(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5)

func hold_7(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6)

func hold_8(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7)

func hold_9(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	var l8 = Noisy.new(tag) if where == 8 else 8
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7) + (0 if l8 is Noisy else l8)

func hold_10(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	var l8 = Noisy.new(tag) if where == 8 else 8
	var l9 = Noisy.new(tag) if where == 9 else 9
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7) + (0 if l8 is Noisy else l8) + (0 if l9 is Noisy else l9)

func hold_11(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	var l8 = Noisy.new(tag) if where == 8 else 8
	var l9 = Noisy.new(tag) if where == 9 else 9
	var l10 = Noisy.new(tag) if where == 10 else 10
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7) + (0 if l8 is Noisy else l8) + (0 if l9 is Noisy else l9) + (0 if l10 is Noisy else l10)

func hold_12(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	var l8 = Noisy.new(tag) if where == 8 else 8
	var l9 = Noisy.new(tag) if where == 9 else 9
	var l10 = Noisy.new(tag) if where == 10 else 10
	var l11 = Noisy.new(tag) if where == 11 else 11
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7) + (0 if l8 is Noisy else l8) + (0 if l9 is Noisy else l9) + (0 if l10 is Noisy else l10) + (0 if l11 is Noisy else l11)

func hold_13(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	var l8 = Noisy.new(tag) if where == 8 else 8
	var l9 = Noisy.new(tag) if where == 9 else 9
	var l10 = Noisy.new(tag) if where == 10 else 10
	var l11 = Noisy.new(tag) if where == 11 else 11
	var l12 = Noisy.new(tag) if where == 12 else 12
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7) + (0 if l8 is Noisy else l8) + (0 if l9 is Noisy else l9) + (0 if l10 is Noisy else l10) + (0 if l11 is Noisy else l11) + (0 if l12 is Noisy else l12)

func hold_14(tag, where):
	var l0 = Noisy.new(tag) if where == 0 else 0
	var l1 = Noisy.new(tag) if where == 1 else 1
	var l2 = Noisy.new(tag) if where == 2 else 2
	var l3 = Noisy.new(tag) if where == 3 else 3
	var l4 = Noisy.new(tag) if where == 4 else 4
	var l5 = Noisy.new(tag) if where == 5 else 5
	var l6 = Noisy.new(tag) if where == 6 else 6
	var l7 = Noisy.new(tag) if where == 7 else 7
	var l8 = Noisy.new(tag) if where == 8 else 8
	var l9 = Noisy.new(tag) if where == 9 else 9
	var l10 = Noisy.new(tag) if where == 10 else 10
	var l11 = Noisy.new(tag) if where == 11 else 11
	var l12 = Noisy.new(tag) if where == 12 else 12
	var l13 = Noisy.new(tag) if where == 13 else 13
	return (0 if l0 is Noisy else l0) + (0 if l1 is Noisy else l1) + (0 if l2 is Noisy else l2) + (0 if l3 is Noisy else l3) + (0 if l4 is Noisy else l4) + (0 if l5 is Noisy else l5) + (0 if l6 is Noisy else l6) + (0 if l7 is Noisy else l7) + (0 if l8 is Noisy else l8) + (0 if l9 is Noisy else l9) + (0 if l10 is Noisy else l10) + (0 if l11 is Noisy else l11) + (0 if l12 is Noisy else l12) + (0 if l13 is Noisy else l13)

func top_0(tag):
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_1(tag):
	var l0 = 0
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_2(tag):
	var l0 = 0
	var l1 = 1
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_3(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_4(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_5(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_6(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_7(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_8(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var l7 = 7
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_9(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var l7 = 7
	var l8 = 8
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_10(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var l7 = 7
	var l8 = 8
	var l9 = 9
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_11(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var l7 = 7
	var l8 = 8
	var l9 = 9
	var l10 = 10
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_12(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var l7 = 7
	var l8 = 8
	var l9 = 9
	var l10 = 10
	var l11 = 11
	var last = Noisy.new(tag)
	last = 0
	return 0

func top_13(tag):
	var l0 = 0
	var l1 = 1
	var l2 = 2
	var l3 = 3
	var l4 = 4
	var l5 = 5
	var l6 = 6
	var l7 = 7
	var l8 = 8
	var l9 = 9
	var l10 = 10
	var l11 = 11
	var l12 = 12
	var last = Noisy.new(tag)
	last = 0
	return 0
func _init():
	quit()
	var sizes = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]
	for k in sizes:
		for where in [0, k / 2, k - 1]:
			var tag = str(k) + "/" + str(where)
			var sum = call("hold_" + str(k), "called " + tag, where)
			print("back from called ", tag, " ", sum)
	print("back from 1/0 ", hold_1("1/0", 0))
	print("back from 1/last ", hold_1("1/last", 0))
	print("back from 2/0 ", hold_2("2/0", 0))
	print("back from 2/last ", hold_2("2/last", 1))
	print("back from 3/0 ", hold_3("3/0", 0))
	print("back from 3/last ", hold_3("3/last", 2))
	print("back from 4/0 ", hold_4("4/0", 0))
	print("back from 4/last ", hold_4("4/last", 3))
	print("back from 5/0 ", hold_5("5/0", 0))
	print("back from 5/last ", hold_5("5/last", 4))
	print("back from 6/0 ", hold_6("6/0", 0))
	print("back from 6/last ", hold_6("6/last", 5))
	print("back from 7/0 ", hold_7("7/0", 0))
	print("back from 7/last ", hold_7("7/last", 6))
	print("back from 8/0 ", hold_8("8/0", 0))
	print("back from 8/last ", hold_8("8/last", 7))
	print("back from 9/0 ", hold_9("9/0", 0))
	print("back from 9/last ", hold_9("9/last", 8))
	print("back from 10/0 ", hold_10("10/0", 0))
	print("back from 10/last ", hold_10("10/last", 9))
	print("back from 11/0 ", hold_11("11/0", 0))
	print("back from 11/last ", hold_11("11/last", 10))
	print("back from 12/0 ", hold_12("12/0", 0))
	print("back from 12/last ", hold_12("12/last", 11))
	print("back from 13/0 ", hold_13("13/0", 0))
	print("back from 13/last ", hold_13("13/last", 12))
	print("back from 14/0 ", hold_14("14/0", 0))
	print("back from 14/last ", hold_14("14/last", 13))
	print("back from 0 ", hold_0("0"))
	print("back from called 0 ", call("hold_0", "called 0"))
	print("back from top 0 ", top_0(0))
	print("back from called top 0 ", call("top_0", 100))
	print("back from top 1 ", top_1(1))
	print("back from called top 1 ", call("top_1", 101))
	print("back from top 2 ", top_2(2))
	print("back from called top 2 ", call("top_2", 102))
	print("back from top 3 ", top_3(3))
	print("back from called top 3 ", call("top_3", 103))
	print("back from top 4 ", top_4(4))
	print("back from called top 4 ", call("top_4", 104))
	print("back from top 5 ", top_5(5))
	print("back from called top 5 ", call("top_5", 105))
	print("back from top 6 ", top_6(6))
	print("back from called top 6 ", call("top_6", 106))
	print("back from top 7 ", top_7(7))
	print("back from called top 7 ", call("top_7", 107))
	print("back from top 8 ", top_8(8))
	print("back from called top 8 ", call("top_8", 108))
	print("back from top 9 ", top_9(9))
	print("back from called top 9 ", call("top_9", 109))
	print("back from top 10 ", top_10(10))
	print("back from called top 10 ", call("top_10", 110))
	print("back from top 11 ", top_11(11))
	print("back from called top 11 ", call("top_11", 111))
	print("back from top 12 ", top_12(12))
	print("back from called top 12 ", call("top_12", 112))
	print("back from top 13 ", top_13(13))
	print("back from called top 13 ", call("top_13", 113))
	print("end")
