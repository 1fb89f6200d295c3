extends SceneTree

# Arithmetic, strings, containers, control flow and match.

func arithmetic():
	var a = 7
	var b = 2
	print(a + b, " ", a - b, " ", a * b, " ", a / b, " ", a % b, " ", 7.0 / 2)
	var s = 0
	s += 5
	s -= 1
	s *= 3
	s /= 2
	s %= 4
	print(s)
	var f = 1.5
	f += 1
	f *= 2
	print(f, " ", typeof(f) == TYPE_REAL)

func strings():
	var s = "a%sb%d" % ["X", 5]
	print(s, " ", s.length(), " ", "abc".to_upper())
	var built = ""
	for i in range(5):
		built += str(i)
	print(built, " ", built.length(), " ", "x" + str(1.5) + str(null) + str(true))
	print("%05.2f|%-4d|%x|%c" % [3.14159, 7, 255, 65])

func arrays():
	var a = [3, 1, 2]
	a.append(4)
	a.sort()
	print(a, " ", a.size(), " ", a[0] + a[-1])
	var b = a
	b.append(9)
	print(a.size(), " ", a.duplicate() == a)
	var total = 0
	for v in a:
		total += v
	print(total)

func dictionaries():
	var d = {"x": 1}
	d["y"] = 2
	d.z = 3
	print(d.size(), " ", d["x"] + d.y + d["z"], " ", d.has("y"))
	var keys = []
	for k in d:
		keys.append(k)
	print(keys)

func control_flow():
	var s = 0
	for i in range(10):
		if i == 3:
			continue
		if i > 6:
			break
		s += i
	var w = 0
	while w < 5:
		w += 2
	print(s, " ", w, " ", "y" if s > 10 else "n")
	var nested = 0
	for i in range(3):
		for j in range(i, 3):
			nested += j
	print(nested)

func ranges():
	var c = 0
	for i in range(20000000001, 20000000004):
		c = i
	print(c, " ", range(2, 8, 3))
	# Bounds at the ends of the integer range: the distance between them
	# does not fit a signed 64-bit number.
	var lo = -9223372036854775807 - 1
	var hi = 9223372036854775807
	var big = 4611686018427387904
	print(range(lo, hi, big), range(hi, lo, -big), range(lo, hi, hi), range(hi, lo, lo))
	var down = []
	for i in range(5, 0, -2):
		down.append(i)
	print(down, " ", range(0), " ", range(3, 3), " ", range(-2))
	var counted = 0
	for i in 4:
		counted += i
	print(counted)
	var chars = []
	for ch in "hey":
		chars.append(ch)
	print(chars)
	var looped = []
	for i in range(3):
		looped.append(i)
		i = 10
	print(looped)

func m(x):
	match x:
		1:
			return "one"
		2, 3:
			return "two or three"
		[var a, ..]:
			return "array from " + str(a)
		{"k": var v}:
			return "dict " + str(v)
		_:
			return "other"

func fib(n):
	return n if n < 2 else fib(n - 1) + fib(n - 2)

func add(a, b = 10, c = 100):
	return a + b + c

const K = 3
enum Dir {UP, DOWN = 5, LEFT}

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	arithmetic()
	strings()
	arrays()
	dictionaries()
	control_flow()
	ranges()
	print(m(1), ",", m(3), ",", m([5, 6]), ",", m({"k": 9}), ",", m("1"))
	print(fib(15), " ", add(1), " ", add(1, 2), " ", add(1, 2, 3))
	print(K * 2, " ", Dir.LEFT, " ", Dir.size(), " ", Dir.UP)
