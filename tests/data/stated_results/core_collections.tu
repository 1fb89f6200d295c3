extends Node

# Arrays and dictionaries as a script uses them: shared handles, copies,
# searches at the edges, ordering of keys, and hashes.
func _ready():
	var a = [1]
	var b = a
	b.push_back(2)
	var nested = [[1]]
	var shallow = nested.duplicate(false)
	var deep = nested.duplicate(true)
	nested[0].push_back(2)
	print("shared handle = ", a, ", shallow copy's inner = ", shallow[0], ", deep copy's inner = ", deep[0])
	print("== of two built alike = ", [1, 2] == [1, 2], ", int and float elements = ", [1] == [1.0], ", != = ", [1] != [1.0], ", empty = ", [] == [], ", sizes 2 and 3 = ", [1, 2] == [1, 2, 3])
	print("find 1.0 in [1] = ", [1].find(1.0), ", has = ", [1].has(1.0), ", count = ", [1].count(1.0))
	print("find from -1 = ", [1, 2, 1].find(1, -1), ", rfind from -1 = ", [1, 2, 1].rfind(1, -1), ", rfind from 100 = ", [1, 2, 1].rfind(1, 100), ", rfind on empty = ", [].rfind(1))
	var sorted = [1, 2, 2, 3]
	print("bsearch 2 before = ", sorted.bsearch(2, true), ", after = ", sorted.bsearch(2, false), ", 0 = ", sorted.bsearch(0, true), ", 9 after = ", sorted.bsearch(9, false), ", on empty = ", [].bsearch(5))
	print("min of 3 and a text = ", [3, "a"].min(), ", min of empty = ", [].min(), ", max of [1, 1.0] = ", typeof([1, 1.0].max()), ", max of [1.0, 1] = ", typeof([1.0, 1].max()))
	print("pop_front of empty = ", [].pop_front(), ", pop_back of empty = ", [].pop_back())
	print("front of empty = ", [].front(), ", back of empty = ", [].back())
	var c = [1, 2]
	c.insert(c.size(), 3)
	c.insert(c.size() + 1, 4)
	c.insert(-1, 5)
	var d = []
	d.push_front(7)
	print("insert at size = ", c, ", push_front on empty = ", d)
	c.remove(-1)
	print("remove -1 = ", c)
	var e = [1]
	print("resize -1 = ", e.resize(-1), " ", e)
	e.resize(5)
	print("resize 5 = ", e)
	print("hash of [] = ", [].hash(), ", of [1] = ", [1].hash(), " (", (177573 * 33 + hash(1)) % 4294967296, ")")
	print("invert = ", _inverted([1, 2, 3]), " ", _inverted([1, 2]))
	var f = [2, 1, 2]
	f.erase(2)
	print("erase 2 = ", f)
	var g = [3, 1, 2]
	g.sort_custom(self, "no_such_method")
	print("sort_custom by a missing method = ", g)
	var dict = {}
	dict[3] = "a"
	dict[1] = "b"
	dict[2] = "c"
	dict[1] = "d"
	print("keys in order of insertion = ", dict.keys())
	dict.erase(1)
	dict[1] = "e"
	print("after erase and again = ", dict.keys())
	var numbers = {}
	numbers[1] = "int"
	numbers[1.0] = "float"
	print("int and float keys = ", numbers.size())
	var other = dict
	var seen = dict.get("absent", 5)
	print("get absent with default = ", seen, ", size = ", dict.size(), ", has = ", dict.has("absent"), ", size = ", other.size())
	print("erase twice = ", dict.erase(3), " ", dict.erase(3))
	print("hash of {} = ", {}.hash(), ", of {1: 2} = ", {1: 2}.hash(), " (", ((177591 * 33 + hash(1)) * 33 + hash(2)) % 4294967296, ")")
	print("== of two built alike = ", {1: 2} == {1: 2})
	var holder = {"list": [1]}
	var shallow_dict = holder.duplicate(false)
	var deep_dict = holder.duplicate(true)
	holder["list"].push_back(2)
	print("shallow dict's list = ", shallow_dict["list"], ", deep dict's list = ", deep_dict["list"])
	print("has_all of [] = ", dict.has_all([]), ", of [2, absent] = ", dict.has_all([2, "absent"]))
	print("keys of {} = ", {}.keys(), ", values = ", {}.values())
	other.clear()
	print("clear through a handle = ", dict.size())

func _inverted(p_array):
	p_array.invert()
	return p_array
