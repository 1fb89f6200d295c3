extends Node

# Rich text laid out, scrolled and clicked as a game shows and a player uses it.
# The script quits the tree itself.
var rtl
var frame = 0
var seen = []
var font
var style
# The window's pixels need not be the viewport's: the pointer is placed
# through the window-to-viewport scale, measured once.
var pointer_scale = Vector2()

func _sig(meta, name): seen.append([name, meta])

func _pointer(local):
	if pointer_scale == Vector2():
		var probe = InputEventMouseMotion.new()
		probe.position = Vector2(100, 100)
		probe.global_position = Vector2(100, 100)
		Input.parse_input_event(probe)
		pointer_scale = get_viewport().get_mouse_position() / 100
	var ev = InputEventMouseMotion.new()
	ev.position = (rtl.rect_global_position + local) / pointer_scale
	ev.global_position = ev.position
	Input.parse_input_event(ev)

func _button(local, index = BUTTON_LEFT, pressed = true):
	var ev = InputEventMouseButton.new()
	ev.button_index = index
	ev.pressed = pressed
	ev.position = local
	rtl._gui_input(ev)

func _motion(local):
	_pointer(local)
	var ev = InputEventMouseMotion.new()
	ev.position = local
	rtl._gui_input(ev)

# A point on the first row, x pixels into the text.
func _on_row(x, row = 0):
	return Vector2(style.get_margin(MARGIN_LEFT) + x, style.get_margin(MARGIN_TOP) + row * font.get_height() + font.get_height() / 2)

func _height(text):
	rtl.text = text
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	return rtl.get_content_height()

func _ready():
	rtl = RichTextLabel.new()
	rtl.rect_size = Vector2(400, 300)
	add_child(rtl)
	font = rtl.get_font("normal_font")
	style = rtl.get_stylebox("normal")
	for s in ["meta_clicked", "meta_hover_started", "meta_hover_ended"]:
		rtl.connect(s, self, "_sig", [s])
	print("no lines = ", rtl.get_content_height())

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	var one = yield(_height("a"), "completed")
	var two = yield(_height("a\nb"), "completed")
	var gap = yield(_height("a\n\nb"), "completed")
	print("an empty line is as tall as a text line = ", gap - two == two - one, " ", one > int(style.get_minimum_size().y))
	var w = font.get_string_size("aaaa ").x
	rtl.rect_size.x = int(w * 1.6) + style.get_minimum_size().x
	var wrapped = yield(_height("aaaa bbbb"), "completed")
	print("two words in a width for one = ", wrapped == two, " ", rtl.get_visible_line_count())
	var long_word = yield(_height("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), "completed")
	var rows = rtl.get_visible_line_count()
	print("a word wider than the width = ", rows > 1, " ", long_word == one + (two - one) * (rows - 1))
	rtl.rect_size.x = 400
	rtl.bbcode_enabled = true
	rtl.bbcode_text = "[url=first]link[/url][url=second]next[/url] tail"
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	var link_w = font.get_string_size("link").x
	seen.clear()
	_button(_on_row(2))
	_button(_on_row(2), BUTTON_LEFT, false)
	print("click on a link = ", seen)
	seen.clear()
	_motion(_on_row(2))
	_motion(_on_row(link_w + 3))
	_motion(_on_row(link_w * 2 + 30))
	print("hover from one link straight onto the next, then off = ", seen)
	seen.clear()
	rtl.bbcode_text = "[url=only]link[/url]"
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	_button(_on_row(link_w + 30))
	_button(_on_row(link_w + 30), BUTTON_LEFT, false)
	print("release right of a link's row = ", seen, " cursor ", rtl.get_cursor_shape(_on_row(link_w + 30)))
	rtl.bbcode_enabled = false
	var lines = []
	for i in 40:
		lines.append("line %d" % i)
	rtl.text = PoolStringArray(lines).join("\n")
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	var bar = rtl.get_v_scroll()
	print("long text shows the bar = ", bar.visible)
	_button(_on_row(2), BUTTON_WHEEL_DOWN)
	print("wheel notch, the bar in whole pixels = ", bar.value == round(bar.page * 0.0625))
	rtl.scroll_active = false
	var before = bar.value
	_button(_on_row(2), BUTTON_WHEEL_DOWN)
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("scrolling off = ", bar.value == before, " ", bar.visible)
	rtl.scroll_active = true
	rtl.text = "a\nb\nc"
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	var h = rtl.get_content_height()
	rtl.rect_size.y = h
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	var at_fit = bar.visible
	rtl.rect_size.y = h - 1
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("content as tall as the label, then one pixel taller = ", at_fit, " ", bar.visible)
	rtl.hide()
	rtl = RichTextLabel.new()
	rtl.rect_size = Vector2(400, 100)
	rtl.scroll_following = true
	add_child(rtl)
	bar = rtl.get_v_scroll()
	for i in 30:
		rtl.add_text("more %d" % i)
		rtl.newline()
		yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("following appended text = ", bar.value > 0, " ", bar.value == bar.max_value - bar.page)
	bar.value = 0
	for i in 3:
		rtl.add_text("later %d" % i)
		rtl.newline()
		yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("appending after scrolling up = ", bar.value)
	rtl.hide()
	print("visible rows while hidden = ", rtl.get_visible_line_count())
	var value_before = bar.value
	rtl.scroll_to_line(-1)
	rtl.scroll_to_line(rtl.get_line_count())
	print("scrolling to lines that are not there = ", bar.value == value_before)
	get_tree().quit()
