extends Control

# The pile forwards its drop callbacks here (can_drop_data_fw, drop_data_fw),
# where the move is recorded so it can be undone. The script then drags the
# card itself, as a player would, and closes the dialog with a click outside.

var history = UndoRedo.new()

func _ready():
	$Pile.set_drag_forwarding(self)
	drag(Vector2(60, 70), Vector2(240, 70), true)
	print("Drag: the card is on the pile: ", $Card.rect_position == $Pile.rect_position)
	history.undo()
	print("Drag: undone, the card is back at ", $Card.rect_position)
	history.redo()
	print("Drag: redone, the card is on the pile: ", $Card.rect_position == $Pile.rect_position)
	history.undo()
	drag(Vector2(60, 70), Vector2(240, 70), false)
	print("Drag: motions without relative drag nothing, the card stays at ", $Card.rect_position)
	$Won.popup_centered()
	# A click before the next frame is drawn is swallowed, so that the click
	# that opened a popup does not close it: wait until one is drawn.
	var drawn = Engine.get_frames_drawn()
	while Engine.get_frames_drawn() == drawn:
		yield(get_tree(), "idle_frame")
	click(Vector2(10, 10))
	print("Drag: a click outside the dialog closes it: ", not $Won.visible)
	get_tree().quit()

func _exit_tree():
	history.free()   # an UndoRedo is an Object, not freed by itself

func can_drop_data_fw(_position, data, _from_control):
	return data == $Card

func drop_data_fw(_position, card, _from_control):
	history.create_action("Move the card")
	history.add_do_property(card, "rect_position", $Pile.rect_position)
	history.add_undo_property(card, "rect_position", card.rect_position)
	history.commit_action()

# A press at one game point, four motions to another with the left button
# held, and the release there. The drag starts once the motions' relative
# adds up to more than 10 pixels: without it they move the pointer only.
func drag(from, to, with_relative):
	send_button(from, true)
	var at = window_point(from)
	for i in range(1, 5):
		var motion = InputEventMouseMotion.new()
		motion.button_mask = BUTTON_MASK_LEFT
		motion.position = window_point(from.linear_interpolate(to, i / 4.0))
		if with_relative:
			motion.relative = motion.position - at
		at = motion.position
		Input.parse_input_event(motion)
	send_button(to, false)

func click(p):
	send_button(p, true)
	send_button(p, false)

func send_button(p, pressed):
	var event = InputEventMouseButton.new()
	event.button_index = BUTTON_LEFT
	event.pressed = pressed
	event.position = window_point(p)
	Input.parse_input_event(event)

# The window point that arrives at the game point p (section 13).
func window_point(p):
	var viewport = get_viewport()
	var point = viewport.get_final_transform().xform(p)
	var bars = ((OS.window_size - viewport.size) / 2).round()
	return bars + point
