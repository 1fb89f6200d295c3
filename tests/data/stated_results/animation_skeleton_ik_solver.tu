extends Node

# A three-bone arm along y solved once towards targets near and far.
var skel
var ik

func _tip():
	return skel.get_bone_global_pose(2).origin

func _rest():
	for i in 3:
		skel.set_bone_pose(i, Transform())

func _solve(target, amount = 1.0):
	_rest()
	ik.interpolation = amount
	ik.target = Transform(Basis(), target)
	ik.start(true)
	return _tip()

func _new_ik(iterations = 10):
	var solver = SkeletonIK.new()
	solver.root_bone = "root"
	solver.tip_bone = "tip"
	solver.max_iterations = iterations
	skel.add_child(solver)
	return solver

func _ready():
	skel = Skeleton.new()
	add_child(skel)
	skel.add_bone("root")
	skel.add_bone("mid")
	skel.add_bone("tip")
	skel.set_bone_parent(1, 0)
	skel.set_bone_parent(2, 1)
	skel.set_bone_rest(1, Transform(Basis(), Vector3(0, 1, 0)))
	skel.set_bone_rest(2, Transform(Basis(), Vector3(0, 1, 0)))
	ik = _new_ik()
	print("rest tip = ", _tip())
	var near = _solve(Vector3(1, 1, 0))
	print("a target in reach = ", near.distance_to(Vector3(1, 1, 0)) <= 0.01)
	print("bent within the xy plane: the root keeps its direction, the elbow turns = ", skel.get_bone_global_pose(0).basis != Basis(), " ", skel.get_bone_global_pose(1).basis != Basis())
	var far = _solve(Vector3(0, 0, 10))
	print("a target out of reach: stretched towards it = ", far.distance_to(Vector3(0, 0, 2)) < 0.05)
	var half = _solve(Vector3(1, 1, 0), 0.5)
	print("blending 0.5 aims half-way = ", half.distance_to(Vector3(0.5, 1.5, 0)) <= 0.01)
	var most = _solve(Vector3(1, 1, 0), 0.99)
	print("blending 0.99 aims at the target = ", most.distance_to(Vector3(1, 1, 0)) <= 0.01)
	ik.queue_free()
	ik = _new_ik(0)
	var still = _solve(Vector3(1, 1, 0))
	print("no iterations leave the arm as it was = ", still.distance_to(Vector3(0, 2, 0)) < 0.001, " ", skel.get_bone_global_pose(0).basis == Basis())
