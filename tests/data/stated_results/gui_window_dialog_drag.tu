extends Node

# Window dialogs dragged, resized and kept on screen with the mouse.
# The script quits the tree itself.
var dlg
var frame = 0
# The window's pixels need not be the viewport's: the pointer is placed
# through the window-to-viewport scale, measured once.
var pointer_scale = Vector2()

func _move(global):
	if pointer_scale == Vector2():
		var probe = InputEventMouseMotion.new()
		probe.position = Vector2(100, 100)
		probe.global_position = Vector2(100, 100)
		Input.parse_input_event(probe)
		pointer_scale = get_viewport().get_mouse_position() / 100
	var ev = InputEventMouseMotion.new()
	ev.position = global / pointer_scale
	ev.global_position = global / pointer_scale
	Input.parse_input_event(ev)

# A press at a point in the dialog's own coordinates, or a release where the
# pointer is.
func _button(local, pressed):
	if pressed:
		_move(dlg.rect_global_position + local)
	else:
		local = get_viewport().get_mouse_position() - dlg.rect_global_position
	var ev = InputEventMouseButton.new()
	ev.button_index = BUTTON_LEFT
	ev.pressed = pressed
	ev.position = local
	ev.global_position = dlg.rect_global_position + local
	dlg._gui_input(ev)

# The pointer moved to a global point, with the left button held or not.
func _motion(global, held = true):
	_move(global)
	var ev = InputEventMouseMotion.new()
	ev.position = global - dlg.rect_global_position
	ev.global_position = global
	ev.button_mask = BUTTON_MASK_LEFT if held else 0
	dlg._gui_input(ev)

func _rect():
	return [dlg.rect_position, dlg.rect_size]

func _ready():
	dlg = WindowDialog.new()
	add_child(dlg)
	var bw = int(dlg.get_close_button().get_combined_minimum_size().x)
	dlg.window_title = "A title"
	var tw = int(dlg.get_font("title_font", "WindowDialog").get_string_size("A title").x)
	print("minimum size = ", dlg.get_minimum_size() == Vector2(2 * (bw + bw / 2) + tw, 1))
	dlg.rect_position = Vector2(100, 100)
	dlg.rect_size = Vector2(200, 150)
	var th = dlg.get_constant("title_height", "WindowDialog")
	var sb = dlg.get_constant("scaleborder_size", "WindowDialog")
	print("theme = ", th, " ", sb)
	dlg.resizable = true

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	dlg.resizable = false
	dlg.popup()
	dlg.rect_position = Vector2(100, 100)
	dlg.rect_size = Vector2(200, 150)
	_button(Vector2(50, -18), true)
	_motion(Vector2(180, 130))
	_button(Vector2(), false)
	print("title bar drag on a fixed dialog = ", _rect())
	dlg.resizable = true
	dlg.rect_position = Vector2(100, 100)
	_button(Vector2(100, -18), true)
	_motion(Vector2(200, 62))
	_button(Vector2(), false)
	print("top edge drag on a resizable dialog = ", _rect())
	dlg.rect_position = Vector2(100, 100)
	dlg.rect_size = Vector2(200, 150)
	_button(Vector2(100, -10), true)
	_motion(Vector2(210, 100))
	_button(Vector2(), false)
	print("title bar drag on a resizable dialog = ", _rect())
	dlg.rect_position = Vector2(100, 100)
	_button(Vector2(100, 50), true)
	_motion(Vector2(300, 300))
	_button(Vector2(), false)
	print("press inside the content = ", _rect())
	_button(Vector2(198, 148), true)
	_motion(Vector2(330, 270))
	_button(Vector2(), false)
	print("bottom right corner drag = ", _rect())
	dlg.rect_size = Vector2(200, 150)
	var least = dlg.get_combined_minimum_size()
	_button(Vector2(1, 50), true)
	_motion(Vector2(1000, 150))
	_button(Vector2(), false)
	print("left edge drag past the minimum = ", dlg.rect_position.x + dlg.rect_size.x, " ", dlg.rect_size.x == least.x)
	dlg.rect_position = Vector2(100, 100)
	dlg.rect_size = Vector2(200, 150)
	var shapes = []
	for p in [Vector2(100, -18), Vector2(198, 50), Vector2(1, 148), Vector2(198, -18), Vector2(100, 50)]:
		_motion(dlg.rect_global_position + p, false)
		shapes.append(dlg.mouse_default_cursor_shape)
	print("cursor over top, right, bottom left, top right, inside = ", shapes)
	_motion(dlg.rect_global_position + Vector2(100, -18), false)
	dlg.notification(Control.NOTIFICATION_MOUSE_EXIT)
	print("cursor after the mouse leaves = ", dlg.mouse_default_cursor_shape)
	dlg.hide()
	var vis = get_viewport().get_visible_rect().size
	var panel = dlg.get_stylebox("panel", "WindowDialog")
	var margins = [panel.get_expand_margin_size(MARGIN_LEFT), panel.get_expand_margin_size(MARGIN_TOP), panel.get_expand_margin_size(MARGIN_RIGHT), panel.get_expand_margin_size(MARGIN_BOTTOM)]
	dlg.resizable = false
	dlg.popup(Rect2(Vector2(-50, -50), vis + Vector2(100, 100)))
	print("a fixed dialog larger than the view = ", dlg.rect_position == Vector2(int(margins[0]), int(margins[1])), " ", dlg.rect_size == vis + Vector2(100, 100))
	dlg.hide()
	dlg.resizable = true
	dlg.popup(Rect2(Vector2(-50, -50), vis + Vector2(100, 100)))
	print("a resizable dialog larger than the view = ", dlg.rect_position == Vector2(int(margins[0]), int(margins[1])), " ", dlg.rect_size == Vector2(int(vis.x - margins[0] - margins[2]), int(vis.y - margins[1] - margins[3])))
	dlg.hide()
	dlg.popup(Rect2(Vector2(vis.x - 100, vis.y - 50), Vector2(200, 150)))
	print("a dialog past the bottom right = ", dlg.rect_position == Vector2(int(vis.x - 200 - margins[2]), int(vis.y - 150 - margins[3])))
	get_tree().quit()
