extends Node2D

# Shows the name for half a second, then starts the game.

func _ready():
	print("Scenes: the title is the current scene: ", get_tree().current_scene == self)

func _on_wait_timeout():
	# Loads and makes the game's scene now; the swap waits for the end of
	# the frame, so this scene is still current on the next line.
	get_tree().change_scene("res://game.tscn")
	print("Scenes: change_scene asked; the title is still current: ", get_tree().current_scene == self)

func _exit_tree():
	print("Scenes: the title leaves the tree and is freed")
