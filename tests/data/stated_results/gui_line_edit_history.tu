extends Node

# A single-line field typed into, undone, redone, cut, pasted and cleared by
# key presses and its menu, and when it announces each change.
# The script quits the tree itself.
var ev = []
func _t(x):
	ev.append(x)
func key(f, code, uni = 0, ctrl = false, shift = false):
	var k = InputEventKey.new()
	k.scancode = code
	k.unicode = uni
	k.pressed = true
	k.control = ctrl
	k.shift = shift
	f._gui_input(k)
func _ready():
	var f = LineEdit.new()
	add_child(f)
	f.connect("text_changed", self, "_t")
	for ch in ["a", "b", "c"]:
		key(f, ch.ord_at(0), ch.ord_at(0))
	print("typed ", f.text, " ", var2str(ev).replace("\n", ""))
	ev.clear()
	var seen = []
	for i in range(4):
		f.menu_option(LineEdit.MENU_UNDO)
		seen.append(f.text)
	print("undo ", seen, " ", var2str(ev).replace("\n", ""))
	f.menu_option(LineEdit.MENU_REDO)
	print("redo ", f.text, " caret ", f.caret_position)
	key(f, KEY_X, "x".ord_at(0))
	f.menu_option(LineEdit.MENU_REDO)
	print("after x redo ", f.text)
	var g = LineEdit.new()
	add_child(g)
	g.text = "xyz"
	g.menu_option(LineEdit.MENU_UNDO)
	var u1 = g.text
	g.caret_position = 0
	key(g, KEY_D, "d".ord_at(0))
	g.menu_option(LineEdit.MENU_UNDO)
	print("set text undo ", u1, " ", g.text)
	var h = LineEdit.new()
	add_child(h)
	h.text = "hello"
	h.select(3, 1)
	var s1 = [h.get("selection")]
	h.select(-5, 100)
	h.menu_option(LineEdit.MENU_COPY)
	print("copy ", OS.clipboard)
	h.secret = true
	OS.clipboard = "keep"
	h.menu_option(LineEdit.MENU_CUT)
	print("secret cut ", OS.clipboard, " ", h.text)
	h.secret = false
	h.editable = false
	h.menu_option(LineEdit.MENU_CUT)
	h.menu_option(LineEdit.MENU_CLEAR)
	OS.clipboard = "zz"
	h.menu_option(LineEdit.MENU_PASTE)
	print("not editable ", h.text, " ", OS.clipboard)
	h.menu_option(LineEdit.MENU_COPY)
	print("not editable copy ", OS.clipboard)
	h.editable = true
	h.connect("text_changed", self, "_t")
	ev.clear()
	h.select(1, 3)
	h.menu_option(LineEdit.MENU_CUT)
	print("cut ", h.text, " ", OS.clipboard, " caret ", h.caret_position, " ev ", var2str(ev).replace("\n", ""))
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("cut deferred ev ", var2str(ev).replace("\n", ""))
	ev.clear()
	OS.clipboard = "one\ntwo"
	h.caret_position = 1
	h.menu_option(LineEdit.MENU_PASTE)
	print("paste ", h.text.c_escape(), " ", var2str(ev).replace("\n", ""))
	ev.clear()
	h.menu_option(LineEdit.MENU_CLEAR)
	print("clear ", h.text.c_escape(), " ", var2str(ev).replace("\n", ""))
	h.text = "abcdef"
	ev.clear()
	h.select(1, 3)
	key(h, KEY_Q, "Q".ord_at(0))
	print("type over ", h.text, " ", var2str(ev).replace("\n", ""))
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("type over later ", var2str(ev).replace("\n", ""))
	h.align = 4
	h.align = -1
	h.max_length = -1
	print("align ", h.align, " max ", h.max_length)
	h.max_length = 3
	h.text = "ab"
	key(h, KEY_C, "c".ord_at(0))
	ev.clear()
	key(h, KEY_D, "d".ord_at(0))
	print("full ", h.text, " ", var2str(ev).replace("\n", ""))
	h.max_length = 0
	h.text = "one two  three"
	h.caret_position = 14
	key(h, KEY_BACKSPACE, 0, true)
	print("ctrl bs ", h.text, " ", h.caret_position)
	h.caret_position = 0
	key(h, KEY_DELETE, 0, true)
	print("ctrl del ", h.text, " ", h.caret_position)
	h.text = "abcdef"
	h.caret_position = 3
	key(h, KEY_K, 0, true)
	print("ctrl k ", h.text, " ", h.caret_position)
	h.text = "abcdef"
	h.caret_position = 3
	key(h, KEY_U, 0, true)
	print("ctrl u ", h.text, " ", h.caret_position)
	h.text = "abc"
	h.caret_position = 1
	key(h, KEY_DELETE)
	print("del ", h.text, " ", h.caret_position)
	h.caret_position = 3
	key(h, KEY_DELETE)
	key(h, KEY_HOME)
	var home = h.caret_position
	key(h, KEY_END)
	print("home end ", home, " ", h.caret_position, " ", h.placeholder_alpha, " ", h.caret_blink_speed, " ", h.focus_mode, " ", h.get_menu().get_item_count())
	get_tree().quit()
