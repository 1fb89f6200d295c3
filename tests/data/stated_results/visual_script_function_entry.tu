extends Node

# Function entry nodes of visual scripts, set up through their properties.
func _ready():
	var entry = VisualScriptFunction.new()
	var names = []
	for p in entry.get_property_list():
		if p.name.begins_with("argument") or p.name.begins_with("stack") or p.name.begins_with("sequenced") or p.name.begins_with("rpc"):
			names.append(p.name)
	print("a new entry node = ", names, " ", entry.get("stack/size"), " ", entry.get("stack/stackless"), " ", entry.get("sequenced/sequenced"), " ", entry.get("rpc/mode"))
	entry.set("argument_count", 1)
	entry.set("argument_1/name", "speed")
	entry.set("argument_count", 3)
	var args = []
	for i in range(1, 4):
		args.append([entry.get("argument_%d/name" % i), entry.get("argument_%d/type" % i)])
	print("one argument grown to three = ", args)
	names.clear()
	for p in entry.get_property_list():
		if p.name.begins_with("argument_"):
			names.append(p.name)
	print("argument properties = ", names)
	entry.set("argument_5/name", "x")
	entry.set("stack/size", 0)
	var through_property = entry.get("stack/size")
	entry.set("stack/size", 200000)
	print("stack sizes 0 and 200000 through the property = ", through_property, " ", entry.get("stack/size"))
	entry.set("stack/stackless", true)
	names.clear()
	for p in entry.get_property_list():
		if p.name.begins_with("stack"):
			names.append(p.name)
	print("stack-less properties = ", names)

	var vs = VisualScript.new()
	vs.set_instance_base_type("Node")
	vs.add_function("run")
	var two = VisualScriptFunction.new()
	vs.add_node("run", 0, two)
	two.set("argument_count", 2)
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	vs.add_node("run", 2, r)
	vs.sequence_connect("run", 0, 0, 2)
	vs.data_connect("run", 0, 1, 2, 0)
	var host = Node.new()
	host.set_script(vs)
	print("the second argument reaches its output = ", host.run(4, "b"))
	host.free()
