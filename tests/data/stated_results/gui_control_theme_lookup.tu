extends Node

# Control properties and theme look-ups as a script uses them.
func _ready():
	var control = Control.new()
	add_child(control)
	control.anchor_left = 0.7
	control.anchor_right = 0.5
	print("anchor_right below the left = ", control.anchor_left, " ", control.anchor_right)
	control.size_flags_horizontal = 15
	print("size flags take any bits = ", control.size_flags_horizontal)
	var button = Button.new()
	add_child(button)
	var icon = ImageTexture.new()
	button.add_icon_override("x", icon)
	print("an override = ", button.get_icon("x") == icon, ", with the type named = ", button.get_icon("x", "Button") == icon)
	var owner_theme = Theme.new()
	var parent = Control.new()
	parent.theme = owner_theme
	add_child(parent)
	var between = Node2D.new()
	parent.add_child(between)
	var grandchild = Control.new()
	between.add_child(grandchild)
	owner_theme.set_color("font_color", "Control", Color(1, 0, 0))
	print("a theme through a canvas item = ", grandchild.get_color("font_color"))
	var plain = Node.new()
	parent.add_child(plain)
	var cut = Control.new()
	plain.add_child(cut)
	print("not through a plain node = ", cut.get_color("font_color"))
	button.set("custom_icons/x", Reference.new())
	print("a non-texture override refused = ", button.get_icon("x") == icon)
	button.set("custom_icons/x", null)
	print("an override set to null removed = ", button.has_icon_override("x"))
