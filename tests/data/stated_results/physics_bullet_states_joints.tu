extends Node

# Bodies, soft bodies, joints and areas of the default 3D server as a
# script reads them back.
# The script quits the tree itself.
var world3d
var frame = 0
var kin
var rb
var lone

func _shape(body, extents):
	var cs = CollisionShape.new()
	var box = BoxShape.new()
	box.extents = extents
	cs.shape = box
	body.add_child(cs)

func _ready():
	world3d = Spatial.new()
	add_child(world3d)
	kin = KinematicBody.new()
	_shape(kin, Vector3(0.5, 0.5, 0.5))
	world3d.add_child(kin)
	var area = Area.new()
	_shape(area, Vector3(5, 5, 5))
	area.translation = Vector3(50, 0, 0)
	area.space_override = Area.SPACE_OVERRIDE_COMBINE
	area.gravity = 10
	area.gravity_vec = Vector3(0, -1, 0)
	world3d.add_child(area)
	rb = RigidBody.new()
	_shape(rb, Vector3(0.5, 0.5, 0.5))
	rb.translation = Vector3(50, 0, 0)
	world3d.add_child(rb)
	lone = RigidBody.new()
	_shape(lone, Vector3(0.5, 1, 0.25))
	lone.translation = Vector3(-50, 0, 0)
	lone.rotation = Vector3(0.3, 0.2, 0.1)
	world3d.add_child(lone)

	var soft = SoftBody.new()
	print("a new soft body = ", soft.simulation_precision, " ", soft.total_mass, " ", soft.linear_stiffness, " ", soft.areaAngular_stiffness, " ", soft.volume_stiffness, " ", soft.damping_coefficient, " ", soft.pressure_coefficient, " ", soft.pose_matching_coefficient, " ", soft.drag_coefficient)
	world3d.add_child(soft)
	soft.total_mass = 0
	var zero = soft.total_mass
	soft.total_mass = -3
	print("total mass 0 and -3 = ", zero, " ", soft.total_mass)

	var a = PhysicsServer.body_create(PhysicsServer.BODY_MODE_RIGID)
	PhysicsServer.body_set_space(a, world3d.get_world().space)
	var slider = PhysicsServer.joint_create_slider(a, Transform(), RID(), Transform())
	PhysicsServer.slider_joint_set_param(slider, PhysicsServer.SLIDER_JOINT_ANGULAR_LIMIT_UPPER, 4)
	print("slider angular upper limit 4 reads = ", stepify(PhysicsServer.slider_joint_get_param(slider, PhysicsServer.SLIDER_JOINT_ANGULAR_LIMIT_UPPER), 0.0001))
	var cone = PhysicsServer.joint_create_cone_twist(a, Transform(), RID(), Transform())
	PhysicsServer.cone_twist_joint_set_param(cone, PhysicsServer.CONE_TWIST_JOINT_SWING_SPAN, 0.5)
	print("cone twist swing span = ", PhysicsServer.cone_twist_joint_get_param(cone, PhysicsServer.CONE_TWIST_JOINT_SWING_SPAN))
	for j in [slider, cone]:
		PhysicsServer.free_rid(j)
	PhysicsServer.free_rid(a)

func _physics_process(_delta):
	frame += 1
	if frame == 5:
		var ks = PhysicsServer.body_get_direct_state(kin.get_rid())
		print("a kinematic body's inverse mass = ", ks.inverse_mass)
		var ls = PhysicsServer.body_get_direct_state(lone.get_rid())
		print("principal inertia axes of a turned box = ", ls.principal_inertia_axes == Basis())
		var rs = PhysicsServer.body_get_direct_state(rb.get_rid())
		print("gravity in one combining area = ", "%.2f %.2f %.2f" % [rs.total_gravity.x, rs.total_gravity.y, rs.total_gravity.z])
		get_tree().quit()
