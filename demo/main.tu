extends Node

# The demo's script: it reports when the scene is ready, counts the ticks of
# the timer below it, and says goodbye when the tree lets it go.

var ticks = 0
var elapsed = 0.0

func _ready():
	print("Tandu demo: scripts run. '", name, "' has ", get_child_count(), " child node(s).")
	$World/Timer.connect("timeout", self, "_on_timer_timeout")

func _process(delta):
	elapsed += delta

func _on_timer_timeout():
	ticks += 1
	print("Timer tick ", ticks, " after %.1f s" % elapsed)

func _exit_tree():
	print("Tandu demo: bye after ", ticks, " tick(s).")
