extends Node

# Text editors given key presses as a game's player types them.
var te

func _key(scancode, ctrl = false, shift = false, unicode = 0, echo = false):
	var ev = InputEventKey.new()
	ev.pressed = true
	ev.scancode = scancode
	ev.control = ctrl
	ev.shift = shift
	ev.unicode = unicode
	ev.echo = echo
	te._gui_input(ev)

func _type(text):
	for c in text:
		var code = c.to_utf8()[0]
		_key(code, false, false, code)

func _ready():
	te = TextEdit.new()
	add_child(te)
	te.grab_focus()
	for case in [["foo bar", "foo "], ["foo  ", "foo"], ["a = ", "a "], ["x.y", "x."]]:
		te.text = case[0]
		te.cursor_set_column(99)
		_key(KEY_BACKSPACE, true)
		print("word backspace on [", case[0], "] = [", te.text, "] ", te.text == case[1])
	te.text = "    text"
	te.cursor_set_column(8)
	var cols = []
	for i in 3:
		_key(KEY_HOME)
		cols.append(te.cursor_get_column())
	print("home = ", cols)
	te.text = "ab"
	te.cursor_set_column(2)
	_type("cd")
	print("typing at the end = ", te.text)
	_key(101, false, false, 101, true)
	print("an echo types again = ", te.text)
	te.text = "hello world"
	te.select(0, 0, 0, 5)
	_type("a")
	print("typing over a selection = ", te.text)
	te.undo()
	print("one undo brings it back = ", te.text)
	te.text = "copy me"
	te.select_all()
	_key(KEY_INSERT, true)
	te.deselect()
	te.cursor_set_column(7)
	_key(KEY_INSERT, false, true)
	print("ctrl+insert copies and shift+insert pastes = ", te.text)
	te.readonly = true
	_type("z")
	print("read only = ", te.text)
