extends Node

# CPU and GPU 2D particles as a script sets them up.
func _ready():
	var p = CPUParticles2D.new()
	print("cpu particles = ", p.amount, " ", p.lifetime, " ", p.emitting, " ", p.one_shot, " ", p.draw_order, " ", p.emission_shape)
	p.amount = 0
	p.amount = -3
	print("amount 0 and -3 = ", p.amount)
	var curve = Curve.new()
	p.set("angular_velocity_curve", curve)
	print("a new empty angular velocity curve = ", curve.get_point_count(), " ", curve.get_point_position(0), " ", curve.get_point_position(1), " range ", curve.min_value, " ", curve.max_value)
	var kept = Curve.new()
	kept.add_point(Vector2(0.5, 0.5))
	p.set("angular_velocity_curve", kept)
	print("a curve with points = ", kept.get_point_count(), " ", kept.min_value, " ", kept.max_value)
	var scale_curve = Curve.new()
	p.set_param_curve(CPUParticles2D.PARAM_SCALE, scale_curve)
	print("a curve set through set_param_curve = ", scale_curve.get_point_count())
	p.set_param(12, 1.0)
	print("param 12 = ", p.get_param(12))
	p.draw_order = 2
	p.emission_shape = 5
	print("stored = ", p.draw_order, " ", p.emission_shape)
	var names = []
	for pr in p.get_property_list():
		if pr.name in ["color", "emission_sphere_radius", "emission_rect_extents", "emission_normals", "emission_points", "emission_colors"]:
			if pr.usage != 0:
				names.append(pr.name)
	print("shown and stored with shape 5 and no ramp = ", names)
	p.emission_shape = CPUParticles2D.EMISSION_SHAPE_CIRCLE
	p.color_ramp = Gradient.new()
	names = []
	for pr in p.get_property_list():
		if pr.name in ["color", "emission_sphere_radius", "emission_rect_extents", "emission_normals", "emission_points", "emission_colors"]:
			if pr.usage != 0:
				names.append(pr.name)
	print("shown and stored with a circle and a ramp = ", names)
	p.convert_from_particles(null)
	p.free()
	var g = Particles2D.new()
	print("gpu particles = ", g.amount, " ", g.lifetime, " ", g.emitting, " ", g.one_shot, " ", g.visibility_rect, " ", g.local_coords, " ", g.fract_delta)
	g.amount = 0
	g.lifetime = 0
	print("amount and lifetime 0 = ", g.amount, " ", g.lifetime)
	var m = ParticlesMaterial.new()
	print("a fresh material = ", m.gravity, " ", m.get_flag(2))
	g.process_material = m
	print("given to 2D particles = ", m.gravity, " ", m.get_flag(2))
	var m2 = ParticlesMaterial.new()
	m2.gravity = Vector3(0, -5, 0)
	g.process_material = m2
	print("another gravity kept = ", m2.gravity, " ", m2.get_flag(2))
	print("capture rect = ", g.capture_rect())
	g.free()
