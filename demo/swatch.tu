extends ColorRect

# A colour swatch in the demo's bar. A click on it is the GUI's: the swatch
# takes it, so it never reaches the scene's unhandled input.

signal picked(color)

func _gui_input(event):
	if event is InputEventMouseButton and event.pressed:
		emit_signal("picked", color)
		accept_event()
