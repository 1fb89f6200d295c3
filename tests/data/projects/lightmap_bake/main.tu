extends Spatial

# A black floor and a black box standing on its middle, under a sun shining
# straight down, baked into lightmaps when the scene starts. Nothing bounces
# off black surfaces, so the floor's lightmap holds the sun's direct light
# where it reaches the floor and none under the box. Prints the result, the
# data's users and what the reloaded floor texture holds at a few texels,
# and quits.

# The GLES2 back end gives a mesh's arrays back (which the baker reads) only
# for surfaces made for rewriting, which this compression flag asks for.
const KEEP_ARRAYS = 1 << 20

func make_mesh(name, vertices, normals, uv2, indices, hint):
	var arrays = []
	arrays.resize(Mesh.ARRAY_MAX)
	arrays[Mesh.ARRAY_VERTEX] = vertices
	arrays[Mesh.ARRAY_NORMAL] = normals
	arrays[Mesh.ARRAY_TEX_UV2] = uv2
	arrays[Mesh.ARRAY_INDEX] = indices
	var mesh = ArrayMesh.new()
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays, [], KEEP_ARRAYS)
	mesh.resource_name = name
	mesh.lightmap_size_hint = hint
	var black = SpatialMaterial.new()
	black.albedo_color = Color(0, 0, 0)
	var instance = MeshInstance.new()
	instance.name = name
	instance.mesh = mesh
	instance.material_override = black
	instance.use_in_baked_light = true
	add_child(instance)
	instance.owner = self

# 7 x 7 at height 0.05, its UV2 over the whole lightmap of 16 x 16 texels.
func make_floor():
	var v = PoolVector3Array()
	var n = PoolVector3Array()
	var uv2 = PoolVector2Array()
	for c in [Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)]:
		v.append(Vector3(c.x * 7 - 3.5, 0.05, c.y * 7 - 3.5))
		n.append(Vector3(0, 1, 0))
		uv2.append(c)
	make_mesh("Floor", v, n, uv2, PoolIntArray([0, 2, 1, 0, 3, 2]), Vector2(16, 16))

# 2 x 2 x 2 from the floor up; each face has its own cell of a 3 x 2 atlas.
func make_box():
	var v = PoolVector3Array()
	var n = PoolVector3Array()
	var uv2 = PoolVector2Array()
	var idx = PoolIntArray()
	for f in range(6):
		var axis = f % 3
		var normal = Vector3()
		normal[axis] = 1.0 if f < 3 else -1.0
		var u = Vector3()
		u[(axis + 1) % 3] = 1.0
		var w = Vector3()
		w[(axis + 2) % 3] = 1.0
		var base = v.size()
		var cell = Vector2((f % 3) / 3.0, (f / 3) / 2.0)
		for c in [Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)]:
			v.append(normal + u * c.x + w * c.y + Vector3(0, 1.05, 0))
			n.append(normal)
			uv2.append(cell + Vector2((c.x + 1) * 0.15 + 0.01, (c.y + 1) * 0.22 + 0.02))
		for i in [0, 1, 2, 0, 2, 3]:
			idx.append(base + i)
	make_mesh("Box", v, n, uv2, idx, Vector2(24, 16))

func _ready():
	make_floor()
	make_box()
	var result = $Lightmap.bake()
	print("bake: %d" % result)
	var data = $Lightmap.light_data
	if data == null:
		get_tree().quit()
		return
	print("users: %d" % data.get_user_count())
	for i in range(data.get_user_count()):
		print("user %s: %s" % [data.get_user_path(i), data.get_user_lightmap(i).resource_path])
	var floor_map = ResourceLoader.load("res://Floor.tex", "", true)
	print("reloaded: %s %dx%d" % [floor_map.get_class(), floor_map.get_width(), floor_map.get_height()])
	var image = floor_map.get_data()
	image.lock()
	for t in [Vector2(1, 1), Vector2(14, 2), Vector2(2, 13), Vector2(12, 12), Vector2(8, 8), Vector2(7, 7)]:
		var c = image.get_pixelv(t)
		print("texel %d,%d: %.4f %.4f %.4f" % [t.x, t.y, c.r, c.g, c.b])
	image.unlock()
	get_tree().quit()
