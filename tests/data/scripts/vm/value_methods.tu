extends SceneTree

# Methods of built-in values from one call site on values of several types,
# with default arguments, surplus and missing arguments, and names a type
# does not have.

func count(x):
	return x.size()

func find_in(x, what):
	return x.find(what)

func _init():
	quit()
	for x in [[1, 2, 3], {"a": 1}, PoolIntArray([4, 5]), "text", Vector2(), [], null]:
		print(count(x))
	for x in [[1, 2, "b"], "abc", PoolStringArray(["a", "b"])]:
		print(find_in(x, "b"))
	var a = [3, 1, 2]
	print(a.find(1), " ", a.find(1, 2), " ", a.find(3, 0, 9))
	print("a,b,c".split(","), " ", "a,b,c".split(",", false), " ", "a,,c".split(",", false))
	a.append()
	a.sort(1)
	print(a)
	a.remove_all(1)
	var v = Vector2(3, 4)
	print(v.length(), " ", v.normalized(), " ", v.rotated())
