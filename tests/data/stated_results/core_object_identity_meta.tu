extends Node

# Object identity, metadata, translation switch, script changes and the
# descriptions of properties and signals, as a script meets them.
var changes = 0

func count_change():
	changes += 1

func entry(obj, name):
	for p in obj.get_property_list():
		if p["name"] == name:
			return p
	return null

func _ready():
	var a = Reference.new()
	var first = a.get_instance_id()
	var obj = Node.new()
	var id = obj.get_instance_id()
	print("ids rise = ", id > first)
	print("instance_from_id finds it = ", instance_from_id(id) == obj)
	obj.free()
	print("instance_from_id of a freed object = ", instance_from_id(id))
	print("instance_from_id 0 = ", instance_from_id(0))
	var again = Node.new()
	print("a freed id is not handed out again = ", again.get_instance_id() != id)
	again.free()

	var m = Reference.new()
	m.set_meta("gone", null)
	print("nil meta on a missing entry = ", m.has_meta("gone"), " ", m.get_meta_list())
	print("missing meta reads = ", m.get_meta("gone"))
	m.set_meta("b", 1)
	m.set_meta("a", 2)
	m.set_meta("b", 3)
	print("meta list in insertion order = ", m.get_meta_list(), " ", m.get_meta("b"))
	print("__meta__ reads = ", m.get("__meta__").keys(), " ", m.get("__meta__").values())
	print("__meta__ in the property list = ", entry(m, "__meta__"))
	print("__meta__ of an empty object in the list = ", entry(Reference.new(), "__meta__"), " reads ", Reference.new().get("__meta__"))
	m.set("__meta__", {"z": 9})
	print("__meta__ set replaces = ", m.get_meta_list(), " ", m.get_meta("z"))
	m.set_meta("z", null)
	print("nil meta erases = ", m.has_meta("z"))

	print("script entry = ", entry(m, "script"))
	print("entry keys in order = ", entry(m, "script").keys())
	print("script of a plain object = ", m.get("script"))
	print("a script has no script entry = ", entry(ROVozazu.new(), "script"))

	var t = Node.new()
	print("translates messages = ", t.can_translate_messages())
	t.set_message_translation(false)
	print("tr with translation off = ", t.tr("KEY"), " ", t.can_translate_messages())
	t.free()

	var holder = Node.new()
	holder.connect("script_changed", self, "count_change")
	var script = ROVozazu.new()
	script.source_code = "extends Node\n"
	script.reload()
	holder.set_script(script)
	holder.set_script(script)
	print("same script twice emits once = ", changes)
	holder.set("script", null)
	print("script removed by the property = ", changes, " ", holder.get_script())
	holder.set("script", null)
	print("removing no script emits nothing = ", changes)
	holder.free()

	var s = Reference.new()
	s.add_user_signal("fired", [{}, {"name": "amount", "type": TYPE_INT}])
	for sig in s.get_signal_list():
		if sig["name"] == "fired":
			print("user signal = ", sig)
			print("signal keys in order = ", sig.keys())
