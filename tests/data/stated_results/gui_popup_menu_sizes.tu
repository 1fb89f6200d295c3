extends Node

# Popup menu minimum sizes from their items and the theme.
func _ready():
	var menu = PopupMenu.new()
	add_child(menu)
	var panel = menu.get_stylebox("panel").get_minimum_size()
	print("an empty menu = ", menu.get_minimum_size() == panel)
	menu.add_item("One")
	menu.add_item("Two")
	var fh = menu.get_font("font").get_height()
	var vsep = menu.get_constant("vseparation")
	print("two items = ", menu.get_minimum_size().y == panel.y + fh + fh + vsep)
	var wide = PopupMenu.new()
	add_child(wide)
	wide.add_item("A", 1, KEY_A | KEY_MASK_CTRL)
	var one = wide.get_minimum_size().x
	wide.add_item("B", 2, KEY_B | KEY_MASK_CTRL)
	print("the accelerator column is added once = ", wide.get_minimum_size().x == one)
