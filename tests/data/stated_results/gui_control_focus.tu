extends Node

# Keyboard focus among controls as a game moves it with the focus and arrow
# actions, and the refusals of focus, modal and drag requests.
var vp
var events = []

func note(what):
	events.append(what)

func press(action):
	var ev = InputEventAction.new()
	ev.action = action
	ev.pressed = true
	vp.input(ev)

func name_of(c):
	return c.name if c else "none"

func box(parent, n, mode, pos = Vector2(), size = Vector2(10, 10)):
	var c = Control.new()
	c.name = n
	c.focus_mode = mode
	c.rect_position = pos
	c.rect_size = size
	parent.add_child(c)
	return c

func _ready():
	vp = Viewport.new()
	vp.size = Vector2(400, 300)
	add_child(vp)
	var root = Control.new()
	root.name = "Root"
	root.rect_size = Vector2(400, 300)
	vp.add_child(root)
	var a = box(root, "A", Control.FOCUS_ALL)
	var b = box(root, "B", Control.FOCUS_CLICK)
	var c = box(root, "C", Control.FOCUS_ALL)
	var d = box(root, "D", Control.FOCUS_ALL)
	d.hide()
	var e = box(root, "E", Control.FOCUS_ALL)
	var g = box(root, "G", Control.FOCUS_NONE)
	g.hide()
	var h = box(g, "H", Control.FOCUS_ALL)
	var fresh = Control.new()
	print("defaults = ", fresh.focus_mode, " ", root.mouse_filter, " ", root.get_default_cursor_shape(), " '", root.hint_tooltip, "'")
	fresh.free()
	root.grab_focus()
	print("a FOCUS_NONE control grabbing = ", root.has_focus(), " owner ", name_of(root.get_focus_owner()))
	b.grab_focus()
	print("a FOCUS_CLICK control grabbing = ", b.has_focus())
	a.grab_focus()
	press("ui_focus_next")
	print("next from A = ", name_of(a.get_focus_owner()))
	press("ui_focus_next")
	print("next from C = ", name_of(a.get_focus_owner()))
	press("ui_focus_next")
	print("next from E wraps to = ", name_of(a.get_focus_owner()))
	press("ui_focus_prev")
	print("previous from A wraps to = ", name_of(a.get_focus_owner()))
	press("ui_focus_prev")
	print("previous from E = ", name_of(a.get_focus_owner()))
	a.grab_focus()
	a.focus_next = a.get_path_to(d)
	press("ui_focus_next")
	print("next from A through hidden D = ", name_of(a.get_focus_owner()))
	a.grab_focus()
	a.focus_next = a.get_path_to(h)
	press("ui_focus_next")
	print("next from A to H under a hidden parent = ", name_of(a.get_focus_owner()))
	a.grab_focus()
	a.focus_next = NodePath("NoSuchNode")
	press("ui_focus_next")
	print("next from A to a missing node = ", name_of(a.get_focus_owner()))
	var lone_vp = Viewport.new()
	lone_vp.size = Vector2(50, 50)
	add_child(lone_vp)
	var lone_root = Control.new()
	lone_vp.add_child(lone_root)
	var lone = box(lone_root, "Lone", Control.FOCUS_CLICK)
	lone.grab_focus()
	var other = vp
	vp = lone_vp
	press("ui_focus_next")
	print("a window without FOCUS_ALL = ", name_of(lone.get_focus_owner()))
	vp = other
	var grid_vp = Viewport.new()
	grid_vp.size = Vector2(400, 300)
	add_child(grid_vp)
	var grid = Control.new()
	grid.rect_size = Vector2(400, 300)
	grid_vp.add_child(grid)
	var p = box(grid, "P", Control.FOCUS_ALL, Vector2(0, 0), Vector2(50, 50))
	box(grid, "Q", Control.FOCUS_ALL, Vector2(100, 0), Vector2(50, 50))
	box(grid, "R", Control.FOCUS_ALL, Vector2(200, 0), Vector2(50, 50))
	box(grid, "S", Control.FOCUS_ALL, Vector2(60, 50), Vector2(20, 20))
	box(grid, "T", Control.FOCUS_ALL, Vector2(20, 49), Vector2(10, 10))
	var holder = Node2D.new()
	grid.add_child(holder)
	var u = box(holder, "U", Control.FOCUS_ALL, Vector2(0, 200), Vector2(50, 50))
	vp = grid_vp
	p.grab_focus()
	press("ui_right")
	print("right of P = ", name_of(p.get_focus_owner()))
	press("ui_right")
	print("right of S = ", name_of(p.get_focus_owner()))
	press("ui_right")
	print("right of Q = ", name_of(p.get_focus_owner()))
	press("ui_right")
	print("right of R = ", name_of(p.get_focus_owner()))
	p.grab_focus()
	press("ui_down")
	print("below P (T reaches back past its edge) = ", name_of(p.get_focus_owner()))
	press("ui_down")
	print("below S, under a 2D node = ", name_of(p.get_focus_owner()))
	p.grab_focus()
	press("ui_left")
	print("left of P = ", name_of(p.get_focus_owner()))
	var x1 = box(grid, "X1", Control.FOCUS_NONE, Vector2(300, 200))
	var x2 = box(grid, "X2", Control.FOCUS_NONE, Vector2(320, 200))
	p.focus_neighbour_right = p.get_path_to(x1)
	x1.focus_neighbour_right = x1.get_path_to(x2)
	x2.focus_neighbour_right = x2.get_path_to(x1)
	p.grab_focus()
	press("ui_right")
	print("a loop of FOCUS_NONE neighbours = ", name_of(p.get_focus_owner()))
	p.focus_neighbour_right = p.get_path_to(holder)
	press("ui_right")
	print("a neighbour that is no control = ", name_of(p.get_focus_owner()))
	p.focus_mode = Control.FOCUS_NONE
	print("focus mode NONE while focused = ", p.has_focus(), " owner ", name_of(grid.get_focus_owner()))
	vp = other
	a.set_focus_neighbour(4, NodePath("A"))
	print("neighbour of side -1 = '", a.get_focus_neighbour(-1), "'")
	a.mouse_filter = Control.MOUSE_FILTER_IGNORE
	a.mouse_filter = 3
	print("mouse filter 3 = ", a.mouse_filter)
	a.set_default_cursor_shape(99)
	print("cursor shape 99 = ", a.get_default_cursor_shape(), " ", a.get_cursor_shape(), " ", a.get_cursor_shape(Vector2(3, 3)))
	a.hint_tooltip = "tip"
	print("tooltip = ", a.get_tooltip(), " ", a.get_tooltip(Vector2(500, 500)), " ", a._get_tooltip())
	var loose = Control.new()
	loose.focus_mode = Control.FOCUS_ALL
	loose.grab_focus()
	loose.release_focus()
	loose.grab_click_focus()
	print("outside the tree = ", loose.has_focus(), " ", loose.get_focus_owner())
	loose.show_modal()
	loose.force_drag(1, null)
	var preview = Control.new()
	loose.set_drag_preview(preview)
	loose.free()
	c.show_modal()
	print("a child control made modal = ", vp.gui_has_modal_stack())
	c.force_drag(null, null)
	c.set_drag_preview(preview)
	preview.free()
	var popup = Control.new()
	popup.set_as_toplevel(true)
	popup.connect("modal_closed", self, "note", ["modal closed"])
	root.add_child(popup)
	a.grab_focus()
	popup.show_modal()
	print("a top-level control made modal = ", vp.gui_has_modal_stack(), " top ", vp.get_modal_stack_top() == popup, " visible ", popup.visible)
	press("ui_cancel")
	print("ui_cancel = ", vp.gui_has_modal_stack(), " visible ", popup.visible, " ", events, " focus back to ", name_of(a.get_focus_owner()))
	popup.show_modal(true)
	press("ui_cancel")
	print("ui_cancel on an exclusive modal = ", vp.gui_has_modal_stack(), " visible ", popup.visible)
	popup.hide()
	print("the modal hidden = ", vp.gui_has_modal_stack())
