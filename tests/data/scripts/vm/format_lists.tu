extends SceneTree

# `text % [values]` with the values listed in place: every kind of operand in
# the list, the order in which they are read, the retargeted results, and the
# failures, each reported as the operator reports them.

const HEAD = "%s=%d"

var label = "m"
var count = 3
var pattern = "<%s>"


func relabel():
	label = "changed"
	return "r"


func swap_pattern():
	pattern = "{%s}"
	return "v"


func twice(v):
	return v * 2


func kinds():
	var n = 7
	var f = 2.5
	print("%d:%s" % [n, "x"])
	print("%d|%d|%.1f" % [n + 1, twice(n), f])
	print(HEAD % [label, count])
	print(pattern % [label])
	print("%s" % [self.count])
	print("%s|%s" % [[1, 2], {"k": 1}])
	print("%s" % ["%d" % [n]])
	print("%%|%s" % [""])
	print("%5s|%-5s|" % [label, label])
	var empty = "100%%" % []
	print(empty)


func retargets():
	var s = "a"
	s = "%s%s" % [s, s]
	print(s)
	s %= []
	print(s)
	var t = "%s-%d"
	t %= ["b", 4]
	print(t)
	label = "%s+%s" % [label, label]
	print(label)
	var results = []
	for i in range(3):
		results.append("%d:%d" % [i, i * i])
	print(results)


# Members and the text are read after every listed value is computed, as
# an array of them would be.
func order():
	label = "before"
	print("%s %s %s" % [label, relabel(), label])
	pattern = "(%s)"
	print(pattern % [swap_pattern()])
	var r = "%s %d" % [label, "x"]
	print(r)


func failures():
	var n = 1
	var a = "%d %d" % [n]
	print(a)
	var b = "%d" % [n, 2]
	print(b)
	var c = "%q" % [n]
	print(c)
	var d = 5 % [n]
	print(d)
	var e = Vector2(1, 2) % [n]
	print(e)
	count = "%c" % [300]
	print(count)


func _init():
	quit()
	kinds()
	retargets()
	order()
	failures()
	print("end")
