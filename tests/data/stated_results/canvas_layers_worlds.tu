extends Node

# Canvas layers and the 2D and 3D worlds, as a script makes and asks them.
# The 3D server is Bullet, whose spaces answer 0 for damping.
func _ready():
	var layer = CanvasLayer.new()
	print("a new layer = ", layer.layer, " ", layer.offset, " ", layer.rotation, " ", layer.scale, " ", layer.transform == Transform2D(), " custom ", layer.custom_viewport)
	layer.rotation_degrees = 90
	print("90 degrees in radians = ", abs(layer.rotation - PI / 2) < 0.000001)
	layer.rotation = PI
	print("pi in degrees = ", abs(layer.rotation_degrees - 180) < 0.0001)
	var t = Transform2D(Vector2(2, 0.5), Vector2(-1, 3), Vector2(7, 8))
	layer.transform = t
	print("a transform set whole comes back exact = ", layer.transform == t)
	var rot = layer.rotation
	var sc = layer.scale
	layer.offset = Vector2(1, 2)
	print("an offset after it keeps the decomposed components = ", layer.rotation == rot, " ", layer.scale == sc, " origin ", layer.transform.origin, " recomposed ", layer.transform != t)
	var usages = {}
	for p in layer.get_property_list():
		if p["name"] in ["layer", "rotation_degrees", "rotation", "custom_viewport"]:
			usages[p["name"]] = [p["hint_string"], p["usage"]]
	print("properties = ", usages)
	add_child(layer)
	var not_a_viewport = Node.new()
	layer.custom_viewport = not_a_viewport
	print("a custom viewport that is no viewport = ", layer.custom_viewport)
	layer.set_custom_viewport(null)
	not_a_viewport.free()
	layer.queue_free()

	var w2 = World2D.new()
	var space2 = w2.space
	print("new World2D gravity = ", Physics2DServer.area_get_param(space2, Physics2DServer.AREA_PARAM_GRAVITY), " vector ", Physics2DServer.area_get_param(space2, Physics2DServer.AREA_PARAM_GRAVITY_VECTOR), " damp ", Physics2DServer.area_get_param(space2, Physics2DServer.AREA_PARAM_LINEAR_DAMP), " ", Physics2DServer.area_get_param(space2, Physics2DServer.AREA_PARAM_ANGULAR_DAMP), " active ", Physics2DServer.space_is_active(space2))
	var w3 = World.new()
	var space3 = w3.space
	print("new World gravity = ", PhysicsServer.area_get_param(space3, PhysicsServer.AREA_PARAM_GRAVITY), " vector ", PhysicsServer.area_get_param(space3, PhysicsServer.AREA_PARAM_GRAVITY_VECTOR), " damp ", PhysicsServer.area_get_param(space3, PhysicsServer.AREA_PARAM_LINEAR_DAMP), " ", PhysicsServer.area_get_param(space3, PhysicsServer.AREA_PARAM_ANGULAR_DAMP), " active ", PhysicsServer.space_is_active(space3))
	print("new World environment = ", w3.environment)
