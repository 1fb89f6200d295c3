extends Node
# A box of half extent 0.5 dropped from 2 m onto a floor plane through the
# PhysicsServer singleton on the built-in server, in a space of its own;
# after one second (60 physics frames) the box's height and the server's
# class are printed and the game quits.

var box
var frames = 0

func _ready():
	var ps = PhysicsServer
	var space = ps.space_create()
	ps.space_set_active(space, true)

	var plane = ps.shape_create(PhysicsServer.SHAPE_PLANE)
	ps.shape_set_data(plane, Plane(Vector3(0, 1, 0), 0))
	var ground = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	ps.body_add_shape(ground, plane)
	ps.body_set_space(ground, space)

	var cube = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(cube, Vector3(0.5, 0.5, 0.5))
	box = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
	ps.body_add_shape(box, cube)
	ps.body_set_state(box, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 2, 0)))
	ps.body_set_space(box, space)

func _physics_process(delta):
	frames += 1
	if frames == 60:
		var t = PhysicsServer.body_get_state(box, PhysicsServer.BODY_STATE_TRANSFORM)
		print("rest %.3f" % t.origin.y)
		print("server %s" % PhysicsServer.get_class())
		get_tree().quit()
