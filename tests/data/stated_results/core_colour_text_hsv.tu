extends Node

# Colours read from text, named, packed, split into hue, saturation and
# value, and combined by the operators, as a script writes them.
func _ready():
	for t in ["#ff0000", "ff0000", "F00", "#f00", "80ff0000", "#8f00", "", "#", "12345", "gg0000", "#AbCdEf", "#ff00zz"]:
		print("html ", t, " = ", Color(t))
	for n in ["Alice Blue", "alice_blue", "ALICE-BLUE", "alice.blue", "transparent", "red"]:
		print("named ", n, " = ", ColorN(n), " ", ColorN(n, 0.5))
	print("to_html ", Color(1, 0.5, 0, 1).to_html(false), " ", Color(1, 0.5, 0, 1).to_html(true), " ", Color(1.2, -0.3, 0).to_html(false))
	print("packing wraps ", Color(1.2, 0, 0, 0).to_rgba32(), " ", Color(1.5, 0, 0, 0).to_rgba32() >> 24, " ", Color(-0.5, 0, 0, 0).to_rgba32() >> 24, " ", Color(0, 0, 1, 1).to_abgr64() >> 32)
	var m = Color(1, 0, 1)
	print("hsv ", m.h, " ", Color(0.5, 0.5, 0.5).h, " ", Color(0, 0, 0).s, " ", Color(0.2, 0.4, 0.8).s, " ", Color(0.2, 0.4, 0.8).v, " ", Color(0.2, 0.4, 0.8).h)
	var c = Color(0.1, 0.2, 0.3, 0.4)
	c.h = 0.5
	var d = Color(1, 1, 1)
	d.s = 0
	var e = Color(1, 0, 0)
	e.v = 0.5
	print("set hsv ", c, " ", d, " ", e)
	var f = Color(1, 0, 0)
	f.h = -0.1
	var k = Color()
	k.h = 0.3
	k.s = 1
	print("negative hue ", f, " on black ", k)
	print("from_hsv ", Color().from_hsv(-0.5, 1, 0.5), " ", Color().from_hsv(0.5, 1, 0.5), " ", Color().from_hsv(2.25, 0.5, 1, 0.1))
	var ops = [Color(0.2, 0.4, 0.6, 1), Color(0.5, 0.5, 0.5, 0.5), Color(1, 2, 3, 4), Color(2, 4, 6, 8), Color(0.25, 0.5, 0.75, 1)]
	for expr in ["-a", "b * 2", "c / d", "c * d", "c - e", "c + e", "b / 2", "2 * b", "b * 0.5"]:
		var x = Expression.new()
		x.parse(expr, ["a", "b", "c", "d", "e"])
		var got = x.execute(ops, null, false)
		print("operator ", expr, " = ", got, " ", x.has_execute_failed())
	var g = Color(0.5, 0.5, 0.5, 0.5)
	g /= 0
	print("divide in place by 0 ", g, " divide by 0 ", Color(1, 2, 1, 1) / 0.0)
	print("compare ", Color(0.1, 0.2, 0.3, 0.4) == Color(0.1, 0.2, 0.3, 0.4), " ", Color(0.1, 0.2, 0.3, 0.4) != Color(0.1, 0.2, 0.3, 0.41), " ", [Color(1, 0, 0), Color(0, 1, 0)].max())
	print("channels ", Color(0.2, 0.4, 0.6, 0.8).r8, " ", Color(0.2, 0.4, 0.6, 0.8).g8, " ", Color(0.2, 0.4, 0.6, 0.8).b8, " ", Color(0.2, 0.4, 0.6, 0.8).a8, " ", Color8(255, 128, 0, 64))
	print("from ints ", Color(0xff0000ff), " ", Color(0x80000000))
