extends Node

# The script quits the tree itself.
# Mouse and key events a script feeds in, as the viewport routes them to
# input callbacks, controls and unhandled-input callbacks.
var events = []
var frames = 0
var stop
var ignore
var parent

func _input(event):
	if event is InputEventMouseButton or event is InputEventKey:
		events.append("input")

func _unhandled_input(event):
	if event is InputEventMouseButton or event is InputEventKey:
		events.append("unhandled")

func on_gui(event, who):
	if event is InputEventMouseButton or event is InputEventKey:
		events.append(who)

func click(at, button = BUTTON_LEFT, pressed = true):
	var e = InputEventMouseButton.new()
	e.button_index = button
	e.pressed = pressed
	e.position = at
	e.global_position = at
	Input.parse_input_event(e)

func _ready():
	set_process_input(true)
	set_process_unhandled_input(true)
	parent = Control.new()
	parent.rect_position = Vector2(0, 0)
	parent.rect_size = Vector2(300, 300)
	parent.mouse_filter = Control.MOUSE_FILTER_PASS
	add_child(parent)
	stop = Control.new()
	stop.rect_position = Vector2(10, 10)
	stop.rect_size = Vector2(50, 50)
	stop.mouse_filter = Control.MOUSE_FILTER_STOP
	parent.add_child(stop)
	ignore = Control.new()
	ignore.rect_position = Vector2(100, 10)
	ignore.rect_size = Vector2(50, 50)
	ignore.mouse_filter = Control.MOUSE_FILTER_IGNORE
	parent.add_child(ignore)
	parent.connect("gui_input", self, "on_gui", ["parent"])
	stop.connect("gui_input", self, "on_gui", ["stop"])
	ignore.connect("gui_input", self, "on_gui", ["ignore"])

func _process(delta):
	frames += 1
	if frames == 2:
		click(Vector2(500, 500))
		click(Vector2(500, 500), BUTTON_LEFT, false)
	elif frames == 3:
		print("a click where no control is = ", events)
		events = []
		click(Vector2(20, 20))
		click(Vector2(20, 20), BUTTON_LEFT, false)
	elif frames == 4:
		print("a click on a stopping control = ", events)
		events = []
		click(Vector2(20, 20), BUTTON_WHEEL_UP)
		click(Vector2(20, 20), BUTTON_WHEEL_UP, false)
	elif frames == 5:
		print("a wheel on a stopping control = ", events)
		events = []
		click(Vector2(110, 20))
		click(Vector2(110, 20), BUTTON_LEFT, false)
	elif frames == 6:
		print("a click on an ignoring control = ", events)
		events = []
		var k = InputEventKey.new()
		k.scancode = KEY_A
		k.pressed = true
		Input.parse_input_event(k)
	elif frames == 7:
		print("a key with no focus owner = ", events)
		get_tree().quit()
