extends SceneTree

# A member summed with a local or a literal into itself (`m += k`,
# `m -= k`): ints (wrapping at the ends), floats and both mixed, 2D vectors,
# strings and arrays, on self and through a method of another object, a
# member that changes type between rounds, and the refusals.

var m = 0
var big = 9223372036854775807
var low = -9223372036854775807 - 1
var fv = 1.5
var vec = Vector2(1, 2)
var text = "a"
var list = [1]
var none = null

class Counter:
	var n = 0
	func add(k):
		n += k
	func take(k):
		n -= k

func _init():
	quit()
	var k = 3
	for step in range(4):
		m += k
		m -= 1
		m += 2.5
	print(m, " ", typeof(m))
	big += 1
	low -= 1
	print(big, " ", low)
	fv += k
	fv -= 0.25
	print(fv)
	var dv = Vector2(0.5, -1)
	vec += dv
	vec -= Vector2(1, 1)
	print(vec)
	text += "b"
	var tail = "c"
	text += tail
	print(text)
	list += [2]
	print(list)
	var c = Counter.new()
	for i in range(5):
		c.add(i)
	c.take(2)
	c.add(0.5)
	c.add(Vector2(1, 1))
	print(c.n)
	c.n = Vector2(1, 1)
	c.add(Vector2(2, 3))
	c.take(dv)
	print(c.n)
	m = 1
	m += "x"
	print(m)
	none += 1
	print(none)
	vec -= 2
	print(vec)
	print("end")
