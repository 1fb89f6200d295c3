extends Node

# Areas as a script sets them up, and what the server holds of them.
var ps = Physics2DServer

func _ready():
	var a = Area2D.new()
	print("a new area = ", a.space_override, " ", a.gravity_point, " ", a.gravity_distance_scale, " ", a.gravity_vec, " ", a.gravity, " ", a.linear_damp, " ", a.angular_damp, " ", a.priority, " ", a.monitoring, " ", a.monitorable, " mask ", a.collision_mask, " layer ", a.collision_layer, " bus '", a.audio_bus_name, "' override ", a.audio_bus_override)
	add_child(a)
	a.priority = 2.7
	print("priority 2.7 = ", a.priority, " server ", ps.area_get_param(a.get_rid(), ps.AREA_PARAM_PRIORITY))
	a.priority = -1.5
	print("priority -1.5 = ", a.priority)
	a.set_collision_mask_bit(3, true)
	var m9 = a.collision_mask
	a.set_collision_mask_bit(0, false)
	print("mask bits = ", m9, " ", a.get_collision_mask_bit(3), " ", a.collision_mask)
	a.gravity = 12
	a.gravity_vec = Vector2(1, 0)
	a.gravity_point = true
	a.gravity_distance_scale = 0.5
	a.linear_damp = 0.25
	a.angular_damp = 2
	a.space_override = Area2D.SPACE_OVERRIDE_REPLACE
	var rid = a.get_rid()
	print("sent = ", ps.area_get_param(rid, ps.AREA_PARAM_GRAVITY), " ", ps.area_get_param(rid, ps.AREA_PARAM_GRAVITY_VECTOR), " ", ps.area_get_param(rid, ps.AREA_PARAM_GRAVITY_IS_POINT), " ", ps.area_get_param(rid, ps.AREA_PARAM_GRAVITY_DISTANCE_SCALE), " ", ps.area_get_param(rid, ps.AREA_PARAM_LINEAR_DAMP), " ", ps.area_get_param(rid, ps.AREA_PARAM_ANGULAR_DAMP), " ", ps.area_get_space_override_mode(rid))
	a.audio_bus_name = "Effects"
	print("a bus no one has = ", a.audio_bus_name)
	AudioServer.add_bus()
	AudioServer.set_bus_name(1, "Effects")
	print("once it exists = ", a.audio_bus_name)
	var hint = ""
	for p in a.get_property_list():
		if p.name == "audio_bus_name":
			hint = p.hint_string
	print("bus hint = ", hint)
	AudioServer.set_bus_name(1, "Other")
	print("renamed away = ", a.audio_bus_name)
	AudioServer.set_bus_count(1)
	a.audio_bus_override = true
	print("override = ", a.audio_bus_override)
	print("constants = ", Area2D.SPACE_OVERRIDE_DISABLED, Area2D.SPACE_OVERRIDE_COMBINE, Area2D.SPACE_OVERRIDE_COMBINE_REPLACE, Area2D.SPACE_OVERRIDE_REPLACE, Area2D.SPACE_OVERRIDE_REPLACE_COMBINE)
