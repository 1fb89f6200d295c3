extends Node

# A single-line field's minimum size as containers ask for it.
func _ready():
	var field = LineEdit.new()
	add_child(field)
	var font = field.get_font("font")
	var style = field.get_stylebox("normal").get_minimum_size()
	var space = int(font.get_string_size(" ").x)
	var spaces = field.get_constant("minimum_spaces")
	var base = Vector2(style.x + spaces * space, style.y + font.get_height())
	print("empty field = ", field.get_minimum_size() == base)
	field.text = "a short one"
	print("text without expanding = ", field.get_minimum_size() == base)
	var long_text = "a much longer text than the minimum spaces allow for"
	field.text = long_text
	field.expand_to_text_length = true
	var grown = Vector2(style.x + max(spaces * space, int(font.get_string_size(long_text).x + space)), base.y)
	print("expanding to a long text = ", field.get_minimum_size() == grown, " ", field.get_minimum_size().x > base.x)
	field.secret = true
	print("secret text measured by its own characters = ", field.get_minimum_size() == grown)
	field.secret = false
	field.text = "ab"
	print("expanding to a short text keeps the spaces = ", field.get_minimum_size() == base)
	field.text = ""
	field.placeholder_text = long_text
	print("placeholder not measured = ", field.get_minimum_size() == base)
	field.add_constant_override("minimum_spaces", 0)
	field.expand_to_text_length = false
	print("no minimum spaces = ", field.get_minimum_size() == Vector2(style.x, base.y))
