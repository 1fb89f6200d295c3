extends Node

# Particle nodes, GI probes and baked lightmaps as a script sets them up.
func _usage(obj, name):
	for p in obj.get_property_list():
		if p.name == name:
			return p.usage != 0
	return "absent"

func _ready():
	var cpu = CPUParticles.new()
	print("new cpu particles = ", cpu.amount, " ", cpu.lifetime, " ", cpu.spread, " ", cpu.initial_velocity, " ", cpu.gravity, " ", cpu.color, " ", cpu.emitting)
	cpu.amount = 0
	cpu.amount = -5
	print("amount kept = ", cpu.amount)
	cpu.set_param(CPUParticles.PARAM_MAX, 1.0)
	print("param 11 = ", cpu.get_param(11))
	var curve = Curve.new()
	cpu.set_param_curve(CPUParticles.PARAM_ANGULAR_VELOCITY, curve)
	print("an empty angular velocity curve = ", curve.get_point_count(), " ", curve.get_point_position(0), " ", curve.get_point_position(1), " ", curve.min_value, " ", curve.max_value)
	var scale_curve = Curve.new()
	cpu.set_param_curve(CPUParticles.PARAM_SCALE, scale_curve)
	print("a scale curve is left alone = ", scale_curve.get_point_count())
	cpu.emission_shape = CPUParticles.EMISSION_SHAPE_SPHERE
	print("sphere lists = ", _usage(cpu, "emission_sphere_radius"), " ", _usage(cpu, "emission_box_extents"), " ", _usage(cpu, "emission_points"))
	cpu.emission_shape = CPUParticles.EMISSION_SHAPE_DIRECTED_POINTS
	print("directed points list = ", _usage(cpu, "emission_points"), " ", _usage(cpu, "emission_normals"), " ", _usage(cpu, "emission_colors"), " ", _usage(cpu, "emission_sphere_radius"))
	print("color before a ramp = ", _usage(cpu, "color"))
	cpu.color_ramp = Gradient.new()
	print("color with a ramp = ", _usage(cpu, "color"))
	cpu.free()

	var gpu = Particles.new()
	print("new gpu particles = ", gpu.amount, " ", gpu.lifetime, " ", gpu.draw_passes, " ", gpu.draw_pass_1, " ", gpu.visibility_aabb, " ", gpu.local_coords, " ", gpu.fract_delta, " ", gpu.get_aabb())
	gpu.amount = 0
	gpu.lifetime = 0
	gpu.lifetime = 0.001
	print("amount and lifetime = ", gpu.amount, " ", gpu.lifetime)
	gpu.draw_passes = 2
	print("pass properties = ", _usage(gpu, "draw_pass_2"), " ", _usage(gpu, "draw_pass_3"))
	gpu.draw_passes = 3
	gpu.draw_pass_3 = CubeMesh.new()
	gpu.draw_passes = 1
	gpu.draw_passes = 3
	print("passes grown again = ", gpu.draw_pass_3)
	gpu.free()

	var probe = GIProbe.new()
	print("new gi probe = ", probe.subdiv, " ", probe.extents, " ", probe.get_aabb())
	probe.subdiv = 4
	print("subdiv kept = ", probe.subdiv)
	probe.free()

	var data = BakedLightmapData.new()
	print("new lightmap data = ", data.bounds, " ", data.cell_subdiv, " ", data.energy, " ", data.get_user_count())
	data._set_user_data([NodePath("a"), ImageTexture.new(), 0, NodePath("b")])
	print("a user array not in threes = ", data.get_user_count())
	var t = ImageTexture.new()
	data._set_user_data([NodePath("a"), t, 0, NodePath("b"), null, 1, NodePath("c"), t, 2])
	print("a null texture is skipped = ", data.get_user_count(), " ", data.get_user_path(1))
	data._set_user_data([NodePath("a"), t, 0])
	print("set twice adds = ", data.get_user_count())
	var lm = BakedLightmap.new()
	print("new baked lightmap = ", lm.get_aabb())
	lm.free()
