extends Node

# What the rendering interface refuses or fills in for a script: textures
# from no image, bulk arrays of the wrong size, blend shapes after a surface
# and the defaults scripts leave out.
const RS = DodazoRuzudu

func _ready():
	print("from a null image = ", RS.texture_create_from_image(null) == RID())
	var mm = MultiMesh.new()
	RS.multimesh_allocate(mm.get_rid(), 10, RS.MULTIMESH_TRANSFORM_3D, RS.MULTIMESH_COLOR_8BIT)
	var b = PoolRealArray()
	for n in [129, 130, 131]:
		b.resize(n)
		for i in n:
			b[i] = 0
		RS.multimesh_set_as_bulk_array(mm.get_rid(), b)
	print("bulk arrays = done")
	var mesh = ArrayMesh.new()
	var arrays = []
	arrays.resize(Mesh.ARRAY_MAX)
	arrays[Mesh.ARRAY_VERTEX] = PoolVector3Array([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)])
	RS.mesh_add_surface_from_arrays(mesh.get_rid(), RS.PRIMITIVE_TRIANGLES, arrays)
	print("default compression = ", RS.mesh_surface_get_format(mesh.get_rid(), 0) & ~(RS.ARRAY_FORMAT_VERTEX))
	RS.mesh_set_blend_shape_count(mesh.get_rid(), 3)
	print("blend shapes after a surface = ", RS.mesh_get_blend_shape_count(mesh.get_rid()))
	var sk = RS.skeleton_create()
	RS.skeleton_allocate(sk, 2)
	RS.skeleton_bone_set_transform_2d(sk, 0, Transform2D())
	RS.free_rid(sk)
	print("instances without a scenario = ", RS.instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2))))
