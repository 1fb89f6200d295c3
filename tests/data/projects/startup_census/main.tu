extends Node
# Prints what a script sees of the start-up: every class in the order the
# class list gives them, each with its methods, then every setting with its
# order number and value.

func _ready():
	var classes = ClassDB.get_class_list()
	print("classes ", classes.size())
	for c in classes:
		var names = []
		for m in ClassDB.class_get_method_list(c, true):
			names.append(m["name"])
		print("class ", c, " ", names.size(), " ", PoolStringArray(names).join(","))
	var settings = ProjectSettings.get_property_list()
	print("settings ", settings.size())
	for s in settings:
		var name = s["name"]
		# Category entries of the list are not settings.
		if ProjectSettings.has_setting(name):
			print("setting ", name, " ", ProjectSettings.get_order(name), " ", ProjectSettings.get(name))
