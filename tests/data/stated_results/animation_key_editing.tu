extends Node

# Animation keys inserted, edited, found by ranges and stored
# through properties, as a script does it.
func times(a, t):
	var out = []
	for i in a.track_get_key_count(t):
		out.append(a.track_get_key_time(t, i))
	return out

func _ready():
	var a = Animation.new()
	var v = a.add_track(Animation.TYPE_VALUE)
	a.track_insert_key(v, 1.0, "one")
	a.track_insert_key(v, 0.5, "half")
	a.track_insert_key(v, 2.0, "two")
	print("value keys = ", times(a, v), " ", a.track_get_key_value(v, 0))
	a.track_insert_key(v, 1.0, "replaced", 0.25)
	print("a key at 1.0 again = ", a.track_get_key_count(v), " ", a.track_get_key_value(v, 1), " ", a.track_get_key_transition(v, 1))
	a.track_insert_key(v, 1.000001, "after")
	print("a key at 1.000001 = ", a.track_get_key_count(v), " ", a.track_get_key_value(v, 2))
	var m = a.add_track(Animation.TYPE_METHOD)
	a.track_insert_key(m, 0.0, {"method": "foo", "args": []})
	a.track_insert_key(m, 1.0, {"args": []})
	a.track_insert_key(m, 2.0, 5)
	print("method keys = ", a.track_get_key_count(m), " ", a.method_track_get_name(m, 0), " ", a.method_track_get_params(m, 0))
	var tr = a.add_track(Animation.TYPE_TRANSFORM)
	a.track_insert_key(tr, 0.0, {})
	print("an empty transform key = ", a.track_get_key_value(tr, 0))
	a.track_set_key_value(tr, 0, {"scale": Vector3(2, 2, 2)})
	print("only the scale set = ", a.track_get_key_value(tr, 0))
	var b = a.add_track(Animation.TYPE_BEZIER)
	a.track_insert_key(b, 0.0, [1, 0.5, 0, -0.5, 0], 0.5)
	a.bezier_track_insert_key(b, 1.0, 2, Vector2(0, 0), Vector2(0, 0))
	print("bezier keys = ", a.track_get_key_value(b, 0), " ", a.bezier_track_get_key_in_handle(b, 1), " transition ", a.track_get_key_transition(b, 0))
	var au = a.add_track(Animation.TYPE_AUDIO)
	var stream = AudioStreamSample.new()
	a.audio_track_insert_key(au, 0.0, stream, -1, -2)
	a.track_insert_key(au, 1.0, {"stream": stream, "start_offset": -1, "end_offset": -2})
	print("audio offsets = ", a.audio_track_get_key_start_offset(au, 0), " ", a.audio_track_get_key_end_offset(au, 0), " dictionary form ", a.audio_track_get_key_start_offset(au, 1), " ", a.audio_track_get_key_end_offset(au, 1))
	a.track_set_key_value(au, 9, {"stream": stream, "start_offset": 0, "end_offset": 0})
	print("an audio key out of range = ", a.track_get_key_count(au))
	a.track_remove_key_at_position(v, 0.75)
	a.track_remove_key_at_position(v, 0.5)
	print("removed at 0.75 and 0.5 = ", times(a, v))
	var to = Animation.new()
	a.copy_track(b, to)
	a.copy_track(v, a)
	print("copied = ", to.get_track_count(), " ", to.track_get_type(0), " transition ", to.track_get_key_transition(0, 0), " appended ", a.get_track_count(), " ", a.track_get_type(a.get_track_count() - 1))
	a.copy_track(v, null)
	var r = Animation.new()
	r.length = 1.0
	var t = r.add_track(Animation.TYPE_VALUE)
	for k in [0.0, 0.5, 1.0]:
		r.track_insert_key(t, k, k)
	print("value keys in 0.5 .. 1.0 = ", r.value_track_get_key_indices(t, 0.5, 0.5), " at 1.0 back 0.5 ", r.value_track_get_key_indices(t, 0.5, -0.5))
	var mt = r.add_track(Animation.TYPE_METHOD)
	for k in [0.0, 0.5, 1.0]:
		r.track_insert_key(mt, k, {"method": "m" + str(k), "args": []})
	print("method keys from 0.5 by 0.5 = ", r.method_track_get_key_indices(mt, 0.5, 0.5), " from 1.0 by 0.5 ", r.method_track_get_key_indices(mt, 1.0, 0.5), " from 0.5 by 0 ", r.method_track_get_key_indices(mt, 0.5, 0))
	r.loop = true
	print("looping method keys from 0.1 by 0.2 = ", r.method_track_get_key_indices(mt, 0.1, 0.2))
	var s = Animation.new()
	s.add_track(Animation.TYPE_VALUE)
	s.track_insert_key(0, 0.0, 1)
	var names = []
	for p in s.get_property_list():
		if p.name.begins_with("tracks/"):
			names.append(p.name)
	print("stored names = ", names, " keys ", s.get("tracks/0/keys").keys())
	var e = Animation.new()
	print("type entry = ", e.set("tracks/0/type", "bezier"), " ", e.get_track_count(), " ", e.track_get_type(0))
	e.set("tracks/0/type", "bezier")
	e.set("tracks/1/type", "nonsense")
	print("again and nonsense = ", e.get_track_count())
	e.set("tracks/1/type", "transform")
	e.set("tracks/1/keys", PoolRealArray([0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1]))
	print("24 floats = ", e.track_get_key_count(1))
	e.set("tracks/1/keys", PoolRealArray([0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1]))
	e.set("tracks/1/keys", PoolRealArray())
	print("13 floats, then none = ", e.track_get_key_count(1))
	e.set("tracks/2/type", "value")
	for up in [[false, null], [null, 7], [null, -2]]:
		var d = {"times": PoolRealArray([0]), "transitions": PoolRealArray([1]), "values": [1]}
		if up[0] != null:
			d["cont"] = up[0]
		if up[1] != null:
			d["update"] = up[1]
		e.set("tracks/2/keys", d)
		print("update from ", up, " = ", e.value_track_get_update_mode(2))
	e.set("tracks/2/keys", {"times": PoolRealArray([0, 1, 2]), "transitions": PoolRealArray([1, 1]), "values": [1, 2, 3]})
	print("two transitions for three keys = ", e.track_get_key_count(2))
	e.set("tracks/0/keys", {"times": PoolRealArray([0, 1]), "points": PoolRealArray([0, 0, 0, 0, 0, 1, 0, 0, 0, 0])})
	print("bezier of 10 points = ", e.track_get_key_count(0))
	e.set("tracks/0/keys", {"times": PoolRealArray([0, 1]), "points": PoolRealArray([0, 0, 0, 0, 0, 1, 0, 0, 0])})
	e.set("tracks/3/type", "method")
	e.set("tracks/3/keys", {"times": PoolRealArray([2, 1]), "transitions": PoolRealArray([0.5, 0.25]), "values": [{"method": "late", "args": []}, {"method": "early", "args": []}]})
	print("method keys sorted = ", times(e, 3), " ", e.method_track_get_name(3, 0), " transitions ", e.track_get_key_transition(3, 0), " ", e.track_get_key_transition(3, 1))
