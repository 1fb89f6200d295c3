extends Node

# Menu items as a script adds, edits, toggles and stores them, with bad
# indices, shortcut items and the stored array of ten values an item.
func _ready():
	var m = PopupMenu.new()
	add_child(m)
	m.add_item("a")
	m.add_check_item("b", 5)
	m.add_radio_check_item("c", 7, KEY_C)
	m.add_separator()
	m.add_separator("label")
	m.add_submenu_item("sub", "Child", 9)
	for i in range(m.get_item_count()):
		print("item ", i, " [", m.get_item_text(i), "] id ", m.get_item_id(i), " check ", m.is_item_checkable(i), " radio ", m.is_item_radio_checkable(i), " sep ", m.is_item_separator(i), " acc ", m.get_item_accelerator(i), " sub [", m.get_item_submenu(i), "]")
	print("index of ids ", m.get_item_index(7), " ", m.get_item_index(-1), " ", m.get_item_index(42))
	m.toggle_item_checked(1)
	m.toggle_item_multistate(0)
	m.set_item_as_checkable(2, false)
	m.set_item_as_radio_checkable(0, true)
	print("edits ", m.is_item_checked(1), " ", m.is_item_checkable(2), " ", m.is_item_radio_checkable(0), " ", m.is_item_checkable(0))
	print("bad ", m.get_item_text(9), "|", m.get_item_id(9), "|", m.is_item_checked(-1), "|", m.get_item_metadata(9), "|", m.get_item_shortcut(9), "|", m.get_item_icon(9))
	m.set_item_metadata(0, {"k": 1})
	m.set_item_disabled(1, true)
	m.set_item_tooltip(1, "tip")
	print("stored ", m.get("items"))
	var n = PopupMenu.new()
	n.set("items", [1, 2, 3])
	print("stored bad size ", n.get_item_count())
	n.set("items", ["x", null, 2, true, true, 3, 65, 8, "S", false, "y", Reference.new(), 1, false, false, -1, 0, null, "", true])
	print("restored ", n.get_item_count(), " ", n.is_item_radio_checkable(0), " ", n.is_item_checked(0), " ", n.is_item_disabled(0), " ", n.get_item_id(0), " ", n.get_item_accelerator(0), " ", n.get_item_metadata(0), " ", n.get_item_submenu(0), " ", n.is_item_checkable(1), " ", n.is_item_radio_checkable(1), " ", n.is_item_separator(1), " [", n.get_item_tooltip(0), "]")
	n.add_shortcut(null)
	var sc = ShortCut.new()
	var key = InputEventKey.new()
	key.scancode = KEY_S
	key.control = true
	sc.shortcut = key
	n.add_radio_check_shortcut(sc, 4)
	print("shortcut item [", n.get_item_text(3 - 1), "] ", n.get_item_count(), " ", n.is_item_radio_checkable(2), " ", n.get_item_shortcut(2) == sc, " ", n.get_item_id(2))
	n.set_item_shortcut(2, null)
	print("shortcut removed ", n.get_item_shortcut(2))
	n.remove_item(0)
	print("removed ", n.get_item_count(), " ", n.get_item_id(0))
	n.clear()
	print("cleared ", n.get_item_count())
	print("defaults ", m.hide_on_item_selection, " ", m.hide_on_checkable_item_selection, " ", m.hide_on_state_item_selection, " ", m.submenu_popup_delay, " ", m.is_hide_on_window_lose_focus(), " ", m.focus_mode)
	m.submenu_popup_delay = 0
	var d0 = m.submenu_popup_delay
	m.submenu_popup_delay = -2
	print("delay ", d0, " ", m.submenu_popup_delay)
	n.free()
