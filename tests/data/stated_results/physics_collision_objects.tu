extends Node

# Collision objects and their shape owners as a script builds them: owner
# ids, flat shape indices, refusals, and what the server is told.
func _ready():
	var body = StaticBody.new()
	print("new collision object = ", body.input_ray_pickable, " ", body.input_capture_on_drag, " ", body.get_shape_owners())
	for i in 6:
		body.create_shape_owner(self)
	for i in [1, 2, 3, 4]:
		body.remove_shape_owner(i)
	print("owners kept = ", body.get_shape_owners())
	print("next owner after 0 and 5 = ", body.create_shape_owner(self))
	body.remove_shape_owner(6)
	print("the largest id is used again = ", body.create_shape_owner(self))
	body.remove_shape_owner(6)
	body.remove_shape_owner(0)
	print("next owner after 5 alone = ", body.create_shape_owner(self))
	body.remove_shape_owner(5)
	body.remove_shape_owner(6)

	var a = body.create_shape_owner(self)
	var b = body.create_shape_owner(body)
	var shapes = []
	for i in 4:
		shapes.append(BoxShape.new())
	body.shape_owner_add_shape(a, shapes[0])
	body.shape_owner_add_shape(b, shapes[1])
	body.shape_owner_add_shape(a, shapes[2])
	body.shape_owner_add_shape(b, shapes[3])
	print("flat indices = ", [body.shape_owner_get_shape_index(a, 0), body.shape_owner_get_shape_index(a, 1), body.shape_owner_get_shape_index(b, 0), body.shape_owner_get_shape_index(b, 1)])
	print("server shapes = ", PhysicsServer.body_get_shape_count(body.get_rid()))
	body.shape_owner_remove_shape(a, 0)
	print("flat indices after a removal = ", [body.shape_owner_get_shape_index(a, 0), body.shape_owner_get_shape_index(b, 0), body.shape_owner_get_shape_index(b, 1)], " server ", PhysicsServer.body_get_shape_count(body.get_rid()))
	print("owners of flat indices = ", body.shape_find_owner(0), " ", body.shape_find_owner(1), " ", body.shape_find_owner(2))
	print("owner objects = ", body.shape_owner_get_owner(a) == self, " ", body.shape_owner_get_owner(b) == body, " ", body.shape_owner_get_shape(b, 1) == shapes[3])
	body.shape_owner_set_transform(b, Transform(Basis(), Vector3(1, 2, 3)))
	print("owner transform = ", body.shape_owner_get_transform(b).origin, " server ", PhysicsServer.body_get_shape_transform(body.get_rid(), 0).origin, " ", PhysicsServer.body_get_shape_transform(body.get_rid(), 1).origin)
	body.shape_owner_set_disabled(b, true)
	print("owner disabled = ", body.is_shape_owner_disabled(b), " ", body.is_shape_owner_disabled(a))
	body.shape_owner_clear_shapes(b)
	print("cleared owner stays = ", body.get_shape_owners(), " ", body.shape_owner_get_shape_count(b), " server ", PhysicsServer.body_get_shape_count(body.get_rid()))
	body.shape_owner_add_shape(a, null)
	print("a null shape adds nothing = ", body.shape_owner_get_shape_count(a))
	print("flat index past the shapes = ", body.shape_find_owner(1))
	print("position past an owner's shapes = ", body.shape_owner_get_shape(a, 1), " ", body.shape_owner_get_shape_index(a, 3))
	body.shape_owner_remove_shape(a, 2)
	print("no such owner = ", body.is_shape_owner_disabled(9), " ", body.shape_owner_get_transform(9), " ", body.shape_owner_get_owner(9), " ", body.shape_owner_get_shape_count(9), " ", body.shape_owner_get_shape(9, 0), " ", body.shape_owner_get_shape_index(9, 0))
	body.remove_shape_owner(9)
	body.shape_owner_set_disabled(9, true)
	body.shape_owner_add_shape(9, shapes[0])

	body.input_ray_pickable = false
	body.input_ray_pickable = true
	add_child(body)
	print("pickable in the tree = ", PhysicsServer.body_is_ray_pickable(body.get_rid()))
	body.hide()
	print("hidden = ", body.input_ray_pickable, " server ", PhysicsServer.body_is_ray_pickable(body.get_rid()))
	body.show()
	print("shown again = ", PhysicsServer.body_is_ray_pickable(body.get_rid()))
	print("in the world's space = ", PhysicsServer.body_get_space(body.get_rid()) == body.get_world().space)
	remove_child(body)
	print("out of the tree = ", PhysicsServer.body_get_space(body.get_rid()) == RID(), " shapes ", PhysicsServer.body_get_shape_count(body.get_rid()))
	add_child(body)
	print("back in the tree = ", PhysicsServer.body_get_space(body.get_rid()) == body.get_world().space, " shapes ", PhysicsServer.body_get_shape_count(body.get_rid()))
	var area = Area.new()
	print("area instance id = ", PhysicsServer.area_get_object_instance_id(area.get_rid()) == area.get_instance_id(), " body ", PhysicsServer.body_get_object_instance_id(body.get_rid()) == (body.get_instance_id() & 0xFFFFFFFF))
	area.free()
	body.free()
