extends SceneTree

# Calls of the script's own functions on self: results kept and dropped,
# default arguments, values that own storage, errors inside the called
# function and after it returns, a called function that suspends, deep
# chains of large frames, and calls that go through the engine and back.

var notes = []

func twice(x):
	return x * 2

func note(text):
	notes.append(text)

func greet(name, greeting = "hello", mark = "!"):
	return greeting + " " + name + mark

func letters(n):
	var a = []
	for i in range(n):
		a.append(char(97 + i))
	return a

func failing(d):
	var v = d["missing"]
	var n: int = d
	return "unreached"

func after_failure():
	var r = failing({})
	print("caller goes on: ", r)
	var bad = r + 1
	print("and on")

func counter(start):
	var got = yield()
	return start + got

# Forty locals: a chain of these fills more frames than one call keeps.
func wide(n):
	if n <= 0:
		return 0
	var a0 = n
	var a1 = a0 + 1
	var a2 = a1 + 1
	var a3 = a2 + 1
	var a4 = a3 + 1
	var a5 = a4 + 1
	var a6 = a5 + 1
	var a7 = a6 + 1
	var a8 = a7 + 1
	var a9 = a8 + 1
	var a10 = a9 + 1
	var a11 = a10 + 1
	var a12 = a11 + 1
	var a13 = a12 + 1
	var a14 = a13 + 1
	var a15 = a14 + 1
	var a16 = a15 + 1
	var a17 = a16 + 1
	var a18 = a17 + 1
	var a19 = a18 + 1
	var a20 = a19 + 1
	var a21 = a20 + 1
	var a22 = a21 + 1
	var a23 = a22 + 1
	var a24 = a23 + 1
	var a25 = a24 + 1
	var a26 = a25 + 1
	var a27 = a26 + 1
	var a28 = a27 + 1
	var a29 = a28 + 1
	var a30 = a29 + 1
	var a31 = a30 + 1
	var a32 = a31 + 1
	var a33 = a32 + 1
	var a34 = a33 + 1
	var a35 = a34 + 1
	var a36 = a35 + 1
	var a37 = a36 + 1
	var a38 = a37 + 1
	var a39 = a38 + 1
	return a39 - 39 + wide(n - 1)

func through_engine(n):
	if n <= 0:
		return 0
	return n + call("through_engine", n - 1)

func typed(x: int):
	return x + 1

func _init():
	quit()
	print(twice(21))
	var total = 0
	for i in range(4):
		total += twice(i)
	print(total)
	note("a")
	note("b")
	print(notes)
	print(greet("you"))
	print(greet("you", "hi"))
	print(greet("you", "hi", "?"))
	var l = letters(3)
	print(l, " ", l.size())
	letters(2)
	after_failure()
	var state = counter(10)
	print(state.is_valid())
	print(state.resume(5))
	print(wide(90))
	print(through_engine(10))
	print(typed(2))
	print(typed("a"))
	print(greet())
	print("end")
