extends Node

# Defaults and results of the Array and Dictionary methods a script calls.
func less(a, b):
	return a < b

func _ready():
	var d = {"a": 1, "b": 2}
	print("get with the key alone = ", d.get("zz"), " found ", d.get("a"))
	print("get with a default = ", d.get("zz", 7))
	var dd = {"inner": [1]}
	var copy = dd.duplicate()
	copy["inner"].append(2)
	print("duplicate is shallow = ", dd["inner"])
	var deep = dd.duplicate(true)
	deep["inner"].append(3)
	print("duplicate deep = ", dd["inner"], " ", deep["inner"])
	print("erase answers = ", d.erase("a"), " ", d.erase("a"), " ", d)
	print("has_all = ", d.has_all(["b"]), " ", d.has_all(["b", "c"]))
	print("keys and values = ", {"x": 1, "y": 2}.keys(), " ", {"x": 1, "y": 2}.values())
	print("size and empty = ", {}.size(), " ", {}.empty(), " ", d.size(), " ", d.empty())
	d.clear()
	print("cleared = ", d, " ", d.empty())
	var a = [3, 1, 3, 2]
	print("find from the start = ", a.find(3), " from 1 = ", a.find(3, 1))
	print("rfind from the end = ", a.rfind(3), " from 1 = ", a.rfind(3, 1))
	print("find_last = ", a.find_last(3), " count = ", a.count(3), " has = ", a.has(2), " ", a.has(5))
	var b = [1, 2]
	var c = [1, 2]
	b.append(3)
	c.push_back(3)
	print("append as push_back = ", b == c, " ", b)
	var s = [1, 2, 2, 4]
	print("bsearch before = ", s.bsearch(2), " after = ", s.bsearch(2, false))
	print("bsearch_custom before = ", s.bsearch_custom(2, self, "less"), " after = ", s.bsearch_custom(2, self, "less", false))
	var r = [5, 1, 4]
	r.sort_custom(self, "less")
	print("sort_custom = ", r)
	var ar = [[1]]
	var ac = ar.duplicate()
	ac[0].append(2)
	print("array duplicate is shallow = ", ar)
	print("front back max min = ", a.front(), " ", a.back(), " ", a.max(), " ", a.min())
	print("pop_back pop_front = ", a.pop_back(), " ", a.pop_front(), " ", a)
	var e = [1, 2, 1]
	e.erase(1)
	print("erase removes the first = ", e)
	e.insert(0, 9)
	e.push_front(8)
	e.remove(1)
	print("insert push_front remove = ", e)
	e.resize(5)
	print("resize = ", e)
	e.invert()
	print("invert = ", e)
	print("same hashes = ", [1, "a"].hash() == [1, "a"].hash(), " ", {"k": 1}.hash() == {"k": 1}.hash())
	print("pop of an empty array = ", [].pop_back(), " ", [].pop_front())
