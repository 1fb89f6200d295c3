extends Node

# 2D visibility notifiers seen and lost by a viewport over frames.
# The script quits the tree itself.
var frame = 0
var vp
var world
var seen
var events = []

func on(n, label):
	for s in ["screen_entered", "screen_exited", "viewport_entered", "viewport_exited"]:
		if s.begins_with("viewport"):
			n.connect(s, self, "_vp_event", [label + " " + s])
		else:
			n.connect(s, self, "_event", [label + " " + s])

func _event(what):
	events.append(what)

func _vp_event(_v, what):
	events.append(what)

func _ready():
	vp = Viewport.new()
	vp.size = Vector2(200, 200)
	add_child(vp)
	world = Node2D.new()
	vp.add_child(world)
	seen = VisibilityNotifier2D.new()
	print("a new notifier = ", seen.rect, " ", seen.is_on_screen())
	seen.position = Vector2(100, 100)
	on(seen, "seen")
	world.add_child(seen)
	print("while entering = ", events, " ", seen.is_on_screen())
	var loose = VisibilityNotifier2D.new()
	loose.rect = Rect2(1, 2, 3, 4)
	print("a rect set outside the tree = ", loose.rect)
	loose.free()

func _process(_delta):
	frame += 1
	if frame == 3:
		print("after a world update = ", events, " ", seen.is_on_screen())
		events.clear()
		seen.position = Vector2(1000, 1000)
	if frame == 6:
		print("moved away = ", events, " ", seen.is_on_screen())
		events.clear()
		seen.position = Vector2(100, 100)
	if frame == 9:
		events.clear()
		world.remove_child(seen)
		print("removed while seen = ", events, " ", seen.is_on_screen())
		seen.free()
		get_tree().quit()
