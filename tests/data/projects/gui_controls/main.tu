extends Control
# A slider drives a progress bar; the script drags the slider's grabber to a
# quarter of its travel and clicks the check button through the window's
# input, then prints what the controls hold and quits.

var frames = 0
var grab_x = 0.0

func mouse_button(pressed, position):
	var event = InputEventMouseButton.new()
	event.button_index = BUTTON_LEFT
	event.pressed = pressed
	event.position = position
	event.global_position = position
	Input.parse_input_event(event)

func mouse_motion(position):
	var event = InputEventMouseMotion.new()
	event.position = position
	event.global_position = position
	Input.parse_input_event(event)

func _on_slider_value_changed(value):
	$Progress.value = value
	print("slider ", value)

func _on_check_toggled(pressed):
	print("check ", pressed)

func _process(delta):
	frames += 1
	var slider = $Slider
	var grabber = slider.get_icon("grabber").get_width()
	var y = slider.rect_position.y + slider.rect_size.y / 2
	if frames == 3:
		# The grabber's middle at the start of the travel: value 0.
		grab_x = slider.rect_position.x + grabber / 2
		mouse_button(true, Vector2(grab_x, y))
	elif frames == 4:
		mouse_motion(Vector2(grab_x + (slider.rect_size.x - grabber) * 0.25, y))
	elif frames == 5:
		mouse_button(false, Vector2(grab_x, y))
	elif frames == 6:
		var check = $Check.rect_position + $Check.rect_size / 2
		mouse_button(true, check)
		mouse_button(false, check)
	elif frames == 10:
		print("values ", slider.value, " ", $Progress.value, " ", $Check.pressed)
	elif frames == 12:
		get_tree().quit()
