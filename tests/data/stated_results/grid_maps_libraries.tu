extends Node

# Mesh libraries and grid maps as a script fills and asks them.
func _ready():
	var library = MeshLibrary.new()
	print("an empty library = ", library.get_item_list(), " ", library.get_last_unused_item_id(), " ", library.find_item_by_name("x"))
	library.create_item(0)
	library.create_item(5)
	print("items 0 and 5 = ", library.get_last_unused_item_id())
	library.set_item_name(5, "same")
	library.set_item_name(0, "same")
	print("two alike named = ", library.find_item_by_name("same"))
	library.set("item/3/shape", BoxShape.new())
	print("item/3/shape = ", library.get_item_shapes(3).size())
	library.set_item_shapes(3, [BoxShape.new(), Transform(), null, Transform(), SphereShape.new(), Transform()])
	print("shapes with a null = ", library.get_item_shapes(3).size())
	library.set_item_shapes(3, [BoxShape.new(), Transform(), SphereShape.new(), Transform(), null])
	print("an odd list keeps = ", library.get_item_shapes(3).size())
	library.create_item(-1)
	library.create_item(5)
	print("refused creations keep = ", library.get_item_name(5))
	var map = GridMap.new()
	add_child(map)
	map.mesh_library = library
	print("an empty cell = ", map.get_cell_item(5, 5, 5), ", far = ", map.get_cell_item(1048576, 0, 0))
	map.set_cell_item(0, 0, 0, 3, 10)
	print("orientation 10 = ", map.get_cell_item_orientation(0, 0, 0))
	map.set_cell_item(0, 0, 0, 3, 33)
	print("orientation 33 = ", map.get_cell_item_orientation(0, 0, 0))
	map.set_cell_item(0, 0, 0, 65537)
	print("item 65537 = ", map.get_cell_item(0, 0, 0))
	map.cell_size = Vector3(2, 2, 2)
	print("world_to_map = ", map.world_to_map(Vector3(-0.5, 3.9, 4)), ", map_to_world centred = ", map.map_to_world(0, 0, 0))
	map.cell_center_x = false
	map.cell_center_y = false
	map.cell_center_z = false
	print("map_to_world not centred = ", map.map_to_world(0, 0, 0))
	map.set_collision_layer_bit(3, true)
	print("layer bit 3 = ", map.collision_layer)
	map.cell_size = Vector3(1, 0, 1)
	print("a zero cell size refused = ", map.cell_size)
