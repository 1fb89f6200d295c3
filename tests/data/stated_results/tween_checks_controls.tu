extends Node

# Tween records refused by their checks, in the order the checks run, and the
# controls a script drives them with: stop, resume, reset, remove, seek.
class T:
	extends Reference
	var v = 0.0
	var pos = Vector2()
	var s = "x"
	var r = Rect2()
	func m(x = null):
		v = x if x != null else -1.0
	func get_f():
		return 3
	func get_v2():
		return Vector2(1, 1)
func _ready():
	var t = Tween.new()
	add_child(t)
	var o = T.new()
	var L = Tween.TRANS_LINEAR
	var E = Tween.EASE_IN
	print("defaults ", t.repeat, " ", t.playback_process_mode, " ", t.playback_speed, " ", t.get("playback/active"), " ", t.get("playback/repeat"), " ", t.get("playback/speed"), " ", t.is_active(), " ", t.tell(), " ", t.get_runtime())
	print("checks ", t.interpolate_property(o, "v", 0, 1.0, 0, L, E), " ", t.interpolate_property(o, "v", 0, "a", 1, L, E), " ", t.interpolate_property(o, "v", 0, 1, 1, 11, E), " ", t.interpolate_property(o, "v", 0, 1, 1, L, 4), " ", t.interpolate_property(o, "v", 0, 1, 1, L, -1), " ", t.interpolate_property(o, "v", 0, 1, 1, L, E, -0.5), " ", t.interpolate_property(o, "nope", 0, 1, 1, L, E), " ", t.interpolate_property(o, "s", "a", "b", 1, L, E))
	print("order ", t.interpolate_property(o, "nope", 0, "a", 0, 20, 9, -1), " ", t.interpolate_property(o, "nope", 0, 1, 0, L, E), " ", t.interpolate_property(o, "nope", null, Vector2(), 1, L, E), " ", t.interpolate_property(o, "nope", null, null, 1, L, 7))
	print("method ", t.interpolate_method(o, "nope", 0, 1, 1, L, E), " ", t.interpolate_method(o, "m", null, null, 1, L, E), " ", t.interpolate_method(o, "m", 0, 5, 1, L, E))
	print("callback ", t.interpolate_callback(o, -1, "m"), " ", t.interpolate_callback(o, 1, "zz"), " ", t.interpolate_callback(null, 1, "m"))
	print("follow ", t.follow_property(o, "v", 0, null, "v", 1, L, E), " ", t.follow_property(o, "v", 0, o, "nope", 1, L, E), " ", t.follow_property(o, "v", 0, o, "pos", 1, L, E), " ", t.follow_property(o, "s", null, o, "s", 1, L, E))
	print("follow method ", t.follow_method(o, "m", 0, o, "nope", 1, L, E), " ", t.follow_method(o, "m", 0, o, "get_v2", 1, L, E), " ", t.follow_method(o, "m", 0, o, "get_f", 1, L, E))
	print("targeting ", t.targeting_property(o, "v", null, "v", 1, 1, L, E), " ", t.targeting_property(o, "v", o, "pos", 1, 1, L, E), " ", t.targeting_property(o, "r", o, "r", Rect2(), 1, L, E), " ", t.targeting_method(o, "m", o, "get_f", 2, 1, L, E), " ", t.targeting_method(o, "m", o, "get_v2", 2, 1, L, E))
	t.remove_all()
	t.interpolate_property(o, "v", 0.0, 1.0, 2.0, L, E, 0.5)
	t.interpolate_property(o, "pos:x", 0.0, 1.0, 1.0, L, E)
	t.interpolate_property(o, "pos", Vector2(), Vector2(1, 1), 1.0, L, E)
	t.seek(0.75)
	print("seek ", o.v, " ", o.pos, " tell ", t.tell(), " rt ", t.get_runtime())
	t.stop(o, "pos")
	t.seek(0.9)
	print("stop key ", o.v, " ", o.pos)
	t.stop(o)
	t.seek(1.5)
	print("stop all of o ", o.v, " ", o.pos)
	t.resume(o, "pos:x")
	print("resume starts ", t.is_active())
	t.seek(0.5)
	print("resume key ", o.v, " ", o.pos)
	o.v = 9
	t.reset(o, "v")
	print("reset delayed ", o.v, " tell ", t.tell())
	o.pos = Vector2(5, 5)
	t.reset_all()
	print("reset all ", o.pos, " ", t.tell())
	t.remove(o, "pos")
	print("remove key rt ", t.get_runtime(), " active ", t.is_active())
	t.stop_all()
	print("stop_all ", t.is_active())
	t.resume_all()
	print("resume_all ", t.is_active())
	t.set("bogus", 5)
	t.set("speed", 3.0)
	print("props ", t.get("bogus"), " ", t.playback_speed, " ", t.get("playback/speed"))
	t.set("playback/active", false)
	t.set("playback/repeat", true)
	print("props2 ", t.is_active(), " ", t.repeat)
	t.playback_process_mode = Tween.TWEEN_PROCESS_PHYSICS
	print("mode ", t.is_processing_internal(), " ", t.is_physics_processing_internal())
	t.start()
	print("mode2 ", t.is_processing_internal(), " ", t.is_physics_processing_internal(), " ", t.start())
	t.remove_all()
	print("remove_all ", t.is_active(), " ", t.tell())
