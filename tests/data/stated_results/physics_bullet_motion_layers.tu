extends Node

# Bodies of the default 3D server moved and tested against each other.
# The script quits the tree itself.
var world3d
var frame = 0
var mover
var wall
var falling
var through

func _body(kind, extents, at, layer = 1, mask = 1):
	var b = ClassDB.instance(kind)
	var cs = CollisionShape.new()
	var box = BoxShape.new()
	box.extents = extents
	cs.shape = box
	b.add_child(cs)
	b.translation = at
	b.collision_layer = layer
	b.collision_mask = mask
	world3d.add_child(b)
	return b

func _ready():
	world3d = Spatial.new()
	add_child(world3d)
	_body("StaticBody", Vector3(10, 0.5, 10), Vector3(0, -0.5, 0))
	mover = _body("KinematicBody", Vector3(0.5, 0.5, 0.5), Vector3(0, 0.5, 0))
	wall = _body("StaticBody", Vector3(0.5, 2, 2), Vector3(3, 2, 0))
	_body("StaticBody", Vector3(2, 0.5, 2), Vector3(20, -0.5, 0), 2, 1)
	falling = _body("RigidBody", Vector3(0.5, 0.5, 0.5), Vector3(20, 2, 0), 1, 0)
	_body("StaticBody", Vector3(2, 0.5, 2), Vector3(40, -0.5, 0), 2, 2)
	through = _body("RigidBody", Vector3(0.5, 0.5, 0.5), Vector3(40, 2, 0), 1, 1)
	var sn = SoftBody.new()
	print("a new soft body = ", sn.collision_layer, " ", sn.collision_mask)
	sn.free()

func _physics_process(_delta):
	frame += 1
	if frame == 3:
		var slide = mover.move_and_collide(Vector3(0, 0, 1), true, true, true)
		print("resting on the floor, moved sideways = ", slide.travel.round() if slide else null, " ", slide.normal.round() if slide else null)
		var hit = mover.move_and_collide(Vector3(4, 0, 0), true, true, true)
		print("into a wall = ", hit != null and hit.collider == wall, " ", hit.normal.round() if hit else null, " ", stepify(hit.travel.x, 0.01) if hit else null, " ", stepify(hit.remainder.x, 0.01) if hit else null)
		mover.add_collision_exception_with(wall)
		var past = mover.move_and_collide(Vector3(4, 0, 0), true, true, true)
		print("with an exception for the wall = ", past.travel.round() if past else null, " ", past.collider != wall if past else null)
	if frame == 120:
		print("a body whose layer is in the floor's mask, its own mask empty, lands = ", falling.translation.y > 0)
		print("layers outside each other's masks fall through = ", through.translation.y < -1)
		get_tree().quit()
