extends Node

# Meshes and multimeshes a script builds and asks.
func _ready():
	var cube = CubeMesh.new()
	var arrays = cube.get_mesh_arrays()
	print("cube = ", arrays[Mesh.ARRAY_VERTEX].size(), " ", arrays[Mesh.ARRAY_INDEX].size(), " ", arrays[Mesh.ARRAY_VERTEX][0], " ", arrays[Mesh.ARRAY_VERTEX][1], " ", arrays[Mesh.ARRAY_INDEX][0], " ", arrays[Mesh.ARRAY_INDEX][1], " ", arrays[Mesh.ARRAY_INDEX][2])
	cube.subdivide_width = -3
	print("subdivide -3 = ", cube.subdivide_width)
	var plane = PlaneMesh.new().get_mesh_arrays()
	print("plane = ", plane[Mesh.ARRAY_VERTEX], " ", plane[Mesh.ARRAY_INDEX])
	var quad = QuadMesh.new().get_mesh_arrays()
	print("quad = ", quad[Mesh.ARRAY_VERTEX].size(), " ", quad[Mesh.ARRAY_INDEX])
	var sphere = SphereMesh.new().get_mesh_arrays()
	var cylinder = CylinderMesh.new().get_mesh_arrays()
	var capsule = CapsuleMesh.new().get_mesh_arrays()
	print("sphere, cylinder, capsule = ", sphere[Mesh.ARRAY_VERTEX].size(), " ", sphere[Mesh.ARRAY_INDEX].size(), ", ", cylinder[Mesh.ARRAY_VERTEX].size(), " ", cylinder[Mesh.ARRAY_INDEX].size(), ", ", capsule[Mesh.ARRAY_VERTEX].size(), " ", capsule[Mesh.ARRAY_INDEX].size())
	var s = SphereMesh.new()
	s.radial_segments = 2
	s.rings = 0
	var c = CylinderMesh.new()
	c.rings = 0
	print("segments and rings = ", s.radial_segments, " ", s.rings, " ", c.rings)
	var mesh = ArrayMesh.new()
	print("a new mesh = ", mesh.get_surface_count(), " ", mesh.get_blend_shape_count(), " ", mesh.blend_shape_mode)
	var triangle = []
	triangle.resize(Mesh.ARRAY_MAX)
	triangle[Mesh.ARRAY_VERTEX] = PoolVector3Array([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0)])
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, triangle)
	print("one surface = ", mesh.get_surface_count())
	mesh.add_blend_shape("smile")
	var short = []
	short.resize(8)
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, short)
	var shapes = ArrayMesh.new()
	for i in 3:
		shapes.add_blend_shape("smile")
	print("blend shape names = ", shapes.get_blend_shape_name(0), ", ", shapes.get_blend_shape_name(1), ", ", shapes.get_blend_shape_name(2))
	print("a missing surface name = ", mesh.surface_find_by_name("none"))
	var multi = MultiMesh.new()
	print("a new multimesh = ", multi.transform_format, " ", multi.color_format, " ", multi.custom_data_format, " ", multi.instance_count, " ", multi.visible_instance_count, " ", multi.mesh)
	multi.instance_count = 3
	multi.transform_format = MultiMesh.TRANSFORM_3D
	print("format while instances = ", multi.transform_format)
	multi.instance_count = -1
	print("count -1 keeps = ", multi.instance_count)
	multi.visible_instance_count = -2
	print("visible -2 refused = ", multi.visible_instance_count)
