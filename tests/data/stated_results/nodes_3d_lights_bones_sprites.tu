extends Node

# Lights, reflection probes, immediate geometry, skeleton bones, remote
# transforms and 3D sprites as a script sets them up.
func v3(v):
	return Vector3(stepify(v.x, 0.001), stepify(v.y, 0.001), stepify(v.z, 0.001))

func _ready():
	var omni = OmniLight.new()
	print("a new omni light = ", omni.light_color, " ", omni.light_energy, " ", omni.light_specular, " ", omni.omni_range, " ", stepify(omni.shadow_bias, 0.001), " ", omni.light_cull_mask, " ", omni.shadow_enabled, " ", omni.light_bake_mode, " ", omni.omni_shadow_mode, " ", omni.omni_shadow_detail, " ", omni.get_param(Light.PARAM_SHADOW_NORMAL_BIAS))
	print("param max = ", omni.get_param(Light.PARAM_MAX))
	omni.set_param(-1, 3.0)
	omni.omni_range = 10
	print("range 10 = ", omni.get_param(Light.PARAM_RANGE))
	omni.set_param(Light.PARAM_SPOT_ANGLE, 30)
	print("spot angle on an omni light = ", omni.get_param(Light.PARAM_SPOT_ANGLE))
	omni.free()
	var sun = DirectionalLight.new()
	print("a new directional light = ", sun.get_param(Light.PARAM_SHADOW_MAX_DISTANCE), " ", stepify(sun.get_param(Light.PARAM_SHADOW_NORMAL_BIAS), 0.001), " ", stepify(sun.get_param(Light.PARAM_SHADOW_BIAS), 0.001), " ", sun.get_param(Light.PARAM_SHADOW_BIAS_SPLIT_SCALE), " ", stepify(sun.get_param(Light.PARAM_SHADOW_SPLIT_1_OFFSET), 0.001), " ", stepify(sun.get_param(Light.PARAM_SHADOW_SPLIT_2_OFFSET), 0.001), " ", sun.get_param(Light.PARAM_SHADOW_SPLIT_3_OFFSET), " ", sun.directional_shadow_mode)
	sun.free()
	var spot = SpotLight.new()
	print("a new spot light = ", spot.spot_range, " ", spot.spot_angle, " ", stepify(spot.shadow_bias, 0.001))
	var groups = []
	for p in spot.get_property_list():
		if p.usage == PROPERTY_USAGE_GROUP and p.name in ["Light", "Shadow", "Editor", "Spot"]:
			groups.append(p.name)
	print("spot light groups = ", groups)
	spot.free()
	var probe = ReflectionProbe.new()
	print("a new probe = ", probe.cull_mask, " ", probe.update_mode, " ", probe.intensity, " ", probe.extents)
	probe.origin_offset = Vector3(0.5, 0, 0)
	probe.extents = Vector3(0, 5, 5)
	print("extents (0, 5, 5) = ", v3(probe.extents), " offset ", v3(probe.origin_offset))
	probe.extents = Vector3(1, 1, 1)
	probe.origin_offset = Vector3(3, -3, 0.5)
	print("offset (3, -3, 0.5) = ", v3(probe.origin_offset))
	probe.extents = Vector3(2, 2, 2)
	probe.origin_offset = Vector3(1.5, 0, 0)
	probe.extents = Vector3(2, 2, 2)
	print("offset 1.5 in extents 2 = ", v3(probe.origin_offset))
	probe.free()
	var im = ImmediateGeometry.new()
	im.begin(Mesh.PRIMITIVE_POINTS)
	im.add_vertex(Vector3(1, 2, 3))
	im.add_vertex(Vector3(-1, 0, 5))
	im.end()
	print("two vertices = ", im.get_aabb())
	im.clear()
	print("cleared = ", im.get_aabb())
	im.begin(Mesh.PRIMITIVE_POINTS)
	im.add_vertex(Vector3(5, 5, 5))
	im.end()
	print("one more = ", im.get_aabb())
	var sph = ImmediateGeometry.new()
	sph.begin(Mesh.PRIMITIVE_TRIANGLES)
	sph.add_sphere(0, 8, 1.0)
	sph.add_sphere(4, 0, 1.0)
	sph.end()
	print("spheres of no lats or lons = ", sph.get_aabb())
	sph.begin(Mesh.PRIMITIVE_TRIANGLES)
	sph.add_sphere(2, 4, 2.0, false)
	sph.end()
	var box = sph.get_aabb()
	print("a sphere of radius 2 = ", v3(box.position), " ", v3(box.size))
	im.free()
	sph.free()
	var sk = Skeleton.new()
	add_child(sk)
	sk.add_bone("")
	sk.add_bone("a:b")
	sk.add_bone("a/b")
	sk.add_bone("root")
	sk.add_bone("root")
	print("bones = ", sk.get_bone_count(), " find ", sk.find_bone("root"), " ", sk.find_bone("none"))
	sk.add_bone("child")
	sk.set_bone_parent(1, 0)
	sk.set_bone_rest(0, Transform(Basis(), Vector3(0, 1, 0)))
	sk.set_bone_rest(1, Transform(Basis(), Vector3(0, 2, 0)))
	print("global pose of the child = ", v3(sk.get_bone_global_pose(1).origin))
	sk.set_bone_pose(1, Transform(Basis(), Vector3(1, 0, 0)))
	print("right after set_bone_pose = ", v3(sk.get_bone_global_pose(1).origin))
	var g = sk.get_bone_global_pose(1)
	sk.set_bone_global_pose(1, g)
	print("global pose set to itself = ", v3(sk.get_bone_pose(1).origin))
	sk.set_bone_custom_pose(0, Transform())
	print("bad indices = ", sk.get_bone_parent(-1), " ", sk.get_bone_rest(99), " '", sk.get_bone_name(99), "'")
	var names = []
	for p in sk.get_property_list():
		if p.name.begins_with("bones/"):
			names.append(p.name)
	print("bone properties = ", names.size(), " ", names[0], " ", names[6])
	var empty_sk = Skeleton.new()
	empty_sk.set("bones/0/name", "first")
	empty_sk.set("bones/5/name", "far")
	print("names set by property = ", empty_sk.get_bone_count(), " ", empty_sk.get_bone_name(0))
	empty_sk.free()
	var loose_sk = Skeleton.new()
	loose_sk.add_bone("b")
	loose_sk.set_bone_pose(0, Transform(Basis(), Vector3(4, 0, 0)))
	print("pose set outside the tree = ", loose_sk.get_bone_pose(0).origin)
	loose_sk.free()
	var w = Spatial.new()
	add_child(w)
	var target = Spatial.new()
	target.name = "Target"
	target.scale = Vector3(2, 2, 2)
	w.add_child(target)
	var rt = RemoteTransform.new()
	w.add_child(rt)
	rt.update_scale = false
	rt.translation = Vector3(3, 0, 0)
	rt.rotation_degrees = Vector3(0, 90, 0)
	# Naming the remote node inside the tree pushes at once.
	rt.remote_path = rt.get_path_to(target)
	_remote_pushed(target)
	var sp = Sprite3D.new()
	var img = Image.new()
	img.create(64, 32, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	sp.texture = tex
	sp.hframes = 4
	sp.vframes = 2
	sp.frame = 5
	sp.centered = false
	print("frame 5 of 4 x 2 = ", sp.get_item_rect())
	sp.centered = true
	print("centered = ", sp.get_item_rect())
	sp.frame = 8
	sp.vframes = 0
	var frames = []
	sp.connect("frame_changed", self, "_frame", [frames])
	sp.frame = 5
	print("the same frame emits = ", frames.size())
	sp.region_enabled = true
	sp.region_rect = Rect2(10, 10, 20, 40)
	sp.hframes = 2
	sp.vframes = 1
	sp.frame = 0
	print("region with 2 frames = ", sp.get_item_rect().size)
	sp.set_draw_flag(3, true)
	sp.free()

func _remote_pushed(target):
	print("remote transform without scale = ", v3(target.global_transform.origin), " turned ", v3(target.rotation_degrees), " scale kept ", v3(target.scale))

func _frame(list):
	list.append(1)
