extends Node

# Joints of the default 3D server set up through the server and read back.
func _ready():
	var world3d = Spatial.new()
	add_child(world3d)
	var a = PhysicsServer.body_create(PhysicsServer.BODY_MODE_RIGID)
	PhysicsServer.body_set_space(a, world3d.get_world().space)
	PhysicsServer.body_set_state(a, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3()))
	var pin = PhysicsServer.joint_create_pin(a, Vector3(1, 0, 0), RID(), Vector3())
	PhysicsServer.pin_joint_set_local_a(pin, Vector3(1, 0, 0))
	print("pin local point on a body of scale 2 = ", PhysicsServer.pin_joint_get_local_a(pin))
	var hinge = PhysicsServer.joint_create_hinge(a, Transform(), RID(), Transform())
	print("hinge bias = ", PhysicsServer.hinge_joint_get_param(hinge, PhysicsServer.HINGE_JOINT_BIAS))
	print("joint kinds = ", PhysicsServer.joint_get_type(pin) == PhysicsServer.JOINT_PIN, " ", PhysicsServer.joint_get_type(hinge) == PhysicsServer.JOINT_HINGE)
	PhysicsServer.free_rid(pin)
	PhysicsServer.free_rid(hinge)
	PhysicsServer.free_rid(a)
