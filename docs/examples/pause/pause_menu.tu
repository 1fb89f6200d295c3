extends CanvasLayer

# Pauses and resumes on the "pause" action. Its pause_mode is Process, so it
# still gets input and runs while the tree is paused; with Inherit it would
# pause with the rest and could never resume.

func _ready():
	$Paused.visible = false

func _unhandled_input(event):
	if event.is_action_pressed("pause"):
		get_tree().paused = not get_tree().paused
		$Paused.visible = get_tree().paused
		# The key is used up here: nothing else gets it.
		get_tree().set_input_as_handled()
		print("Pause: paused is ", get_tree().paused, " at step ", $"../Walkthrough".steps)
