extends Node

# Items of a list as a script adds, selects, moves, sorts and stores them,
# in single and multiple selection, with bad indices and saved arrays.
func texts(l):
	var out = []
	for i in range(l.get_item_count()):
		out.append(l.get_item_text(i) + ("*" if l.is_selected(i) else ""))
	return out
func _ready():
	var l = ItemList.new()
	add_child(l)
	l.add_item("a")
	print("new item ", l.get_item_icon(0), " ", l.is_item_selectable(0), " ", l.is_item_disabled(0), " ", l.is_selected(0), " ", l.is_item_tooltip_enabled(0), " ", l.get_item_custom_fg_color(0), " ", l.get_item_custom_bg_color(0), " ", l.get_item_icon_modulate(0), " [", l.get_item_tooltip(0), "] ", l.get_item_metadata(0), " ", l.is_item_icon_transposed(0))
	l.set_item_icon_region(0, Rect2(1.7, -2.9, 16.9, 0))
	print("region ", l.get_item_icon_region(0))
	print("bad ", l.get_item_text(5), "|", l.get_item_icon(5), "|", l.get_item_icon_region(5), "|", l.get_item_icon_modulate(5), "|", l.is_item_selectable(5), "|", l.get_item_metadata(5), "|", l.get_item_custom_bg_color(5), "|", l.get_item_custom_fg_color(5), "|", l.is_item_tooltip_enabled(5), "|", l.is_selected(5))
	l.clear()
	for t in ["0", "1", "2", "3", "4", "5"]:
		l.add_item(t)
	l.set_item_disabled(3, true)
	l.select(3)
	print("disabled single ", texts(l))
	l.select_mode = ItemList.SELECT_MULTI
	l.select(3, false)
	l.select(2, false)
	l.select(5, false)
	print("multi ", texts(l), " ", l.get_selected_items())
	l.select(4)
	print("multi single ", texts(l))
	l.select(1, false)
	l.unselect(4)
	print("unselect multi ", texts(l))
	l.select_mode = ItemList.SELECT_SINGLE
	l.select(3, false)
	l.select(1)
	l.select_mode = ItemList.SELECT_MULTI
	l.select(3, false)
	l.select_mode = ItemList.SELECT_SINGLE
	print("single two ", l.get_selected_items(), " ", l.is_anything_selected())
	l.unselect(5)
	print("unselect single ", texts(l))
	l.unselect_all()
	print("unselect all ", l.is_anything_selected())
	l.select(0)
	l.move_item(0, 3)
	print("move sel ", texts(l))
	l.unselect_all()
	l.unselect_all()
	l.move_item(1, 5)
	l.move_item(1, 6)
	print("move none ", texts(l))
	l.select(5)
	l.remove_item(5)
	print("remove the last ", l.get_item_count())
	l.remove_item(7)
	var m = ItemList.new()
	for t in ["b", "B", "a", "c"]:
		m.add_item(t)
	m.select(0)
	m.sort_items_by_text()
	print("sort ", texts(m))
	m.set("items", [1, 2, 3, 4])
	print("items4 ", texts(m))
	m.set("items", ["a", null, true, 5, Reference.new(), 0])
	print("items ", texts(m), " ", m.is_item_disabled(0), " ", m.is_item_disabled(1), " ", m.get_item_icon(1), " ", m.get("items"))
	m.set_item_metadata(0, 7)
	m.clear()
	m.add_item("x", null, false)
	m.select(0)
	print("unselectable ", m.is_selected(0))
	m.set_item_selectable(0, true)
	m.select(0)
	m.set_item_selectable(0, false)
	m.set_item_disabled(0, true)
	print("stays ", m.is_selected(0), " ", m.fixed_icon_size, " ", m.icon_scale, " ", m.select_mode)
	m.add_icon_item(null)
	print("icon item [", m.get_item_text(1), "] ", m.is_item_selectable(1))
	m.free()
