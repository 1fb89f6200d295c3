extends Node

# Soft body nodes: layers, exceptions and the pinned points a script
# writes, reads and toggles.
func _ready():
	var sb = SoftBody.new()
	print("new soft body = ", sb.collision_layer, " ", sb.collision_mask, " ", sb.simulation_precision, " ", sb.total_mass, " ", sb.linear_stiffness, " ", sb.pinned_points, " ", sb.has_method("pin_point"), " ", sb.has_method("pin_point_toggle"))
	sb.set_collision_layer_bit(3, true)
	print("layer bit 3 = ", sb.collision_layer, " ", sb.get_collision_layer_bit(35))
	var area = Area.new()
	var body = StaticBody.new()
	sb.add_collision_exception_with(area)
	sb.add_collision_exception_with(body)
	var ex = sb.get_collision_exceptions()
	print("exceptions = ", ex.size(), " ", ex[0], " ", ex[1] == body)
	sb.add_collision_exception_with(null)
	var not_a_body = Node.new()
	sb.remove_collision_exception_with(not_a_body)
	not_a_body.free()
	sb.pinned_points = [4, 5, 6]
	var names = 0
	for p in sb.get_property_list():
		if p.name.begins_with("attachments/"):
			names += 1
	print("written list = ", sb.pinned_points, " ", names)
	sb.set("attachments/1/spatial_attachment_path", NodePath("x"))
	print("an attachment path = ", sb.get("attachments/1/spatial_attachment_path"))
	sb.pinned_points = [4, 9]
	print("written again = ", sb.pinned_points, " [", sb.get("attachments/1/spatial_attachment_path"), "]")
	print("an offset past the list = ", sb.get("attachments/3/offset"))
	sb.pinned_points = []
	print("emptied = ", sb.pinned_points)
	area.free()
	body.free()
	sb.free()
