extends Node

# Graph editors clicked, boxed, dragged, scrolled and keyed as a player does.
# The script quits the tree itself.
var graph
var a
var b
var frame = 0
var seen = []
# The window's pixels need not be the viewport's: the pointer is placed
# through the window-to-viewport scale, measured once.
var pointer_scale = Vector2()

func _sig0(name): seen.append(name)
func _sig1(x, name): seen.append([name, x])

func _pointer(local):
	if pointer_scale == Vector2():
		var probe = InputEventMouseMotion.new()
		probe.position = Vector2(100, 100)
		probe.global_position = Vector2(100, 100)
		Input.parse_input_event(probe)
		pointer_scale = get_viewport().get_mouse_position() / 100
	var ev = InputEventMouseMotion.new()
	ev.position = (graph.rect_global_position + local) / pointer_scale
	ev.global_position = ev.position
	Input.parse_input_event(ev)

# A press at a point, or a release where the pointer is.
func _button(local, index = BUTTON_LEFT, pressed = true, ctrl = false, shift = false):
	if pressed:
		_pointer(local)
	else:
		local = graph.get_local_mouse_position()
	var ev = InputEventMouseButton.new()
	ev.button_index = index
	ev.pressed = pressed
	ev.control = ctrl
	ev.shift = shift
	ev.position = local
	ev.global_position = graph.rect_global_position + local
	graph._gui_input(ev)

func _motion(local, mask = BUTTON_MASK_LEFT):
	_pointer(local)
	var ev = InputEventMouseMotion.new()
	ev.position = local
	ev.button_mask = mask
	graph._gui_input(ev)

func _key(code, ctrl = false):
	var ev = InputEventKey.new()
	ev.scancode = code
	ev.pressed = true
	ev.control = ctrl
	graph._gui_input(ev)

# The Ctrl key held or let go, as the Input singleton sees it.
func _hold_ctrl(held):
	var ev = InputEventKey.new()
	ev.scancode = KEY_CONTROL
	ev.pressed = held
	Input.parse_input_event(ev)

func _selected():
	return [a.selected, b.selected]

func _bar(kind, node = graph):
	for c in node.get_children():
		if c.is_class(kind):
			return c
		var found = _bar(kind, c)
		if found:
			return found
	return null

func _node(name, at):
	var n = GraphNode.new()
	n.name = name
	n.offset = at
	n.rect_min_size = Vector2(80, 60)
	graph.add_child(n)
	return n

func _ready():
	graph = GraphEdit.new()
	graph.rect_size = Vector2(600, 400)
	add_child(graph)
	a = _node("a", Vector2(100, 100))
	b = _node("b", Vector2(300, 100))
	_node("far", Vector2(3000, 3000))
	for s in ["duplicate_nodes_request", "delete_nodes_request", "_begin_node_move", "_end_node_move"]:
		graph.connect(s, self, "_sig0", [s])
	graph.connect("popup_request", self, "_sig1", ["popup_request"])

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	_key(KEY_D, true)
	_key(KEY_D)
	_key(KEY_DELETE)
	print("keys D with ctrl, D, Delete = ", seen)
	seen.clear()
	_button(Vector2(500, 350), BUTTON_RIGHT)
	print("right click on empty space = ", seen)
	seen.clear()
	var v = _bar("VScrollBar")
	var before = v.value
	_button(Vector2(500, 350), BUTTON_WHEEL_DOWN)
	_button(Vector2(500, 350), BUTTON_WHEEL_DOWN, false)
	print("wheel down pressed and released = ", abs(v.value - before - v.page / 4) < 0.01)
	v.value = before
	var ac = a.rect_position + Vector2(40, 30)
	var bc = b.rect_position + Vector2(40, 30)
	_button(ac)
	_button(ac, BUTTON_LEFT, false)
	print("click on a node = ", _selected())
	_hold_ctrl(true)
	_button(bc, BUTTON_LEFT, true, true)
	_button(bc, BUTTON_LEFT, false, true)
	print("ctrl click on another = ", _selected())
	_button(ac, BUTTON_LEFT, true, true)
	_button(ac, BUTTON_LEFT, false, true)
	_hold_ctrl(false)
	print("ctrl click on a selected node = ", _selected())
	_button(bc)
	_button(bc, BUTTON_LEFT, false)
	print("plain click on a selected node = ", _selected())
	_button(Vector2(20, 20))
	_motion(a.rect_position + Vector2(10, 10))
	_button(Vector2(), BUTTON_LEFT, false)
	print("plain box over one node = ", _selected())
	_button(Vector2(20, 20), BUTTON_LEFT, true, true)
	_motion(b.rect_position + Vector2(10, 10))
	_button(Vector2(), BUTTON_LEFT, false)
	print("ctrl box over both = ", _selected())
	_button(Vector2(20, 20), BUTTON_LEFT, true, false, true)
	_motion(a.rect_position + Vector2(10, 10))
	_button(Vector2(), BUTTON_LEFT, false)
	print("shift box over one = ", _selected())
	_button(Vector2(20, 20))
	_motion(b.rect_position + Vector2(10, 10))
	var during = _selected()
	_button(Vector2(20, 20), BUTTON_RIGHT)
	print("right click during a box = ", during, " then ", _selected())
	_button(Vector2(), BUTTON_LEFT, false)
	seen.clear()
	_button(bc)
	_button(bc, BUTTON_LEFT, false)
	print("press and release without motion = ", seen)
	graph.use_snap = true
	graph.snap_distance = 20
	a.selected = true
	b.selected = true
	_button(ac)
	_motion(ac + Vector2(13, 27))
	_button(Vector2(), BUTTON_LEFT, false)
	print("moving two nodes with snap 20 = ", [a.offset, b.offset], " ", seen)
	get_tree().quit()
