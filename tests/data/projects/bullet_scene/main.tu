extends Node
# Three things on the default 3D physics server, in a space of their own:
# - a kinematic capsule slides along a floor into a wall at x = 3, moved
#   each physics frame as far as a cast of its shape allows;
# - a box falls from 5 m through an area between heights 1 and 3 onto the
#   floor; the area's monitor counts what enters and leaves;
# - a flap hinged on the world along Z swings down under gravity and its
#   hinge limit of 1 rad holds it.
# After 2 s (120 physics frames) the capsule's x, the area's counts, the
# flap's angle and the server's class go to user://scene.txt and the game
# quits.

var ps = PhysicsServer
var space
var capsule
var capsule_shape
var capsule_transform = Transform(Basis(Vector3(1, 0, 0), PI / 2), Vector3(0, 1.05, 0))
var flap
var frames = 0
var entered = 0
var left = 0

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)

	var plane = ps.shape_create(PhysicsServer.SHAPE_PLANE)
	ps.shape_set_data(plane, Plane(Vector3(0, 1, 0), 0))
	var ground = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	ps.body_add_shape(ground, plane)
	ps.body_set_space(ground, space)

	var wall_shape = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(wall_shape, Vector3(0.2, 2, 2))
	var wall = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	ps.body_add_shape(wall, wall_shape)
	ps.body_set_state(wall, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(3.2, 2, 0)))
	ps.body_set_space(wall, space)

	capsule_shape = ps.shape_create(PhysicsServer.SHAPE_CAPSULE)
	ps.shape_set_data(capsule_shape, {"radius": 0.4, "height": 1.2})
	capsule = ps.body_create(PhysicsServer.BODY_MODE_KINEMATIC)
	ps.body_add_shape(capsule, capsule_shape)
	ps.body_set_state(capsule, PhysicsServer.BODY_STATE_TRANSFORM, capsule_transform)
	ps.body_set_space(capsule, space)

	var zone_shape = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(zone_shape, Vector3(1, 1, 1))
	var zone = ps.area_create()
	ps.area_add_shape(zone, zone_shape)
	ps.area_set_transform(zone, Transform(Basis(), Vector3(-5, 2, 0)))
	ps.area_set_monitor_callback(zone, self, "_on_zone")
	ps.area_set_space(zone, space)

	var cube = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(cube, Vector3(0.25, 0.25, 0.25))
	var box = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
	ps.body_add_shape(box, cube)
	ps.body_set_state(box, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(-5, 5, 0)))
	ps.body_set_space(box, space)

	var board = ps.shape_create(PhysicsServer.SHAPE_BOX)
	ps.shape_set_data(board, Vector3(0.5, 0.05, 0.3))
	flap = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
	ps.body_add_shape(flap, board)
	ps.body_set_state(flap, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(5.5, 3, 0)))
	ps.body_set_space(flap, space)
	var hinge = ps.joint_create_hinge(flap, Transform(Basis(), Vector3(-0.5, 0, 0)), RID(), Transform())
	ps.hinge_joint_set_param(hinge, PhysicsServer.HINGE_JOINT_LIMIT_LOWER, -1)
	ps.hinge_joint_set_param(hinge, PhysicsServer.HINGE_JOINT_LIMIT_UPPER, 1)

func _on_zone(status, rid, instance, body_shape, area_shape):
	if status == PhysicsServer.AREA_BODY_ADDED:
		entered += 1
	else:
		left += 1

func _physics_process(delta):
	frames += 1
	if frames == 1:
		return # the space has not stepped yet: nothing to move against
	# Two metres a second along x, as far as the capsule's shape can go.
	var motion = Vector3(2 * delta, 0, 0)
	var query = PhysicsShapeQueryParameters.new()
	query.set_shape_rid(capsule_shape)
	query.set_transform(capsule_transform)
	query.set_exclude([capsule])
	var fractions = ps.space_get_direct_state(space).cast_motion(query, motion)
	if fractions.size() == 2:
		capsule_transform.origin += motion * fractions[0]
	ps.body_set_state(capsule, PhysicsServer.BODY_STATE_TRANSFORM, capsule_transform)
	if frames == 120:
		var t = ps.body_get_state(flap, PhysicsServer.BODY_STATE_TRANSFORM)
		# The board's long axis against the horizontal.
		var angle = atan2(t.basis.x.y, t.basis.x.x)
		var f = File.new()
		f.open("user://scene.txt", File.WRITE)
		f.store_line("capsule_x %.3f" % capsule_transform.origin.x)
		f.store_line("entered %d" % entered)
		f.store_line("left %d" % left)
		f.store_line("flap_angle %.3f" % angle)
		f.store_line("server %s" % ps.get_class())
		f.close()
		get_tree().quit()
