extends Node2D

const Next = preload("res://next.tscn")

func _ready():
	get_tree().paused = true
	print("Pause change: paused, then on to the next scene")
	get_tree().change_scene_to(Next)
