extends Node
# A floor and a stack of ten boxes made through the 2D physics server alone,
# in a space of their own; after 600 physics frames the top box's place and
# speed are printed and the game quits.

const BOXES = 10
var top
var frames = 0

func _ready():
	var ps = Physics2DServer
	var space = ps.space_create()
	ps.space_set_active(space, true)
	ps.area_set_param(space, Physics2DServer.AREA_PARAM_GRAVITY, 98)
	ps.area_set_param(space, Physics2DServer.AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1))
	ps.area_set_param(space, Physics2DServer.AREA_PARAM_LINEAR_DAMP, 0)
	ps.area_set_param(space, Physics2DServer.AREA_PARAM_ANGULAR_DAMP, 0)

	var floor_shape = ps.rectangle_shape_create()
	ps.shape_set_data(floor_shape, Vector2(200, 10))
	var floor_body = ps.body_create()
	ps.body_set_mode(floor_body, Physics2DServer.BODY_MODE_STATIC)
	ps.body_add_shape(floor_body, floor_shape)
	ps.body_set_state(floor_body, Physics2DServer.BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 300)))
	ps.body_set_space(floor_body, space)

	var box_shape = ps.rectangle_shape_create()
	ps.shape_set_data(box_shape, Vector2(10, 10))
	for i in range(BOXES):
		var box = ps.body_create()
		ps.body_set_mode(box, Physics2DServer.BODY_MODE_RIGID)
		ps.body_add_shape(box, box_shape)
		ps.body_set_state(box, Physics2DServer.BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 280 - 20 * i)))
		ps.body_set_space(box, space)
		top = box

func _physics_process(delta):
	frames += 1
	if frames == 600:
		var ps = Physics2DServer
		var t = ps.body_get_state(top, Physics2DServer.BODY_STATE_TRANSFORM)
		var v = ps.body_get_state(top, Physics2DServer.BODY_STATE_LINEAR_VELOCITY)
		print("top ", t.origin.x, " ", t.origin.y, " ", t.get_rotation(), " ", v.x, " ", v.y)
		get_tree().quit()
