extends SceneTree

# For loops over every kind of container: ranges of ints and floats and with
# steps, strings, dictionaries, objects with their own iteration, nested
# loops with break and continue, the loop variable assigned in the body, and
# an object freed while a loop runs over it (the step that follows fails on
# the loop's line and the loop ends there).

class Countdown:
	var start = 3
	var current = 0

	func _iter_init(arg):
		current = start
		return current > 0

	func _iter_next(arg):
		current -= 1
		return current > 0

	func _iter_get(arg):
		return current

class Walker extends Object:
	var current = 0

	func _iter_init(arg):
		current = 0
		return true

	func _iter_next(arg):
		current += 1
		return current < 5

	func _iter_get(arg):
		return current * 10

func ranges():
	var seen = []
	for i in range(4):
		seen.append(i)
	for i in range(0):
		seen.append("never")
	for i in range(-2):
		seen.append("never")
	for i in range(2, 5):
		seen.append(i)
	for i in range(10, 0, -3):
		seen.append(i)
	for i in 3:
		seen.append(i * i)
	for i in 2.5:
		seen.append(i)
	print(seen)

func strings_and_dictionaries():
	var chars = []
	for c in "héllo":
		chars.append(c)
	print(chars)
	var keys = []
	var d = {"a": 1, 2: "b", "c": [3]}
	for k in d:
		keys.append([k, d[k]])
	print(keys)
	for k in {}:
		print("never")

func objects():
	var got = []
	for v in Countdown.new():
		got.append(v)
	print(got)
	var w = Walker.new()
	got = []
	for v in w:
		got.append(v)
	print(got)
	w.free()

func freed_while_looping():
	var w = Walker.new()
	var got = []
	for v in w:
		got.append(v)
		if v == 20:
			w.free()
	print(got)

func nesting():
	var out = []
	for i in range(4):
		if i == 1:
			continue
		for j in range(4):
			if j > i:
				break
			if j == 1:
				continue
			out.append(str(i) + str(j))
	print(out)
	var total = 0
	for i in range(5):
		i = i * 100
		total += i
	print(total)
	var last = -1
	for last in range(3):
		pass
	print(last)
	var sums = []
	for row in [[1, 2], [3], []]:
		var s = 0
		for v in row:
			s += v
		sums.append(s)
	print(sums)

func loop_in_function(n):
	var s = 0
	for i in range(n):
		s += i
	return s

func _init():
	quit()
	ranges()
	strings_and_dictionaries()
	objects()
	freed_while_looping()
	nesting()
	print(loop_in_function(10), " ", loop_in_function(0))
	print("done")
