extends Node

# Tween requests given an object that was freed, or null, for each object
# argument: a freed one is told as no live object, a null one as null, and
# nothing is added either way.
class T:
	extends Object
	var v = 0.0
	var tween = null
	var gone = null
	var w = 0.0 setget set_w
	func set_w(x):
		w = x
		# Made while the Tween walks its records: queued, checked later.
		tween.interpolate_property(gone, "v", 0.0, 1.0, 1, 0, 0)
	func m(x = null):
		pass
	func get_f():
		return 1.0
func _ready():
	var t = Tween.new()
	add_child(t)
	var o = T.new()
	var gone = T.new()
	gone.free()
	var L = Tween.TRANS_LINEAR
	var E = Tween.EASE_IN
	print("interpolate_property ", t.interpolate_property(gone, "v", 0.0, 1.0, 1, L, E), " ", t.interpolate_property(null, "v", 0.0, 1.0, 1, L, E))
	print("interpolate_method ", t.interpolate_method(gone, "m", 0.0, 1.0, 1, L, E), " ", t.interpolate_method(null, "m", 0.0, 1.0, 1, L, E))
	print("interpolate_callback ", t.interpolate_callback(gone, 1, "m"), " ", t.interpolate_callback(null, 1, "m"))
	print("interpolate_deferred_callback ", t.interpolate_deferred_callback(gone, 1, "m"), " ", t.interpolate_deferred_callback(null, 1, "m"))
	print("follow_property object ", t.follow_property(gone, "v", 0.0, o, "v", 1, L, E), " ", t.follow_property(null, "v", 0.0, o, "v", 1, L, E))
	print("follow_property target ", t.follow_property(o, "v", 0.0, gone, "v", 1, L, E), " ", t.follow_property(o, "v", 0.0, null, "v", 1, L, E))
	print("follow_method object ", t.follow_method(gone, "m", 0.0, o, "get_f", 1, L, E), " ", t.follow_method(null, "m", 0.0, o, "get_f", 1, L, E))
	print("follow_method target ", t.follow_method(o, "m", 0.0, gone, "get_f", 1, L, E), " ", t.follow_method(o, "m", 0.0, null, "get_f", 1, L, E))
	print("targeting_property object ", t.targeting_property(gone, "v", o, "v", 1.0, 1, L, E), " ", t.targeting_property(null, "v", o, "v", 1.0, 1, L, E))
	print("targeting_property initial ", t.targeting_property(o, "v", gone, "v", 1.0, 1, L, E), " ", t.targeting_property(o, "v", null, "v", 1.0, 1, L, E))
	print("targeting_method object ", t.targeting_method(gone, "m", o, "get_f", 1.0, 1, L, E), " ", t.targeting_method(null, "m", o, "get_f", 1.0, 1, L, E))
	print("targeting_method initial ", t.targeting_method(o, "m", gone, "get_f", 1.0, 1, L, E), " ", t.targeting_method(o, "m", null, "get_f", 1.0, 1, L, E))
	# Both given, both bad: the object is checked first.
	print("both ", t.follow_property(gone, "v", 0.0, null, "v", 1, L, E), " ", t.targeting_method(null, "m", gone, "get_f", 1.0, 1, L, E))
	# The same through call and callv.
	print("call ", t.call("interpolate_callback", gone, 1, "m"), " ", t.callv("interpolate_method", [gone, "m", 0.0, 1.0, 1, L, E]))
	print("runtime ", t.get_runtime())
	# Objects freed and others made after them, maybe where they were: each
	# freed one is still told as freed, and none of the new ones is eased.
	var old = []
	for i in range(6):
		old.append(T.new())
	for x in old:
		x.free()
	var fresh = []
	for i in range(6):
		fresh.append(T.new())
	var added = 0
	for x in old:
		if t.interpolate_property(x, "v", 0.0, 1.0, 1, L, E):
			added += 1
	t.seek(1)
	var moved = 0
	for x in fresh:
		if x.v != 0.0:
			moved += 1
	print("reused ", added, " ", moved, " ", t.get_runtime())
	# A request made while the Tween walks its records is queued whole and
	# checked at the next step, where the freed object is told as freed.
	o.tween = t
	o.gone = gone
	print("queued ", t.interpolate_property(o, "w", 0.0, 1.0, 1, L, E))
	t.seek(0.5)
	t.start()
	t.notification(NOTIFICATION_INTERNAL_PROCESS)
	print("after step ", t.get_runtime())
	# The step's own write queued the request again: let it never run.
	t.remove_all()
	for x in fresh:
		x.free()
	o.free()
