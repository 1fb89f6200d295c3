extends Node

# Collision shape nodes moved between parents, and what their collision
# object holds of them.
func rect(e):
	var s = RectangleShape2D.new()
	s.extents = e
	return s

func _ready():
	var root = Node2D.new()
	add_child(root)
	var cs = CollisionShape2D.new()
	print("defaults = ", cs.shape, " ", cs.disabled, " ", cs.one_way_collision, " ", cs.one_way_collision_margin)
	cs.shape = rect(Vector2(4, 4))
	cs.position = Vector2(3, 0)
	var holder = Node2D.new()
	root.add_child(holder)
	holder.add_child(cs)
	var body = StaticBody2D.new()
	root.add_child(body)
	print("under a plain 2D node = ", body.get_shape_owners())
	holder.remove_child(cs)
	body.add_child(cs)
	var owners = body.get_shape_owners()
	print("under a body = ", owners.size(), " owner ", body.shape_owner_get_owner(owners[0]) == cs, " shapes ", body.shape_owner_get_shape_count(owners[0]), " transform ", body.shape_owner_get_transform(owners[0]).origin, " server ", Physics2DServer.body_get_shape_count(body.get_rid()))
	cs.position = Vector2(9, 1)
	print("moved = ", body.shape_owner_get_transform(owners[0]).origin, " server ", Physics2DServer.body_get_shape_transform(body.get_rid(), 0).origin)
	cs.disabled = true
	cs.one_way_collision = true
	cs.one_way_collision_margin = 5.5
	print("owner settings = ", body.is_shape_owner_disabled(owners[0]), " ", body.is_shape_owner_one_way_collision_enabled(owners[0]), " ", body.get_shape_owner_one_way_collision_margin(owners[0]))
	cs.shape = null
	print("shape cleared = ", body.get_shape_owners().size(), " shapes ", body.shape_owner_get_shape_count(owners[0]), " server ", Physics2DServer.body_get_shape_count(body.get_rid()))
	var other = CollisionShape2D.new()
	other.shape = rect(Vector2(1, 1))
	body.add_child(other)
	cs.shape = rect(Vector2(2, 2))
	print("a shape set again goes last = ", Physics2DServer.body_get_shape(body.get_rid(), 1) == cs.shape.get_rid(), " ", Physics2DServer.body_get_shape(body.get_rid(), 0) == other.shape.get_rid())
	body.remove_child(cs)
	holder.add_child(cs)
	print("moved back = ", body.get_shape_owners().size(), " server ", Physics2DServer.body_get_shape_count(body.get_rid()))
	var area = Area2D.new()
	root.add_child(area)
	var acs = CollisionShape2D.new()
	acs.shape = rect(Vector2(1, 1))
	area.add_child(acs)
	acs.one_way_collision = true
	var aowner = area.get_shape_owners()[0]
	print("one way under an area = ", acs.one_way_collision, " owner ", area.is_shape_owner_one_way_collision_enabled(aowner))
	var hints = []
	for p in cs.get_property_list():
		if p.name in ["shape", "disabled", "one_way_collision", "one_way_collision_margin"]:
			hints.append(p.name + " " + p.hint_string)
	print("properties = ", hints)
