extends Node

# The order of the notifications a subtree gets, processing priorities and
# pausing, as a game meets them over frames.
# The script quits the tree itself.

var events = []
var frame = 0

class Logged:
	extends Node
	var log_to
	func _init(p_name, p_log):
		name = p_name
		log_to = p_log
	func _notification(p_what):
		if p_what == NOTIFICATION_ENTER_TREE:
			log_to.append(name + " enter")
		elif p_what == NOTIFICATION_READY:
			log_to.append(name + " ready")

class Processed:
	extends Node
	var log_to
	func _init(p_name, p_log, p_priority):
		name = p_name
		log_to = p_log
		set_process_priority(p_priority)
	func _process(_delta):
		if log_to.size() < 2:
			log_to.append(name)

var order = []

func _ready():
	var p = Logged.new("P", events)
	p.add_child(Logged.new("C1", events))
	p.add_child(Logged.new("C2", events))
	add_child(p)
	print("entering a subtree = ", events)
	events.clear()
	remove_child(p)
	add_child(p)
	print("added again = ", events)
	events.clear()
	p.request_ready()
	remove_child(p)
	add_child(p)
	print("after request_ready = ", events)
	var outside = Node.new()
	print("outside a tree = ", outside.get_process_delta_time(), " ", outside.get_viewport())
	outside.free()
	add_child(Processed.new("five", order, 5))
	add_child(Processed.new("minus one", order, -1))
	get_tree().paused = true
	get_tree().paused = true
	var stopped = Node.new()
	add_child(stopped)
	print("paused: an inheriting node can process = ", stopped.can_process())
	stopped.pause_mode = Node.PAUSE_MODE_PROCESS
	print("with pause mode process = ", stopped.can_process())
	get_tree().paused = false
	pause_mode = Node.PAUSE_MODE_PROCESS

func _process(_delta):
	frame += 1
	if frame == 3:
		print("processed by priority = ", order)
		get_tree().quit()
