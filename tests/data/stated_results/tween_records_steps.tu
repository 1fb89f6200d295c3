extends Node

# Tweens as a game uses them over frames of 1/60 s: records, signals,
# seeking, speed and the easing curves sampled by seeking.
# The script quits the tree itself.
class Target:
	extends Reference
	var v = 0.0
	var i = 0
	var flag = false
	var calls = 0
	func hit():
		calls += 1

var frame = 0
var events = []
var empty_tween
var tw
var target = Target.new()
var callback_tween
var callback_target = Target.new()
var bool_tween
var bool_target = Target.new()

func on(t, name):
	t.connect("tween_started", self, "_started", [name])
	t.connect("tween_completed", self, "_completed", [name])
	t.connect("tween_all_completed", self, "_all", [name])

func _started(_o, _k, name):
	events.append(name + " started")

func _completed(_o, _k, name):
	events.append(name + " completed")

func _all(name):
	events.append(name + " all completed")

func sample(trans, easing, at):
	var t = Tween.new()
	add_child(t)
	var o = Target.new()
	t.interpolate_property(o, "v", 0.0, 1.0, 1.0, trans, easing)
	t.seek(at)
	var got = o.v
	t.queue_free()
	return stepify(got, 0.00001)

func _ready():
	var probe = Tween.new()
	add_child(probe)
	var o = Target.new()
	o.v = 7.5
	print("a nil start = ", probe.interpolate_property(o, "v", null, 10.0, 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT), " ", probe.interpolate_property(null, "v", 0, 1, 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT), " ", probe.interpolate_property(o, "v", Rect2(), Rect2(), 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT))
	print("a callback of no duration = ", probe.interpolate_callback(o, 0.0, "hit"))
	probe.remove_all()
	probe.interpolate_property(o, "v", 0.0, 1.0, 3.0, Tween.TRANS_LINEAR, Tween.EASE_IN, 1.0)
	var rt = []
	for s in [1.0, 2.0, 0.0, -1.0]:
		probe.playback_speed = s
		rt.append(probe.get_runtime())
	print("runtimes at speeds 1, 2, 0, -1 = ", rt)
	probe.playback_speed = 1.0
	probe.remove_all()
	probe.interpolate_property(o, "v", 0.0, 1.0, 1.0, Tween.TRANS_LINEAR, Tween.EASE_IN)
	probe.seek(0.5)
	var half = o.v
	probe.seek(2)
	print("seek 0.5 and 2 = ", half, " ", o.v)
	empty_tween = Tween.new()
	add_child(empty_tween)
	on(empty_tween, "empty")
	empty_tween.start()
	tw = Tween.new()
	add_child(tw)
	on(tw, "linear")
	target.i = 0
	tw.interpolate_property(target, "i", 0, 10, 0.1, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT)
	tw.start()
	callback_tween = Tween.new()
	add_child(callback_tween)
	callback_tween.interpolate_callback(callback_target, 0.06, "hit")
	callback_tween.start()
	bool_tween = Tween.new()
	add_child(bool_tween)
	bool_tween.interpolate_property(bool_target, "flag", false, true, 0.2, Tween.TRANS_LINEAR, Tween.EASE_IN_OUT)
	bool_tween.start()
	print("easing at the middle, out_in of each family = ", [sample(Tween.TRANS_LINEAR, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_SINE, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_QUINT, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_QUART, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_QUAD, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_EXPO, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_ELASTIC, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_CUBIC, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_CIRC, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT_IN, 0.5), sample(Tween.TRANS_BACK, Tween.EASE_OUT_IN, 0.5)])
	print("expo in_out at the middle = ", sample(Tween.TRANS_EXPO, Tween.EASE_IN_OUT, 0.5), " expo out at 0 ", sample(Tween.TRANS_EXPO, Tween.EASE_OUT, 0.0), " just before the end ", sample(Tween.TRANS_EXPO, Tween.EASE_OUT, 0.9999) > 1.0)
	print("back in near 0.42 = ", sample(Tween.TRANS_BACK, Tween.EASE_IN, 0.42), " back out near 0.58 ", sample(Tween.TRANS_BACK, Tween.EASE_OUT, 0.58))
	print("bounce out touches = ", sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT, 1 / 2.75), " ", sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT, 2 / 2.75), " ", sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT, 2.5 / 2.75), " low points ", sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT, 1.5 / 2.75), " ", sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT, 2.25 / 2.75), " ", sample(Tween.TRANS_BOUNCE, Tween.EASE_OUT, 2.625 / 2.75))
	print("elastic at 0 = ", sample(Tween.TRANS_ELASTIC, Tween.EASE_IN, 0.0), " ", sample(Tween.TRANS_ELASTIC, Tween.EASE_OUT, 0.0))
	var lin = []
	for e in [Tween.EASE_IN, Tween.EASE_OUT, Tween.EASE_IN_OUT, Tween.EASE_OUT_IN]:
		lin.append(sample(Tween.TRANS_LINEAR, e, 0.3))
	print("linear in every ease = ", lin)

func _process(_delta):
	frame += 1
	if frame == 3:
		print("an empty tween = ", events.has("empty all completed"), " active ", empty_tween.is_active())
		print("a callback of 0.06 s after 3 steps = ", callback_target.calls)
	if frame == 4:
		print("after 4 steps = ", callback_target.calls)
	if frame == 5:
		print("a bool over 0.2 s after 5 steps = ", bool_target.flag)
	if frame == 7:
		print("after 7 steps = ", bool_target.flag)
	if frame == 12:
		var mine = []
		for e in events:
			if e.begins_with("linear"):
				mine.append(e)
		print("int 0 to 10 signals = ", mine, " value ", target.i, " written as a float ", typeof(target.i) == TYPE_REAL)
		get_tree().quit()
