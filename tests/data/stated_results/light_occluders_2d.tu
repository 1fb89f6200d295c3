extends Node

# Light occluders and their shared outlines: what each setter stores and
# which edits tell the outline changed.
var changes = 0

func on_changed():
	changes += 1

func _ready():
	var p = OccluderPolygon2D.new()
	print("defaults = ", p.closed, " ", p.cull_mode, " ", p.polygon.size(), " constants ", [OccluderPolygon2D.CULL_DISABLED, OccluderPolygon2D.CULL_CLOCKWISE, OccluderPolygon2D.CULL_COUNTER_CLOCKWISE])
	p.connect("changed", self, "on_changed")
	var rid = p.get_rid()
	p.closed = true
	print("closed again = changes ", changes)
	p.closed = false
	print("opened without points = changes ", changes, " ", p.closed)
	p.polygon = PoolVector2Array()
	print("empty polygon = changes ", changes)
	p.cull_mode = OccluderPolygon2D.CULL_COUNTER_CLOCKWISE
	print("cull mode = ", p.cull_mode, " changes ", changes)
	p.polygon = PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10)])
	p.closed = true
	print("points and closed = changes ", changes, " same rid ", p.get_rid() == rid, " ", p.get_rid().get_id() != 0)
	for prop in p.get_property_list():
		if prop["name"] in ["closed", "cull_mode", "polygon"]:
			print(prop["name"], ": hint ", prop["hint"], " '", prop["hint_string"], "' usage ", prop["usage"])
	var o = LightOccluder2D.new()
	print("occluder defaults = ", o.occluder, " ", o.light_mask, " ", o.get_occluder_light_mask())
	o.light_mask = 6
	print("light mask = ", o.get_occluder_light_mask(), " ", o.light_mask, " the item's own ", o.get_light_mask())
	o.occluder = p
	var second = LightOccluder2D.new()
	second.occluder = p
	print("shared = ", o.occluder == second.occluder, " warning '", o.get_configuration_warning() if o.has_method("get_configuration_warning") else "", "'")
	o.occluder = null
	print("cleared = ", o.occluder)
	for prop in o.get_property_list():
		if prop["name"] in ["occluder", "light_mask"]:
			print(prop["name"], ": type ", prop["type"], " hint ", prop["hint"], " '", prop["hint_string"], "' usage ", prop["usage"])
	o.free()
	second.free()
