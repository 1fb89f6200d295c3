extends SceneTree

# Properties of engine objects that carry no script, read and written by
# name: one site over objects of several classes in turn, indexed
# properties, vector results, a property that cannot be written, names the
# class does not have, integer constants, a value of the wrong type, an
# object read into its own variable, and a freed object.

func moved(o, by):
	o.position = o.position + by
	return o.position

func widen(c, by):
	c.margin_left = c.margin_left - by
	c.margin_right = c.margin_right + by
	return [c.margin_left, c.margin_right, c.rect_size]

func _init():
	quit()
	var nodes = [Node2D.new(), Sprite.new(), Area2D.new()]
	for round_number in range(3):
		for n in nodes:
			print(n.get_class(), " ", moved(n, Vector2(1.5, -2.0)))
	var c = Control.new()
	for i in range(2):
		print(widen(c, 4.0))
	var w = World2D.new()
	w.canvas = RID()
	print(typeof(w.canvas))
	var plain = Node.new()
	print(plain.PAUSE_MODE_PROCESS, " ", plain.pause_mode)
	plain.pause_mode = Node.PAUSE_MODE_STOP
	print(plain.pause_mode)
	print(plain.no_such_property)
	plain.no_such_property = 3
	plain.name = "named"
	print(plain.name)
	var s = Sprite.new()
	s.position = "not a vector"
	print(s.position)
	var o = nodes[0]
	o.position = Vector2(7, 8)
	o = o.position
	print(o)
	var gone = Node2D.new()
	gone.free()
	print(gone.position)
	gone.position = Vector2()
	for n in nodes:
		n.free()
	c.free()
	plain.free()
	s.free()
	print("end")
