extends Node

# A tile set's tile table and shapes: ids, names, regions cut to whole
# pixels, refusals and which edits tell the set changed.

var changes = 0

func on_changed():
	changes += 1

func _ready():
	var s = TileSet.new()
	print("new = ", s.get_last_unused_tile_id(), " ", s.get_tiles_ids(), " ", s.find_tile_by_name("x"))
	s.connect("changed", self, "on_changed")
	s.create_tile(0)
	s.create_tile(5)
	print("ids = ", s.get_last_unused_tile_id(), " ", s.get_tiles_ids())
	s.create_tile(-3)
	print("ids = ", s.get_tiles_ids())
	print("new tile = [", s.tile_get_name(0), "] ", s.tile_get_texture(0), " ", s.tile_get_region(0), " ", s.tile_get_modulate(0), " ", s.tile_get_tile_mode(0), " ", s.tile_get_z_index(0), " ", s.tile_get_shape_count(0))
	s.tile_set_name(5, "a")
	s.tile_set_name(0, "a")
	print("same names = ", s.find_tile_by_name("a"))
	s.tile_set_region(0, Rect2(1.9, -1.9, 10.5, 3.99))
	print("region = ", s.tile_get_region(0))
	changes = 0
	s.create_tile(0)
	print("created again = ", s.tile_get_name(0), " changes ", changes)
	print("missing modulate = ", s.tile_get_modulate(9))
	changes = 0
	s.tile_set_navigation_polygon(0, NavigationPolygon.new())
	s.tile_set_light_occluder(0, OccluderPolygon2D.new())
	print("navigation and occluder = changes ", changes)
	s.tile_set_texture(0, ImageTexture.new())
	print("texture = changes ", changes)
	var e = TileSet.new()
	e.connect("changed", self, "on_changed")
	changes = 0
	e.clear()
	print("clear of an empty set = changes ", changes)
	s.tile_set_shape(0, 2, RectangleShape2D.new())
	print("shape at 2 = ", s.tile_get_shape_count(0), " ", s.tile_get_shape(0, 0), " ", s.tile_get_shape_one_way_margin(0, 0), " ", s.tile_get_shape_one_way_margin(0, 5))
	print("shape keys = ", s.tile_get_shapes(0)[2].keys())
	s.autotile_set_subtile_priority(0, Vector2(), 0)
	print("z of a missing tile = ", s.autotile_get_z_index(77, Vector2()))
	s.tile_set_shape_one_way(0, -1, true)
	print("a negative shape index = ", s.tile_get_shape(0, -1), " ", s.tile_get_shape_transform(0, -1), " ", s.tile_get_shape_one_way(0, -1), " ", s.tile_get_shape_count(0))
