extends Node

# Tile set shapes, bitmasks and stored properties, the polygon path
# finder, and the tile map's stored entries, as a script sets them.
var changes = 0

func changed():
	changes += 1

func rect(e):
	var s = RectangleShape2D.new()
	s.extents = e
	return s

func _ready():
	var ts = TileSet.new()
	ts.create_tile(0)
	var sh = rect(Vector2(4, 4))
	ts.tile_set_shape(0, 2, sh)
	print("a shape at index 2 = ", ts.tile_get_shape_count(0), " ", ts.tile_get_shape(0, 0), " margin ", ts.tile_get_shape_one_way_margin(0, 0), " ", ts.tile_get_shape(0, 2) == sh)
	print("margin of index 5 = ", ts.tile_get_shape_one_way_margin(0, 5))
	ts.connect("changed", self, "changed")
	ts.tile_set_shape_transform(0, 2, Transform2D(0.5, Vector2(1, 1)))
	changes = 0
	ts.tile_set_shape_offset(0, 2, Vector2(4, 8))
	var tr = ts.tile_get_shape_transform(0, 2)
	print("offset set = ", tr.origin, " rotation kept ", stepify(tr.get_rotation(), 0.001), " emitted ", changes)
	var ell = ConvexPolygonShape2D.new()
	ell.points = PoolVector2Array([Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(10, 10), Vector2(10, 20), Vector2(0, 20)])
	ts.create_tile(1)
	ts.tile_set_shape(1, 0, ell)
	ts.tile_set_shapes(1, [sh, {"shape": rect(Vector2(1, 1)), "shape_offset": Vector2(2, 3)}, 5, {"one_way": true}, {"shape": 7}, {"shape": Reference.new(), "one_way_margin": 3}, {"shape": sh, "one_way_margin": "x"}])
	var listed = ts.tile_get_shapes(1)
	var summary = []
	for d in listed:
		summary.append(str(d.shape != null) + " " + str(d.shape_transform.origin) + " " + str(d.one_way_margin))
	print("shapes from a list = ", summary)
	print("shape keys = ", listed[0].keys())
	ts.create_tile(2)
	ts.tile_set_tile_mode(2, TileSet.AUTO_TILE)
	ts.autotile_set_bitmask_mode(2, TileSet.BITMASK_2X2)
	ts.autotile_set_bitmask(2, Vector2(1, 0), 1 + 2 + 4)
	ts.autotile_set_bitmask(2, Vector2(2, 1), 8)
	ts.autotile_set_bitmask(2, Vector2(2, 1), 0)
	print("bitmask cleared = ", ts.autotile_get_bitmask(2, Vector2(2, 1)))
	ts.autotile_set_subtile_priority(2, Vector2(1, 0), 0)
	print("priority 0 = ", ts.autotile_get_subtile_priority(2, Vector2(1, 0)))
	print("z index of a subtile without one = ", ts.autotile_get_z_index(2, Vector2(5, 5)), " of a missing tile ", ts.autotile_get_z_index(9, Vector2()))
	ts.autotile_set_size(2, Vector2(0, 32))
	changes = 0
	ts.autotile_set_size(2, Vector2(16, 16))
	print("size = ", ts.autotile_get_size(2), " emitted ", changes)
	var e = TileSet.new()
	e.connect("changed", self, "changed")
	changes = 0
	e.set("3/name", "grass")
	print("3/name on an empty set = ", e.get_tiles_ids(), " ", e.tile_get_name(3), " emitted ", changes)
	e.set("4/foo", 1)
	print("4/foo = ", e.get_tiles_ids())
	e.set("abc/name", "zero")
	e.set("-2/name", "minus")
	print("abc and -2 = ", e.get_tiles_ids(), " ", e.tile_get_name(0), " ", e.tile_get_name(-2))
	print("reading 9/name = ", e.get("9/name"))
	e.set("3/autotile/bitmask_flags", [1, Vector2(1, 0), 16, Vector2(2, 0), 0, "x"])
	print("bitmask flags = ", e.get("3/autotile/bitmask_flags"))
	e.set("3/autotile/priority_map", [Vector3(0, 0, 1), Vector3(1, 0, 2.7)])
	print("priority map = ", e.get("3/autotile/priority_map"))
	e.set("3/autotile/z_index_map", [Vector3(0, 0, 0.5)])
	print("z index map = ", e.get("3/autotile/z_index_map"))
	e.set("3/is_autotile", false)
	print("is_autotile = ", e.get("3/is_autotile"), " mode ", e.tile_get_tile_mode(3))
	e.set("3/shape_offset", Vector2(5, 6))
	print("shape_offset without shapes = ", e.tile_get_shape_count(3), " ", e.tile_get_shape_transform(3, 0).origin)
	var counts = []
	for mode in [TileSet.SINGLE_TILE, TileSet.AUTO_TILE, TileSet.ATLAS_TILE]:
		var m = TileSet.new()
		m.create_tile(0)
		m.tile_set_tile_mode(0, mode)
		var n = 0
		for p in m.get_property_list():
			if p.name.begins_with("0/"):
				n += 1
		counts.append(n)
	print("entries per mode = ", counts)
	var pf = PolygonPathFinder.new()
	pf.setup(PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10)]), PoolIntArray([0, 1, 1, 2, 2, 3, 3, 0]))
	print("a square = ", pf.is_point_inside(Vector2(5, 5)), " ", pf.is_point_inside(Vector2(50, 5)), " closest ", pf.get_closest_point(Vector2(5, 4)), " path ", pf.find_path(Vector2(2, 2), Vector2(8, 8)))
	print("intersections = ", pf.get_intersections(Vector2(-5, 5), Vector2(15, 5)))
	pf.set_point_penalty(9, 1)
	print("penalty 9 = ", pf.get_point_penalty(9))
	var data = pf._get_data()
	print("stored segments = ", data.segments)
	var pf2 = PolygonPathFinder.new()
	pf2._set_data(data)
	print("loaded = ", pf2.is_point_inside(Vector2(5, 5)), " ", pf2._get_data().segments == data.segments)
	var empty = PolygonPathFinder.new()
	print("without edges = ", empty.is_point_inside(Vector2()), " path ", empty.find_path(Vector2(1, 1), Vector2(2, 2)))
	pf.setup(PoolVector2Array([Vector2(0, 0), Vector2(1, 0)]), PoolIntArray([0, 1, 0]))
	print("odd connections = ", pf.is_point_inside(Vector2(5, 5)))
	var tm = TileMap.new()
	tm.set("format", 1.0)
	var f1 = tm.get("format")
	tm.set("format", 0)
	tm.set("tile_data", [0, 1, 65536, 2])
	print("tile map format = ", f1, " loaded ", tm.get_used_cells().size(), " format after ", tm.get("format"))
	tm._set_old_cell_size(16)
	tm._set_old_cell_size(0)
	print("old cell size = ", tm.cell_size)
	tm.free()
