extends Node

# Sliders and scroll bars moved by actions and the wheel.
func _action(c, name):
	var ev = InputEventAction.new()
	ev.action = name
	ev.pressed = true
	c._gui_input(ev)

func _wheel(c, button):
	var ev = InputEventMouseButton.new()
	ev.button_index = button
	ev.pressed = true
	ev.factor = 1.0
	c._gui_input(ev)

func _ready():
	var h = HSlider.new()
	add_child(h)
	h.max_value = 100
	h.step = 1
	h.value = 50
	_action(h, "ui_up")
	print("ui_up on a horizontal slider = ", h.value)
	_action(h, "ui_right")
	print("ui_right = ", h.value)
	_wheel(h, BUTTON_WHEEL_UP)
	print("the wheel uses the step = ", h.value)
	h.scrollable = false
	_wheel(h, BUTTON_WHEEL_UP)
	print("not scrollable = ", h.value)
	h.editable = false
	_action(h, "ui_right")
	print("not editable = ", h.value)
	var v = VSlider.new()
	add_child(v)
	v.max_value = 100
	v.step = 1
	v.value = 50
	_action(v, "ui_up")
	print("ui_up on a vertical slider = ", v.value)
	var bar = HScrollBar.new()
	add_child(bar)
	bar.max_value = 100
	bar.page = 20
	_action(bar, "ui_up")
	print("ui_up on a horizontal bar = ", bar.value)
	_wheel(bar, BUTTON_WHEEL_DOWN)
	print("wheel down with page 20 = ", bar.value)
