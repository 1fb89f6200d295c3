extends Node

# The rendering server as a script calls it: textures, mesh surfaces in
# their packed layout and back, the built-in test geometry and constants.
const RS = DodazoRuzudu

func v3(v):
	return "(%s, %s, %s)" % [stepify(v.x, 0.00001), stepify(v.y, 0.00001), stepify(v.z, 0.00001)]

func surface(mesh, arrays, compress = 0, primitive = RS.PRIMITIVE_TRIANGLES):
	RS.mesh_add_surface_from_arrays(mesh, primitive, arrays, [], compress)

func arrays_of(vertices, normals = null):
	var a = []
	a.resize(RS.ARRAY_MAX)
	a[RS.ARRAY_VERTEX] = vertices
	if normals != null:
		a[RS.ARRAY_NORMAL] = normals
	return a

func _ready():
	print("texture from no image = ", RS.texture_create_from_image(null).get_id())
	var img = Image.new()
	img.create(64, 32, false, Image.FORMAT_RGBA8)
	var tex = RS.texture_create_from_image(img)
	print("texture from 64 by 32 = ", RS.texture_get_width(tex), " ", RS.texture_get_height(tex), " depth ", RS.texture_get_depth(tex), " type ", RS.texture_get_type(tex), " flags ", RS.texture_get_flags(tex))
	RS.free_rid(tex)
	print("has_os_feature bogus = ", RS.has_os_feature("bogus"))
	print("constants = ", RS.NO_INDEX_ARRAY, " ", RS.ARRAY_WEIGHTS_SIZE, " ", RS.CANVAS_ITEM_Z_MIN, " ", RS.CANVAS_ITEM_Z_MAX, " ", RS.MAX_GLOW_LEVELS, " ", RS.MAX_CURSORS, " ", RS.MATERIAL_RENDER_PRIORITY_MIN, " ", RS.MATERIAL_RENDER_PRIORITY_MAX, " specular ", RS.LIGHT_PARAM_SPECULAR)

	var all_kinds = RS.ARRAY_FORMAT_VERTEX | RS.ARRAY_FORMAT_NORMAL | RS.ARRAY_FORMAT_TANGENT | RS.ARRAY_FORMAT_COLOR | RS.ARRAY_FORMAT_TEX_UV | RS.ARRAY_FORMAT_TEX_UV2 | RS.ARRAY_FORMAT_BONES | RS.ARRAY_FORMAT_WEIGHTS
	print("stride of a vertex alone = ", RS.mesh_surface_get_format_stride(RS.ARRAY_FORMAT_VERTEX, 3, 0), " compressed ", RS.mesh_surface_get_format_stride(RS.ARRAY_FORMAT_VERTEX | RS.ARRAY_COMPRESS_VERTEX, 3, 0), " 2D ", RS.mesh_surface_get_format_stride(RS.ARRAY_FORMAT_VERTEX | RS.ARRAY_FLAG_USE_2D_VERTICES, 3, 0), " both ", RS.mesh_surface_get_format_stride(RS.ARRAY_FORMAT_VERTEX | RS.ARRAY_COMPRESS_VERTEX | RS.ARRAY_FLAG_USE_2D_VERTICES, 3, 0))
	for compress in [0, RS.ARRAY_COMPRESS_DEFAULT, RS.ARRAY_COMPRESS_DEFAULT | RS.ARRAY_COMPRESS_VERTEX]:
		var offsets = []
		for kind in range(8):
			offsets.append(RS.mesh_surface_get_format_offset(all_kinds | compress, 3, 0, kind))
		print("all kinds, compression ", compress, " = offsets ", offsets, " stride ", RS.mesh_surface_get_format_stride(all_kinds | compress, 3, 0))

	var mesh = RS.mesh_create()
	surface(mesh, arrays_of(PoolVector3Array([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)]), PoolVector3Array([Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)])))
	var box = RS.mesh_surface_get_aabb(mesh, 0)
	print("three vertices = len ", RS.mesh_surface_get_array_len(mesh, 0), " index len ", RS.mesh_surface_get_array_index_len(mesh, 0), " format ", RS.mesh_surface_get_format(mesh, 0), " bytes ", RS.mesh_surface_get_array(mesh, 0).size(), " box ", v3(box.position), " ", v3(box.size))
	surface(mesh, arrays_of(PoolVector3Array([Vector3(1, 2, 3)])), 0, RS.PRIMITIVE_POINTS)
	box = RS.mesh_surface_get_aabb(mesh, 1)
	print("one vertex box = ", v3(box.position), " ", v3(box.size))
	surface(mesh, arrays_of(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)])))
	var flat = RS.mesh_surface_get_arrays(mesh, 2)
	print("2D vertices = flag ", (RS.mesh_surface_get_format(mesh, 2) & RS.ARRAY_FLAG_USE_2D_VERTICES) != 0, " back as ", typeof(flat[RS.ARRAY_VERTEX]) == TYPE_VECTOR2_ARRAY, " z size ", RS.mesh_surface_get_aabb(mesh, 2).size.z)
	print("surfaces = ", RS.mesh_get_surface_count(mesh))
	RS.mesh_remove_surface(mesh, 0)
	print("after removing surface 0 = ", RS.mesh_get_surface_count(mesh), " first is now the point ", RS.mesh_surface_get_primitive_type(mesh, 0) == RS.PRIMITIVE_POINTS)
	RS.mesh_set_blend_shape_count(mesh, 3)
	print("blend shape count with surfaces = ", RS.mesh_get_blend_shape_count(mesh))
	var bad = arrays_of(PoolVector3Array([Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)]))
	bad[RS.ARRAY_INDEX] = PoolIntArray()
	surface(mesh, bad)
	var bad_tangents = arrays_of(PoolVector3Array([Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)]))
	bad_tangents[RS.ARRAY_TANGENT] = PoolRealArray([0, 0, 0, 0, 0, 0, 0, 0, 0])
	surface(mesh, bad_tangents)
	surface(mesh, arrays_of(PoolVector3Array([Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)])), 0, 7)
	print("surfaces after three refusals = ", RS.mesh_get_surface_count(mesh))
	RS.free_rid(mesh)

	var packed = RS.mesh_create()
	var c = arrays_of(PoolVector3Array([Vector3(1.0017, 0, 0), Vector3(0.00001, 0, 0), Vector3(0, 1, 0)]), PoolVector3Array([Vector3(0, 0, 1), Vector3(0.5, 0, 0), Vector3(0, 1, 0)]))
	c[RS.ARRAY_COLOR] = PoolColorArray([Color(0.5, 0.5, 0.5, 1), Color(1, 1, 1, 1), Color(0, 0, 0, 1)])
	surface(packed, c, RS.ARRAY_COMPRESS_DEFAULT | RS.ARRAY_COMPRESS_VERTEX)
	var back = RS.mesh_surface_get_arrays(packed, 0)
	print("compressed positions = ", back[RS.ARRAY_VERTEX][0].x, " ", back[RS.ARRAY_VERTEX][1].x)
	print("compressed normals = ", back[RS.ARRAY_NORMAL][0], " ", abs(back[RS.ARRAY_NORMAL][1].x - 63.0 / 127.0) < 0.000001)
	print("compressed colour = ", abs(back[RS.ARRAY_COLOR][0].r - 127.0 / 255.0) < 0.000001)
	RS.free_rid(packed)

	print("test texture twice = ", RS.get_test_texture() == RS.get_test_texture())
	var test_img = RS.texture_get_data(RS.get_test_texture())
	test_img.lock()
	var pixels = []
	for p in [Vector2(0, 0), Vector2(5, 0), Vector2(255, 255), Vector2(0, 5), Vector2(1, 1), Vector2(33, 40)]:
		var col = test_img.get_pixelv(p)
		pixels.append([int(col.r8), int(col.g8), int(col.b8)])
	test_img.unlock()
	print("test texture pixels = ", pixels)
	var white = RS.get_white_texture()
	var white_img = RS.texture_get_data(white)
	print("white texture = ", RS.texture_get_width(white), " ", RS.texture_get_height(white), " flags ", RS.texture_get_flags(white), " all white ", Array(white_img.get_data()).count(255), " of ", white_img.get_data().size())
	var cube = RS.get_test_cube()
	var cube_arrays = RS.mesh_surface_get_arrays(cube, 0)
	print("test cube = same ", cube == RS.get_test_cube(), " vertices ", cube_arrays[RS.ARRAY_VERTEX].size(), " indices ", cube_arrays[RS.ARRAY_INDEX].size())
	for args in [[1, 1, 1.0], [2, 4, 2.0]]:
		var sphere = RS.make_sphere_mesh(args[0], args[1], args[2])
		var verts = RS.mesh_surface_get_arrays(sphere, 0)[RS.ARRAY_VERTEX]
		var at_radius = true
		for v in verts:
			if abs(v.length() - args[2]) > 0.0001:
				at_radius = false
		print("sphere ", args, " = ", verts.size(), " vertices at the radius ", at_radius)
		RS.free_rid(sphere)
	print("cull convex with a number = ", RS.instances_cull_convex([Plane(0, 1, 0, 0), 1]))
	var item = RS.canvas_item_create()
	RS.canvas_item_set_z_index(item, 4096)
	RS.canvas_item_set_z_index(item, 4097)
	RS.canvas_item_add_polyline(item, PoolVector2Array([Vector2()]), PoolColorArray([Color()]))
	RS.free_rid(item)
