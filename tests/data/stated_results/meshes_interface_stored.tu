extends Node

# Meshes as a script asks them for shapes, outlines and their stored form,
# and primitive meshes generated on first use.
func arrays_of(points):
	var a = []
	a.resize(Mesh.ARRAY_MAX)
	a[Mesh.ARRAY_VERTEX] = PoolVector3Array(points)
	return a

func _ready():
	var lines = ArrayMesh.new()
	lines.add_surface_from_arrays(Mesh.PRIMITIVE_LINES, arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)]))
	print("a mesh of lines = ", lines.create_trimesh_shape(), " faces ", lines.get_faces().size(), " convex ", lines.create_convex_shape().points.size())
	var seven = ArrayMesh.new()
	seven.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays_of([Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(2, 0, 0), Vector3(2, 1, 0), Vector3(3, 0, 0)]))
	print("a triangle surface of 7 corners = ", seven.create_trimesh_shape())
	var tri = ArrayMesh.new()
	tri.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)]))
	var outline = tri.create_outline(0)
	print("outline of lines = ", lines.create_outline(1))
	print("outline of 0 = ", outline.surface_get_arrays(0)[Mesh.ARRAY_VERTEX], " ", outline.surface_get_arrays(0)[Mesh.ARRAY_INDEX])
	var m = ArrayMesh.new()
	m.add_blend_shape("smile")
	m.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0)]), [arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0)])])
	m.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0)]), [arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0)])])
	m.surface_set_name(1, "second")
	var mat = SpatialMaterial.new()
	m.surface_set_material(1, mat)
	var stored = []
	for p in m.get_property_list():
		if p.name.begins_with("surface") or p.name.begins_with("blend_shape"):
			stored.append(p.name)
	print("stored names = ", stored)
	var s0 = m.get("surfaces/0")
	print("surface 0 keys = ", s0.has("material"), " ", s0.has("name"), " surface 1 ", m.get("surfaces/1").has("name"), " ", m.get("surfaces/1").has("material"))
	print("surface_1 = ", m.get("surface_1/material"), " ", m.get("surface_2/name"), " ", m.get("surface_2/material") == mat)
	print("surfaces/5 = ", m.get("surfaces/5"))
	var fresh = ArrayMesh.new()
	fresh.set("surfaces/1", s0)
	print("surfaces/1 into an empty mesh = ", fresh.get_surface_count())
	fresh.set("surfaces/0", {"primitive": Mesh.PRIMITIVE_TRIANGLES, "arrays": arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)])})
	print("an old form without morph arrays = ", fresh.get_surface_count())
	fresh.set("surfaces/0", {"primitive": Mesh.PRIMITIVE_TRIANGLES, "arrays": arrays_of([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)]), "morph_arrays": []})
	print("an old form with them = ", fresh.get_surface_count())
	fresh.set("surface_1/name", "renamed")
	print("surface_1/name written = ", fresh.surface_get_name(0))
	var cube = CubeMesh.new()
	print("a new cube = ", cube.get_surface_count())
	var idx = cube.surface_get_arrays(0)[Mesh.ARRAY_INDEX]
	var nrm = cube.surface_get_arrays(0)[Mesh.ARRAY_NORMAL]
	cube.flip_faces = true
	var fidx = cube.surface_get_arrays(0)[Mesh.ARRAY_INDEX]
	var fnrm = cube.surface_get_arrays(0)[Mesh.ARRAY_NORMAL]
	print("flipped faces = ", fidx[0] == idx[1] and fidx[1] == idx[0] and fidx[2] == idx[2], " ", fnrm[0] == -nrm[0])
	cube.flip_faces = false
	print("unflipped = ", cube.surface_get_arrays(0)[Mesh.ARRAY_INDEX] == idx)
	var quad = QuadMesh.new()
	var qv = quad.surface_get_arrays(0)[Mesh.ARRAY_VERTEX]
	quad.flip_faces = true
	print("a quad = ", qv, " flipped the same ", quad.surface_get_arrays(0)[Mesh.ARRAY_VERTEX] == qv, " indices ", quad.surface_get_arrays(0)[Mesh.ARRAY_INDEX])
	print("surface 1 of a primitive = ", cube.surface_get_arrays(1), " ", cube.surface_get_material(1))
	print("mesh arrays = ", cube.get_mesh_arrays()[Mesh.ARRAY_VERTEX] == cube.surface_get_arrays(0)[Mesh.ARRAY_VERTEX])
