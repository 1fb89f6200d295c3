extends Node

# Controls laid out by anchors, margins and grow directions as a script
# sets them inside a parent of known size.
func _ready():
	var parent = Control.new()
	add_child(parent)
	parent.rect_size = Vector2(200, 100)
	var c = Control.new()
	parent.add_child(c)
	c.anchor_right = 1
	c.anchor_bottom = 1
	c.margin_left = 10
	c.margin_top = 10
	c.margin_right = -10
	c.margin_bottom = -10
	print("anchored ", c.rect_position, " ", c.rect_size)
	parent.rect_size = Vector2(300, 100)
	print("parent resized ", c.rect_size)
	for g in [Control.GROW_DIRECTION_END, Control.GROW_DIRECTION_BEGIN, Control.GROW_DIRECTION_BOTH]:
		var m = Control.new()
		parent.add_child(m)
		m.rect_min_size = Vector2(100, 0)
		m.grow_horizontal = g
		m.margin_left = 50
		m.margin_right = 110
		print("grow ", g, " x ", m.rect_position.x, " width ", m.rect_size.x, " margins ", m.margin_left, " ", m.margin_right)
	var n = Control.new()
	parent.add_child(n)
	n.margin_left = 50
	n.margin_right = 20
	print("negative width ", n.rect_size.x)
	var a = Control.new()
	parent.add_child(a)
	a.anchor_right = 0.5
	a.set_anchor(MARGIN_LEFT, 0.8)
	var pushed = [a.anchor_left, a.anchor_right]
	a.anchor_right = 0.5
	a.set_anchor(MARGIN_LEFT, 0.8, false, false)
	var kept = [a.anchor_left, a.anchor_right]
	a.set_anchor(MARGIN_LEFT, 1.5)
	var high = a.anchor_left
	a.set_anchor(MARGIN_LEFT, -0.2)
	print("anchors ", pushed, " ", kept, " ", high, " ", a.anchor_left)
	var b = Control.new()
	parent.add_child(b)
	b.anchor_left = 0.7
	b.anchor_right = 0.5
	print("anchor_right below left ", b.anchor_left, " ", b.anchor_right)
	var p = Control.new()
	parent.add_child(p)
	parent.rect_size = Vector2(200, 100)
	p.rect_min_size = Vector2(40, 20)
	p.set_anchors_and_margins_preset(Control.PRESET_CENTER)
	print("centre ", p.anchor_left, " ", p.anchor_top, " ", [p.margin_left, p.margin_top, p.margin_right, p.margin_bottom], " ", p.rect_position, " ", p.rect_size)
	p.set_anchors_and_margins_preset(Control.PRESET_WIDE, Control.PRESET_MODE_MINSIZE, 5)
	print("wide ", [p.margin_left, p.margin_top, p.margin_right, p.margin_bottom], " ", p.rect_size)
	p.rect_rotation = 90
	print("rotation ", p.rect_rotation, " ", stepify(p.get_rotation(), 0.000001), " ", p.size_flags_horizontal, " ", p.mouse_filter, " ", p.focus_mode)
	p.size_flags_horizontal = 15
	print("flags ", p.size_flags_horizontal)
