extends Node

# Trees and item lists as a script builds and selects them, and item lists
# moved through by actions once they are laid out.
# The script quits the tree itself.
var list
var one
var frame = 0
var signals = []

func _sig(a = null, b = null, c = null, name = ""):
	signals.append(name)

func _cell(): signals.append("cell_selected")
func _item(): signals.append("item_selected")
func _multi(item, col, sel): signals.append(["multi", item.get_text(0), col, sel])
func _list_sel(i): signals.append(["item_selected", i])

func _action(control, name):
	var ev = InputEventAction.new()
	ev.action = name
	ev.pressed = true
	control._gui_input(ev)

func _ready():
	var tree = Tree.new()
	add_child(tree)
	var root = tree.create_item()
	var a = tree.create_item()
	a.set_text(0, "a")
	var first = tree.create_item(root, 0)
	first.set_text(0, "first")
	var last = tree.create_item(root, 99)
	last.set_text(0, "last")
	print("create order = ", root.get_children().get_text(0), " ", root.get_children().get_next().get_text(0), " ", root.get_children().get_next().get_next().get_text(0), " ", a.get_parent() == root, " ", tree.get_root() == root)
	tree.set_columns(0)
	tree.set_columns(3)
	print("columns = ", tree.columns, " ", tree.get_column_title(5), "|")
	tree.set_column_min_width(1, 0)
	tree.set_column_min_width(1, -4)
	tree.connect("cell_selected", self, "_cell")
	tree.connect("item_selected", self, "_item")
	a.select(0)
	first.select(0)
	print("single select = ", signals, " ", a.is_selected(0), " ", first.is_selected(0))
	signals.clear()
	first.select(0)
	print("selected again = ", signals)
	tree.select_mode = Tree.SELECT_ROW
	signals.clear()
	last.select(1)
	print("row select = ", signals, " ", last.is_selected(0), " ", last.is_selected(1), " ", last.is_selected(2), " ", tree.get_selected_column())
	tree.select_mode = Tree.SELECT_MULTI
	tree.connect("multi_selected", self, "_multi")
	signals.clear()
	a.select(0)
	a.select(2)
	print("multi select = ", signals)
	tree.set_columns(1)
	print("one column again = ", tree.columns, " ", tree.get_selected_column())
	var hidden_root = Tree.new()
	add_child(hidden_root)
	var r = hidden_root.create_item()
	hidden_root.hide_root = true
	r.select(0)
	print("next selected from the hidden root = ", hidden_root.get_next_selected(null) == r)

	list = ItemList.new()
	add_child(list)
	list.rect_size = Vector2(600, 400)
	list.max_columns = 3
	list.connect("item_selected", self, "_list_sel")
	for i in 10:
		list.add_item("item %d" % i)
	one = ItemList.new()
	add_child(one)
	one.rect_size = Vector2(100, 400)
	for t in ["apple", "banana", "bar"]:
		one.add_item(t)

func _process(_delta):
	frame += 1
	if frame != 3:
		return
	var moves = []
	for act in ["ui_up", "ui_down", "ui_left", "ui_right"]:
		list.select(4)
		_action(list, act)
		moves.append(list.get_selected_items()[0])
	list.select(5)
	_action(list, "ui_right")
	moves.append(list.get_selected_items()[0])
	print("three columns from 4 = ", moves)
	list.select(9)
	_action(list, "ui_down")
	print("no row below = ", list.get_selected_items())
	list.set_item_disabled(8, true)
	list.select(5)
	signals.clear()
	_action(list, "ui_down")
	print("onto a disabled item = ", list.get_selected_items(), " ", signals)
	_action(one, "ui_up")
	print("no current item, up = ", one.get_selected_items())
	_action(one, "ui_down")
	print("no current item, down = ", one.get_selected_items())
	get_tree().quit()
