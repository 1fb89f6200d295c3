extends Navigation2D

# One line a row, one character a cell: "#" a wall, "." the floor.
const ROWS = [
	"##########",
	"#........#",
	"#..##....#",
	"#........#",
	"##########",
]

func _ready():
	draw_level()
	print("Navigation: from cell (1, 1) to cell (6, 3): ", get_simple_path(centre(Vector2(1, 1)), centre(Vector2(6, 3))))
	print("Navigation: the walkable point nearest (60, 36), inside the pillar: ", get_closest_point(Vector2(60, 36)))
	# The same square given clockwise: a cell's centre, on the square's
	# diagonal, counts as outside, and the path starts half a cell off.
	var clockwise = NavigationPolygon.new()
	clockwise.vertices = PoolVector2Array([Vector2(0, 0), Vector2(16, 0), Vector2(16, 16), Vector2(0, 16)])
	clockwise.add_polygon(PoolIntArray([0, 1, 2, 3]))
	$Map.tile_set.tile_set_navigation_polygon($Map.tile_set.find_tile_by_name("floor"), clockwise)
	$Map.clear()
	draw_level()
	print("Navigation: with the square clockwise: ", get_simple_path(centre(Vector2(1, 1)), centre(Vector2(6, 3))))
	get_tree().quit()

func draw_level():
	var floor_tile = $Map.tile_set.find_tile_by_name("floor")
	var wall_tile = $Map.tile_set.find_tile_by_name("wall")
	for y in range(ROWS.size()):
		for x in range(ROWS[y].length()):
			$Map.set_cell(x, y, wall_tile if ROWS[y][x] == "#" else floor_tile)
	# The map hands its cells' polygons to the Navigation2D when it next
	# updates, at the end of the frame: update it now to ask at once.
	$Map.update_dirty_quadrants()

# The middle of a cell, in the level's coordinates.
func centre(cell):
	return $Map.map_to_world(cell) + $Map.cell_size / 2
