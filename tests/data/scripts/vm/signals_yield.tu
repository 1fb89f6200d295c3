extends SceneTree

# Signals between objects, and calls suspended by yield: resumed by hand, by
# a signal, and across frames of the main loop.

class Emitter:
	extends Reference
	signal hit(amount)
	signal pair(a, b)
	signal bare

class Receiver:
	extends Reference
	var total = 0
	var seen = []
	func on_hit(amount):
		total += amount
	func on_hit_bound(amount, tag):
		seen.append([amount, tag])

signal own(value)
var own_total = 0

func on_own(value):
	own_total += value

func gen():
	print("gen a")
	var got = yield()
	print("gen b ", got)
	got = yield()
	print("gen c ", got)
	return 5

func wait_for(emitter):
	print("waiting")
	var got = yield(emitter, "pair")
	print("pair resumed with ", got)
	got = yield(emitter, "bare")
	print("bare resumed with ", got)
	return "waited"

func frames():
	for i in range(3):
		print("frame step ", i)
		yield(self, "idle_frame")
	print("frames done")

var frames_seen = 0

func _idle(delta):
	frames_seen += 1
	if frames_seen == 5:
		quit()

func on_completed(result):
	print("completed with ", result)

func _init():
	# The run ends after a few frames, see _idle.
	var e = Emitter.new()
	var l = Receiver.new()
	e.connect("hit", l, "on_hit")
	e.connect("hit", l, "on_hit_bound", ["tagged"])
	e.emit_signal("hit", 3)
	e.emit_signal("hit", 4)
	print(l.total, " ", l.seen)
	connect("own", self, "on_own")
	emit_signal("own", 2)
	emit_signal("own", 5)
	print(own_total)

	var state = gen()
	print("between ", state.is_valid())
	state.connect("completed", self, "on_completed")
	var second = state.resume(42)
	print("second is a state: ", second != null)
	print("result ", second.resume("x"), " ", state.is_valid(), " ", second.is_valid())
	print("used again ", state.resume())

	var w = wait_for(e)
	w.connect("completed", self, "on_completed")
	e.emit_signal("pair", 1, 2)
	e.emit_signal("bare")
	print(w.is_valid())

	frames()
	print("init ends")
