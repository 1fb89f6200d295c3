extends Node

# Y-sorting nodes as a script switches them.
func _ready():
	var y = YSort.new()
	print("a new YSort sorts = ", y.sort_enabled)
	y.sort_enabled = false
	print("switched off = ", y.sort_enabled)
	y.free()
	var p = Position2D.new()
	print("a Position2D is a Node2D = ", p is Node2D)
	p.free()
