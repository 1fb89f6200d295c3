extends Node

# The script quits the tree itself.
# 2D nodes a script sets up: remote transforms, polygons, skeletons and
# bones, path followers and parallax layers.
var frames = 0
var source
var target
var skeleton
var a
var b
var c

# Curve lengths are baked, so positions print to a tenth.
func r(v):
	return Vector2(stepify(v.x, 0.1), stepify(v.y, 0.1))

func _ready():
	var holder = Node2D.new()
	holder.position = Vector2(100, 0)
	holder.rotation = 0.5
	add_child(holder)
	target = Node2D.new()
	holder.add_child(target)
	source = Node2D.new()
	source.position = Vector2(10, 20)
	source.rotation = 0.25
	source.scale = Vector2(2, 3)
	add_child(source)
	var remote = RemoteTransform2D.new()
	source.add_child(remote)
	remote.remote_path = remote.get_path_to(target)

	var poly = Polygon2D.new()
	print("a new polygon = ", poly.color, " ", poly.invert_border, " ", poly.texture_scale, " ", poly.antialiased, " ", poly.internal_vertex_count)
	poly.texture_rotation_degrees = 90
	print("texture rotation 90 degrees = ", abs(poly.texture_rotation - PI / 2) < 0.000001, " ", abs(poly.texture_rotation_degrees - 90) < 0.0001)
	var saved = {}
	for p in poly.get_property_list():
		if p["name"] in ["texture_rotation", "texture_rotation_degrees", "bones", "skeleton", "invert_border", "internal_vertex_count"]:
			saved[p["name"]] = "%d %s %d" % [p["hint"], p["hint_string"], p["usage"]]
	print("polygon properties = ", saved)
	poly.add_bone(NodePath("A"), PoolRealArray([1, 0]))
	poly.add_bone(NodePath("B"), PoolRealArray([0, 1]))
	print("bones = ", poly.get_bone_count(), " ", poly.get_bone_path(1), " ", Array(poly.get_bone_weights(0)))
	print("bone past the count = [", poly.get_bone_path(5), "] ", Array(poly.get_bone_weights(5)))
	poly.erase_bone(0)
	print("after erasing bone 0 = ", poly.get_bone_count(), " ", poly.get_bone_path(0))
	poly.set("bones", [NodePath("X"), PoolRealArray([1]), NodePath("Y")])
	print("bones set from three elements = ", poly.get_bone_count())
	poly.set("bones", [NodePath("X"), PoolRealArray([1]), NodePath("Y"), PoolRealArray([2])])
	print("bones set from four elements = ", poly.get_bone_count(), " ", poly.get_bone_path(1))
	poly.free()

	skeleton = Skeleton2D.new()
	print("bone count outside the tree = ", skeleton.get_bone_count())
	a = Bone2D.new()
	b = Bone2D.new()
	c = Bone2D.new()
	skeleton.add_child(a)
	a.add_child(b)
	b.add_child(c)
	var plain = Node2D.new()
	skeleton.add_child(plain)
	var hidden_bone = Bone2D.new()
	plain.add_child(hidden_bone)
	add_child(skeleton)
	a.rest = Transform2D(0.3, Vector2(5, 0))
	a.apply_rest()
	print("apply_rest sets the transform = ", a.transform == a.rest)
	print("bone under a plain node = ", hidden_bone.get_index_in_skeleton())

	var path = Path2D.new()
	var curve = Curve2D.new()
	curve.add_point(Vector2(0, 0))
	curve.add_point(Vector2(100, 0))
	path.curve = curve
	add_child(path)
	var follow = PathFollow2D.new()
	path.add_child(follow)
	follow.loop = true
	follow.offset = 250
	print("loop offset 250 = ", r(follow.position))
	follow.offset = -25
	print("loop offset -25 = ", r(follow.position))
	follow.loop = false
	follow.offset = 250
	print("open offset 250 = ", follow.position, " unit ", stepify(follow.unit_offset, 0.001))
	follow.offset = -25
	print("open offset -25 = ", follow.position, " unit ", stepify(follow.unit_offset, 0.001))
	follow.rotate = true
	follow.h_offset = 3
	follow.v_offset = 2
	follow.offset = 50
	print("rotated follower with offsets = ", r(follow.position), " rotation ", stepify(follow.rotation, 0.0001))
	for p in follow.get_property_list():
		if p["name"] == "offset":
			print("offset hint with a path = ", p["hint_string"].begins_with("0,99.99"))
	var lone = PathFollow2D.new()
	lone.unit_offset = 0.5
	print("unit offset without a path = ", lone.offset)
	for p in lone.get_property_list():
		if p["name"] == "offset":
			print("offset hint without a path = ", p["hint_string"])
	lone.free()

	var layer = ParallaxLayer.new()
	layer.motion_mirroring = Vector2(-5, 20)
	print("mirroring (-5, 20) = ", layer.motion_mirroring)
	layer.free()

func _process(delta):
	frames += 1
	if frames == 2:
		var gt = target.global_transform
		var st = source.global_transform
		print("remote target follows the source globally = ", gt.origin.distance_to(st.origin) < 0.001, " ", abs(gt.get_rotation() - st.get_rotation()) < 0.0001, " ", gt.get_scale().distance_to(st.get_scale()) < 0.001)
		print("bone indices = ", skeleton.get_bone_count(), " ", a.get_index_in_skeleton(), " ", b.get_index_in_skeleton(), " ", c.get_index_in_skeleton(), " first ", skeleton.get_bone(0) == a)
		get_tree().quit()
