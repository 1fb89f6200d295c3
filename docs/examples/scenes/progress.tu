extends Node

# What the game keeps from one scene to the next.

var bricks_broken = 0
