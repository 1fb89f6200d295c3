extends Node

# 3D nodes moved, turned and looked through by a script: spatial
# operations, visual instances, mesh instances and cameras.
func v3(v):
	return Vector3(stepify(v.x, 0.001), stepify(v.y, 0.001), stepify(v.z, 0.001))

func same(x, y):
	return (x.origin - y.origin).length() < 0.0001 and (x.basis.x - y.basis.x).length() < 0.0001 and (x.basis.y - y.basis.y).length() < 0.0001 and (x.basis.z - y.basis.z).length() < 0.0001

func _ready():
	var s = Spatial.new()
	add_child(s)
	s.translation = Vector3(5, 0, 0)
	s.rotate_y(1.0)
	print("rotate_y keeps the translation = ", v3(s.translation))
	s.global_rotate(Vector3(1, 0, 0), 0.5)
	print("global_rotate keeps the position = ", v3(s.global_transform.origin))
	var t = Spatial.new()
	add_child(t)
	t.rotation_degrees = Vector3(0, 90, 0)
	t.scale = Vector3(2, 2, 2)
	t.translate(Vector3(1, 0, 0))
	print("translate on a turned, doubled node = ", v3(t.translation))
	t.global_translate(Vector3(1, 0, 0))
	print("global_translate = ", v3(t.translation))
	var a = Spatial.new()
	var b = Spatial.new()
	add_child(a)
	add_child(b)
	a.rotate(Vector3(0, 1, 0), 0.5)
	b.rotate_object_local(Vector3(0, 1, 0), 0.5)
	print("rotate and rotate_object_local unrotated = ", same(a.transform, b.transform))
	a.rotate(Vector3(1, 0, 0), 0.5)
	b.rotate_object_local(Vector3(1, 0, 0), 0.5)
	print("on a rotated node = ", same(a.transform, b.transform))
	var l = Spatial.new()
	add_child(l)
	l.scale = Vector3(3, 3, 3)
	var before = l.transform
	l.look_at(l.global_transform.origin, Vector3(0, 1, 0))
	l.look_at(Vector3(0, 5, 0), Vector3(0, 1, 0))
	print("look_at its own position or along up = ", l.transform == before)
	l.look_at(Vector3(10, 0, 0), Vector3(0, 1, 0))
	print("look_at = ", v3(-l.global_transform.basis.z), " scale ", v3(l.global_transform.basis.get_scale()))
	l.rotation_degrees = Vector3(90, 0, 0)
	print("rotation degrees 90 = ", stepify(l.rotation.x, 0.0001), " ", stepify(l.rotation_degrees.x, 0.0001))
	var p = Vector3(1, 2, 3)
	print("to_global of to_local = ", v3(l.to_global(l.to_local(p))))
	print("gizmo = ", l.get_gizmo())
	var mi = MeshInstance.new()
	print("a visual instance = ", mi.layers)
	mi.set_layer_mask_bit(31, true)
	mi.set_layer_mask_bit(32, true)
	mi.set_layer_mask_bit(-1, true)
	print("layer bit 31 = ", mi.layers)
	mi.extra_cull_margin = 2
	mi.extra_cull_margin = -1
	print("extra cull margin -1 = ", mi.extra_cull_margin)
	var cube = CubeMesh.new()
	cube.size = Vector3(1, 1, 1)
	mi.mesh = cube
	add_child(mi)
	mi.rotation_degrees = Vector3(0, 45, 0)
	var box = mi.get_transformed_aabb()
	print("turned 45 degrees = ", stepify(box.size.x, 0.001), " ", stepify(box.size.z, 0.001))
	var arr = ArrayMesh.new()
	for i in 3:
		arr.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, cube.get_mesh_arrays())
	mi.mesh = arr
	var m = SpatialMaterial.new()
	mi.set_surface_material(1, m)
	var mats = []
	for pr in mi.get_property_list():
		if pr.name.begins_with("material/"):
			mats.append(pr.name)
	print("three surfaces = ", mats, " ", mi.get_surface_material_count(), " override ", mi.get_surface_material(1) == m)
	mi.mesh = arr
	print("the same mesh keeps overrides = ", mi.get_surface_material(1) == m)
	var arr2 = ArrayMesh.new()
	for i in 3:
		arr2.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, cube.get_mesh_arrays())
	mi.mesh = arr2
	print("another mesh drops them = ", mi.get_surface_material(1))
	mi.set("material/7", m)
	print("material/7 on three surfaces = ", mi.get_surface_material_count())
	var bare = MeshInstance.new()
	add_child(bare)
	bare.create_trimesh_collision()
	print("collision without a mesh = ", bare.get_child_count())
	var rock = MeshInstance.new()
	rock.name = "Rock"
	rock.mesh = cube
	add_child(rock)
	rock.create_trimesh_collision()
	print("collision of Rock = ", rock.get_child(0).name)
	var vp = Viewport.new()
	vp.size = Vector2(200, 100)
	add_child(vp)
	var c1 = Camera.new()
	var c2 = Camera.new()
	vp.add_child(c1)
	vp.add_child(c2)
	print("the first camera = ", c1.current, " ", c2.current, " ", vp.get_camera() == c1)
	vp.remove_child(c1)
	print("the current one removed = ", vp.get_camera() == c2)
	vp.add_child(c1)
	print("added back = ", vp.get_camera() == c1)
	c1.clear_current(false)
	print("clear_current(false) = ", vp.get_camera())
	c1.make_current()
	c1.clear_current()
	print("clear_current() = ", vp.get_camera() == c2)
	c2.set_cull_mask_bit(32, true)
	print("cull mask = ", c2.cull_mask)
	c2.translation = Vector3(1, 2, 3)
	print("ray origin = ", v3(c2.project_ray_origin(Vector2(10, 10))), " normal at the centre ", v3(c2.project_ray_normal(Vector2(100, 50))))
	print("behind = ", c2.is_position_behind(Vector3(1, 2, 2)), " ", c2.is_position_behind(Vector3(1, 2, 2.96)))
	var back = c2.unproject_position(c2.project_position(Vector2(20, 30), 4))
	print("unproject of project = ", Vector2(stepify(back.x, 0.001), stepify(back.y, 0.001)))
	var lone = Camera.new()
	print("frustum = ", c2.get_frustum().size(), " outside a world ", lone.get_frustum().size())
	lone.free()
	c2.projection = Camera.PROJECTION_ORTHOGONAL
	print("orthogonal normal = ", v3(c2.project_ray_normal(Vector2(0, 0))), " ", v3(c2.project_ray_normal(Vector2(150, 20))))
	vp.size = Vector2(200, 0)
	print("no height: orthogonal ray origin = ", c2.project_ray_origin(Vector2(10, 0)))
	c2.projection = Camera.PROJECTION_PERSPECTIVE
	print("no height: perspective ray origin = ", c2.project_ray_origin(Vector2(10, 0)), " normal ", c2.project_ray_normal(Vector2(10, 0)))
	vp.size = Vector2(0, 100)
	print("no width: perspective ray origin = ", v3(c2.project_ray_origin(Vector2(0, 10))))
