extends Node

# A text editor clicked, dragged and scrolled with the mouse as a player does.
# The script quits the tree itself.
var te
var frame = 0
var seen = []
var font
var m
var top
var row_h

func _bp(row): seen.append(["breakpoint_toggled", row])
func _sym(word, row, col): seen.append(["symbol_lookup", word, row, col])

func _at(row, col):
	var line = te.get_line(row)
	var x = m + font.get_string_size(line.substr(0, col)).x + 1
	return Vector2(x, top + row * row_h + row_h / 2)

func _button(index, pos, pressed = true, dbl = false, shift = false, ctrl = false, factor = 1.0):
	var ev = InputEventMouseButton.new()
	ev.button_index = index
	ev.pressed = pressed
	ev.position = pos
	ev.doubleclick = dbl
	ev.shift = shift
	ev.control = ctrl
	ev.factor = factor
	_move(pos)
	te._gui_input(ev)

# The window's pixels need not be the viewport's: the pointer is placed
# through the window-to-viewport scale, measured once.
var scale = Vector2()

func _move(pos):
	if scale == Vector2():
		var probe = InputEventMouseMotion.new()
		probe.position = Vector2(100, 100)
		probe.global_position = Vector2(100, 100)
		Input.parse_input_event(probe)
		scale = get_viewport().get_mouse_position() / 100
	var ev = InputEventMouseMotion.new()
	ev.position = pos / scale
	ev.global_position = pos / scale
	Input.parse_input_event(ev)

func _click(pos, dbl = false, shift = false):
	_button(BUTTON_LEFT, pos, true, dbl, shift)
	_button(BUTTON_LEFT, pos, false)

func _sel():
	if not te.is_selection_active():
		return "none, caret " + str([te.cursor_get_line(), te.cursor_get_column()])
	return str([te.get_selection_from_line(), te.get_selection_from_column(), te.get_selection_to_line(), te.get_selection_to_column()]) + " [" + te.get_selection_text().replace("\n", "|") + "] caret " + str([te.cursor_get_line(), te.cursor_get_column()])

func _bar(kind):
	for c in te.get_children():
		if c.is_class(kind):
			return c.value
	return null

func _ready():
	te = TextEdit.new()
	te.rect_size = Vector2(400, 200)
	add_child(te)
	font = te.get_font("font")
	m = int(te.get_stylebox("normal").get_margin(MARGIN_LEFT))
	top = te.get_stylebox("normal").get_margin(MARGIN_TOP)
	row_h = font.get_height() + te.get_constant("line_spacing")
	te.connect("breakpoint_toggled", self, "_bp")
	te.connect("symbol_lookup", self, "_sym")

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	te.text = "foo_bar baz\na += b\nfoo.bar  qux\nlast line"
	te.deselect()
	_click(_at(0, 2))
	_click(_at(0, 6), false, true)
	print("shift-click forward = ", _sel())
	_click(_at(0, 0), false, true)
	print("shift-click before the anchor = ", _sel())
	_click(_at(0, 2), false, true)
	print("shift-click back on the anchor = ", _sel())
	_click(_at(0, 1))
	print("plain click = ", _sel())
	for case in [[0, 2, "word with an underscore"], [1, 3, "plus and equals"], [2, 3, "the dot"], [1, 1, "space on an unselected line"], [2, 8, "spaces after a word"]]:
		te.deselect()
		_click(_at(case[0], case[1]))
		_button(BUTTON_LEFT, _at(case[0], case[1]), true, true)
		_button(BUTTON_LEFT, _at(case[0], case[1]), false)
		print("double click on ", case[2], " = ", _sel())
	te.deselect()
	_click(_at(1, 2))
	_button(BUTTON_LEFT, _at(1, 2), true, true)
	_button(BUTTON_LEFT, _at(1, 2), false)
	_click(_at(1, 2))
	print("triple click = ", _sel())
	te.select(0, 0, 0, 7)
	_button(BUTTON_RIGHT, _at(0, 3))
	_button(BUTTON_RIGHT, _at(0, 3), false)
	print("right click inside the selection = ", _sel())
	_button(BUTTON_RIGHT, _at(2, 2))
	_button(BUTTON_RIGHT, _at(2, 2), false)
	print("right click outside the selection = ", _sel())
	te.caret_moving_by_right_click = false
	te.select(0, 0, 0, 7)
	_button(BUTTON_RIGHT, _at(2, 2))
	_button(BUTTON_RIGHT, _at(2, 2), false)
	print("right click, not moving the caret = ", _sel())
	te.get_menu().hide()
	te.deselect()
	print("cursor shape over the text = ", te.get_cursor_shape(_at(0, 1)))
	te.breakpoint_gutter = true
	frame = 0
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	te.cursor_set_line(0)
	te.cursor_set_column(0)
	_click(Vector2(m + 1, top + 2 * row_h + row_h / 2))
	print("click in the breakpoint gutter = ", seen, " ", te.get_breakpoints(), " caret ", [te.cursor_get_line(), te.cursor_get_column()])
	print("cursor shape over the breakpoint gutter = ", te.get_cursor_shape(Vector2(m + 1, top + row_h / 2)))
	_click(Vector2(m + 1, top + 2 * row_h + row_h / 2))
	print("second click in the gutter = ", seen, " ", te.get_breakpoints())
	te.breakpoint_gutter = false
	seen.clear()
	var lines = []
	for i in 100:
		lines.append("line %d with a long tail of words that runs well past the right edge of the box, and then goes on for a good while longer than that" % i)
	te.text = PoolStringArray(lines).join("\n")
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	_button(BUTTON_WHEEL_DOWN, _at(0, 1))
	print("wheel down = ", _bar("VScrollBar"))
	_button(BUTTON_WHEEL_DOWN, _at(0, 1), true, false, false, false, 2.0)
	print("wheel down, factor 2 = ", _bar("VScrollBar"))
	_button(BUTTON_WHEEL_UP, _at(0, 1))
	print("wheel up = ", _bar("VScrollBar"))
	_button(BUTTON_WHEEL_DOWN, _at(0, 1), true, false, false, true)
	print("wheel down with ctrl = ", _bar("VScrollBar"))
	_button(BUTTON_WHEEL_DOWN, _at(0, 1), true, false, true)
	print("shift wheel down = ", _bar("VScrollBar"), " ", _bar("HScrollBar"))
	_button(BUTTON_WHEEL_RIGHT, _at(0, 1))
	print("wheel right = ", _bar("HScrollBar"))
	_button(BUTTON_WHEEL_LEFT, _at(0, 1), true, false, true)
	print("wheel left with shift = ", _bar("HScrollBar"))
	_button(BUTTON_WHEEL_UP, _at(0, 1), true, false, true)
	print("shift wheel up = ", _bar("HScrollBar"))
	var pan = InputEventPanGesture.new()
	pan.delta = Vector2(0.5, 2)
	te._gui_input(pan)
	print("pan down = ", _bar("VScrollBar"), " ", _bar("HScrollBar"))
	pan.delta = Vector2(0, -1)
	te._gui_input(pan)
	print("pan up = ", _bar("VScrollBar"))
	get_tree().quit()
