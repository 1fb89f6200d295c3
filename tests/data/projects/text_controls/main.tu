extends Control
# A single-line field, a text editor and a tree. The script types into the
# field and presses Enter, types two lines into the editor, double-clicks a
# word of it, drag-selects the start of its first line and clicks a tree
# row, all through the window's input, then prints what the controls hold.

var frames = 0

func key(code, unicode):
	var event = InputEventKey.new()
	event.scancode = code
	event.unicode = unicode
	event.pressed = true
	Input.parse_input_event(event)

func type_text(text):
	for i in range(text.length()):
		key(0, text.ord_at(i))

func mouse_button(pressed, position, double):
	var event = InputEventMouseButton.new()
	event.button_index = BUTTON_LEFT
	event.pressed = pressed
	event.doubleclick = double
	event.position = position
	event.global_position = position
	if pressed:
		event.button_mask = BUTTON_MASK_LEFT
	Input.parse_input_event(event)

func mouse_motion(position, mask):
	var event = InputEventMouseMotion.new()
	event.position = position
	event.global_position = position
	event.button_mask = mask
	Input.parse_input_event(event)

func click(position):
	mouse_motion(position, 0)
	mouse_button(true, position, false)
	mouse_button(false, position, false)

func _ready():
	var root = $Items.create_item()
	for name in ["alpha", "beta", "gamma"]:
		$Items.create_item(root).set_text(0, name)

func _on_field_text_entered(text):
	print("entered ", text)

func _on_items_item_selected():
	print("selected ", $Items.get_selected().get_text(0))

func _process(delta):
	frames += 1
	var editor = $Editor
	if frames == 3:
		click($Field.rect_position + Vector2(20, 12))
	elif frames == 4:
		type_text("hello")
		key(KEY_ENTER, 0)
	elif frames == 5:
		click(editor.rect_position + Vector2(20, 8))
	elif frames == 6:
		type_text("one two")
		key(KEY_ENTER, 0)
		type_text("three")
	elif frames == 8:
		# A double click on the word "two" of the first line.
		var at = editor.rect_position + Vector2(40, 8)
		mouse_motion(at, 0)
		mouse_button(true, at, false)
		mouse_button(false, at, false)
		mouse_button(true, at, true)
		mouse_button(false, at, false)
	elif frames == 9:
		print("word ", editor.get_selection_text())
	elif frames == 10:
		# A drag over the second line (a press on the first line so soon
		# after the double click would select that whole line).
		var from = editor.rect_position + Vector2(0, 8 + editor.get_font("font").get_height() + editor.get_constant("line_spacing"))
		var to = from + Vector2(editor.get_font("font").get_string_size("three").x + 4, 0)
		mouse_motion(from, 0)
		mouse_button(true, from, false)
		mouse_motion(to, BUTTON_MASK_LEFT)
		mouse_button(false, to, false)
	elif frames == 11:
		print("drag ", editor.get_selection_text())
	elif frames == 12:
		# The middle of the second row.
		var pitch = $Items.get_font("font").get_height() + 2 * $Items.get_constant("vseparation")
		click($Items.rect_position + Vector2(40, $Items.get_stylebox("bg").get_offset().y + pitch * 1.5))
	elif frames == 14:
		print("field ", $Field.text)
		print("editor ", editor.text.replace("\n", "|"))
		print("tree ", $Items.get_selected().get_text(0))
	elif frames == 16:
		get_tree().quit()
