extends Node

# Grid containers as a script fills them: cells, minimum sizes and how
# expanding columns share the width.
var grids = []

func cell(grid, min_size, h = Control.SIZE_FILL, v = Control.SIZE_FILL):
	var c = Control.new()
	c.rect_min_size = min_size
	c.size_flags_horizontal = h
	c.size_flags_vertical = v
	grid.add_child(c)
	return c

func grid(columns, size = Vector2()):
	var g = GridContainer.new()
	g.columns = columns
	add_child(g)
	g.rect_size = size
	grids.append(g)
	return g

func places(g):
	var out = []
	for c in g.get_children():
		if c is Control:
			out.append(Rect2(c.rect_position, c.rect_size))
	return out

func _ready():
	var g0 = grid(1)
	print("defaults = ", g0.columns, " filter ", g0.mouse_filter, " minimum ", g0.get_combined_minimum_size())
	g0.columns = 0
	print("columns 0 = ", g0.columns)
	g0.columns = 2000
	print("columns 2000 = ", g0.columns)
	var g1 = grid(5)
	cell(g1, Vector2(10, 10))
	cell(g1, Vector2(20, 5))
	cell(g1, Vector2(30, 8))
	print("three children in five columns = ", g1.get_combined_minimum_size())
	var g2 = grid(2)
	for i in 5:
		cell(g2, Vector2(10 + i, 10 + i))
	print("five children in two columns = ", g2.get_combined_minimum_size())
	var g3 = grid(2)
	cell(g3, Vector2(10.7, 5))
	var hidden = cell(g3, Vector2(99, 99))
	hidden.hide()
	g3.add_child(Node2D.new())
	cell(g3, Vector2(20, 6))
	cell(g3, Vector2(7, 30))
	print("hidden and plain children take no cell = ", g3.get_combined_minimum_size())
	var g4 = grid(2, Vector2(150, 10))
	g4.add_constant_override("hseparation", 0)
	cell(g4, Vector2(100, 10), Control.SIZE_EXPAND_FILL)
	cell(g4, Vector2(10, 10), Control.SIZE_EXPAND_FILL)
	var g5 = grid(2, Vector2(100, 10))
	g5.add_constant_override("hseparation", 0)
	cell(g5, Vector2(80, 10), Control.SIZE_EXPAND_FILL)
	cell(g5, Vector2(80, 10), Control.SIZE_EXPAND_FILL)
	var g6 = grid(3, Vector2(121, 10))
	g6.add_constant_override("hseparation", 0)
	cell(g6, Vector2(20, 10))
	cell(g6, Vector2(10, 10), Control.SIZE_EXPAND_FILL)
	cell(g6, Vector2(10, 10), Control.SIZE_EXPAND_FILL)
	var g7 = grid(2, Vector2(100, 100))
	cell(g7, Vector2(10, 10), Control.SIZE_FILL, Control.SIZE_EXPAND_FILL)
	cell(g7, Vector2(30, 20), Control.SIZE_SHRINK_CENTER, Control.SIZE_SHRINK_CENTER)
	cell(g7, Vector2(10, 10))
	print("separations = ", g7.get_constant("hseparation"), " ", g7.get_constant("vseparation"))
	g1.add_constant_override("hseparation", 10)
	print("a new separation = ", g1.get_combined_minimum_size())
	call_deferred("sorted")

func sorted():
	print("three children in five columns placed = ", places(grids[1]))
	print("five children in two columns placed = ", places(grids[2]))
	print("hidden child skipped = ", places(grids[3]))
	print("minimum 100 and 10 share 150 = ", places(grids[4]))
	print("minimum 80 and 80 share 100 = ", places(grids[5]))
	print("101 shared by two = ", places(grids[6]))
	print("an expanding row = ", places(grids[7]))
