extends Node

# Data the default physics server's height maps refuse, and mesh region
# updates past a surface's end, as a script meets them.
func _ready():
	var ps = PhysicsServer
	var hm = ps.shape_create(ps.SHAPE_HEIGHTMAP)
	ps.shape_set_data(hm, {"width": 2, "depth": 2, "heights": PoolRealArray([0, 1, 2, 3]), "min_height": 0.0, "max_height": 3.0})
	ps.shape_set_data(hm, {"width": 2, "depth": 2, "heights": PoolRealArray([0, 1, 2]), "min_height": 0.0, "max_height": 3.0})
	ps.shape_set_data(hm, {"width": 2, "depth": 2, "heights": ImageTexture.new(), "min_height": 0.0, "max_height": 3.0})
	var img = Image.new()
	img.create(2, 2, false, Image.FORMAT_RGB8)
	ps.shape_set_data(hm, {"width": 2, "depth": 2, "heights": img, "min_height": 0.0, "max_height": 3.0})
	var rf = Image.new()
	rf.create(3, 1, false, Image.FORMAT_RF)
	ps.shape_set_data(hm, {"width": 2, "depth": 2, "heights": rf, "min_height": 0.0, "max_height": 3.0})
	ps.free_rid(hm)
	print("height maps = done")
	var mesh = ArrayMesh.new()
	var arrays = []
	arrays.resize(Mesh.ARRAY_MAX)
	arrays[Mesh.ARRAY_VERTEX] = PoolVector3Array([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)])
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays)
	var rs = DodazoRuzudu
	var size = rs.mesh_surface_get_array_len(mesh.get_rid(), 0)
	var bytes = rs.mesh_surface_get_array(mesh.get_rid(), 0).size()
	print("surface = ", size, " vertices in ", bytes, " bytes")
	var twelve = PoolByteArray()
	twelve.resize(12)
	rs.mesh_surface_update_region(mesh.get_rid(), 0, 24, twelve)
	rs.mesh_surface_update_region(mesh.get_rid(), 0, 28, twelve)
	rs.mesh_surface_update_region(mesh.get_rid(), 0, 2147483647, twelve)
	print("region updates = done")
