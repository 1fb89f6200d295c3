extends Node

# Option buttons: selection, removal, ids, the items array and what the
# popup's activation selects.
var selected = []

func _on_selected(i):
	selected.append(i)

func _ready():
	var ob = OptionButton.new()
	print("new option button = ", ob.get_selected(), " ", ob.get_selected_id(), " ", ob.get_selected_metadata(), " [", ob.text, "] ", ob.selected, " ", ob.items)
	ob.connect("item_selected", self, "_on_selected")
	ob.add_item("First", 5)
	print("first item selects itself = ", ob.get_selected(), " ", ob.text, " ", selected)
	ob.add_item("Second")
	print("a second item = ", ob.get_selected(), " ", ob.get_item_count(), " ", ob.get_item_id(1))
	ob.set_item_text(0, "Renamed")
	ob.select(0)
	print("selecting the selected item again = ", ob.text)
	ob.select(1)
	print("select = ", ob.get_selected(), " ", ob.text, " ", selected)
	ob.select(5)
	ob.selected = 9
	ob.selected = -4
	print("selected past the items = ", ob.get_selected())
	ob.remove_item(1)
	print("removing the selected item = ", ob.get_selected(), " ", ob.text, " ", ob.get_item_count())
	ob.clear()
	print("cleared = ", ob.get_selected(), " [", ob.text, "] ", ob.get_item_count())

	ob.add_item("A", 5)
	ob.add_item("B")
	add_child(ob)
	ob._selected(1)
	print("activated: default id, by index = ", ob.get_selected(), " ", selected)
	ob.clear()
	ob.add_item("A", 1)
	ob.add_item("B")
	ob._selected(1)
	print("activated: index 1 names an id = ", ob.get_selected(), " ", selected)
	ob._selected(7)
	print("activated: nothing = ", ob.get_selected())
	remove_child(ob)
	ob._selected(-1)
	print("outside the tree no signal = ", ob.get_selected(), " ", selected)

	ob.clear()
	var icon = ImageTexture.new()
	ob.add_icon_item(icon, "Iconic", 3)
	ob.add_separator()
	ob.add_item("Off", 8)
	ob.set_item_disabled(2, true)
	ob.set_item_metadata(2, {"k": 1})
	var items = ob.items
	print("items = ", items.size(), " ", items[0], " ", items[1] == icon, " ", [items[5], items[6], items[7], items[8], items[9]], " ", [items[10], items[11], items[12], items[13], items[14]])
	var copy = OptionButton.new()
	copy.items = items
	print("items copied = ", copy.get_item_count(), " ", copy.get_item_text(2), " ", copy.get_item_id(2), " ", copy.is_item_disabled(2), " ", copy.get_item_metadata(2), " ", copy.get_item_icon(0) == icon, " ", copy.get_selected(), " ", copy.text, " ", copy.icon)
	copy.items = [1, 2, 3]
	print("items not in fives = ", copy.get_item_count())
	print("id look-up = ", copy.get_item_index(8), " ", copy.get_item_index(99))
	copy.get_item_text(7)
	copy.free()
	ob.free()
