extends Node

# Physics body layers and exceptions, and a kinematic body moved by a
# script against a static floor.
func _box_body(cls, at, extents):
	var b = cls.new()
	var cs = CollisionShape.new()
	cs.shape = BoxShape.new()
	cs.shape.extents = extents
	b.add_child(cs)
	b.translation = at
	return b

func _ready():
	var body = StaticBody.new()
	print("new body layers = ", body.collision_layer, " ", body.collision_mask)
	body.set_collision_layer_bit(3, true)
	print("layer bit 3 = ", body.collision_layer, " server ", PhysicsServer.body_get_collision_layer(body.get_rid()))
	body.set_collision_layer_bit(0, false)
	print("layer bit 0 cleared = ", body.collision_layer)
	body.collision_mask = 8
	print("mask bit 35 reads bit 3 = ", body.get_collision_mask_bit(35), " ", body.get_collision_mask_bit(2))
	body._set_layers(6)
	print("both layers = ", body.collision_layer, " ", body.collision_mask, " ", body._get_layers())
	var other = StaticBody.new()
	var area = Area.new()
	body.add_collision_exception_with(other)
	body.add_collision_exception_with(area)
	var exceptions = body.get_collision_exceptions()
	print("exceptions = ", exceptions.size(), " ", other in exceptions, " ", null in exceptions)
	body.remove_collision_exception_with(other)
	print("exception removed = ", body.get_collision_exceptions().size())
	body.add_collision_exception_with(null)
	var not_a_body = Node.new()
	body.add_collision_exception_with(not_a_body)
	not_a_body.free()
	other.free()
	area.free()
	body.free()

	var floor_body = _box_body(StaticBody, Vector3(0, -1, 0), Vector3(10, 1, 10))
	add_child(floor_body)
	var kb = _box_body(KinematicBody, Vector3(0, 2, 0), Vector3(0.5, 0.5, 0.5))
	print("kinematic defaults = ", kb.get_safe_margin(), " ", kb.move_lock_x, " ", kb.move_lock_y, " ", kb.move_lock_z, " ", kb.get_slide_count(), " ", kb.is_on_floor())
	print("test_move outside the tree = ", kb.test_move(Transform(), Vector3(0, -1, 0)))
	print("move_and_collide in no space = ", kb.move_and_collide(Vector3(0, -5, 0)), " ", kb.translation)
	add_child(kb)
	print("a free move = ", kb.move_and_collide(Vector3(1, 0, 0)), " ", kb.translation)
	print("test_move onto the floor = ", kb.test_move(kb.global_transform, Vector3(0, -5, 0)), " ", kb.test_move(kb.global_transform, Vector3(0, 1, 0)))
	var hit = kb.move_and_collide(Vector3(0, -5, 0), true, true, true)
	print("a test-only hit = ", hit != null, " ", kb.translation, " ", hit.normal.round(), " ", hit.collider == floor_body, " ", hit.collider_shape == floor_body.get_child(0), " ", hit.local_shape == kb.get_child(0), " ", hit.collider_metadata)
	var travel = hit.travel
	print("travel and remainder make the motion = ", hit.travel, " ", hit.remainder)
	var again = kb.move_and_collide(Vector3(0.5, -5, 0))
	print("the same collision object again = ", again == hit, " ", kb.translation.y < 0.6 and kb.translation.y > 0.49)
	kb.translation = Vector3(1, 2, 0)
	kb.move_lock_y = true
	print("move lock on the server = ", kb.get_axis_lock(PhysicsServer.BODY_AXIS_LINEAR_Y), " ", PhysicsServer.body_is_axis_locked(kb.get_rid(), PhysicsServer.BODY_AXIS_LINEAR_Y))
	var locked = kb.move_and_collide(Vector3(0, -5, 0))
	print("a locked axis keeps the body in place = ", kb.translation, " travel has it ", locked.travel.y < -1)
	kb.move_and_collide(Vector3(1, 1, 0))
	print("a free move with a locked axis = ", kb.translation)
	print("no slide collisions = ", kb.get_slide_collision(0))
	kb.move_lock_y = false
	print("unlocked = ", kb.move_lock_y, " ", PhysicsServer.body_is_axis_locked(kb.get_rid(), PhysicsServer.BODY_AXIS_LINEAR_Y))
	remove_child(floor_body)
	floor_body.free()
	print("a freed collider = ", locked.collider, " ", locked.collider_id != 0)
	kb.free()
	print("a freed body's collision = ", locked.position.y < 0.1, " ", locked.local_shape)
