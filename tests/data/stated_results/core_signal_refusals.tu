extends Node

# Signals connected, counted, emitted and listed by a script, with the
# refusals of each call and the one-shot and reference-counted flags.
signal scripted(a)
var notes = []
class Target:
	extends Reference
	var got = []
	func hit(a = null, b = null, c = null):
		got.append([a, b, c])
func _ready():
	var t = Target.new()
	print("connect none ", connect("no_such", t, "hit"), " null ", connect("scripted", null, "hit"))
	disconnect("no_such", t, "hit")
	disconnect("scripted", null, "hit")
	print("is_connected ", is_connected("scripted", t, "hit"), " ", is_connected("tree_entered", t, "hit"), " ", is_connected("no_such", t, "hit"), " ", is_connected("scripted", null, "hit"))
	connect("scripted", t, "hit", [7], CONNECT_REFERENCE_COUNTED)
	print("counted again ", connect("scripted", t, "hit", [9], CONNECT_REFERENCE_COUNTED))
	emit_signal("scripted", 1)
	disconnect("scripted", t, "hit")
	print("one left ", is_connected("scripted", t, "hit"), " ", t.got)
	disconnect("scripted", t, "hit")
	print("none left ", is_connected("scripted", t, "hit"))
	disconnect("scripted", t, "hit")
	print("emit results ", emit_signal("scripted", 1), " ", emit_signal("renamed"), " ", emit_signal("no_such"))
	connect("renamed", t, "hit", [], CONNECT_ONESHOT)
	name = "Renamed"
	name = "Again"
	print("one shot ", t.got.size(), " ", is_connected("renamed", t, "hit"))
	add_user_signal("")
	add_user_signal("ready")
	add_user_signal("mine", [{"name": "x", "type": TYPE_INT}, 5, {"type": TYPE_STRING}])
	add_user_signal("mine")
	print("user ", has_user_signal("mine"), " ", has_user_signal("ready"), " ", has_user_signal("scripted"))
	for s in get_signal_list():
		if s.name == "mine" or s.name == "scripted":
			var args = []
			for a in s.args:
				args.append([a.name, a.type, a.usage])
			print("listed ", s.name, " ", args)
	connect("mine", t, "hit", ["bound"])
	emit_signal("mine", 1, 2)
	print("bound ", t.got.back())
	for c in get_signal_connection_list("mine"):
		print("connection ", c.keys(), " ", c.signal, " ", c.method, " ", c.source == self, " ", c.target == t, " ", c.binds, " ", c.flags)
	for c in t.get_incoming_connections():
		print("incoming ", c.keys(), " ", c.signal_name, " ", c.method_name, " ", c.source == self)
	connect("mine", t, "nope")
	print("failed call ", emit_signal("mine", 1))
	set_block_signals(true)
	print("blocked ", emit_signal("mine", 1), " ", is_blocking_signals())
	set_block_signals(false)
	print("connected to a class signal entry ", get_signal_connection_list("tree_exiting").size(), " ", get_signal_connection_list("nonexistent").size())
	disconnect("mine", t, "hit")
	disconnect("mine", t, "nope")
	print("user entry stays ", has_user_signal("mine"), " ", get_signal_connection_list("mine").size())
