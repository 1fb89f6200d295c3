extends Node

# Popup menus driven by actions and shortcuts, and tab bars edited by a
# script.
var events = []

func _focused(i): events.append(["focused", i])
func _id(i): events.append(["id", i])
func _index(i): events.append(["index", i])
func _tab_changed(i): events.append(["tab_changed", i])

func _action(control, name):
	var ev = InputEventAction.new()
	ev.action = name
	ev.pressed = true
	control._gui_input(ev)

func _ready():
	var menu = PopupMenu.new()
	add_child(menu)
	menu.add_separator()
	menu.add_item("One", 7)
	menu.add_item("Two")
	menu.add_item("Off", 9)
	menu.set_item_disabled(3, true)
	menu.connect("id_focused", self, "_focused")
	menu.connect("id_pressed", self, "_id")
	menu.connect("index_pressed", self, "_index")
	menu.popup()
	_action(menu, "ui_down")
	_action(menu, "ui_down")
	_action(menu, "ui_down")
	print("down through the items = ", events)
	events.clear()
	var fresh = PopupMenu.new()
	add_child(fresh)
	fresh.add_item("A")
	fresh.add_item("B")
	fresh.connect("id_focused", self, "_focused")
	fresh.popup()
	_action(fresh, "ui_up")
	print("up with nothing highlighted = ", events)
	events.clear()
	var tabs = Tabs.new()
	add_child(tabs)
	var font_h = tabs.get_font("font").get_height()
	print("empty tab bar = ", tabs.get_minimum_size().x, " ", tabs.current_tab, " ", tabs.get_tab_count())
	tabs.current_tab = 0
	tabs.current_tab = 2
	tabs.connect("tab_changed", self, "_tab_changed")
	for t in ["A", "B", "C", "D"]:
		tabs.add_tab(t)
	print("tabs added = ", tabs.get_minimum_size().x, " ", tabs.current_tab, " ", events)
	tabs.current_tab = 2
	tabs.move_tab(0, 2)
	var titles = []
	for i in tabs.get_tab_count():
		titles.append(tabs.get_tab_title(i))
	print("move_tab(0, 2) = ", titles, " ", tabs.current_tab)
	events.clear()
	tabs.remove_tab(2)
	print("current tab removed = ", tabs.current_tab, " ", events)
	tabs.current_tab = 0
	tabs.remove_tab(0)
	print("first tab removed while current = ", tabs.current_tab)
	while tabs.get_tab_count() > 0:
		tabs.remove_tab(0)
	print("last tab removed = ", tabs.current_tab)
