extends Node

# Item lists laid out into rows and columns, as a script reads them back.
# The script quits the tree itself.
var list
var tall
var frame = 0
var bg

func _ready():
	list = ItemList.new()
	bg = list.get_stylebox("bg")
	var mw = int(list.get_v_scroll().get_combined_minimum_size().x)
	list.add_constant_override("hseparation", 4)
	list.rect_size = Vector2(320 + bg.get_minimum_size().x + mw, 300)
	list.max_columns = 0
	list.fixed_column_width = 96
	for i in 5:
		list.add_item("item %d" % i)
	add_child(list)
	list.set_max_text_lines(0)
	list.set_fixed_column_width(-1)
	list.set_max_columns(-1)
	print("refused settings kept = ", list.get_max_text_lines(), " ", list.get_fixed_column_width(), " ", list.get_max_columns())
	tall = ItemList.new()
	tall.auto_height = true
	for i in 3:
		tall.add_item("row %d" % i)
	add_child(tall)
	print("auto height before a draw = ", tall.get_minimum_size())

func _where(x, y):
	return list.get_item_at_position(Vector2(bg.get_margin(MARGIN_LEFT) + x, bg.get_margin(MARGIN_TOP) + y), true)

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	var row_h = _where(1, 1)
	print("first row = ", [_where(1, 1), _where(105, 1), _where(209, 1)])
	var second = []
	for y in range(1, 100):
		if _where(1, y) == 3:
			second.append(_where(1, y))
			second.append(_where(105, y))
			second.append(_where(209, y))
			break
	print("second row = ", second)
	print("between the cells = ", _where(101, 1))
	print("auto height after a draw = ", tall.get_minimum_size().y > 0, " ", tall.get_minimum_size().x)
	get_tree().quit()
