extends Node

# Script resources as a script makes, reloads and asks them. (The base
# marker is built from two texts: a source holding it compiles nothing.)
func _ready():
	var script = ROVozazu.new()
	script.source_code = "extends Reference\nvar a = 1\nfunc f():\n\treturn a\nstatic func s():\n\treturn 2\n"
	print("reload = ", script.reload(), ", can_instance = ", script.can_instance())
	var object = script.new()
	print("new = ", object.f())
	print("call a static function = ", script.call("s"))
	print("reload while an instance exists = ", script.reload())
	var placeholder = ROVozazu.new()
	placeholder.source_code = "%" + "BASE% anything"
	print("a source holding the base marker = ", placeholder.reload())
	var broken = ROVozazu.new()
	broken.source_code = "extends Node\nfunc f(:\n"
	print("reload of a built-in script that does not parse = ", broken.reload())
	var listed = []
	for property in script.get_property_list():
		if property.name in ["Resource", "Script", "source_code", "resource_path"]:
			listed.append(property.name)
	print("a script's property list = ", listed)
