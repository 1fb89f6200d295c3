extends Node

# Buttons clicked by a script through their input handler: the order of
# their signals in release and press modes, toggles, masks and disabling.
var order = []
func note(what, b = null):
	order.append(what if b == null else what + ":" + str(b))
func wire(b):
	b.connect("button_down", self, "note", ["down"])
	b.connect("button_up", self, "note", ["up"])
	b.connect("pressed", self, "note", ["pressed"])
	b.connect("toggled", self, "_t")
func _t(v):
	order.append("toggled " + str(v))
func click(b, pressed, button = BUTTON_LEFT, pos = Vector2(5, 5)):
	var e = InputEventMouseButton.new()
	e.button_index = button
	e.pressed = pressed
	e.position = pos
	e.button_mask = (1 << (button - 1)) if pressed else 0
	b._gui_input(e)
func move(b, pos):
	var m = InputEventMouseMotion.new()
	m.position = pos
	m.button_mask = BUTTON_MASK_LEFT
	b._gui_input(m)
func _ready():
	var b = Button.new()
	add_child(b)
	b.rect_size = Vector2(50, 20)
	wire(b)
	click(b, true)
	click(b, false)
	print("release mode ", order)
	order.clear()
	b.action_mode = BaseButton.ACTION_MODE_BUTTON_PRESS
	click(b, true)
	var at_press = order.duplicate()
	click(b, false)
	print("press mode ", at_press, " ", order)
	order.clear()
	b.action_mode = BaseButton.ACTION_MODE_BUTTON_RELEASE
	click(b, true, BUTTON_RIGHT)
	click(b, false, BUTTON_RIGHT)
	print("right with the default mask ", order)
	b.button_mask = BUTTON_MASK_RIGHT
	click(b, true, BUTTON_RIGHT)
	click(b, false, BUTTON_RIGHT)
	click(b, true)
	click(b, false)
	print("mask 2 ", order)
	order.clear()
	b.button_mask = BUTTON_MASK_LEFT
	b.toggle_mode = true
	click(b, true)
	click(b, false)
	print("toggle ", order, " ", b.pressed)
	order.clear()
	var plain = Button.new()
	add_child(plain)
	wire(plain)
	plain.pressed = true
	b.pressed = false
	print("set_pressed ", plain.pressed, " ", b.pressed, " ", order)
	b.pressed = true
	b.disabled = true
	print("disabled keeps a toggle pressed ", b.pressed, " ", b.focus_mode)
	b.disabled = false
	click(b, true)
	click(b, false, BUTTON_LEFT, Vector2(500, 500))
	print("released elsewhere without a move ", order, " ", b.pressed)
	order.clear()
	click(b, true)
	move(b, Vector2(500, 500))
	click(b, false, BUTTON_LEFT, Vector2(500, 500))
	var outside = order.duplicate()
	var outside_pressed = b.pressed
	order.clear()
	click(b, true)
	move(b, Vector2(500, 500))
	move(b, Vector2(5, 5))
	click(b, false)
	print("moved out ", outside, " ", outside_pressed, " and back in ", order, " ", b.pressed)
	print("defaults ", plain.action_mode, " ", plain.button_mask, " ", plain.enabled_focus_mode, " ", plain.shortcut_in_tooltip, " ", plain.flat, " ", plain.clip_text, " ", plain.align)
