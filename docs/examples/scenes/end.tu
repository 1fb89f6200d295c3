extends Node2D

func _ready():
	var names = []
	for child in get_tree().root.get_children():
		names.append(child.name)
	print("Scenes: the end screen; the root holds ", names, "; bricks broken: ", Progress.bricks_broken)
	get_tree().quit()
