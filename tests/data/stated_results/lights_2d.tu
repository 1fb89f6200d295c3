extends Node

# 2D lights and occluders as a script sets them.
func _ready():
	var light = Light2D.new()
	print("a new light's shadow item cull mask = ", light.shadow_item_cull_mask)
	light.shadow_buffer_size = 100
	print("shadow buffer 100 = ", light.shadow_buffer_size)
	var occluder = LightOccluder2D.new()
	occluder.light_mask = 5
	print("occluder light mask = ", occluder.get_occluder_light_mask())
	light.free()
	occluder.free()
