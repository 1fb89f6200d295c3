extends SceneTree

# Values held wholly in a slot (vectors, rectangles, colours, quaternions)
# overwritten by numbers, booleans and other plain values, in locals and in
# the temporaries of one expression; 2D vector arithmetic on locals of every
# operand pair, with the pairs the operator refuses; engine properties read
# into slots that held a vector, a string or an array.

class Walker:
	extends Node2D
	func swap_kinds():
		var slot = "text"
		slot = position
		var first = slot
		slot = [1, 2]
		slot = rotation
		var second = slot
		slot = position.x + position.y
		return [first, second, slot, position.x > 1.0, position.y <= 2.0]

func _init():
	quit()
	var v = Vector2(1.5, -2.0)
	var w = Vector2(0.5, 4.0)
	print([v + w, v - w, v * w, v * 2, 3 * v, v * 0.5, 0.25 * v, v / 2.0, v / w])
	var kinds = [Vector2(3.0, 4.0), Rect2(1, 2, 3, 4), Vector3(1, 2, 3), Color(0.5, 0.25, 1.0), Quat(0, 0, 0, 1), Plane(0, 1, 0, 2)]
	for k in kinds:
		var x = k
		x = 7
		var y = k
		y = 2.5
		var z = k
		z = true
		var c = k
		c = Vector2(9, 8)
		print(typeof(k), " ", x, " ", y, " ", z, " ", c, " ", x + y, " ", x * 2 > y)
	var p = Vector2(6.0, 7.0)
	p = p.x + p.y
	print(p, " ", typeof(p))
	var q = Vector2(6.0, 7.0)
	q = q.x > q.y
	print(q, " ", typeof(q))
	var r = Rect2(1, 2, 3, 4)
	r = r.size.x * 2
	print(r)
	var t = Color(0.5, 0.5, 0.5)
	t = t.r + 1
	print(t)
	var vv = Vector2(1, 1)
	vv = vv + 1
	print(vv)
	var sv = Vector2(1, 1)
	sv = sv - "a"
	print(sv)
	var walker = Node2D.new()
	walker.set_script(Walker)
	walker.position = Vector2(1.5, 2.0)
	walker.rotation = 0.5
	print(walker.swap_kinds())
	walker.free()
