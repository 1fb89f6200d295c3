extends Node

# Timers as a game uses them, over frames of a fixed 1/60 s.
# The script quits the tree itself.

var frame = 0
var seen = []
var one_shot
var repeating

func _ready():
	var fresh = Timer.new()
	add_child(fresh)
	print("a new timer = ", fresh.is_stopped(), " ", fresh.time_left)
	one_shot = Timer.new()
	one_shot.one_shot = true
	one_shot.wait_time = 0.05
	one_shot.connect("timeout", self, "_on_one_shot")
	add_child(one_shot)
	one_shot.start()
	repeating = Timer.new()
	repeating.wait_time = 0.1
	repeating.connect("timeout", self, "_on_repeat")
	add_child(repeating)
	repeating.start(2.5)
	print("start(2.5) sets wait_time = ", repeating.wait_time)
	repeating.start(0.1)
	repeating.paused = true
	var left = repeating.time_left
	repeating.paused = false
	print("paused and resumed keeps time_left = ", repeating.time_left == left)
	var first = get_tree().create_timer(0.05)
	first.connect("timeout", self, "_on_tree_timer", ["first"])
	var second = get_tree().create_timer(0.05)
	second.connect("timeout", self, "_on_tree_timer", ["second"])

func _process(_delta):
	frame += 1
	if frame == 30:
		print("seen = ", seen)
		get_tree().quit()

func _on_one_shot():
	seen.append(["one shot", one_shot.is_stopped(), one_shot.time_left])

var last_repeat = -1

# A repeat every 0.1 s: six frames apart.
func _on_repeat():
	if last_repeat >= 0:
		seen.append(["repeat after", frame - last_repeat])
	last_repeat = frame

func _on_tree_timer(p_name):
	seen.append(["tree timer", p_name])
