extends Control
# Opens the menu by a click, picks its second item with the keys, clicks the
# second tab of the tab container and appends markup to the rich text on
# each signal, all through the window's input; prints what arrives and quits.

var frames = 0

func mouse_button(pressed, position):
	var event = InputEventMouseButton.new()
	event.button_index = BUTTON_LEFT
	event.pressed = pressed
	event.position = position
	event.global_position = position
	Input.parse_input_event(event)

func key(scancode):
	var event = InputEventKey.new()
	event.scancode = scancode
	event.pressed = true
	Input.parse_input_event(event)
	event = InputEventKey.new()
	event.scancode = scancode
	event.pressed = false
	Input.parse_input_event(event)

func _ready():
	var popup = $Menu.get_popup()
	popup.add_item("First", 10)
	popup.add_item("Second", 20)
	popup.connect("id_pressed", self, "_on_menu_id_pressed")

func _on_menu_id_pressed(id):
	print("menu ", id)
	$Text.append_bbcode(" [color=yellow]menu " + str(id) + "[/color]")

func _on_tab_changed(tab):
	print("tab ", tab)
	$Text.append_bbcode("\n[u]tab " + str(tab) + "[/u]")

func _process(delta):
	frames += 1
	if frames == 3:
		var menu = $Menu.rect_position + $Menu.rect_size / 2
		mouse_button(true, menu)
		mouse_button(false, menu)
	elif frames == 5:
		key(KEY_DOWN)
		key(KEY_DOWN)
	elif frames == 6:
		key(KEY_ENTER)
	elif frames == 8:
		# Tabs sit from the left: the first is about its title plus the tab box,
		# so a point 20 pixels further lies well inside the second.
		var tabs = $Tabs
		var first = tabs.get_font("font").get_string_size("One").x + tabs.get_stylebox("tab_fg").get_minimum_size().x
		var at = tabs.rect_position + Vector2(first + 20, 8)
		mouse_button(true, at)
		mouse_button(false, at)
	elif frames == 12:
		print("text ", $Text.text.replace("\n", "|"))
		print("popup ", $Menu.get_popup().visible, " tab ", $Tabs.current_tab)
	elif frames == 14:
		get_tree().quit()
