extends Node

# A 2D light's defaults, constants and properties as a script lists them,
# and what its setters store.
func _ready():
	var l = Light2D.new()
	print("defaults = ", [l.enabled, l.editor_only, l.texture, l.offset, l.texture_scale, l.color, l.energy, l.mode, l.range_height, l.range_z_min, l.range_z_max, l.range_layer_min, l.range_layer_max, l.range_item_cull_mask, l.shadow_enabled, l.shadow_color, l.shadow_buffer_size, l.shadow_gradient_length, l.shadow_filter, l.shadow_filter_smooth, l.shadow_item_cull_mask])
	print("modes = ", [Light2D.MODE_ADD, Light2D.MODE_SUB, Light2D.MODE_MIX, Light2D.MODE_MASK], " filters = ", [Light2D.SHADOW_FILTER_NONE, Light2D.SHADOW_FILTER_PCF3, Light2D.SHADOW_FILTER_PCF5, Light2D.SHADOW_FILTER_PCF7, Light2D.SHADOW_FILTER_PCF9, Light2D.SHADOW_FILTER_PCF13])
	l.texture_scale = -3
	l.energy = 500
	l.range_z_min = 9000
	l.range_layer_max = -999
	l.shadow_buffer_size = 10
	l.shadow_filter_smooth = -1

	print("stored unclamped = ", [l.texture_scale, l.energy, l.range_z_min, l.range_layer_max, l.shadow_buffer_size, l.shadow_filter_smooth])
	var started = false
	for p in l.get_property_list():
		if p["name"] == "Light2D":
			started = true
			continue
		if started and p["name"] != "script":
			print(p["name"], ": type ", p["type"], " hint ", p["hint"], " '", p["hint_string"], "' usage ", p["usage"])
	print("edit pivot = ", l._edit_use_pivot(), " ", l._edit_get_pivot(), " use rect ", l._edit_use_rect())
	l.position = Vector2(100, 100)
	l.offset = Vector2(0, 0)
	l._edit_set_pivot(Vector2(5, 5))
	print("pivot moved = ", l.position, " ", l.offset)
	var img = Image.new()
	img.create(64, 32, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	l.texture = t
	l.texture_scale = 2
	l.offset = Vector2(10, 0)
	print("rect = ", l._edit_get_rect(), " use rect ", l._edit_use_rect())
	print("state keys = ", l._edit_get_state().keys())
	l.free()
