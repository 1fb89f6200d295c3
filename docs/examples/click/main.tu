extends Node2D

# Clicks the Play button itself, at the game point (160, 165). An event sent
# with Input.parse_input_event is in window coordinates, as the platform's
# own are, so the game point is mapped there first.

const TURNED = [OS.SCREEN_ORIENTATION_LANDSCAPE, OS.SCREEN_ORIENTATION_REVERSE_LANDSCAPE, OS.SCREEN_ORIENTATION_SENSOR_LANDSCAPE]

# The window point that arrives at the game point p.
func window_point(p):
	var viewport = get_viewport()
	var size = viewport.size                             # the game's rectangle, in window pixels
	var point = viewport.get_final_transform().xform(p)  # p in that rectangle
	var bars = ((OS.window_size - size) / 2).round()    # where the rectangle starts: the bars, if any
	if OS.screen_orientation in TURNED:
		# Width and height of the rectangle are exchanged on their way in.
		return Vector2(bars.y, bars.x) + point * Vector2(size.y / size.x, size.x / size.y)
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
