extends SceneTree

# A call suspended until the frame has been drawn, resumed in a frame where
# drawing ran a handler of this same script (the notifier leaving the screen):
# the calls the resumed code makes are ordinary calls, not an overflow of the
# stack the handler ran on.

var events = []
var v
var f = 0

func _ev(who, what):
	events.append(who + ":" + what)

func _helper(x):
	return "(" + str(int(round(x * 32))) + ")"

func _waiter():
	yield(DodazoRuzudu, "frame_post_draw")
	print("first call after resume: ", _helper(0.5))
	print("second call: ", _helper(0.5))

func _initialize():
	v = VisibilityNotifier2D.new()
	v.position = Vector2(100, 100)
	v.connect("screen_entered", self, "_ev", ["A", "entered"])
	v.connect("screen_exited", self, "_ev", ["A", "exited"])
	get_root().add_child(v)

func _idle(d):
	f += 1
	if f == 10:
		v.position = Vector2(5000, 5000)
		_waiter()
	if f == 20:
		print("events ", events)
		v.free()
		quit()
