extends Node

# Signals as scripts connect and emit them: the order slots are called in,
# changes to the slots during an emission, one-shot slots, binds and the
# results emit_signal gives.
signal ping(value)
signal quiet

var calls = []

class Catcher:
	extends Reference
	var tag
	var log_to
	var source
	func _init(p_tag, p_log, p_source):
		tag = p_tag
		log_to = p_log
		source = p_source
	func on_ping(p_value = null, p_a = null, p_b = null):
		log_to.append([tag, p_value, p_a, p_b])
	func drop_other(p_value, p_other):
		log_to.append([tag, p_value])
		if source.is_connected("ping", p_other, "on_ping"):
			source.disconnect("ping", p_other, "on_ping")
	func add_other(p_value, p_other):
		log_to.append([tag, p_value])
		if not source.is_connected("ping", p_other, "on_ping"):
			source.connect("ping", p_other, "on_ping")

func _ready():
	var first = Catcher.new("first", calls, self)
	var second = Catcher.new("second", calls, self)
	connect("ping", second, "on_ping")
	connect("ping", first, "on_ping")
	emit_signal("ping", 1)
	print("two targets called in the order they were made = ", calls)
	calls.clear()
	disconnect("ping", second, "on_ping")
	disconnect("ping", first, "on_ping")
	connect("ping", first, "drop_other", [second])
	connect("ping", second, "on_ping")
	emit_signal("ping", 2)
	emit_signal("ping", 3)
	print("a slot that disconnects a later one = ", calls)
	calls.clear()
	disconnect("ping", first, "drop_other")
	connect("ping", first, "add_other", [second])
	emit_signal("ping", 4)
	print("a slot connected during an emission = ", calls)
	calls.clear()
	disconnect("ping", first, "add_other")
	disconnect("ping", second, "on_ping")
	connect("ping", first, "on_ping", [], CONNECT_ONESHOT)
	emit_signal("ping", 5)
	emit_signal("ping", 6)
	print("a one-shot slot = ", calls)
	calls.clear()
	print("connect twice = ", connect("ping", first, "on_ping", ["a"]), " ", connect("ping", first, "on_ping", ["b"]))
	emit_signal("ping", 7)
	print("binds of the first connection = ", calls)
	calls.clear()
	disconnect("ping", first, "on_ping")
	connect("ping", first, "on_ping", ["a", "b"])
	emit_signal("ping", 8)
	print("binds after arguments = ", calls)
	calls.clear()
	disconnect("ping", first, "on_ping")
	print("emit_signal gives = ", emit_signal("quiet"), " ", emit_signal("tree_exiting"))
	connect("ping", first, "on_ping")
	set_block_signals(true)
	emit_signal("ping", 9)
	print("while blocked = ", calls)
	set_block_signals(false)
	disconnect("ping", first, "on_ping")
	print("is_connected of an unknown signal = ", is_connected("no_such_signal", first, "on_ping"))
	print("connection list of an unknown signal = ", get_signal_connection_list("no_such_signal"))
	print("constants = ", CONNECT_ONESHOT, " ", NOTIFICATION_PREDELETE, " ", CONNECT_DEFERRED)
