extends SceneTree

# Built-in functions with good and bad arguments: a failed built-in reports
# its reason and gives null, and the call goes on.

class Plain:
	extends Reference
	var x = 1

func answer():
	return 42

func good():
	print(abs(-3), " ", max(1, 2.5), " ", wrapi(-1, 0, 3), " ", len("abc"), " ", typeof(1) == TYPE_INT, " ", str2var("Vector2(1, 2)"), " ", stepify(1.26, 0.1))
	print(range(4), " ", range(1, 4), " ", range(10, 0, -3), " ", clamp(5, 0, 3), " ", sign(-2.5), " ", pow(2, 10), " ", floor(-1.5), " ", int(round(2.5)))
	print(str("a", 1, [2]), " ", char(65), " ", var2str([1, "x"]), " ", hash("a") == hash("a"), " ", type_exists("Node"), " ", type_exists("Nope"))
	print(len([1, 2, 3]), " ", len({"a": 1}), " ", lerp(0, 10, 0.25), " ", inverse_lerp(0, 10, 5), " ", deg2rad(180) == PI, " ", is_nan(NAN), " ", is_inf(INF))
	print(inst2dict(Plain.new()), " ", weakref(self).get_ref() == self, " ", funcref(self, "answer").call_func())
	print(convert("12", TYPE_INT) + 1, " ", convert(3, TYPE_STRING) + "x", " ", to_json({"a": [1, 2]}), " ", parse_json("[1, 2]"), " ", validate_json("[1,"))

# This run-time records no call levels: the stack queries see none.
func stack_queries():
	print_stack()
	print_debug("d")
	print(get_stack())

func bad():
	# Values in variables, so that the compiler lets the calls through.
	var five = 5
	var text = "x"
	print(range(0, 5, 0))
	var n = 300000000
	print(range(n))
	var lo = -9223372036854775807 - 1
	print(range(lo, 9223372036854775807))
	print(range(text))
	print(range(1, 2, 3, 4))
	print(len(five))
	print(abs(text))
	print(inst2dict(Reference.new()))
	print(inst2dict(Plain.new()))
	print(dict2inst({}))
	print(str2var(five))
	print(convert(five, 999))
	print(funcref(null, "x"))
	print(instance_from_id(0))
	print("still running")

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	good()
	stack_queries()
	bad()
	print(sqrt(-1), " ", log(0), " ", fmod(5, 0), " ", nearest_po2(17))
	var big = 9223372036854775807
	print(str(0), " ", str(-7), " ", str(big), " ", str(-big - 1), " ", str(12) + str(3), " ", str(2.5), " ", str(true), " ", typeof(str(5)))
	# Exact at the ends of the integers; INT64_MIN % -1 would trap.
	print(wrapi(-big - 1, 0, -1), " ", wrapi(big, -big - 1, big), " ", wrapi(-big - 1, 0, 10), " ", wrapi(big, 0, -big - 1))
