extends Node2D

# Clicks the Play button itself, at the game point (160, 165). An event sent
# with Input.parse_input_event is in window coordinates (OS.window_size), so
# the game point is mapped there first.

# The window point that arrives at the game point p.
func window_point(p):
	var viewport = get_viewport()
	var point = viewport.get_final_transform().xform(p)              # p in the game's rectangle of the window
	var bars = ((OS.window_size - viewport.size) / 2).round()        # where the rectangle starts: the bars, if any
	return bars + point

func _ready():
	$Play.connect("pressed", self, "_on_play_pressed")
	for pressed in [true, false]:
		var click = InputEventMouseButton.new()
		click.button_index = BUTTON_LEFT
		click.pressed = pressed
		click.position = window_point(Vector2(160, 165))
		Input.parse_input_event(click)

func _input(event):
	if event is InputEventMouseButton and event.pressed:
		print("Click: the click arrives at ", event.position.round())

func _on_play_pressed():
	print("Click: Play is pressed")
