extends Node

# Tile map cells picking autotile subtiles from their neighbours, and cells
# of single and atlas tiles.
func _ready():
	var ts = TileSet.new()
	ts.create_tile(0)
	ts.tile_set_tile_mode(0, TileSet.AUTO_TILE)
	ts.autotile_set_bitmask_mode(0, TileSet.BITMASK_3X3)
	ts.autotile_set_size(0, Vector2(16, 16))
	var img = Image.new()
	img.create(64, 16, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	ts.tile_set_texture(0, tex)
	ts.tile_set_region(0, Rect2(0, 0, 64, 16))
	ts.autotile_set_bitmask(0, Vector2(0, 0), 16)
	ts.autotile_set_bitmask(0, Vector2(1, 0), 511)
	ts.autotile_set_bitmask(0, Vector2(2, 0), 432)
	ts.autotile_set_bitmask(0, Vector2(3, 0), 176)
	ts.create_tile(1)
	ts.tile_set_tile_mode(1, TileSet.SINGLE_TILE)
	var tm = TileMap.new()
	tm.tile_set = ts
	add_child(tm)
	tm.set_cell(10, 10, 0)
	tm.update_bitmask_area(Vector2(10, 10))
	print("a lone cell = ", tm.get_cell_autotile_coord(10, 10))
	for x in 3:
		for y in 3:
			tm.set_cell(x, y, 0)
	tm.update_bitmask_region()
	print("a 3 x 3 block: centre ", tm.get_cell_autotile_coord(1, 1), " top-left ", tm.get_cell_autotile_coord(0, 0))
	tm.set_cell(20, 0, 0)
	tm.set_cell(21, 0, 0)
	tm.set_cell(20, 1, 0)
	tm.update_bitmask_region()
	print("an L of three = ", tm.get_cell_autotile_coord(20, 0))
	tm.set_cell(30, 0, 1, false, false, false, Vector2(2, 3))
	tm.update_bitmask_area(Vector2(30, 0))
	print("a single tile's coordinate = ", tm.get_cell_autotile_coord(30, 0))
	tm.update_bitmask_area(Vector2(40, 40))
	print("an empty cell = ", tm.get_cell(40, 40), " ", tm.get_cell_autotile_coord(40, 40))
	print("used rect = ", tm.get_used_rect())
	var empty = TileMap.new()
	print("an empty map's rect = ", empty.get_used_rect())
	empty.set_cell(5, -3, 0)
	print("one cell at (5, -3) = ", empty.get_used_rect())
	empty.cell_size = Vector2(64, 64)
	empty.cell_half_offset = TileMap.HALF_OFFSET_X
	print("map_to_world (1, 1) with half offset x = ", empty.map_to_world(Vector2(1, 1)), " ignoring it ", empty.map_to_world(Vector2(1, 1), true))
	empty.cell_half_offset = TileMap.HALF_OFFSET_DISABLED
	print("world_to_map = ", empty.world_to_map(Vector2(64, 0)), " ", empty.world_to_map(Vector2(-0.00001, 0)))
	empty.tile_set = null
	print("tile set cleared = ", empty.get_used_cells().size())
	empty.free()
