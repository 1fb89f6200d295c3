extends Node

# Kinematic bodies sliding with move_and_slide over a few physics frames:
# floors, walls, no slides at all, and a locked axis.
# The script quits the tree itself.
var frame = 0
var faller
var walker
var walled
var still
var locked

func _box(node, extents):
	var cs = CollisionShape.new()
	cs.shape = BoxShape.new()
	cs.shape.extents = extents
	node.add_child(cs)

func _body(at):
	var kb = KinematicBody.new()
	_box(kb, Vector3(0.5, 0.5, 0.5))
	kb.translation = at
	add_child(kb)
	return kb

func _ready():
	var floor_body = StaticBody.new()
	_box(floor_body, Vector3(50, 1, 50))
	floor_body.translation = Vector3(0, -1, 0)
	add_child(floor_body)
	faller = _body(Vector3(-20, 30, 0))
	walker = _body(Vector3(0, 0.5, 0))
	walled = _body(Vector3(5, 0.5, 0))
	still = _body(Vector3(10, 0.5, 0))
	locked = _body(Vector3(15, 5, 0))
	locked.move_lock_x = true

func _physics_process(delta):
	frame += 1
	if frame == 1:
		var start = faller.translation
		var v = faller.move_and_slide(Vector3(0, -6, 0))
		print("free fall = ", v, " ", faller.get_slide_count(), " ", (faller.translation - start - Vector3(0, -6, 0) * delta).length() < 0.0001, " ", faller.is_on_floor())
		var r = walker.move_and_slide(Vector3(2, -5, 0), Vector3(0, 1, 0))
		print("on a floor = ", walker.is_on_floor(), " ", walker.is_on_wall(), " ", r.x, " ", abs(r.y) < 0.001, " ", walker.get_slide_count())
		var c = walker.get_slide_collision(0)
		print("the floor as a slide collision = ", c.normal.round(), " ", c == walker.get_slide_collision(0))
		walled.move_and_slide(Vector3(2, -5, 0))
		print("no floor normal, so walls only = ", walled.is_on_floor(), " ", walled.is_on_wall())
		var before = still.translation
		print("no slides at all = ", still.move_and_slide(Vector3(3, -5, 0), Vector3(0, 1, 0), false, 0), " ", still.translation == before, " ", still.get_slide_count(), " ", still.is_on_floor())
		var lr = locked.move_and_slide(Vector3(4, -1, 0))
		print("a locked axis = ", lr, " ", locked.translation.x)
		get_tree().quit()
