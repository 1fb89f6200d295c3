extends SceneTree

# Typed variables, arguments and returns, and the conversions they make.

var member_int: int = 4
var member_float: float = 1

func take_int(x: int):
	return x

func take_float(x: float):
	return x

func take_string(x: String):
	return x

func give_int() -> int:
	return 3

func conversions():
	var n: int = 2.5
	var f: float = 3
	print(n, " ", f, " ", int("12") + 1, " ", str(4) + "x")
	n = 7.9
	f = 8
	print(n, " ", f, " ", typeof(n) == TYPE_INT, " ", typeof(f) == TYPE_REAL)
	var inferred := 5
	inferred = 6.5
	print(inferred)
	var b: bool = 1
	print(b)
	var v: Vector2 = Vector2(1, 2)
	print(v)
	member_int = 9.5
	member_float = 2
	print(member_int, " ", member_float)
	print(take_int(4.75), " ", take_float(2), " ", give_int())
	print(int(3.99), " ", int(-3.99), " ", float(2), " ", bool(0), " ", str(2.0), " ", int("0x1F"), " ", float("1e3"))

func refused_assignment():
	var n: int = 0
	var s = "x"
	n = s
	print("not reached ", n)

func refused_argument():
	print(take_int("seven"))

func nil_to_typed():
	var a = [null]
	var s: String = "x"
	print(take_string(null), "|", s)

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	conversions()
	refused_assignment()
	refused_argument()
	nil_to_typed()
	print("done")
