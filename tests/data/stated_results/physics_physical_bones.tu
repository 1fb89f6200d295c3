extends Node

# Physical bones on their own, without a skeleton: their flags, their
# joint types and the joint properties each type brings.
func _joint_props(bone):
	var names = []
	for p in bone.get_property_list():
		if p.name.begins_with("joint_constraints/"):
			names.append(p.name.substr(18, 100))
	return names

func _ready():
	var bone = PhysicalBone.new()
	print("new physical bone = ", bone.is_set_as_toplevel(), " ", bone.is_simulating_physics(), " ", bone.get_simulate_physics(), " ", bone.joint_type, " ", bone.get_bone_id(), " ", bone.mass, " ", bone.friction, " ", bone.bounce, " ", bone.gravity_scale)
	print("simulate and static are not for scripts = ", bone.has_method("set_simulate_physics"), " ", bone.has_method("set_static_body"), " ", bone.has_method("set_bone_name"))
	bone.set("bone_name", "Arm")
	print("bone name as a property = ", bone.get("bone_name"))
	bone.set_mass(0)
	bone.set_friction(1.5)
	bone.set_bounce(-0.1)
	print("refused values = ", bone.mass, " ", bone.friction, " ", bone.bounce)
	bone.set_weight(19.6)
	print("weight = ", bone.mass, " ", bone.weight)
	print("no joint = ", _joint_props(bone))
	bone.joint_type = PhysicalBone.JOINT_TYPE_PIN
	print("pin = ", _joint_props(bone), " ", bone.get("joint_constraints/bias"), " ", bone.get("joint_constraints/damping"), " ", bone.get("joint_constraints/impulse_clamp"))
	bone.joint_type = PhysicalBone.JOINT_TYPE_CONE
	print("cone = ", _joint_props(bone), " ", bone.get("joint_constraints/swing_span"), " ", bone.get("joint_constraints/twist_span"), " ", bone.get("joint_constraints/softness"))
	bone.joint_type = PhysicalBone.JOINT_TYPE_HINGE
	bone.set("joint_constraints/angular_limit_upper", 30.0)
	bone.joint_type = PhysicalBone.JOINT_TYPE_HINGE
	print("hinge set twice keeps its data = ", bone.get("joint_constraints/angular_limit_upper"), " ", bone.get("joint_constraints/angular_limit_lower"), " ", bone.get("joint_constraints/angular_limit_enabled"))
	bone.joint_type = PhysicalBone.JOINT_TYPE_SLIDER
	print("slider = ", bone.get("joint_constraints/linear_limit_upper"), " ", bone.get("joint_constraints/linear_limit_lower"), " ", bone.get("joint_constraints/angular_limit_restitution"))
	bone.joint_type = PhysicalBone.JOINT_TYPE_6DOF
	var six = _joint_props(bone)
	print("6dof = ", six.size(), " ", six[0], " ", bone.get("joint_constraints/y/erp"), " ", bone.get("joint_constraints/z/linear_limit_enabled"), " ", bone.get("joint_constraints/x/angular_limit_softness"))
	bone.joint_type = PhysicalBone.JOINT_TYPE_NONE
	print("none again = ", _joint_props(bone), " ", bone.get("joint_constraints/bias"))
	bone.joint_type = 9
	print("type past the list = ", bone.joint_type, " ", _joint_props(bone))
	bone.free()

	var skel = Skeleton.new()
	skel.add_bone("Root")
	skel.add_bone("Arm")
	skel.set_bone_parent(1, 0)
	add_child(skel)
	var mid = Spatial.new()
	skel.add_child(mid)
	var arm = PhysicalBone.new()
	arm.set("bone_name", "Arm")
	mid.add_child(arm)
	print("a bone two levels under a skeleton = ", arm.get_bone_id())
	arm.set("bone_name", "Leg")
	print("a name the skeleton lacks = ", arm.get_bone_id())
	arm.set("bone_name", "Root")
	mid.remove_child(arm)
	print("out of the tree keeps its bone = ", arm.get_bone_id())
	mid.add_child(arm)
	print("back under the skeleton = ", arm.get_bone_id())
	print("a joint setting with no joint = ", arm.get("joint_constraints/bias"))
	skel.free()
