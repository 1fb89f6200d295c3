extends Node

# Visual script switches: which output a value takes, and what the number
# of cases keeps of their types.

func _ret(value):
	var r = VisualScriptReturn.new()
	r.return_enabled = true
	r.set_default_input_value(0, value)
	return r

# A switch on a value: each output returns its name.
func _switch(sw, value, outs):
	var vs = VisualScript.new()
	vs.set_instance_base_type("Node")
	vs.add_function("run")
	vs.add_node("run", 0, VisualScriptFunction.new())
	vs.add_node("run", 1, sw)
	sw.ports_changed_notify()
	var n = sw.get("case_count")
	sw.set_default_input_value(n, value)
	vs.sequence_connect("run", 0, 0, 1)
	for i in outs.size():
		vs.add_node("run", 10 + i, _ret(outs[i]))
		vs.sequence_connect("run", 1, i, 10 + i)
	var host = Node.new()
	host.set_script(vs)
	var out = host.run()
	host.free()
	return out

func _ready():
	var sw = VisualScriptSwitch.new()
	var props = []
	for p in sw.get_property_list():
		if p.usage & PROPERTY_USAGE_STORAGE and not p.name in ["resource_local_to_scene", "resource_path", "resource_name", "script", "_default_input_values"]:
			props.append(p.name)
	print("switch properties = ", props)
	print("no cases = ", _switch(VisualScriptSwitch.new(), 5, ["done"]))
	var two = VisualScriptSwitch.new()
	two.set("case_count", 2)
	two.set_default_input_value(0, 5)
	two.set_default_input_value(1, 5)
	print("two equal cases = ", _switch(two, 5, ["first", "second", "done"]))
	var s3 = VisualScriptSwitch.new()
	s3.set("case_count", 3)
	s3.set("case/0", TYPE_INT)
	s3.set("case/1", TYPE_STRING)
	s3.set("case/2", TYPE_REAL)
	s3.set("case_count", 5)
	print("five cases = ", s3.get("case/0"), " ", s3.get("case/1"), " ", s3.get("case/2"), " ", s3.get("case/3"), " ", s3.get("case/4"))
	for p in s3.get_property_list():
		if p.name == "case/3":
			print("case hint = ", p.hint, " ", p.hint_string.substr(0, 12))
	s3.set("case_count", 0)
	print("no cases again = ", s3.get("case_count"), " ", s3.get("case/0"))
