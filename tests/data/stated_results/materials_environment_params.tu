extends Node

# Spatial and particles materials and environments: their starting values,
# refusals and which properties they show, as a script reads them.
func usage(o, name):
	for p in o.get_property_list():
		if p.name == name:
			return p.usage
	return -1

func _ready():
	var m = SpatialMaterial.new()
	print("a new spatial material = ", m.albedo_color, " ", m.metallic_specular, " ", m.roughness, " ", m.params_alpha_scissor_threshold, " ", m.distance_fade_max_distance, " ", m.depth_min_layers, " ", m.depth_max_layers)
	m.particles_anim_h_frames = 0
	m.depth_max_layers = 100
	print("stored unchanged = ", m.particles_anim_h_frames, " ", m.depth_max_layers)
	m.set_flag(18, true)
	print("feature 12 = ", m.get_feature(12))
	m.set_texture(16, null)
	m.ao_texture_channel = 5
	print("usages with no features = ", usage(m, "normal_scale"), " ", usage(m, "normal_enabled"), " ", usage(m, "depth_scale"), " ", usage(m, "depth_enabled"))
	m.flags_unshaded = true
	print("unshaded = ", usage(m, "emission_enabled"), " ", usage(m, "metallic"), " ", usage(m, "roughness_texture"), " kept ", usage(m, "albedo_color"), " ", usage(m, "detail_enabled"), " ", usage(m, "refraction_enabled"))
	print("particle frames shown = ", usage(m, "particles_anim_h_frames") != 0, " scissor ", usage(m, "params_alpha_scissor_threshold") != 0)
	m.params_billboard_mode = SpatialMaterial.BILLBOARD_PARTICLES
	m.params_use_alpha_scissor = true
	print("with particles billboard and scissor = ", usage(m, "particles_anim_h_frames") != 0, " ", usage(m, "params_alpha_scissor_threshold") != 0)
	var pm = ParticlesMaterial.new()
	var params = []
	for i in ParticlesMaterial.PARAM_MAX:
		params.append(pm.get_param(i))
	print("a new particles material = ", pm.spread, " ", pm.flatness, " ", params, " ", pm.color, " ", pm.gravity, " ", pm.emission_shape, " ", pm.emission_sphere_radius, " ", pm.emission_box_extents, " ", pm.trail_divisor)
	pm.gravity = Vector3()
	print("no gravity = ", pm.gravity)
	var ct = CurveTexture.new()
	pm.set_param_texture(ParticlesMaterial.PARAM_DAMPING, ct)
	print("a curve texture for damping = ", ct.curve.get_point_count(), " ", ct.curve.get_point_position(0), " ", ct.curve.get_point_position(1), " range ", ct.curve.min_value, " ", ct.curve.max_value)
	pm.set_param_texture(ParticlesMaterial.PARAM_SCALE, ct)
	print("the same texture for scale = ", ct.curve.max_value)
	var ct2 = CurveTexture.new()
	pm.set_param_texture(ParticlesMaterial.PARAM_ANIM_OFFSET, ct2)
	print("for the animation offset = ", ct2.curve)
	pm.set_param(ParticlesMaterial.PARAM_MAX, 1.0)
	pm.color_ramp = GradientTexture.new()
	print("shown = ", usage(pm, "color") != 0, " orbit ", usage(pm, "orbit_velocity") != 0, " sphere ", usage(pm, "emission_sphere_radius") != 0)
	pm.emission_shape = ParticlesMaterial.EMISSION_SHAPE_BOX
	print("box = ", usage(pm, "emission_box_extents") != 0, " ", usage(pm, "emission_sphere_radius") != 0)
	var env = Environment.new()
	var levels = []
	for i in 7:
		levels.append(env.is_glow_level_enabled(i))
	print("a new environment = ", env.background_mode, " ", env.background_sky, " ", env.background_sky_rotation == Vector3(), " glow levels ", levels)
	env.background_energy = 100
	env.ss_reflections_max_steps = 0
	print("stored unclamped = ", env.background_energy, " ", env.ss_reflections_max_steps)
	env.set_glow_level(7, true)
	env.set_glow_level(-1, true)
	env.background_sky_rotation_degrees = Vector3(90, 0, 0)
	print("sky rotation = ", stepify(env.background_sky_rotation.x, 0.0001), " ", stepify(env.background_sky_rotation_degrees.x, 0.001))
	print("saved rotation = ", usage(env, "background_sky_rotation") & PROPERTY_USAGE_STORAGE, " ", usage(env, "background_sky_rotation_degrees") & PROPERTY_USAGE_STORAGE, " orientation ", usage(env, "background_sky_orientation") & PROPERTY_USAGE_STORAGE != 0)
	env.background_mode = Environment.BG_CLEAR_COLOR
	print("clear colour background shows = ", usage(env, "background_color") & PROPERTY_USAGE_EDITOR != 0, " ", usage(env, "background_sky") & PROPERTY_USAGE_EDITOR != 0)
	env.background_mode = Environment.BG_COLOR_SKY
	print("colour sky shows = ", usage(env, "background_color") & PROPERTY_USAGE_EDITOR != 0, " ", usage(env, "background_sky") & PROPERTY_USAGE_EDITOR != 0)
	print("fog off = ", usage(env, "fog_color") & PROPERTY_USAGE_EDITOR != 0, " stored ", usage(env, "fog_color") & PROPERTY_USAGE_STORAGE != 0, " switch ", usage(env, "fog_enabled") & PROPERTY_USAGE_EDITOR != 0)
