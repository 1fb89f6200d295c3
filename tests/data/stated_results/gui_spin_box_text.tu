extends Node

# A spin box's text from its value (prefix, suffix, the step's decimals),
# its value from typed text, and the buttons and wheel over its arrows.
# The script quits the tree itself.
var s
func press(button, y, pressed = true):
	var e = InputEventMouseButton.new()
	e.button_index = button
	e.pressed = pressed
	e.position = Vector2(s.rect_size.x - 2, y)
	e.factor = 1.0
	s._gui_input(e)
func _ready():
	s = SpinBox.new()
	add_child(s)
	s.rect_size = Vector2(100, 40)
	var l = s.get_line_edit()
	print("defaults ", s.align, " ", s.editable, " [", s.prefix, "] [", s.suffix, "] [", l.text, "] ", s.step, " ", s.max_value)
	for st in [1, 0.5, 0.25, 0.01, 0.001, 0.125, 1e-11, 3.3]:
		s.step = st
		s.value = 2.5
		s.set_prefix("")
		print("step ", st, " value ", s.value, " text [", l.text, "]")
	s.step = 1
	s.suffix = "kg"
	s.prefix = "$"
	s.value = 42
	print("prefix suffix [", l.text, "]")
	for t in ["$ 7 kg", "7", "  8x", "$9", "abc", "$ -5", "1e1", "150", "$$ 3"]:
		l.text = t
		l.emit_signal("text_entered", t)
		yield(get_tree(), "idle_frame")
		yield(get_tree(), "idle_frame")
		print("typed [", t, "] value ", s.value, " text [", l.text, "]")
	s.prefix = ""
	s.suffix = ""
	s.value = 50
	press(BUTTON_LEFT, 5)
	press(BUTTON_LEFT, 5, false)
	var up = s.value
	press(BUTTON_LEFT, 35)
	press(BUTTON_LEFT, 35, false)
	print("left up down ", up, " ", s.value)
	press(BUTTON_RIGHT, 5)
	var top = s.value
	press(BUTTON_RIGHT, 35)
	print("right up down ", top, " ", s.value)
	s.value = 50
	l.release_focus()
	press(BUTTON_WHEEL_UP, 5)
	var unfocused = s.value
	l.grab_focus()
	press(BUTTON_WHEEL_UP, 5)
	var w1 = s.value
	press(BUTTON_WHEEL_DOWN, 5)
	press(BUTTON_WHEEL_DOWN, 5)
	print("wheel ", unfocused, " ", w1, " ", s.value)
	s.editable = false
	press(BUTTON_LEFT, 5)
	press(BUTTON_LEFT, 5, false)
	print("not editable ", s.value, " ", l.editable)
	s.align = LineEdit.ALIGN_RIGHT
	print("align ", l.align)
	get_tree().quit()
