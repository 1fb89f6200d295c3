extends TileMap

# One line a row, one character a cell: "#" a wall, "." the floor.
const ROWS = [
	"##########",
	"#........#",
	"#..##....#",
	"#........#",
	"##########",
]

func _ready():
	var floor_tile = tile_set.find_tile_by_name("floor")
	var wall_tile = tile_set.find_tile_by_name("wall")
	for y in range(ROWS.size()):
		for x in range(ROWS[y].length()):
			set_cell(x, y, wall_tile if ROWS[y][x] == "#" else floor_tile)
	var walls = get_used_cells_by_id(wall_tile).size()
	var floors = get_used_cells_by_id(floor_tile).size()
	print("Tiles: ", walls, " walls and ", floors, " floor cells; the cell under (56, 40) is ", get_cellv(world_to_map(Vector2(56, 40))))
