extends Node

# The script quits the tree itself.
# Tooltips shown after the pointer rests, as a script feeds the mouse
# events in, at a fixed 60 frames a second.
var frames = 0
var tip

func motion(at, relative, mask = 0):
	var m = InputEventMouseMotion.new()
	m.position = at
	m.global_position = at
	m.relative = relative
	m.button_mask = mask
	Input.parse_input_event(m)

func button(at, pressed):
	var b = InputEventMouseButton.new()
	b.button_index = BUTTON_LEFT
	b.pressed = pressed
	b.position = at
	b.global_position = at
	Input.parse_input_event(b)

func _ready():
	tip = Control.new()
	tip.rect_position = Vector2(10, 10)
	tip.rect_size = Vector2(50, 50)
	tip.hint_tooltip = "   "
	add_child(tip)

func panel_of(c):
	for child in c.get_children():
		if child.get_class() == "TooltipPanel":
			return child
	return null

func _process(delta):
	frames += 1
	if frames == 2:
		motion(Vector2(20, 20), Vector2(1, 1))
	elif frames == 30:
		print("no tooltip before the delay = ", panel_of(tip))
	elif frames == 50:
		var panel = panel_of(tip)
		var offset = panel.rect_global_position - get_viewport().get_mouse_position()
		print("a tooltip of spaces after the delay = ", panel.get_class(), " label [", panel.get_child(0).text, "] offset from the pointer ", Vector2(stepify(offset.x, 0.01), stepify(offset.y, 0.01)))
		print("the popup's parent = ", panel.get_parent() == tip, " top-level ", panel.is_set_as_toplevel())
		button(Vector2(30, 30), true)
	elif frames == 52:
		print("a press cancels the tooltip = ", panel_of(tip) == null or panel_of(tip).is_queued_for_deletion())
		get_tree().quit()
