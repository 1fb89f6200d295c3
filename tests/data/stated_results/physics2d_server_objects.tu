extends Node

# The 2D physics server's shapes, spaces, areas, bodies and joints as a
# script makes them by RID, with the refusals of bad RIDs.
var ps = Physics2DServer

func _ready():
	for p in ProjectSettings.get_property_list():
		if p.name == "physics/2d/physics_engine":
			print("engine setting = ", p.hint, " ", p.hint_string, " = ", ProjectSettings.get_setting(p.name))
	print("constants = ", ps.BODY_PARAM_MAX, " ", ps.SHAPE_CUSTOM, " ", ps.SHAPE_LINE, ps.SHAPE_CONCAVE_POLYGON, " ", ps.JOINT_DAMPED_SPRING, " ", ps.CCD_MODE_CAST_SHAPE, " ", ps.AREA_SPACE_OVERRIDE_REPLACE_COMBINE, " ", ps.BODY_STATE_CAN_SLEEP)
	var creators = [ps.line_shape_create(), ps.ray_shape_create(), ps.segment_shape_create(), ps.circle_shape_create(), ps.rectangle_shape_create(), ps.capsule_shape_create(), ps.convex_polygon_shape_create(), ps.concave_polygon_shape_create()]
	var types = []
	for s in creators:
		types.append(ps.shape_get_type(s))
	print("shape kinds = ", types)
	var circle = creators[3]
	print("an unset shape's data = ", ps.shape_get_data(circle))
	ps.shape_set_data(circle, 4.5)
	var rect = creators[4]
	ps.shape_set_data(rect, Vector2(3, 2))
	print("shape data = ", ps.shape_get_data(circle), " ", ps.shape_get_data(rect))
	print("a bad RID = ", ps.shape_get_type(RID()), " ", ps.shape_get_data(RID()))
	var space = ps.space_create()
	print("a new space = ", ps.space_is_active(space), " default area's priority ", ps.area_get_param(space, ps.AREA_PARAM_PRIORITY))
	ps.space_set_active(space, true)
	ps.space_set_active(space, true)
	print("activated twice = ", ps.space_is_active(space))
	ps.space_set_param(space, ps.SPACE_PARAM_BODY_TIME_TO_SLEEP, 2.5)
	print("space param = ", ps.space_get_param(space, ps.SPACE_PARAM_BODY_TIME_TO_SLEEP), " bad space ", ps.space_get_param(RID(), 0), " ", ps.space_is_active(RID()))
	ps.area_set_param(space, ps.AREA_PARAM_GRAVITY, 12.5)
	print("the space's default area = ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY))
	ps.area_set_transform(space, Transform2D())
	var area = ps.area_create()
	ps.area_set_space(area, space)
	ps.area_add_shape(area, circle)
	ps.area_add_shape(area, rect, Transform2D(0, Vector2(5, 6)))
	ps.area_attach_object_instance_id(area, 1234567890123)
	print("an area = ", ps.area_get_space(area) == space, " shapes ", ps.area_get_shape_count(area), " ", ps.area_get_shape(area, 1) == rect, " ", ps.area_get_shape_transform(area, 1).origin, " id ", ps.area_get_object_instance_id(area))
	ps.area_set_shape_disabled(area, 2, true)
	print("bad area = ", ps.area_get_shape_count(RID()), " ", ps.area_get_space_override_mode(RID()))
	var body = ps.body_create()
	print("a new body = ", ps.body_get_mode(body), " space ", ps.body_get_space(body).get_id(), " shapes ", ps.body_get_shape_count(body), " layer ", ps.body_get_collision_layer(body), " mask ", ps.body_get_collision_mask(body), " ccd ", ps.body_get_continuous_collision_detection_mode(body), " contacts ", ps.body_get_max_contacts_reported(body))
	print("direct state outside a space = ", ps.body_get_direct_state(body), " of a shape ", ps.body_get_direct_state(circle))
	ps.body_set_space(body, space)
	ps.body_set_mode(body, ps.BODY_MODE_RIGID)
	ps.body_add_shape(body, circle)
	ps.body_attach_object_instance_id(body, 77)
	ps.body_set_shape_disabled(body, 1, true)
	ps.body_set_state(body, ps.BODY_STATE_LINEAR_VELOCITY, Vector2(3, -2))
	ps.body_set_axis_velocity(body, Vector2(0, 5))
	print("axis velocity (0, 5) on (3, -2) = ", ps.body_get_state(body, ps.BODY_STATE_LINEAR_VELOCITY))
	ps.body_set_max_contacts_reported(body, 4)
	ps.body_set_max_contacts_reported(body, -1)
	print("contacts reported = ", ps.body_get_max_contacts_reported(body), " id ", ps.body_get_object_instance_id(body))
	print("direct state = ", ps.body_get_direct_state(body).get_class())
	print("bad body = ", ps.body_get_param(RID(), 0), " ", ps.body_get_state(RID(), 0), " ", ps.body_get_shape_count(RID()))
	print("test motion with four arguments = ", ps.body_test_motion(body, Transform2D(), Vector2(10, 0), true))
	var other = ps.body_create()
	ps.body_set_space(other, space)
	var pin = ps.pin_joint_create(Vector2(), body, circle)
	print("a pin to the world = ", ps.joint_get_type(pin), " bias ", ps.joint_get_param(pin, ps.JOINT_PARAM_BIAS), " other param ", ps.joint_get_param(pin, 7))
	print("a groove without bodies = ", ps.groove_joint_create(Vector2(), Vector2(1, 0), Vector2()).get_id())
	var spring = ps.damped_spring_joint_create(Vector2(), Vector2(1, 0), body, other)
	ps.damped_string_joint_set_param(spring, ps.DAMPED_STRING_STIFFNESS, 7.5)
	print("a spring = ", ps.joint_get_type(spring), " stiffness ", ps.damped_string_joint_get_param(spring, ps.DAMPED_STRING_STIFFNESS), " on a pin ", ps.damped_string_joint_get_param(pin, ps.DAMPED_STRING_STIFFNESS))
	print("bad joint = ", ps.joint_get_param(RID(), 0), " ", ps.joint_get_type(RID()))
	print("process info = ", ps.get_process_info(ps.INFO_ACTIVE_OBJECTS), " ", ps.get_process_info(ps.INFO_COLLISION_PAIRS), " ", ps.get_process_info(ps.INFO_ISLAND_COUNT), " ", ps.get_process_info(9))
	ps.free_rid(circle)
	print("a shape freed from its users = ", ps.area_get_shape_count(area), " ", ps.body_get_shape_count(body))
	ps.free_rid(space)
	print("the space freed = ", ps.body_get_space(body).get_id(), " ", ps.area_get_space(area).get_id())
	ps.free_rid(RID())
	for r in [pin, spring, body, other, area, rect, creators[0], creators[1], creators[2], creators[5], creators[6], creators[7]]:
		ps.free_rid(r)
