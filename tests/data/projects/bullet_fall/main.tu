extends Node
# A box of half extent 0.5 dropped from 2 m onto a floor plane through the
# default 3D physics server, in a space of its own; after 2 s (120 physics
# frames) the box's height, whether it sleeps and the server's class are
# written to user://fall.txt and the game quits.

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
	if frames == 120:
		var ps = PhysicsServer
		var t = ps.body_get_state(box, PhysicsServer.BODY_STATE_TRANSFORM)
		var f = File.new()
		f.open("user://fall.txt", File.WRITE)
		f.store_line("y %.3f" % t.origin.y)
		f.store_line("sleeping %s" % str(ps.body_get_state(box, PhysicsServer.BODY_STATE_SLEEPING)))
		f.store_line("server %s" % ps.get_class())
		f.close()
		get_tree().quit()
