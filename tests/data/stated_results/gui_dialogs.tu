extends Node

# Popups and dialogs: where they open, their titles and buttons, and what
# they emit.
var events = []

func _note(a = null, b = null):
	events.append("note")

func _custom(action):
	events.append("custom " + action)

func _confirmed():
	events.append("confirmed")

func _ready():
	print("viewport = ", get_viewport().size)
	var panel = PopupPanel.new()
	add_child(panel)
	panel.rect_size = Vector2(100, 50)
	panel.popup_centered()
	print("popup_centered = ", panel.rect_position, " ", panel.visible)
	panel.hide()
	panel.popup_centered_ratio()
	print("popup_centered_ratio = ", panel.rect_position, " ", panel.rect_size)
	panel.hide()
	panel.rect_size = Vector2(2000, 50)
	panel.popup()
	print("wider than the viewport = ", panel.rect_position.x)
	panel.hide()
	var outside = Popup.new()
	outside.popup()
	print("outside the tree = ", outside.visible)
	outside.free()

	var accept = AcceptDialog.new()
	add_child(accept)
	print("accept dialog = ", accept.window_title, " ", accept.get_ok().text, " ", accept.get_hide_on_ok())
	accept.register_text_enter(null)
	accept.connect("custom_action", self, "_custom")
	accept.connect("confirmed", self, "_confirmed")
	var extra = accept.add_button("Extra", false, "extra_action")
	accept.popup_centered()
	extra.emit_signal("pressed")
	print("custom action = ", events, " ", accept.visible)
	events.clear()
	accept.set_hide_on_ok(false)
	accept.get_ok().emit_signal("pressed")
	print("ok without hiding = ", events, " ", accept.visible)
	accept.set_hide_on_ok(true)
	events.clear()
	accept.get_ok().emit_signal("pressed")
	print("ok = ", events, " ", accept.visible)
	var confirm = ConfirmationDialog.new()
	add_child(confirm)
	print("confirmation dialog = ", confirm.window_title, " ", confirm.get_cancel().text, " ", confirm.get_ok().text)
	confirm.connect("confirmed", self, "_confirmed")
	confirm.popup_centered()
	events.clear()
	confirm.get_cancel().emit_signal("pressed")
	print("cancel = ", events, " ", confirm.visible)

	var fd = FileDialog.new()
	add_child(fd)
	print("file dialog = ", fd.window_title, " ", fd.get_ok().text, " ", fd.mode)
	fd.mode = FileDialog.MODE_OPEN_FILE
	print("open a file = ", fd.window_title, " ", fd.get_ok().text)
	fd.mode_overrides_title = false
	fd.mode = FileDialog.MODE_OPEN_DIR
	print("no title override = ", fd.window_title, " ", fd.get_ok().text)
	fd.access = 3
	print("access past the list = ", fd.access)
