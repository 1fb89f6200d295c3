extends Node

# Dictionaries as a script fills them: key order after erasing, int and
# float keys, reads of absent keys, hashes and equality of separate bodies.
func _ready():
	var d = {}
	d[3] = "a"
	d[1] = "b"
	d[2] = "c"
	d[1] = "x"
	var k1 = d.keys()
	d.erase(1)
	d[1] = "y"
	print("order ", k1, " ", d.keys(), " ", d.values())
	var f = {}
	f[1] = "int"
	f[1.0] = "float"
	print("int and float keys ", f.size(), " ", f[1], " ", f[1.0])
	var g = {"a": 1}
	var h = g
	var absent = g.get("zz")
	print("get absent ", absent, " ", g.size(), " ", g.get("zz", 5), " ", g.has("zz"))
	var read = g["missing"] if g.has("missing") else "not read"
	print("erase twice ", g.erase("a"), " ", g.erase("a"), " ", h.size())
	print("hash empty ", {}.hash(), " one ", {"k": "v"}.hash() == (((177591 * 33 + "k".hash()) * 33 + "v".hash()) & 0xffffffff))
	var e1 = {"a": [1]}
	var e2 = {"a": [1]}
	print("equality ", e1 == e2, " ", e1 == e1, " ", h == g)
	var key = [7]
	var src = {key: [1], "n": [2]}
	var sh = src.duplicate()
	var dp = src.duplicate(true)
	src["n"].append(3)
	key.append(8)
	print("duplicates ", sh["n"], " ", dp["n"], " ", sh.keys()[0], " ", dp.keys()[0])
	print("has_all ", src.has_all([]), " ", src.has_all(["n", "absent"]), " empty keys ", {}.keys(), " ", {}.values())
	var shared = {"x": 1}
	var other = shared
	other.clear()
	shared["y"] = 2
	print("clear through a handle ", shared, " ", other)
	var nested = {"a": {"b": 1}}
	nested["a"]["c"] = 2
	print("nested ", nested, " ", str({1: [2, {3: 4}], "s": Vector2(1, 2)}), " ", var2str({"k": 1, 2: null}).replace("\n", " "))
