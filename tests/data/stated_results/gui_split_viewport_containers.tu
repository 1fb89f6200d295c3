extends Node

# Split and viewport containers as a script lays them out and drags them.
var splits = []
var dragged = []
var seen = []

func on_gui_input(event, where):
	seen.append(where + " " + str(event.position))

func on_dragged(offset):
	dragged.append(offset)

func cell(parent, min_size, h = Control.SIZE_FILL, v = Control.SIZE_FILL):
	var c = Control.new()
	c.rect_min_size = min_size
	c.size_flags_horizontal = h
	c.size_flags_vertical = v
	parent.add_child(c)
	return c

func split(vertical, size, sep = 12):
	var s = VSplitContainer.new() if vertical else HSplitContainer.new()
	add_child(s)
	s.add_constant_override("separation", sep)
	s.add_icon_override("grabber", ImageTexture.new())
	s.rect_size = size
	splits.append(s)
	return s

func places(s):
	var out = []
	for c in s.get_children():
		if c is Control:
			out.append(Rect2(c.rect_position, c.rect_size))
	return out

func _ready():
	var s0 = split(false, Vector2(400, 100))
	cell(s0, Vector2(10, 10), Control.SIZE_EXPAND_FILL)
	cell(s0, Vector2(10, 10), Control.SIZE_EXPAND_FILL)
	cell(s0, Vector2(10, 10))
	print("defaults = ", s0.split_offset, " ", s0.collapsed, " ", s0.dragger_visibility, " constants ", SplitContainer.DRAGGER_VISIBLE, SplitContainer.DRAGGER_HIDDEN, SplitContainer.DRAGGER_HIDDEN_COLLAPSED)
	print("minimum of two children and separation 12 = ", s0.get_combined_minimum_size())
	var s1 = split(false, Vector2(400, 100))
	cell(s1, Vector2(50, 10))
	cell(s1, Vector2(60, 10))
	s1.split_offset = 20
	var s2 = split(false, Vector2(400, 100))
	cell(s2, Vector2(50, 10))
	cell(s2, Vector2(60, 10))
	s2.split_offset = 1000
	var s3 = split(false, Vector2(400, 100))
	cell(s3, Vector2(50, 10))
	cell(s3, Vector2(60, 10))
	s3.split_offset = -100
	var s4 = split(true, Vector2(100, 300))
	cell(s4, Vector2(10, 40))
	cell(s4, Vector2(10, 20), Control.SIZE_FILL, Control.SIZE_EXPAND_FILL)
	var s5 = split(false, Vector2(400, 100))
	cell(s5, Vector2(50, 10))
	cell(s5, Vector2(60, 10))
	s5.split_offset = 30
	s5.collapsed = true
	var s6 = split(false, Vector2(400, 100))
	cell(s6, Vector2(50, 10))
	cell(s6, Vector2(60, 10))
	s6.dragger_visibility = SplitContainer.DRAGGER_HIDDEN_COLLAPSED
	print("minimum hidden and collapsed = ", s6.get_combined_minimum_size())
	var s7 = split(false, Vector2(400, 100))
	cell(s7, Vector2(10, 10))
	var s8 = split(false, Vector2(400, 100), 4)
	var big = ImageTexture.new()
	big.create(20, 5, Image.FORMAT_RGBA8)
	s8.add_icon_override("grabber", big)
	cell(s8, Vector2(10, 10))
	cell(s8, Vector2(10, 10))
	print("a grabber wider than the separation = ", s8.get_combined_minimum_size())
	var s9 = split(false, Vector2(400, 100))
	cell(s9, Vector2(50, 10))
	cell(s9, Vector2(60, 10))
	s9.connect("dragged", self, "on_dragged")
	var vc = ViewportContainer.new()
	print("viewport container = ", vc.stretch, " ", vc.stretch_shrink)
	var v1 = Viewport.new()
	v1.name = "First"
	v1.size = Vector2(30, 70)
	vc.add_child(v1)
	var v2 = Viewport.new()
	v2.name = "Second"
	v2.size = Vector2(50, 20)
	vc.add_child(v2)
	vc.add_child(Node.new())
	print("viewports before entering = ", v1.render_target_update_mode, " local input ", v1.handle_input_locally)
	add_child(vc)
	print("minimum from its viewports = ", vc.get_minimum_size(), " update mode ", v1.render_target_update_mode, " local input ", v1.handle_input_locally)
	vc.stretch_shrink = 0
	vc.stretch_shrink = -2
	print("shrink 0 and -2 = ", vc.stretch_shrink)
	vc.stretch_shrink = 3
	print("shrink with stretch off = ", vc.stretch_shrink, " ", v1.size)
	vc.stretch = true
	print("stretch on = ", vc.get_minimum_size(), " ", v1.size)
	vc.stretch_shrink = 2
	vc.rect_size = Vector2(641, 480)
	print("stretch 2 over 641 x 480 = ", v1.size, " ", v2.size)
	v2.gui_disable_input = true
	for v in [v1, v2]:
		var target = Control.new()
		target.rect_size = Vector2(320, 240)
		target.connect("gui_input", self, "on_gui_input", [v.name])
		v.add_child(target)
	var motion = InputEventMouseMotion.new()
	motion.position = Vector2(100, 50)
	vc._input(motion)
	print("a pointer at (100, 50) reaches = ", seen, ", the event kept ", motion.position)
	vc.hide()
	print("hidden = ", v1.render_target_update_mode)
	vc.show()
	print("shown = ", v1.render_target_update_mode)
	call_deferred("sorted")

func press(s, at, down):
	var ev = InputEventMouseButton.new()
	ev.button_index = BUTTON_LEFT
	ev.pressed = down
	ev.position = at
	s._gui_input(ev)

func move(s, at):
	var ev = InputEventMouseMotion.new()
	ev.position = at
	s._gui_input(ev)

func sorted():
	print("both expanded, equal ratios = ", places(splits[0]))
	print("neither expanded, offset 20 = ", places(splits[1]))
	print("offset 1000 held = ", places(splits[2]), " stored ", splits[2].split_offset)
	print("offset -100 held = ", places(splits[3]))
	print("vertical, second expanded = ", places(splits[4]))
	print("collapsed ignores the offset = ", places(splits[5]), " stored ", splits[5].split_offset)
	print("hidden and collapsed = ", places(splits[6]))
	print("a single child = ", places(splits[7]))
	print("the wider grabber in the layout = ", places(splits[8]))
	var s = splits[9]
	print("cursor = ", s.get_cursor_shape(Vector2(55, 5)), " off the band ", s.get_cursor_shape(Vector2(40, 5)), " on its edge ", s.get_cursor_shape(Vector2(50, 5)))
	press(s, Vector2(55, 5), true)
	print("dragging cursor = ", s.get_cursor_shape(Vector2(300, 5)))
	move(s, Vector2(95, 5))
	move(s, Vector2(1000, 5))
	press(s, Vector2(1000, 5), false)
	print("dragged = ", dragged, " stored before the sort ", s.split_offset)
	call_deferred("after_drag")

func after_drag():
	var s = splits[9]
	print("after the sort = ", s.split_offset, " ", places(s))
	s.split_offset = 1000
	s.clamp_split_offset()
	call_deferred("after_clamp")

func after_clamp():
	print("clamp_split_offset = ", splits[9].split_offset)
	splits[1].dragger_visibility = SplitContainer.DRAGGER_HIDDEN
	press(splits[1], Vector2(75, 5), true)
	move(splits[1], Vector2(90, 5))
	print("no drag while hidden = ", splits[1].split_offset, " ", splits[1].get_cursor_shape(Vector2(75, 5)))
