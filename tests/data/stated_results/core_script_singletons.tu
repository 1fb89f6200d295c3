extends Node

# The core singletons as a script calls them: dates, base64, the class
# registry, and the OS object.
func _ready():
	for time in [0, -1, -86400, -345600, 951782400, -62167219200, -62135596800]:
		var d = OS.get_datetime_from_unix_time(time)
		print("datetime of ", time, " = ", d.year, "-", d.month, "-", d.day, " ", d.hour, ":", d.minute, ":", d.second, " weekday ", d.weekday)
	for date in [{"year": 2000, "month": 2, "day": 29}, {"year": 1600, "month": 2, "day": 29}, {"year": 2038, "month": 1, "day": 19, "hour": 3, "minute": 14, "second": 8}, {}, {"year": 1969}]:
		print("unix time of ", date, " = ", OS.get_unix_time_from_datetime(date))
	for date in [{"year": 2001, "month": 2, "day": 29}, {"year": 1900, "month": 2, "day": 29}, {"year": 2000, "second": 60}, {"year": 2000, "second": -1}, {"year": 2000, "month": 13}]:
		print("unix time of ", date, " = ", OS.get_unix_time_from_datetime(date))
	print("datetime keys = ", OS.get_datetime().size())
	print("base64 = ", Marshalls.raw_to_base64("abc".to_ascii()), " [", Marshalls.raw_to_base64(PoolByteArray()), "] ", Marshalls.base64_to_raw("YWJj").get_string_from_ascii())
	print("utf8 base64 = ", Marshalls.utf8_to_base64("\u00e9"), " ", Marshalls.base64_to_utf8("w6k=") == "\u00e9")
	var one = Marshalls.variant_to_base64(1)
	print("variant base64 = ", one.length(), " ", Marshalls.base64_to_variant(one))
	print("base64 with a bad length = ", Marshalls.base64_to_variant("abc"))
	print("base64 of a, zero, b = ", Marshalls.base64_to_utf8(Marshalls.raw_to_base64(PoolByteArray([97, 0, 98]))))
	print("base64 with a space = ", Marshalls.base64_to_raw("YW Jj").size())
	print("class_exists = ", ClassDB.class_exists("Mesh"), " ", ClassDB.class_exists("ImageSkyBox"))
	var mesh = ClassDB.instance("Mesh")
	print("instance of Mesh = ", mesh.get_class() if mesh else "null")
	print("RootMotionView = ", ClassDB.instance("RootMotionView"), " ", ClassDB.can_instance("RootMotionView"))
	print("is_parent_class of itself = ", ClassDB.is_parent_class("Node", "Node"), ", inheriters of a leaf = ", ClassDB.get_inheriters_from_class("RootMotionView"))
	print("method entries = ", ClassDB.class_get_method_list("Reference", true)[0].keys())
	print("an ancestor's signal = ", ClassDB.class_get_signal("Node2D", "ready").name, ", a missing one = ", ClassDB.class_get_signal("Node2D", "nothing"))
	var node = Node2D.new()
	print("class_set_property without a setter = ", ClassDB.class_set_property(node, "global_transform_no_such", 1), ", category = [", ClassDB.class_get_category("Node2D"), "] [", ClassDB.class_get_category("NoSuchClass"), "]")
	node.free()
	print("is_debug_build = ", OS.is_debug_build())
	var output = ["old"]
	print("execute blocking = ", OS.execute("echo", ["hi"], true, output), " ", output)
	output = ["old"]
	print("execute without a program = ", OS.execute("/no/such/program", [], true, output), " ", output.size(), " [", output[0] if output.size() else "none", "]")
