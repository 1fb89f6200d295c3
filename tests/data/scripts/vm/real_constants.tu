extends SceneTree

# The binary operators with a float literal on the right of a local: floats,
# ints, bools and 2D vectors on the left, the infinities and NaN, division
# by zero, comparisons that steer a branch and those whose result is kept,
# a local that changes type between rounds, and the refusals.

func row(x):
	return [x + 0.5, x - 0.25, x * 2.0, x / 4.0, x == 1.5, x != 1.5, x < 1.5, x <= 1.5, x > 1.5, x >= 1.5]

func steer(x):
	var taken = []
	if x < 2.5:
		taken.append("lt")
	if x <= 2.5:
		taken.append("le")
	if x > 2.5:
		taken.append("gt")
	if x >= 2.5:
		taken.append("ge")
	if x == 2.5:
		taken.append("eq")
	if x != 2.5:
		taken.append("ne")
	if not x > 2.5:
		taken.append("not gt")
	if (true if x == 0.0 else x > 2.5):
		taken.append("tern")
	while x > 0.0:
		x -= 1.0
	if x == x:
		taken.append(x)
	return taken

func _init():
	quit()
	for x in [1.5, -1.5, 0.0, 2, 1, -3, true, 1e30, -0.0]:
		print(row(x))
	var big = 1e308
	print(big * 10.0, " ", -big * 10.0)
	var nan = big * 10.0 - big * 10.0
	print([nan == 1.0, nan != 1.0, nan < 1.0, nan <= 1.0, nan > 1.0, nan >= 1.0])
	print(steer(nan), " ", steer(0.0), " ", steer(2.5), " ", steer(7.25), " ", steer(2), " ", steer(3))
	var z = 1.0
	print(z / 0.0, " ", -z / 0.0, " ", 0.0 / 0.0 == 0.0 / 0.0)
	var v = Vector2(3.0, -4.0)
	print(v * 2.0, " ", v / 2.0)
	var m = 7.5
	print(m % 2.0)
	var w = 1.5
	for k in range(4):
		w = w * 2.0
		w = w - 0.5
		if w > 5.0:
			w = int(w)
	print(w, " ", typeof(w))
	var s = "text"
	print(s + 1.0)
	print(s < 1.0)
	var n = null
	print(n * 2.0)
	var a = [1]
	print(a - 1.0)
	print("done")
