extends Node
# Prints what a script sees of the start-up: every class in the order the
# class list gives them, each with its methods, properties, signals and
# constants, then every setting with its order number, value and description.

func _names(list):
	var names = []
	for entry in list:
		names.append(entry["name"])
	return PoolStringArray(names).join(",")

func _ready():
	var classes = ClassDB.get_class_list()
	print("classes ", classes.size())
	for c in classes:
		var methods = ClassDB.class_get_method_list(c, true)
		print("class ", c, " ", methods.size(), " ", _names(methods))
		var properties = []
		for p in ClassDB.class_get_property_list(c, true):
			properties.append(p["name"] + ":" + str(p["type"]) + ":" + str(p["hint"]) + ":" + p["hint_string"])
		print("class ", c, " properties ", PoolStringArray(properties).join(","))
		print("class ", c, " signals ", _names(ClassDB.class_get_signal_list(c, true)))
		var constants = []
		for k in ClassDB.class_get_integer_constant_list(c, true):
			constants.append(k + "=" + str(ClassDB.class_get_integer_constant(c, k)))
		print("class ", c, " constants ", PoolStringArray(constants).join(","))
	var settings = ProjectSettings.get_property_list()
	print("settings ", settings.size())
	for s in settings:
		var name = s["name"]
		# Category entries of the list are not settings.
		if ProjectSettings.has_setting(name):
			print("setting ", name, " ", ProjectSettings.get_order(name), " ", ProjectSettings.get(name))
			print("setting ", name, " described ", s["hint"], " ", s["hint_string"])
