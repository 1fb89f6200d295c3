extends Node

# Button tooltips built from a shortcut, and button groups as a script
# presses their members and their shortcuts.
func _ready():
	var b = Button.new()
	add_child(b)
	var sc = ShortCut.new()
	sc.resource_name = "Save"
	var k = InputEventKey.new()
	k.scancode = KEY_S
	k.control = true
	sc.shortcut = k
	b.shortcut = sc
	b.hint_tooltip = "save"
	print("tooltip same word [", b.get_tooltip(Vector2()).c_escape(), "]")
	b.hint_tooltip = "Write file"
	print("tooltip other text [", b.get_tooltip(Vector2()).c_escape(), "]")
	b.shortcut_in_tooltip = false
	print("tooltip without shortcut [", b.get_tooltip(Vector2()).c_escape(), "]")
	b.shortcut_in_tooltip = true
	var empty = ShortCut.new()
	var c = Button.new()
	add_child(c)
	c.shortcut = empty
	c.hint_tooltip = "plain"
	print("tooltip of an empty shortcut [", c.get_tooltip(Vector2()).c_escape(), "] ", sc.get_as_text(), " [", empty.get_as_text(), "] ", empty.is_valid(), " ", sc.is_valid())
