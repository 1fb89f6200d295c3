extends Node

# Grid maps baked into one mesh an octant, as a game bakes a level.
var map

func _item(lib, id, mat):
	var mesh = CubeMesh.new()
	mesh.material = mat
	lib.create_item(id)
	lib.set_item_mesh(id, mesh)

func _ready():
	var shared = SpatialMaterial.new()
	var lib = MeshLibrary.new()
	_item(lib, 1, shared)
	_item(lib, 2, shared)
	lib.create_item(3)
	map = GridMap.new()
	map.mesh_library = lib
	map.cell_size = Vector3(1, 1, 1)
	map.set_octant_size(4)
	add_child(map)
	map.set_cell_item(0, 0, 0, 1)
	map.set_cell_item(1, 0, 0, 2)
	map.set_cell_item(8, 0, 0, 1)
	map.set_cell_item(20, 0, 0, 3)
	var baked = map.get_bake_meshes()
	var kinds = []
	for i in range(0, baked.size(), 2):
		kinds.append([baked[i].get_class(), baked[i + 1] == Transform(), baked[i].get_surface_count()])
	print("baked on asking, one mesh an octant with a mesh = ", kinds)
	var again = map.get_bake_meshes()
	print("asked again, the same meshes = ", again.size() == baked.size() and again[0] == baked[0] and again[2] == baked[2])
	map.make_baked_meshes()
	print("baking again adds as many = ", map.get_bake_meshes().size())
	map.set_cell_item(2, 0, 0, 1)
	var fresh = map.get_bake_meshes()
	print("an edit drops the bake = ", fresh.size(), " ", fresh[0] != baked[0])
