extends TileMap

# One line a row, one character a cell: "#" ground, "=" a ledge a player
# jumps up through and lands on, " " nothing. The level is 60 cells wide
# (960 pixels, the camera's limit_right) and 15 high.
const ROWS = [
	"",
	"",
	"",
	"",
	"",
	"",
	"",
	"",
	"",
	"",
	"    ===         ====               ===                     ",
	"",
	"                        ###                                ",
	"",
	"############################################################",
]

func _ready():
	var ground = tile_set.find_tile_by_name("ground")
	var ledge = tile_set.find_tile_by_name("ledge")
	for y in range(ROWS.size()):
		for x in range(ROWS[y].length()):
			if ROWS[y][x] == "#":
				set_cell(x, y, ground)
			elif ROWS[y][x] == "=":
				set_cell(x, y, ledge)
