extends Node

# Scroll containers as a game fills and scrolls them; the bars settle when
# the container draws, so the cases run over frames.
# The script quits the tree itself.
var frame = 0
var small
var big
var wide
var fixed
var big_child
var wide_child
var fixed_child

func content(sc, min_size, h = Control.SIZE_FILL, v = Control.SIZE_FILL):
	var c = Control.new()
	c.rect_min_size = min_size
	c.size_flags_horizontal = h
	c.size_flags_vertical = v
	sc.add_child(c)
	return c

func container(size):
	var sc = ScrollContainer.new()
	add_child(sc)
	sc.rect_size = size
	return sc

func bars(sc):
	var h = sc.get_h_scrollbar()
	var v = sc.get_v_scrollbar()
	return "h " + str(h.visible) + " max " + str(h.max_value) + ", v " + str(v.visible) + " max " + str(v.max_value) + ", offset " + str(Vector2(sc.scroll_horizontal, sc.scroll_vertical))

func wheel(sc, button, factor = 1.0):
	var ev = InputEventMouseButton.new()
	ev.button_index = button
	ev.pressed = true
	ev.factor = factor
	sc._gui_input(ev)

var events = []

func note(what):
	events.append(what)

func press(sc, down):
	var ev = InputEventMouseButton.new()
	ev.button_index = BUTTON_LEFT
	ev.pressed = down
	sc._gui_input(ev)

func move(sc, relative):
	var ev = InputEventMouseMotion.new()
	ev.relative = relative
	sc._gui_input(ev)

func _ready():
	var fresh = ScrollContainer.new()
	print("fresh = ", fresh.scroll_horizontal_enabled, " ", fresh.scroll_vertical_enabled, " ", fresh.scroll_horizontal, " ", fresh.scroll_vertical, " dead zone ", fresh.scroll_deadzone, " clips ", fresh.rect_clip_content, " bars ", fresh.get_h_scrollbar().name, " ", fresh.get_v_scrollbar().name, " children ", fresh.get_child_count())
	fresh.free()
	small = container(Vector2(100, 100))
	content(small, Vector2(50, 50))
	big = container(Vector2(100, 100))
	big_child = content(big, Vector2(300, 200))
	wide = container(Vector2(100, 100))
	wide_child = content(wide, Vector2(300, 20), Control.SIZE_FILL, Control.SIZE_EXPAND_FILL)
	fixed = container(Vector2(100, 100))
	fixed.scroll_horizontal_enabled = false
	fixed_child = content(fixed, Vector2(150, 300), Control.SIZE_EXPAND_FILL)
	print("minimum sizes = ", small.get_combined_minimum_size(), " horizontal disabled ", fixed.get_combined_minimum_size().x)

func _process(_delta):
	frame += 1
	if frame == 3:
		print("content that fits = ", bars(small))
		print("content past both sides = ", bars(big))
		var hmin = big.get_h_scrollbar().get_combined_minimum_size()
		var vmin = big.get_v_scrollbar().get_combined_minimum_size()
		print("pages less the other bar = ", big.get_v_scrollbar().page == 100 - hmin.y, " ", big.get_h_scrollbar().page == 100 - vmin.x)
		print("a child expanding down while its bar is hidden = ", wide_child.rect_size.y == 100 - hmin.y, " x ", wide_child.rect_position.x, " ", bars(wide))
		print("horizontal scrolling disabled = ", fixed_child.rect_position.x, " width ", fixed_child.rect_size.x, " ", bars(fixed))
		big.scroll_vertical = 50
		big.scroll_horizontal = 1000
		print("scrolled = ", big.scroll_vertical, " ", big.scroll_horizontal == int(big.get_h_scrollbar().max_value - big.get_h_scrollbar().page))
	if frame == 5:
		print("content moved = ", big_child.rect_position.y, " ", big_child.rect_position.x == -big.scroll_horizontal)
		big.scroll_vertical = 0
		var page = big.get_v_scrollbar().page
		wheel(big, BUTTON_WHEEL_DOWN)
		print("wheel down = ", big.get_v_scrollbar().value == page / 8)
		wheel(big, BUTTON_WHEEL_DOWN, 2.0)
		print("wheel down with factor 2 = ", big.get_v_scrollbar().value == page / 8 * 3)
		wheel(big, BUTTON_WHEEL_UP)
		print("wheel up = ", big.get_v_scrollbar().value == page / 8 * 2)
		big.scroll_horizontal = 0
		var hpage = big.get_h_scrollbar().page
		wheel(big, BUTTON_WHEEL_RIGHT)
		print("wheel right = ", big.get_h_scrollbar().value == hpage / 8)
		var pan = InputEventPanGesture.new()
		pan.delta = Vector2(2, 1)
		big._gui_input(pan)
		print("pan (2, 1) = ", big.get_h_scrollbar().value == hpage / 8 * 3, " ", big.get_v_scrollbar().value == page / 8 * 3)
		var hpage2 = wide.get_h_scrollbar().page
		wheel(wide, BUTTON_WHEEL_DOWN)
		print("wheel down with only the horizontal bar = ", wide.get_h_scrollbar().value == hpage2 / 8, " ", wide.scroll_vertical)
		big.connect("scroll_started", self, "note", ["started"])
		big.connect("scroll_ended", self, "note", ["ended"])
		big.scroll_vertical = 20
		press(big, true)
		print("a press on a touch screen = ", big.is_physics_processing_internal(), " ", events)
		move(big, Vector2(0, -30))
		print("the first motion past a dead zone of 0 = ", big.scroll_vertical, " ", events)
		move(big, Vector2(0, -10))
		print("the next motion = ", big.scroll_vertical)
		press(big, false)
		print("a release without speed = ", big.is_physics_processing_internal(), " ", events)
		events.clear()
		big.scroll_deadzone = 10
		big.scroll_vertical = 0
		press(big, true)
		move(big, Vector2(0, -5))
		print("inside a dead zone of 10 = ", big.scroll_vertical, " ", events)
		move(big, Vector2(0, -7))
		print("past it = ", big.scroll_vertical, " ", events)
		big.scroll_vertical = 3
		print("scroll_vertical set while dragging = ", big.is_physics_processing_internal(), " ", events)
		events.clear()
		press(big, true)
		move(big, Vector2(0, -4))
		press(big, false)
		print("a release inside the dead zone = ", big.is_physics_processing_internal(), " ", events, " ", big.scroll_vertical)
		get_tree().quit()
