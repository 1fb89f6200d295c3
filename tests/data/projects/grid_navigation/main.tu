extends Spatial

# A grid map of 100 blocks from a saved mesh library: two bands of five
# columns and ten rows with a gap between them, seen from above. Below them
# (out of view) a Navigation holds two square navigation meshes side by
# side. At the second physics frame, once the blocks' bodies are in the
# space, the game writes to user://out.txt the path across both squares and
# where a ray down onto a block hits, and a ray down the gap, then quits.

var frames = 0

func _ready():
	$Camera.look_at_from_position(Vector3(0, 12, 0), Vector3(0, 0, 0), Vector3(0, 0, -1))

func _physics_process(delta):
	frames += 1
	if frames < 2:
		return
	var out = File.new()
	out.open("user://out.txt", File.WRITE)
	var path = $Navigation.get_simple_path(Vector3(0.5, 0, 1), Vector3(3.5, 0, 1))
	var text = "path"
	for p in path:
		text += " (%.2f, %.2f, %.2f)" % [p.x, p.y, p.z]
	out.store_line(text)
	out.store_line("cells %d" % $Grid.get_used_cells().size())
	var space = get_world().direct_space_state
	var hit = space.intersect_ray(Vector3(4.5, 10, 0.5), Vector3(4.5, -10, 0.5))
	if hit.size() > 0:
		out.store_line("hit %.2f by %s" % [hit.position.y, hit.collider.name])
	else:
		out.store_line("hit nothing")
	var gap = space.intersect_ray(Vector3(0.5, 10, 0.5), Vector3(0.5, -10, 0.5))
	out.store_line("gap %d" % gap.size())
	out.close()
	get_tree().quit()
