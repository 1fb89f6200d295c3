extends Node

# The class registry asked to set properties: one without a setter, one
# that is missing, one that works.
func _ready():
	var t = Timer.new()
	print("a property without a setter = ", ClassDB.class_set_property(t, "time_left", 1.0), " ", t.time_left)
	print("a missing property = ", ClassDB.class_set_property(t, "no_such_property", 1))
	print("a property with a setter = ", ClassDB.class_set_property(t, "wait_time", 3.0), " ", t.wait_time)
	print("read back = ", ClassDB.class_get_property(t, "wait_time"), " missing ", ClassDB.class_get_property(t, "no_such_property"))
	print("error codes = ", ERR_UNAVAILABLE, " ", ERR_INVALID_PARAMETER, " ", ERR_UNCONFIGURED, " ", FAILED)
	t.free()
