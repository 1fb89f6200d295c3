extends Node

# A timer's setters, refusals and stored properties, in one frame.
func _ready():
	var t = Timer.new()
	print("defaults = ", t.wait_time, " ", t.one_shot, " ", t.autostart, " ", t.paused, " ", t.process_mode, " ", t.get_time_left(), " ", t.is_stopped())
	print("constants = ", Timer.TIMER_PROCESS_PHYSICS, " ", Timer.TIMER_PROCESS_IDLE)
	t.wait_time = 0
	t.set_wait_time(-2)
	print("wait time kept = ", t.wait_time)
	t.start(0)
	print("start(0) = ", t.wait_time, " ", t.time_left, " ", t.is_stopped())
	t.start(-3)
	print("start(-3) = ", t.wait_time, " ", t.time_left)
	t.wait_time = 4
	print("wait time changed while running keeps time left = ", t.time_left)
	t.autostart = true
	t.paused = true
	t.stop()
	print("stopped while held = ", t.paused, " ", t.autostart, " ", t.time_left, " ", t.is_stopped())
	t.start()
	print("started while held = ", t.paused, " ", t.time_left, " ", t.is_stopped())
	t.process_mode = Timer.TIMER_PROCESS_PHYSICS
	print("mode switched keeps = ", t.time_left, " ", t.process_mode)
	var found = false
	for p in t.get_property_list():
		if p["name"] == "Timer":
			found = true
		if found and p["name"] != "script":
			print(p["name"], ": type ", p["type"], " hint ", p["hint"], " '", p["hint_string"], "' usage ", p["usage"])
	t.free()
