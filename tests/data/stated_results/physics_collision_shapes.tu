extends Node

# Collision shape and collision polygon nodes feeding their parent's shape
# owners.
func _ready():
	var holder = Spatial.new()
	add_child(holder)
	var cs = CollisionShape.new()
	print("new collision shape = ", cs.shape, " ", cs.disabled)
	cs.shape = BoxShape.new()
	cs.disabled = true
	holder.add_child(cs)
	var body = StaticBody.new()
	add_child(body)
	print("under a plain node = ", body.get_shape_owners())
	holder.remove_child(cs)
	cs.transform = Transform(Basis(), Vector3(0, 2, 0))
	body.add_child(cs)
	var owner = body.get_shape_owners()[0]
	print("moved under a body = ", body.get_shape_owners().size(), " ", body.shape_owner_get_shape_count(owner), " ", body.shape_owner_get_owner(owner) == cs, " ", body.shape_owner_get_transform(owner).origin, " ", body.is_shape_owner_disabled(owner))
	cs.shape = null
	print("null shape keeps the owner = ", body.get_shape_owners().size(), " ", body.shape_owner_get_shape_count(owner))
	var sphere = SphereShape.new()
	cs.shape = sphere
	print("a shape again = ", body.shape_owner_get_shape(owner, 0) == sphere, " ", body.is_shape_owner_disabled(owner), " ", PhysicsServer.body_get_shape_count(body.get_rid()))
	cs.translation = Vector3(0, 5, 0)
	print("moving the node moves its owner = ", body.shape_owner_get_transform(owner).origin, " ", PhysicsServer.body_get_shape_transform(body.get_rid(), 0).origin)
	cs.disabled = false
	print("enabled = ", body.is_shape_owner_disabled(owner))
	body.remove_child(cs)
	print("unparented = ", body.get_shape_owners())
	cs.free()

	var convex_holder = StaticBody.new()
	var maker = CollisionShape.new()
	convex_holder.add_child(maker)
	var first = MeshInstance.new()
	first.mesh = CubeMesh.new()
	var empty = MeshInstance.new()
	var second = MeshInstance.new()
	var prism = PrismMesh.new()
	second.mesh = prism
	convex_holder.add_child(first)
	convex_holder.add_child(second)
	convex_holder.add_child(empty)
	maker.make_convex_from_brothers()
	print("convex from brothers = ", maker.shape.get_class(), " ", maker.shape.points.size() == prism.create_convex_shape().points.size())
	convex_holder.free()

	var poly = CollisionPolygon.new()
	print("new collision polygon = ", poly.depth, " ", poly.disabled, " ", poly.polygon.size(), " ", poly._is_editable_3d_polygon())
	poly.polygon = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])
	poly.depth = 2.0
	var pbody = StaticBody.new()
	pbody.add_child(poly)
	var powner = pbody.get_shape_owners()[0]
	var piece = pbody.shape_owner_get_shape(powner, 0)
	var zs = []
	for p in piece.points:
		zs.append(p.z)
	print("square prism = ", pbody.shape_owner_get_shape_count(powner), " ", piece.get_class(), " ", piece.points.size(), " ", zs)
	print("flat index before a new depth = ", pbody.shape_owner_get_shape_index(powner, 0))
	poly.depth = 4.0
	print("new depth replaces the shapes = ", pbody.shape_owner_get_shape(powner, 0) != piece, " ", pbody.shape_owner_get_shape(powner, 0).points[0].z)
	poly.polygon = PoolVector2Array([Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2)])
	print("an L outline = ", pbody.shape_owner_get_shape_count(powner))
	poly.polygon = PoolVector2Array()
	print("no outline = ", pbody.shape_owner_get_shape_count(powner), " ", pbody.get_shape_owners().size())
	pbody.free()
