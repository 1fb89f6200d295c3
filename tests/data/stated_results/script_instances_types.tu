extends Node

# Script instances, class values and typed members, as a running script
# meets them.
func compile(source):
	var s = ROVozazu.new()
	s.source_code = source
	s.reload()
	return s

func read(path):
	var f = File.new()
	f.open(path, File.READ)
	var t = f.get_as_text()
	f.close()
	return t

func _ready():
	var node_script = compile("extends Node\nvar x = 5\n")
	var r = Reference.new()
	r.set_script(node_script)
	print("a node script on a Reference runs no instance = ", r.get("x"))
	var broken = compile("extends Reference\nfunc f(:\n")
	print("new on a script that did not compile = ", broken.new())
	var needs_arg = compile("extends Reference\nfunc _init(a):\n\tpass\n")
	print("new with _init missing its argument = ", needs_arg.new())

	var typed = compile("extends Reference\nvar count: int = 1\nvar node: Node\nvar file: File\nvar via_setter: int = 0 setget set_it\nfunc set_it(v):\n\tvia_setter = 5\n").new()
	typed.set("count", "text")
	print("a typed int member set to text keeps = ", typed.count)
	typed.set("count", 2.7)
	print("a typed int member set to a float = ", typed.count)
	typed.set("node", null)
	print("an engine-class member takes null = ", typed.node)
	typed.set("node", "text")
	print("an engine-class member refuses text = ", typed.node)
	typed.set("file", File.new())
	print("a File member takes a File = ", typed.file.get_class())
	typed.set("via_setter", "anything")
	print("a member with a setter = ", typed.via_setter)

	var hooks = compile("extends Reference\nvar a = 1\nfunc _get(name):\n\tif name == \"virtual\":\n\t\treturn 9\n\treturn null\nfunc _set(name, value):\n\tif name == \"sink\":\n\t\treturn 1\n\treturn false\n").new()
	print("_get answering = ", hooks.get("virtual"), " returning null for a member falls through = ", hooks.get("a"))
	var lister = compile("extends Node\nvar a = 1\nfunc _get_property_list():\n\treturn 5\n").new()
	var names = []
	for p in lister.get_property_list():
		names.append(p["name"])
	print("a property list hook returning no array = ", names.has("a"), " ", names.size())
	lister.free()

	var base = compile("extends Node\nvar a = 1\nvar b = 2\nvar order = []\nfunc _notification(what):\n\tif what == 12345:\n\t\torder.append(\"base\")\n")
	ResourceSaver.save("user://base_for_derived.tu", base)
	var derived = compile("extends \"user://base_for_derived.tu\"\nvar c = 3\nfunc _notification(what):\n\tif what == 12345:\n\t\torder.append(\"derived\")\nfunc _get_property_list():\n\treturn [{\"name\": \"p\", \"type\": TYPE_INT}]\n")
	var d = derived.new()
	d.notification(12345)
	print("notification order = ", d.order)
	var listed = []
	for p in d.get_property_list():
		if p["name"] in ["a", "b", "c", "p"]:
			listed.append(p["name"])
	print("members and hook properties = ", listed)
	d.free()

	print("OS is the singleton = ", OS.get_class())
	print("a class value's constant = ", Node.NOTIFICATION_READY)
	print("saved source = ", read("user://base_for_derived.tu") == base.source_code)
	print("save of another resource as .tu = ", ResourceSaver.save("user://not_a_script.tu", Resource.new()))
	print("function state made by name = ", ClassDB.instance("ROVozazuFunctionState"), " script ", ClassDB.instance("ROVozazu").get_class())
	var f = File.new()
	f.open("user://bad_syntax.tu", File.WRITE)
	f.store_string("extends Node\nfunc (:\n")
	f.close()
	var loaded = ResourceLoader.load("user://bad_syntax.tu")
	print("a script file that does not parse loads = ", loaded.get_class(), " can instance ", loaded.can_instance())
