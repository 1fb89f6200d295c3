extends Node

# 2D ray casts in a small world, as a game queries them between physics
# steps.
# The script quits the tree itself.
var frame = 0
var world
var wall
var ray
var own
var child_ray
var zone

func rect(e):
	var s = RectangleShape2D.new()
	s.extents = e
	return s

func body_at(kind, pos, extents):
	var b = kind.new()
	b.position = pos
	var cs = CollisionShape2D.new()
	cs.shape = rect(extents)
	b.add_child(cs)
	world.add_child(b)
	return b

func _ready():
	world = Node2D.new()
	add_child(world)
	wall = body_at(StaticBody2D, Vector2(100, 0), Vector2(10, 10))
	zone = body_at(Area2D, Vector2(0, 100), Vector2(10, 10))
	ray = RayCast2D.new()
	print("defaults = ", ray.enabled, " ", ray.cast_to, " ", ray.collision_mask, " ", ray.exclude_parent, " ", ray.collide_with_areas, " ", ray.collide_with_bodies)
	ray.cast_to = Vector2(200, 0)
	world.add_child(ray)
	own = body_at(StaticBody2D, Vector2(0, -100), Vector2(10, 10))
	child_ray = RayCast2D.new()
	child_ray.cast_to = Vector2(0, 0)
	own.add_child(child_ray)
	ray.set_collision_mask_bit(3, true)
	print("mask bit 3 = ", ray.collision_mask, " ", ray.get_collision_mask_bit(3))
	ray.set_collision_mask_bit(3, false)
	ray.add_exception(null)

func _physics_process(_delta):
	frame += 1
	if frame == 3:
		print("disabled, never queried = ", ray.is_colliding(), " ", ray.get_collider())
		ray.force_raycast_update()
		print("forced = ", ray.is_colliding(), " ", ray.get_collider() == wall, " ", ray.get_collision_point(), " ", ray.get_collision_normal(), " ", ray.get_collider_shape())
		ray.cast_to = Vector2(0, -50)
		ray.force_raycast_update()
		print("a miss = ", ray.is_colliding(), " ", ray.get_collider(), " ", ray.get_collider_shape(), " point kept ", ray.get_collision_point(), " ", ray.get_collision_normal())
		ray.cast_to = Vector2(200, 0)
		ray.add_exception(wall)
		ray.add_exception(wall)
		ray.force_raycast_update()
		print("excepted = ", ray.is_colliding())
		ray.remove_exception(wall)
		ray.force_raycast_update()
		print("exception removed once = ", ray.is_colliding())
		child_ray.cast_to = Vector2(0, 5)
		child_ray.force_raycast_update()
		print("inside its parent = ", child_ray.is_colliding())
		child_ray.exclude_parent = false
		child_ray.force_raycast_update()
		print("parent no longer excluded = ", child_ray.is_colliding(), " ", child_ray.get_collider() == own)
		child_ray.exclude_parent = true
		child_ray.force_raycast_update()
		print("excluded again = ", child_ray.is_colliding())
		child_ray.clear_exceptions()
		child_ray.force_raycast_update()
		print("exceptions cleared = ", child_ray.is_colliding())
		ray.cast_to = Vector2(0, 200)
		ray.force_raycast_update()
		print("an area with bodies only = ", ray.is_colliding())
		ray.collide_with_areas = true
		ray.collide_with_bodies = false
		ray.force_raycast_update()
		print("areas only = ", ray.is_colliding(), " ", ray.get_collider() == zone)
		ray.cast_to = Vector2(200, 0)
		ray.force_raycast_update()
		print("a body with areas only = ", ray.is_colliding())
		ray.collide_with_bodies = true
		ray.force_raycast_update()
		ray.enabled = true
		ray.enabled = false
		print("disabled after a hit = ", ray.is_colliding(), " ", ray.get_collider() == wall)
		ray.enabled = true
	if frame == 5:
		print("enabled, queried each step = ", ray.is_colliding(), " ", ray.get_collider() == wall)
		get_tree().quit()
