extends SceneTree

# The binary operators with members among their operands, each row beside
# the same row on locals: ints, floats and both mixed, 2D vectors, strings
# and arrays, compound assignments into members, comparisons that steer a
# branch, and the refusals.

var i = 7
var f = 2.5
var v = Vector2(1.5, -2.0)
var s = "ab"
var arr = [1]
var r = 0

class Other:
	var n = 3
	func scaled(k):
		return n * k

func _init():
	quit()
	var li = 7
	var lf = 2.5
	var lv = Vector2(1.5, -2.0)
	var ls = "ab"
	var la = [1]
	print([i + 3, i - f, i * 2, i / 2, i % 4, f / 2, f * i, v + v, v * 2, 3 * v, v * f, v - v, s + "c", arr + [2]])
	print([li + 3, li - lf, li * 2, li / 2, li % 4, lf / 2, lf * li, lv + lv, lv * 2, 3 * lv, lv * lf, lv - lv, ls + "c", la + [2]])
	print([i == 7, i != 7, i < f, i <= 7, f > i, f >= 2.5, v == lv, s == "ab", s < "b", i == f, arr == [1]])
	print([li == 7, li != 7, li < lf, li <= 7, lf > li, lf >= 2.5, lv == v, ls == "ab", ls < "b", li == lf, la == [1]])
	r = 0
	var lr = 0
	for k in range(5):
		r += k
		r -= 1
		r *= 2
		lr += k
		lr -= 1
		lr *= 2
	print(r, " ", lr)
	r = 10 - i
	lr = 10 - li
	print(r, " ", lr)
	r = f * v
	print(r, " ", lf * lv)
	r = "x"
	r += s
	print(r)
	var hits = 0
	for k in range(10):
		if i > k:
			hits += 1
		if k >= f:
			hits += 100
	print(hits)
	var o = Other.new()
	print(o.scaled(4), " ", o.scaled(0.5))
	r = i / 0
	print(r)
	r = s - 1
	print(r)
	r = i % 0
	print(r)
