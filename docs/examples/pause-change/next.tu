extends Node2D

# Its pause_mode is Inherit: while the tree is paused it stands still too.

func _ready():
	print("Pause change: the next scene starts with paused ", get_tree().paused)
	get_tree().paused = false
	get_tree().quit()
