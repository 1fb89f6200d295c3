extends Spatial

# A slab of CSG shapes seen from above: a box with a sphere subtracted from
# its middle, so a hole goes through, and a post joined at one corner. The
# slab keeps a collision body: a ray down through the hole hits nothing, one
# beside it hits the slab's top. Prints both and quits after the fifth
# physics frame.

var frames = 0

func _ready():
	$Camera.look_at_from_position(Vector3(0, 6, 0), Vector3(0, 0, 0), Vector3(0, 0, -1))

func _physics_process(delta):
	frames += 1
	if frames == 5:
		var space = get_world().direct_space_state
		var through = space.intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0))
		var beside = space.intersect_ray(Vector3(1.5, 5, 0.2), Vector3(1.5, -5, 0.2))
		if through.size() > 0:
			print("through the hole: hit")
		else:
			print("through the hole: nothing")
		if beside.size() > 0:
			print("beside it: hit at %.2f by %s" % [beside.position.y, beside.collider.name])
		else:
			print("beside it: nothing")
		get_tree().quit()
