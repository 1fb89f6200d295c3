extends Node

# What Space, Enter, the pad's buttons and action events do to a tree's
# cursor cell in each selection mode, sent through the input as a game's
# player sends them: held keys repeat, buttons are let go.
# The script quits the tree itself.
var tree
var a
var frame = 0
var seen = []

func _activated(): seen.append("activated")
func _cell(): seen.append("cell")
func _item(): seen.append("item")
func _multi(item, col, sel): seen.append(["multi", item.get_text(0), sel])

func _key(code, unicode = 0, echo = false, pressed = true):
	var ev = InputEventKey.new()
	ev.scancode = code
	ev.unicode = unicode
	ev.echo = echo
	ev.pressed = pressed
	return ev

func _pad(button, pressed = true):
	var ev = InputEventJoypadButton.new()
	ev.button_index = button
	ev.pressed = pressed
	ev.pressure = 1.0 if pressed else 0.0
	return ev

func _action(name):
	var ev = InputEventAction.new()
	ev.action = name
	ev.pressed = true
	return ev

func _ready():
	tree = Tree.new()
	tree.rect_size = Vector2(300, 200)
	tree.hide_root = true
	add_child(tree)
	var root = tree.create_item()
	a = tree.create_item(root)
	a.set_text(0, "a")
	var b = tree.create_item(root)
	b.set_text(0, "b")
	var c = tree.create_item(root)
	c.set_text(0, "c")
	tree.connect("item_activated", self, "_activated")
	tree.connect("cell_selected", self, "_cell")
	tree.connect("item_selected", self, "_item")
	tree.connect("multi_selected", self, "_multi")
	tree.grab_focus()

# Each case starts with the cursor on a, nothing else selected, and sends
# its events one after the other; the line tells the signals, whether a is
# selected, where the cursor is and whether the line editor opened.
func _case(mode, what, events, editable = false):
	# Single selection puts the cursor on a; in multi mode a is then let go.
	tree.select_mode = Tree.SELECT_SINGLE
	a.select(0)
	tree.select_mode = mode
	if mode == Tree.SELECT_MULTI:
		a.deselect(0)
	a.set_editable(0, editable)
	# A key without a character ends what an earlier case typed.
	Input.parse_input_event(_key(KEY_ESCAPE))
	Input.parse_input_event(_key(KEY_ESCAPE, 0, false, false))
	seen.clear()
	for ev in events:
		Input.parse_input_event(ev)
	var cursor = tree.get_selected()
	var editing = false
	for child in tree.get_children():
		if child is LineEdit and child.visible:
			editing = true
			child.hide()
	tree.grab_focus()
	print(["single", "row", "multi"][mode], " ", what, " = ", seen, " ", a.is_selected(0), " ", cursor.get_text(0) if cursor else "none", " ", "editing" if editing else "not editing")

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	for mode in [Tree.SELECT_SINGLE, Tree.SELECT_ROW, Tree.SELECT_MULTI]:
		_case(mode, "Space", [_key(KEY_SPACE, 32), _key(KEY_SPACE, 0, false, false)])
		_case(mode, "Space held", [_key(KEY_SPACE, 32), _key(KEY_SPACE, 32, true), _key(KEY_SPACE, 32, true), _key(KEY_SPACE, 0, false, false)])
		_case(mode, "Enter", [_key(KEY_ENTER), _key(KEY_ENTER, 0, false, false)])
		_case(mode, "pad button 0", [_pad(JOY_BUTTON_0), _pad(JOY_BUTTON_0, false)])
		_case(mode, "pad button 3", [_pad(JOY_BUTTON_3), _pad(JOY_BUTTON_3, false)])
		_case(mode, "pad button 3 twice", [_pad(JOY_BUTTON_3), _pad(JOY_BUTTON_3, false), _pad(JOY_BUTTON_3), _pad(JOY_BUTTON_3, false)])
		_case(mode, "ui_select action", [_action("ui_select")])
		_case(mode, "ui_accept action", [_action("ui_accept")])
		_case(mode, "Space on an editable cell", [_key(KEY_SPACE, 32), _key(KEY_SPACE, 0, false, false)], true)
		_case(mode, "pad button 3 on an editable cell", [_pad(JOY_BUTTON_3), _pad(JOY_BUTTON_3, false)], true)
		_case(mode, "Down held", [_key(KEY_DOWN), _key(KEY_DOWN, 0, true), _key(KEY_DOWN, 0, false, false)])
		# Space's character goes on to the search, which no row's text
		# starts with: the next Down looks for it and stays.
		_case(mode, "Space then Down", [_key(KEY_SPACE, 32), _key(KEY_SPACE, 0, false, false), _key(KEY_DOWN)])
		_case(mode, "Space without a character then Down", [_key(KEY_SPACE), _key(KEY_SPACE, 0, false, false), _key(KEY_DOWN)])
	get_tree().quit()
