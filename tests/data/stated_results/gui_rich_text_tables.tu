extends Node

# Rich text tables as their rows and cells add up in the content height.
# The script quits the tree itself.
var rtl
var frame = 0

func _height(cells):
	rtl.clear()
	rtl.push_table(2)
	for c in cells:
		rtl.push_cell()
		rtl.add_text(c)
		rtl.pop()
	rtl.pop()
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	return rtl.get_content_height()

func _text_height(text):
	rtl.clear()
	rtl.add_text(text)
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	return rtl.get_content_height()

func _ready():
	rtl = RichTextLabel.new()
	rtl.rect_size = Vector2(400, 300)
	add_child(rtl)

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	var vsep = rtl.get_constant("table_vseparation")
	var one_row = yield(_height(["a"]), "completed")
	var two_rows = yield(_height(["a", "b", "c"]), "completed")
	var three_rows = yield(_height(["a", "b", "c", "d", "e"]), "completed")
	var line = (yield(_text_height("a\nb"), "completed")) - (yield(_text_height("a"), "completed"))
	print("each row of cells adds its height and a separation = ", two_rows - one_row == three_rows - two_rows, " ", two_rows - one_row > vsep)
	var tall_cell = yield(_height(["a\nb", "c"]), "completed")
	var short_cells = yield(_height(["a", "c"]), "completed")
	print("a two-line cell makes its row one line taller = ", tall_cell - short_cells == line)
	get_tree().quit()
