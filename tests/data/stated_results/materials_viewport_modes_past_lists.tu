extends Node

# Modes and formats no constant names, set as a script sets them: each setter
# stores what it is given.
func _ready():
	var material = SpatialMaterial.new()
	material.params_diffuse_mode = 7
	material.set_specular_mode(6)
	material.params_blend_mode = 4
	material.set("params_cull_mode", 3)
	material.distance_fade_mode = 5
	print("spatial material modes = ", material.params_diffuse_mode, " ", material.get_specular_mode(), " ", material.params_blend_mode, " ", material.params_cull_mode, " ", material.distance_fade_mode)
	var particles = ParticlesMaterial.new()
	particles.emission_shape = 5
	var five = particles.emission_shape
	particles.set_emission_shape(-1)
	print("particles emission shape = ", five, " ", particles.get_emission_shape())
	var multimesh = MultiMesh.new()
	multimesh.color_format = 3
	multimesh.custom_data_format = 9
	multimesh.transform_format = 2
	print("multimesh formats = ", multimesh.color_format, " ", multimesh.custom_data_format, " ", multimesh.transform_format)
	multimesh.instance_count = 2
	multimesh.set_instance_color(1, Color(0.5, 0.25, 1, 1))
	print("a colour in a format no constant names = ", multimesh.get_instance_color(1))
	var viewport = Viewport.new()
	viewport.render_target_clear_mode = 3
	viewport.render_target_update_mode = 9
	viewport.usage = 4
	viewport.debug_draw = 5
	print("viewport modes = ", viewport.render_target_clear_mode, " ", viewport.render_target_update_mode, " ", viewport.usage, " ", viewport.debug_draw)
	viewport.free()
