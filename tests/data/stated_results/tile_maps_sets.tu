extends Node

# Tile maps and tile sets as a script fills and asks them.
func _ready():
	var map = TileMap.new()
	add_child(map)
	var set = TileSet.new()
	print("a new set = ", set.get_last_unused_tile_id(), " ", set.get_tiles_ids(), " ", set.find_tile_by_name("x"))
	set.create_tile(0)
	set.create_tile(5)
	print("after 0 and 5 = ", set.get_last_unused_tile_id(), " ", set.get_tiles_ids())
	set.create_tile(-3)
	print("after -3 = ", set.get_tiles_ids())
	print("a new tile = [", set.tile_get_name(0), "] ", set.tile_get_texture(0), " ", set.tile_get_region(0), " ", set.tile_get_modulate(0), " ", set.tile_get_tile_mode(0), " ", set.tile_get_z_index(0), " ", set.tile_get_shape_count(0))
	set.tile_set_name(5, "same")
	set.tile_set_name(0, "same")
	print("two alike named = ", set.find_tile_by_name("same"))
	set.tile_set_region(0, Rect2(1.9, -1.9, 10.5, 3.99))
	print("region = ", set.tile_get_region(0))
	set.create_tile(0)
	print("create_tile on an existing id keeps = ", set.tile_get_name(0))
	print("modulate of a missing id = ", set.tile_get_modulate(77))
	map.tile_set = set
	print("empty map = ", map.get_used_rect(), " ", map.get_cell(3, 3), " ", map.get_cell_autotile_coord(3, 3))
	map.set_cell(5, -3, 0)
	print("one cell = ", map.get_used_rect())
	map.cell_size = Vector2(64, 64)
	map.cell_half_offset = TileMap.HALF_OFFSET_X
	print("map_to_world with a half offset = ", map.map_to_world(Vector2(1, 1)), " ", map.map_to_world(Vector2(1, 1), true))
	map.cell_half_offset = TileMap.HALF_OFFSET_DISABLED
	print("world_to_map on borders = ", map.world_to_map(Vector2(64, 0)), " ", map.world_to_map(Vector2(-0.00001, 0)), " ", map.world_to_map(Vector2(-1, 0)))
	map.set("format", 1.0)
	map.tile_set = null
	print("no tile set drops the cells = ", map.get_used_cells().size())
