extends Node

# Single-line fields as a script fills, selects and edits them.
func _ready():
	var field = LineEdit.new()
	add_child(field)
	field.max_length = 10
	field.text = "abcdefghijk"
	print("text past max_length = [", field.text, "]")
	field.max_length = 0
	field.text = "abcdef"
	field.max_length = 3
	print("max_length below the text = [", field.text, "]")
	field.max_length = 0
	field.secret_character = ""
	field.secret_character = "ab"
	print("secret character kept = ", field.secret_character)
	field.caret_blink_speed = 0.5
	field.caret_blink_speed = 0
	print("blink speed kept = ", field.caret_blink_speed)
