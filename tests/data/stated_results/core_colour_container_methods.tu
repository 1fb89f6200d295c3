extends Node

# Colour methods (packing, text, blending, HSV) and the array and dictionary
# methods a script calls, with their empty, shared and out-of-range cases.
func _ready():
	print("argb32 ", Color(1, 0, 0, 1).to_argb32(), " abgr32 ", Color(1, 0, 0, 1).to_abgr32(), " rgba32 ", Color(1, 0, 0, 1).to_rgba32())
	print("rgba64 ", Color(1, 1, 1, 1).to_rgba64(), " argb64 ", Color(0, 0, 0, 1).to_argb64(), " abgr64 ", Color(1, 0, 0, 0).to_abgr64())
	print("html ", Color(0.5, 0.5, 0.5).to_html(false), " ", Color(1, 0, 0, 0.5).to_html(), " ", Color(2, -1, 0.5).to_html(false))
	print("blend ", Color(0.2, 0.3, 0.4, 0.5).blend(Color(0.1, 0.2, 0.3, 1)), " ", Color(1, 1, 1, 0).blend(Color(1, 1, 1, 0)), " ", Color(1, 0, 0, 1).blend(Color(0, 0, 1, 0.5)))
	print("gray ", Color(0.3, 0.6, 0.9).gray(), " ", Color(0, 0, 0.9).gray())
	print("hsv ", Color().from_hsv(0, 1, 1), " ", Color().from_hsv(1, 1, 1), " ", Color().from_hsv(0.5, 1, 1, 0.25), " ", Color().from_hsv(-0.25, 1, 1), " ", Color().from_hsv(0.1, 0.5, 0.8))
	print("light ", Color(0.2, 0.4, 0.6, 0.5).lightened(1), " dark ", Color(0.2, 0.4, 0.6, 0.5).darkened(1), " ", Color(0.2, 0.4, 0.6, 0.5).lightened(0.5), " ", Color(0.2, 0.4, 0.6, 0.5).darkened(0.5))
	print("gray consts ", Color.gray, " ", Color.webgray, " ", Color.aliceblue, " ", Color.rebeccapurple, " ", Color.cornflower, " ", Color.lightgoldenrod)
	print("inverted ", Color(0.25, 0.5, 1, 0.3).inverted(), " contrasted ", Color(0.25, 0.5, 1, 0.3).contrasted(), " lerp ", Color(0, 0, 0, 0).linear_interpolate(Color(1, 1, 1, 1), 0.25), " ", Color(0,0,0,0).linear_interpolate(Color(1,1,1,1), 2))
	var a = [1, 2]
	var b = a
	b.push_back(3)
	var c = a.duplicate()
	c.push_back(4)
	print("shared ", a, " ", c)
	var e = []
	print("front ", e.front(), " pop_front ", e.pop_front(), " back ", e.back(), " pop_back ", e.pop_back())
	var f = [1, 2, 1]
	print("find ", f.find(1, -1), " rfind ", f.rfind(1, -100), " ", f.rfind(2, -100), " ", f.rfind(1), " ", f.find_last(1), " ", f.rfind(1, 1), " ", f.rfind(1, 5), " ", f.find(1, 1), " ", f.find(1, 5), " ", [].rfind(1))
	f.resize(-1)
	print("resize ", f, " hash ", [].hash(), " ", [1].hash(), " ", [[], {}].hash() >= 0)
	f.sort_custom(null, "x")
	print("sortnull ", f)
	print("bsearch ", [1, 2, 2, 3].bsearch(2), " ", [1, 2, 2, 3].bsearch(2, false), " ", [].bsearch(5), " ", [1, 3].bsearch(0), " ", [1, 3].bsearch(9))
	var d = {"a": 1}
	print("dict ", d.get("x"), " ", d.get("x", 5), " ", d.erase("x"), " ", d.erase("a"), " ", d, " ", {}.has_all([]), " ", {"a": 1}.has_all(5), " ", {1: 1, 2: 2}.has_all(PoolIntArray([1, 2])), " ", {1: 1}.has_all(PoolIntArray([1, 3])))
	var g = [1, 2, 3]
	g.insert(5, 0)
	g.insert(3, 9)
	g.remove(7)
	g.erase(2)
	print("ins ", g, " count ", [1, 1.0, "1", 1].count(1), " has ", [1.0].has(1), " max ", [1, 5, 3].max(), " ", [1, "a"].max(), " ", [].min(), " ", [2.5, 1, 3].min())
	var h = [3, 1, 2]
	h.invert()
	print("invert ", h)
	var n = [[1], {"k": [2]}]
	var sh = n.duplicate()
	var dp = n.duplicate(true)
	n[0].push_back(9)
	n[1]["k"].push_back(8)
	print("dup ", sh, " ", dp)
	var dd = {"x": [1]}
	var ds = dd.duplicate()
	var dq = dd.duplicate(true)
	dd["x"].push_back(2)
	print("ddup ", ds, " ", dq, " keys ", {"b": 1, "a": 2, 3: 4}.keys(), " values ", {"b": 1, "a": 2}.values(), " dhash ", {}.hash() >= 0, " ", {"a":1}.hash() == {"a":1}.hash())
