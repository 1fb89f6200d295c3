extends Node

# Trees clicked with the mouse as a player does, once they are drawn.
# The script quits the tree itself.
var tree
var frame = 0
var seen = []
var root
var plain
var check
var num
var btn
var kid

func _edited(): seen.append("item_edited")
func _activated(): seen.append("item_activated")
func _button_pressed(item, col, id): seen.append(["button_pressed", item.get_text(0), col, id])
func _collapsed(item): seen.append(["item_collapsed", item.get_text(0), item.collapsed])

# The window's pixels need not be the viewport's: the pointer is placed
# through the window-to-viewport scale, measured once.
var scale = Vector2()

func _press(pos, index = BUTTON_LEFT, pressed = true, dbl = false):
	var ev = InputEventMouseButton.new()
	ev.button_index = index
	ev.pressed = pressed
	ev.position = pos
	ev.global_position = pos
	ev.doubleclick = dbl
	if scale == Vector2():
		var probe = InputEventMouseMotion.new()
		probe.position = Vector2(100, 100)
		probe.global_position = Vector2(100, 100)
		Input.parse_input_event(probe)
		scale = get_viewport().get_mouse_position() / 100
	var mv = InputEventMouseMotion.new()
	mv.position = pos / scale
	mv.global_position = pos / scale
	Input.parse_input_event(mv)
	tree._gui_input(ev)

func _click(pos, index = BUTTON_LEFT, dbl = false):
	_press(pos, index, true, dbl)
	_press(pos, index, false)

func _mid(item, col = 0):
	var r = tree.get_item_area_rect(item, col)
	return r.position + r.size / 2

func _ready():
	tree = Tree.new()
	tree.rect_size = Vector2(400, 300)
	tree.hide_root = true
	add_child(tree)
	root = tree.create_item()
	plain = tree.create_item(root)
	plain.set_text(0, "plain")
	kid = tree.create_item(plain)
	kid.set_text(0, "kid")
	plain.set_selectable(0, false)
	check = tree.create_item(root)
	check.set_text(0, "check")
	check.set_cell_mode(0, TreeItem.CELL_MODE_CHECK)
	check.set_editable(0, true)
	num = tree.create_item(root)
	num.set_text(0, "num")
	num.set_cell_mode(0, TreeItem.CELL_MODE_RANGE)
	num.set_range_config(0, 0, 100, 1)
	num.set_range(0, 50)
	num.set_editable(0, true)
	btn = tree.create_item(root)
	btn.set_text(0, "btn")
	var img = Image.new()
	img.create(16, 16, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	btn.add_button(0, tex, 7)
	tree.connect("item_edited", self, "_edited")
	tree.connect("item_activated", self, "_activated")
	tree.connect("button_pressed", self, "_button_pressed")
	tree.connect("item_collapsed", self, "_collapsed")

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	print("hit test of the rows = ", tree.get_item_at_position(_mid(plain)) == plain, " ", tree.get_item_at_position(_mid(check)) == check, " ", tree.get_item_at_position(_mid(btn)) == btn)
	seen.clear()
	_click(_mid(plain))
	print("click on a cell neither editable nor selectable of a parent = ", seen, " ", plain.collapsed)
	seen.clear()
	_click(_mid(check))
	print("click on a check cell = ", check.is_checked(0), " ", seen)
	seen.clear()
	_click(_mid(check), BUTTON_RIGHT)
	print("right click on a check cell = ", check.is_checked(0), " ", seen)
	seen.clear()
	var r = tree.get_item_area_rect(num, 0)
	_click(Vector2(r.position.x + r.size.x - 3, r.position.y + 2))
	print("press on the upper arrow = ", num.get_range(0), " ", seen)
	seen.clear()
	_click(Vector2(r.position.x + r.size.x - 3, r.position.y + r.size.y - 2), BUTTON_RIGHT)
	print("right press on the lower arrow = ", num.get_range(0), " ", seen)
	seen.clear()
	_press(_mid(btn))
	_press(_mid(btn), BUTTON_LEFT, true, true)
	var before_release = seen.duplicate()
	_press(_mid(btn), BUTTON_LEFT, false)
	print("double click on a plain cell = ", before_release, " then ", seen)
	seen.clear()
	var b = tree.get_item_area_rect(btn, 0)
	var at = Vector2(b.position.x + b.size.x - 6, b.position.y + b.size.y / 2)
	_press(at)
	var pressed_only = seen.duplicate()
	_press(at, BUTTON_LEFT, false)
	print("press on a cell button = ", pressed_only, " then ", seen)
	print("tooltip of a cell without one = ", tree.get_tooltip(_mid(btn)))
	btn.set_tooltip(0, "own tip")
	print("tooltip of a cell with one = ", tree.get_tooltip(_mid(btn)))
	num.select(0)
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	var rect = num.get_meta("__focus_rect") if num.has_meta("__focus_rect") else null
	print("drawn selection rectangle = ", typeof(rect) == TYPE_RECT2, " ", rect != null and rect.has_point(_mid(num)))
	tree.select_mode = Tree.SELECT_ROW
	btn.select(0)
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("row selection stores no rectangle = ", btn.has_meta("__focus_rect"))
	get_tree().quit()
