extends Node

# Popup menu items and tab containers as a script builds them.
var events = []

func _ready():
	var menu = PopupMenu.new()
	add_child(menu)
	menu.add_item("Plain")
	print("an item without an id = ", menu.get_item_id(0), " ", menu.get_item_index(-1))
	menu.add_separator()
	menu.add_separator("Tools")
	print("separators = [", menu.get_item_text(1), "] ", menu.get_item_id(1), " ", menu.get_item_text(2))
	menu.toggle_item_multistate(0)
	menu.add_radio_check_item("Radio")
	menu.set_item_as_checkable(3, true)
	print("a radio item made checkable = ", menu.is_item_radio_checkable(3), " ", menu.is_item_checkable(3))
	menu.clear()
	print("cleared = ", menu.get_item_count())
	var tabs = TabContainer.new()
	add_child(tabs)
	tabs.connect("tab_changed", self, "_on_tab", ["changed"])
	tabs.connect("tab_selected", self, "_on_tab", ["selected"])
	var first = Control.new()
	first.name = "First"
	tabs.add_child(first)
	var second = Control.new()
	second.name = "Second"
	tabs.add_child(second)
	var not_a_page = Node.new()
	tabs.add_child(not_a_page)
	print("pages = ", tabs.get_tab_count(), " ", tabs.current_tab, " ", first.visible, " ", second.visible, " ", events)
	events.clear()
	tabs.current_tab = 0
	print("the current tab again = ", events)
	tabs.set_tab_title(1, "Named")
	print("titles = ", tabs.get_tab_title(0), " ", tabs.get_tab_title(1))
	first.name = "Renamed"
	print("a page without a title follows renames = ", tabs.get_tab_title(0))

func _on_tab(p_tab, p_kind):
	events.append([p_kind, p_tab])
