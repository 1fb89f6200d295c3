extends Node

# World environment nodes sharing a world, and bone attachments following
# their bones.
func _ready():
	var vp = Viewport.new()
	vp.own_world = true
	add_child(vp)
	var none = WorldEnvironment.new()
	vp.add_child(none)
	print("no environment = ", vp.find_world().environment, " groups ", none.get_groups().size())
	var ea = Environment.new()
	var eb = Environment.new()
	var wa = WorldEnvironment.new()
	wa.environment = ea
	var wb = WorldEnvironment.new()
	wb.environment = eb
	vp.add_child(wa)
	vp.add_child(wb)
	print("two environments = ", vp.find_world().environment == eb, " groups ", wa.get_groups().size(), " ", wb.get_groups().size())
	vp.remove_child(wa)
	print("the first removed = ", vp.find_world().environment == eb)
	vp.remove_child(wb)
	print("the second removed = ", vp.find_world().environment)
	vp.add_child(wb)
	wb.environment = null
	print("set to null in the tree = ", vp.find_world().environment, " groups ", wb.get_groups().size())
	wa.free()
	var sk = Skeleton.new()
	add_child(sk)
	sk.add_bone("hip")
	sk.add_bone("hand")
	sk.set_bone_parent(1, 0)
	sk.set_bone_rest(0, Transform(Basis(), Vector3(0, 1, 0)))
	sk.set_bone_rest(1, Transform(Basis(), Vector3(2, 0, 0)))
	var ba = BoneAttachment.new()
	ba.bone_name = "hand"
	sk.add_child(ba)
	print("attached to hand = ", ba.transform.origin)
	ba.bone_name = "hip"
	print("moved to hip = ", ba.transform.origin)
	var lost = BoneAttachment.new()
	lost.bone_name = "tail"
	lost.translation = Vector3(5, 5, 5)
	sk.add_child(lost)
	print("a missing bone = ", lost.translation)
	var hint = ""
	for p in ba.get_property_list():
		if p.name == "bone_name":
			hint = p.hint_string
	print("bone hint = ", hint)
	var loose = BoneAttachment.new()
	add_child(loose)
	var lhint = "none"
	for p in loose.get_property_list():
		if p.name == "bone_name":
			lhint = str(p.hint) + " '" + p.hint_string + "'"
	print("not under a skeleton = ", lhint)
