extends Node2D

# Moves two pixels a step while the game runs: its pause_mode is Inherit
# (the default), and nothing above it says Process, so a pause stops it.

var steps = 0

func _physics_process(_delta):
	position.x += 2
	steps += 1
