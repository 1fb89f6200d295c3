extends Node

# Kinematic bodies sliding on a floor, as a game moves them each physics
# step.
# The script quits the tree itself.
var frame = 0
var world
var body
var floor_body

func rect(e):
	var s = RectangleShape2D.new()
	s.extents = e
	return s

func _ready():
	world = Node2D.new()
	add_child(world)
	floor_body = StaticBody2D.new()
	floor_body.position = Vector2(0, 100)
	var fs = CollisionShape2D.new()
	fs.shape = rect(Vector2(500, 10))
	floor_body.add_child(fs)
	world.add_child(floor_body)
	body = KinematicBody2D.new()
	body.position = Vector2(0, 80)
	var bs = CollisionShape2D.new()
	bs.shape = rect(Vector2(10, 10))
	body.add_child(bs)
	var loose = KinematicBody2D.new()
	print("test_move outside the tree = ", loose.test_move(Transform2D(), Vector2(1, 0)))
	loose.free()
	world.add_child(body)
	print("defaults = ", body.is_on_floor(), " ", body.is_on_wall(), " ", body.is_on_ceiling(), " ", body.get_floor_velocity(), " ", body.get_slide_count(), " margin ", body.get("collision/safe_margin"), " sync ", body.get("motion/sync_to_physics"))

func _physics_process(_delta):
	frame += 1
	if frame != 3:
		return
	var left = body.move_and_slide(Vector2(0, 100), Vector2(0, -1))
	print("resting on the floor = ", left, " floor ", body.is_on_floor(), " wall ", body.is_on_wall(), " ceiling ", body.is_on_ceiling(), " slides ", body.get_slide_count(), " normal ", body.get_slide_collision(0).normal)
	var first = body.get_slide_collision(0)
	print("the same record again = ", body.get_slide_collision(0) == first, " past the end ", body.get_slide_collision(body.get_slide_count()))
	body.move_and_slide(Vector2(0, 100), Vector2(0, 0))
	print("no floor direction = ", body.is_on_floor(), " wall ", body.is_on_wall())
	var still = body.position
	var v = body.move_and_slide(Vector2(30, 0), Vector2(0, -1), false, 0)
	print("no slides = ", v, " moved ", body.position != still, " floor ", body.is_on_floor(), " slides ", body.get_slide_count())
	body.position = Vector2(0, 0)
	var at = body.position
	var free_v = body.move_and_slide(Vector2(60, 0), Vector2(0, -1))
	print("in the air = ", free_v, " moved ", body.position - at, " slides ", body.get_slide_count())
	body.position = Vector2(0, 50)
	var c1 = body.move_and_collide(Vector2(0, 100))
	var p1 = body.position
	print("move_and_collide = ", c1 != null, " ", c1.collider == floor_body, " ", c1.normal, " travel ", stepify(c1.travel.y, 0.1), " remainder ", stepify(c1.remainder.y, 0.1), " rests at ", stepify(p1.y, 0.1))
	var c2 = body.move_and_collide(Vector2(0, 5))
	print("the same object again = ", c2 == c1)
	print("no contact = ", body.move_and_collide(Vector2(0, -5)))
	var before = body.position
	var c3 = body.move_and_collide(Vector2(0, 100), true, true, true)
	print("test only = ", c3 != null, " not moved ", body.position == before)
	var fresh = KinematicCollision2D.new()
	print("a record made by a script = ", fresh.position, " ", fresh.normal, " ", fresh.travel, " ", fresh.remainder, " ", fresh.collider, " ", fresh.collider_id, " ", fresh.collider_shape, " ", fresh.collider_shape_index, " ", fresh.collider_velocity, " ", fresh.collider_metadata, " ", fresh.local_shape)
	print("the record's shapes = ", c1.collider_shape == floor_body.get_child(0), " ", c1.collider_shape_index, " local ", c1.local_shape == body.get_child(0), " id ", c1.collider_id == floor_body.get_instance_id(), " velocity ", c1.collider_velocity)
	Physics2DServer.body_set_shape_metadata(floor_body.get_rid(), 0, "floor tag")
	var c4 = body.move_and_collide(Vector2(0, 10))
	print("shape metadata = ", c4.collider_metadata)
	print("test_move = ", body.test_move(body.transform, Vector2(0, 100)), " ", body.test_move(body.transform, Vector2(0, -10)))
	get_tree().quit()
