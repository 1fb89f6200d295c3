extends SceneTree

# A member on the left of +, - or * with a local on the right and the
# result in a local (`velocity * delta`): ints, floats and both mixed, 2D
# vectors by vectors and by floats, strings, arrays, a member that changes
# type between runs, members of another instance, and the refusals.

var i = 7
var f = 2.5
var v = Vector2(1.5, -2.0)
var s = "ab"
var arr = [1]
var changing = 1

class Other:
	var n = 3
	var w = Vector2(2.0, 4.0)
	func scaled(k):
		var a = n * k
		var b = w * k
		var c = w - b
		return [a, b, c]

func rows(k, g, u, t, l):
	return [i + k, i - k, i * k, i + g, i - g, i * g, f + g, f - g, f * g, f * k, v + u, v - u, v * u, v * g, v * k, s + t, arr + l]

func changes(k):
	var out = []
	for value in [1, 2.5, Vector2(1.0, 2.0), "x", [3], null]:
		changing = value
		var p = changing * k
		var q = changing + k
		out.append([p, q])
	return out

func refused(k):
	var t = "t"
	var a = i + t
	var b = s - t
	var c = v * t
	var d = arr - k
	return [a, b, c, d]

func _init():
	quit()
	print(rows(3, 0.5, Vector2(0.5, 0.25), "c", [2]))
	print(rows(-2, 2.0, Vector2(-1.0, 1.0), "", []))
	print(changes(2))
	print(changes(0.5))
	print(Other.new().scaled(2))
	print(Other.new().scaled(0.5))
	print(refused(1))
