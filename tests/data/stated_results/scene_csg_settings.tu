extends Node

# A CSG shape's weld distance as a script sets it.
func _ready():
	var box = CSGBox.new()
	print("a new box's snap = ", box.snap)
	for s in [0.5, 0.001, 0.0001, 0.00005, 0.0, -1.0]:
		box.snap = s
		print("snap ", s, " = ", box.snap)
	box.set_snap(0.25)
	print("set_snap 0.25 = ", box.get_snap())
	box.free()
