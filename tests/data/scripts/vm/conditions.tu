extends SceneTree

# Comparisons as the tests of if, elif, while, and, or, not and the
# conditional expression, on ints, floats, both mixed, strings and other
# values, with constants on either side; and comparisons kept as values.

func classify(x):
	if x < 0:
		return "negative"
	elif x == 0:
		return "zero"
	elif x <= 1.5:
		return "small"
	elif 100 > x:
		return "medium"
	return "large"

func both(a, b):
	var out = []
	out.append(a < b and b < 10)
	out.append(a > b or b >= 10)
	out.append(not a == b)
	out.append(a != b and not (b <= a))
	out.append("yes" if a >= b else "no")
	if a < b and a > 0 or b == 0:
		out.append("branch")
	return out

func counts():
	var i = 0
	var steps = 0
	while i < 10:
		i += 3
		steps += 1
	var x = 10.0
	while x > 1:
		x = x / 2
	var n = 0
	while not n >= 4:
		n += 1
	return [i, steps, x, n]

func _init():
	quit()
	for x in [-3, 0, 0.0, 1, 1.5, 1.6, 99.9, 100, 250, -0.5]:
		print(x, " ", classify(x))
	print(both(1, 2), both(2, 1), both(3, 3), both(0.5, 0), both(-1.0, 12))
	print(counts())
	print("abc" < "abd", "b" > "a", "x" == "x", "x" != "y")
	var kept = 3 < 4
	var kept2 = 4.0 <= 3
	print(kept, " ", kept2, " ", typeof(kept))
	var v = Vector2(1, 2)
	if v == Vector2(1, 2):
		print("vector equal")
	if null == null and not (null != null):
		print("nulls")
	var arr = [1, 2]
	if arr == [1, 2] and arr != [2]:
		print("arrays")
	print(classify("text"))
	print("done")
