extends Node

# Canvas layers: their defaults, the transform kept whole or in parts, the
# properties they list and custom viewports.
func _ready():
	var l = CanvasLayer.new()
	print("defaults = ", l.layer, " ", l.offset, " ", l.rotation, " ", l.scale, " ", l.transform, " ", l.custom_viewport, " ", l.get_canvas().get_id() != 0)
	l.rotation_degrees = 90
	print("90 degrees = ", stepify(l.rotation, 0.000001), " ", l.transform.x.snapped(Vector2(0.000001, 0.000001)))
	l.rotation = PI
	print("pi = ", stepify(l.rotation_degrees, 0.0001))
	var t = Transform2D(0.5, Vector2(3, 4)).scaled(Vector2(2, 3))
	l.transform = t
	print("transform kept whole = ", l.transform == t)
	l.offset = Vector2(7, 8)
	print("offset after it = ", l.offset, " rotation ", stepify(l.rotation, 0.0001), " scale ", l.scale.snapped(Vector2(0.0001, 0.0001)), " transform origin ", l.transform.origin, " recomposed ", l.transform != t)
	l.scale = Vector2(-1, 2)
	print("negative scale x = ", l.transform.x.snapped(Vector2(0.0001, 0.0001)), " ", l.transform.y.snapped(Vector2(0.0001, 0.0001)))
	var started = false
	for p in l.get_property_list():
		if p["name"] == "CanvasLayer":
			started = true
			continue
		if started and p["name"] != "script":
			print(p["name"], ": type ", p["type"], " hint ", p["hint"], " '", p["hint_string"], "' usage ", p["usage"])
	l.set_custom_viewport(null)
	var vp = Viewport.new()
	vp.size = Vector2(10, 10)
	add_child(vp)
	l.set_custom_viewport(vp)
	print("custom viewport = ", l.custom_viewport == vp)
	add_child(l)
	var plain = Node.new()
	l.set_custom_viewport(plain)
	print("a plain node clears it = ", l.custom_viewport)
	l.layer = 5
	remove_child(l)
	add_child(l)
	print("re-entered = ", l.layer)
	var gone = Viewport.new()
	var late = CanvasLayer.new()
	late.set_custom_viewport(gone)
	gone.free()
	print("a freed custom viewport = ", late.custom_viewport)
	add_child(late)
	plain.free()
	l.queue_free()
	late.queue_free()
