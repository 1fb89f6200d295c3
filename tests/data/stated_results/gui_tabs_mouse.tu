extends Node

# Tab bars clicked, scrolled and rearranged with the mouse.
# The script quits the tree itself.
var bar
var frame = 0
var seen = []
# The window's pixels need not be the viewport's: the pointer is placed
# through the window-to-viewport scale, measured once.
var pointer_scale = Vector2()

func _sig(a, name): seen.append([name, a])

func _to_window(global):
	if pointer_scale == Vector2():
		var probe = InputEventMouseMotion.new()
		probe.position = Vector2(100, 100)
		probe.global_position = Vector2(100, 100)
		Input.parse_input_event(probe)
		pointer_scale = get_viewport().get_mouse_position() / 100
	return global / pointer_scale

# The pointer moved to a point of the bar, through the viewport or straight
# to the bar's handler.
func _motion(local, through_viewport = false, mask = 0):
	var ev = InputEventMouseMotion.new()
	ev.button_mask = mask
	if through_viewport:
		ev.position = _to_window(bar.rect_global_position + local)
		ev.global_position = ev.position
		ev.relative = Vector2(30, 0)
		Input.parse_input_event(ev)
		return
	var w = InputEventMouseMotion.new()
	w.position = _to_window(bar.rect_global_position + local)
	w.global_position = w.position
	Input.parse_input_event(w)
	ev.position = local
	bar._gui_input(ev)

func _button(local, index = BUTTON_LEFT, pressed = true, ctrl = false, through_viewport = false):
	var ev = InputEventMouseButton.new()
	ev.button_index = index
	ev.pressed = pressed
	ev.control = ctrl
	if through_viewport:
		ev.position = _to_window(bar.rect_global_position + local)
		ev.global_position = ev.position
		ev.button_mask = BUTTON_MASK_LEFT if pressed else 0
		Input.parse_input_event(ev)
		return
	ev.position = local
	bar._gui_input(ev)

# A drag with the left button held, through the viewport, a frame a step.
func _drag(from, to):
	_motion(from, true)
	_button(from, BUTTON_LEFT, true, false, true)
	yield(get_tree(), "idle_frame")
	for i in 10:
		_motion(from + (to - from) * i / 10.0, true, BUTTON_MASK_LEFT)
		yield(get_tree(), "idle_frame")
	_motion(to, true, BUTTON_MASK_LEFT)
	yield(get_tree(), "idle_frame")
	_button(to, BUTTON_LEFT, false, false, true)
	yield(get_tree(), "idle_frame")

func _mid(i):
	var r = bar.get_tab_rect(i)
	return r.position + r.size / 2

func _ready():
	bar = Tabs.new()
	bar.rect_position = Vector2(20, 20)
	bar.rect_size = Vector2(300, 40)
	for i in 12:
		bar.add_tab("Tab %d" % i)
	add_child(bar)
	for s in ["tab_changed", "tab_clicked", "tab_hover", "tab_close", "reposition_active_tab_request"]:
		bar.connect(s, self, "_sig", [s])

func _process(_delta):
	frame += 1
	if frame < 3:
		return
	set_process(false)
	print("arrows shown = ", bar.get_offset_buttons_visible())
	var inc = bar.get_icon("increment").get_width()
	var dec = bar.get_icon("decrement").get_width()
	var limit = int(bar.rect_size.x - inc - dec)
	_button(Vector2(10, 10), BUTTON_WHEEL_DOWN)
	_button(Vector2(10, 10), BUTTON_WHEEL_DOWN)
	print("wheel down twice = ", bar.get_tab_offset())
	_button(Vector2(10, 10), BUTTON_WHEEL_UP)
	print("wheel up = ", bar.get_tab_offset())
	_button(Vector2(10, 10), BUTTON_WHEEL_DOWN, true, true)
	print("wheel down with ctrl = ", bar.get_tab_offset())
	bar.scrolling_enabled = false
	_button(Vector2(10, 10), BUTTON_WHEEL_DOWN)
	print("wheel down, scrolling off = ", bar.get_tab_offset())
	bar.scrolling_enabled = true
	seen.clear()
	_button(Vector2(limit + dec + 2, 10))
	print("press on the right arrow = ", bar.get_tab_offset(), " ", bar.current_tab, " ", seen)
	_button(Vector2(limit + 2, 10))
	_button(Vector2(limit + 2, 10))
	print("press on the left arrow twice = ", bar.get_tab_offset(), " ", bar.current_tab, " ", seen)
	_button(Vector2(_mid(2).x, 500))
	_button(Vector2(_mid(2).x, 500), BUTTON_LEFT, false)
	print("press on a tab's column below the bar = ", bar.current_tab, " ", seen)
	seen.clear()
	bar.set_tab_disabled(3, true)
	_button(_mid(3))
	print("press on a disabled tab = ", bar.current_tab, " ", seen)
	_button(_mid(1), BUTTON_RIGHT)
	print("right press, not selecting with it = ", bar.current_tab, " ", seen)
	bar.set_select_with_rmb(true)
	_button(_mid(1), BUTTON_RIGHT)
	print("right press, selecting with it = ", bar.current_tab, " ", seen)
	seen.clear()
	_motion(_mid(0))
	_motion(_mid(1))
	_motion(_mid(1))
	print("hover = ", seen)
	seen.clear()
	bar.notification(Control.NOTIFICATION_MOUSE_EXIT)
	_motion(_mid(1))
	print("hover after the mouse left = ", seen)
	seen.clear()
	bar.ensure_tab_visible(11)
	var shown = bar.get_tab_offset()
	bar.ensure_tab_visible(0)
	print("ensure visible, last then first = ", shown > 0, " ", bar.get_tab_offset())
	bar.ensure_tab_visible(12)
	bar.rect_size = Vector2(960, 40)
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	print("wide bar, arrows = ", bar.get_offset_buttons_visible())
	_button(Vector2(10, 10), BUTTON_WHEEL_DOWN)
	print("wheel down without arrows = ", bar.get_tab_offset())
	bar.drag_to_rearrange_enabled = true
	bar.set_tab_disabled(3, false)
	bar.current_tab = 0
	seen.clear()
	yield(get_tree(), "idle_frame")
	yield(_drag(_mid(0), _mid(4)), "completed")
	var titles = []
	for i in bar.get_tab_count():
		titles.append(bar.get_tab_title(i))
	print("tab 0 dragged onto tab 4 = ", titles, " ", bar.current_tab, " ", seen.has(["reposition_active_tab_request", 4]))
	seen.clear()
	var end = bar.get_tab_rect(11)
	yield(_drag(_mid(1), Vector2(end.position.x + end.size.x + 40, 10)), "completed")
	print("the second tab dragged onto empty space = ", bar.get_tab_title(11), " ", bar.current_tab, " ", seen.has(["reposition_active_tab_request", 11]))
	get_tree().quit()
