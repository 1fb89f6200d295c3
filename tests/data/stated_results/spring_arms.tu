extends Node

# The script quits the tree itself.
# Spring arms against a wall three units out along their axis, with a ray
# and with a swept sphere, and with nothing in reach.
var frame = 0
var ray_arm
var sphere_arm
var free_arm
var close_arm
var ray_child
var sphere_child
var free_child
var close_child

func arm(p_length, p_shape, p_at):
	var a = SpringArm.new()
	a.spring_length = p_length
	if p_shape:
		a.shape = p_shape
	a.translation = p_at
	var child = Spatial.new()
	child.rotation_degrees = Vector3(0, 30, 0)
	a.add_child(child)
	add_child(a)
	return [a, child]

func _ready():
	var w = SpringArm.new()
	print("defaults = ", w.spring_length, " ", w.collision_mask, " ", w.margin, " ", w.shape, " ", w.get_hit_length())
	print("remove a missing exclusion = ", w.remove_excluded_object(RID()))
	w.margin = -2
	w.spring_length = -1
	print("stored unchecked = ", w.margin, " ", w.spring_length)
	w.free()
	var wall = StaticBody.new()
	var shape = CollisionShape.new()
	var box = BoxShape.new()
	box.extents = Vector3(50, 50, 0.5)
	shape.shape = box
	wall.add_child(shape)
	wall.translation = Vector3(0, 0, 3.5)
	add_child(wall)
	var r = arm(5, null, Vector3(0, 0, 0))
	ray_arm = r[0]
	ray_child = r[1]
	var sphere = SphereShape.new()
	sphere.radius = 0.5
	r = arm(5, sphere, Vector3(2, 0, 0))
	sphere_arm = r[0]
	sphere_child = r[1]
	r = arm(2, null, Vector3(4, 0, -10))
	free_arm = r[0]
	free_child = r[1]
	r = arm(5, null, Vector3(6, 0, 2.9))
	r[0].margin = 0.5
	close_arm = r[0]
	close_child = r[1]

func _process(_delta):
	frame += 1
	if frame == 5:
		print("ray = ", stepify(ray_arm.get_hit_length(), 0.0001), " child at ", ray_child.global_transform.origin.snapped(Vector3(0.0001, 0.0001, 0.0001)), " rotation kept ", ray_child.rotation_degrees.snapped(Vector3(0.01, 0.01, 0.01)))
		print("sphere = ", stepify(sphere_arm.get_hit_length(), 0.1), " child at ", sphere_child.global_transform.origin.snapped(Vector3(0.1, 0.1, 0.1)))
		print("a hit behind the margin = ", stepify(close_arm.get_hit_length(), 0.01), " child at ", close_child.global_transform.origin.snapped(Vector3(0.01, 0.01, 0.01)))
		print("nothing in reach = ", free_arm.get_hit_length(), " child at ", free_child.global_transform.origin)
		get_tree().quit()
