extends Node

# The script language's built-in functions at their edges. Arguments come
# through variables, so the script reader does not fold the calls.
var member = 5

func _ready():
	var n = {"zero": 0, "one": 1, "two": 2, "three": 3, "five": 5, "minus": -1}
	print("range = ", range(n.five), " ", range(n.two, n.five), " ", range(0, 10, n.three), " ", range(n.five, n.two, n.minus), " ", range(n.zero), " ", range(n.three, n.three), " ", range(0, n.five, n.minus))
	print("str of two = ", str("a", "b"))
	print()
	printt(1, 2)
	prints(1, 2)
	printraw("a")
	print("")
	print("wrapi = ", wrapi(n.minus, 0, 3), " ", wrapi(n.three, 0, 3), " ", wrapi(7, 4, 4), ", wrapf = ", wrapf(5.5, 1.0, 1.0))
	print("nearest_po2 = ", nearest_po2(n.zero), " ", nearest_po2(n.one), " ", nearest_po2(n.five), " ", nearest_po2(-3))
	print("max = ", max(n.one, n.two), " ", typeof(max(n.one, n.two)), " ", max(n.one, 2.5), " ", typeof(max(1.0, n.two)), ", clamp = ", clamp(n.five, 0, 3), " ", clamp(n.five, 10, 3), " ", clamp(12, 10, n.three))
	print("round = ", round(2.5), " ", round(-2.5), ", fmod = ", fmod(n.minus, 3), ", fposmod = ", fposmod(n.minus, 3))
	print("sign = ", sign(n.zero), " ", typeof(sign(n.zero)), " ", sign(-0.5), " ", typeof(sign(-0.5)))
	print("Color8 = ", Color8(255, 0, 0))
	print("len = ", len("abc"), " ", len([]))
	var freed = Node.new()
	freed.free()
	print("is_instance_valid = ", is_instance_valid(null), " ", is_instance_valid(n.three), " ", is_instance_valid(freed))
	var saved = inst2dict(self)
	print("inst2dict path = ", saved["@path"], ", member = ", saved["member"])
	member = 9
	var copy = dict2inst(saved)
	print("dict2inst = ", copy.member)
	copy.free()
	print("randi ignores more = ", typeof(randi()))
	# The failures each built-in gives, through variables.
	var zero = 0
	var text = "x"
	print("range step 0 = ", range(0, 5, zero))
	print("var2bytes with an int flag = ", var2bytes(1, zero))
	print("bytes2var of an int = ", bytes2var(zero))
	print("bytes2var of nothing = ", bytes2var(PoolByteArray()))
	print("sign of a text = ", sign(text))
	print("ColorN of an int = ", ColorN(zero))
	print("convert to 27 = ", convert(1, 27 + zero))
	print("len of an int = ", len(zero))
	print("inst2dict without a script = ", inst2dict(Reference.new()))
	print("dict2inst of {} = ", dict2inst({}))
