extends Node

# Ray cast nodes over a few physics frames: what they hit, what they keep
# after a miss, and the bodies and areas they leave out.
# The script quits the tree itself.
var frame = 0
var floor_body
var zone
var holder
var ray
var up

func _box(node, extents):
	var cs = CollisionShape.new()
	cs.shape = BoxShape.new()
	cs.shape.extents = extents
	node.add_child(cs)

func _ready():
	var fresh = RayCast.new()
	print("new ray cast = ", fresh.enabled, " ", fresh.cast_to, " ", fresh.exclude_parent, " ", fresh.collision_mask, " ", fresh.collide_with_areas, " ", fresh.collide_with_bodies)
	fresh.set_collision_mask_bit(3, true)
	print("mask bit 3 = ", fresh.collision_mask)
	var not_an_object_of_a_body = Node.new()
	fresh.add_exception(not_an_object_of_a_body)
	not_an_object_of_a_body.free()
	fresh.free()

	floor_body = StaticBody.new()
	_box(floor_body, Vector3(10, 1, 10))
	floor_body.translation = Vector3(0, -1, 0)
	add_child(floor_body)
	zone = Area.new()
	_box(zone, Vector3(1, 1, 1))
	zone.translation = Vector3(20, 0, 0)
	add_child(zone)
	holder = RigidBody.new()
	holder.mode = RigidBody.MODE_STATIC
	_box(holder, Vector3(0.5, 0.5, 0.5))
	holder.translation = Vector3(0, 3, 0)
	add_child(holder)
	ray = RayCast.new()
	ray.enabled = true
	holder.add_child(ray)
	up = RayCast.new()
	up.enabled = true
	up.translation = Vector3(20, 5, 0)
	up.collide_with_areas = true
	up.collide_with_bodies = false
	add_child(up)

func _physics_process(_delta):
	frame += 1
	if frame == 2:
		print("the parent body is left out = ", ray.is_colliding(), " ", ray.get_exclude_parent_body())
		ray.cast_to = Vector3(0, -10, 0)
		up.cast_to = Vector3(0, -10, 0)
	elif frame == 4:
		print("a hit = ", ray.is_colliding(), " ", ray.get_collider() == floor_body, " ", ray.get_collision_point(), " ", ray.get_collision_normal(), " ", ray.get_collider_shape())
		print("areas only = ", up.is_colliding(), " ", up.get_collider() == zone)
		ray.cast_to = Vector3(0, 10, 0)
		ray.translation = Vector3(0, 1, 0)
	elif frame == 6:
		print("a miss after a hit = ", ray.is_colliding(), " ", ray.get_collider(), " ", ray.get_collider_shape(), " ", ray.get_collision_point(), " ", ray.get_collision_normal())
		ray.translation = Vector3()
		ray.cast_to = Vector3(0, -10, 0)
	elif frame == 8:
		ray.enabled = false
		print("disabled after a hit = ", ray.is_colliding(), " ", ray.get_collider() == floor_body, " ", ray.get_collision_point())
		ray.enabled = true
		ray.clear_exceptions()
		ray.cast_to = Vector3(0, -0.2, 0)
	elif frame == 10:
		print("cleared exceptions let the parent in = ", ray.is_colliding(), " ", ray.get_collider() == holder)
		ray.exclude_parent = false
		ray.add_exception(holder)
		holder.remove_child(ray)
		holder.add_child(ray)
	elif frame == 12:
		print("entering the tree drops the parent's exception = ", ray.is_colliding(), " ", ray.get_collider() == holder)
		ray.cast_to = Vector3()
		ray.force_raycast_update()
		print("a zero cast ends just past the origin = ", ray.is_colliding())
		get_tree().quit()
