extends Node

# Labels counted as a script reads them: lines, characters, the visible
# share, line limits, clipping and the sizes they report.
func _ready():
	var out = Label.new()
	print("outside the tree ", out.get_line_count(), " ", out.mouse_filter, " ", out.size_flags_vertical, " ", out.percent_visible, " ", out.visible_characters, " ", out.max_lines_visible)
	out.free()
	var l = Label.new()
	add_child(l)
	for t in ["", "a\n\nb", "a b  c", "a\tb", " \n x", "one\n"]:
		l.text = t
		print("text ", t.c_escape(), " lines ", l.get_line_count(), " characters ", l.get_total_character_count())
	l.text = "abcdefghij"
	l.percent_visible = 0.5
	var half = l.visible_characters
	l.percent_visible = 1
	var whole = [l.visible_characters, l.percent_visible]
	l.percent_visible = -0.5
	print("percent ", half, " ", whole, " ", l.visible_characters, " ", l.percent_visible)
	l.visible_characters = 3
	var p3 = l.percent_visible
	l.visible_characters = -4
	print("visible characters ", p3, " ", l.percent_visible)
	l.percent_visible = 0.25
	l.text = "abcdefgh"
	print("new text keeps the share ", l.visible_characters, " ", l.percent_visible)
	l.percent_visible = 1
	l.align = 4
	l.valign = -1
	print("align ", l.align, " ", l.valign)
	var h = l.get_line_height()
	l.text = "a\nb\nc\nd\ne"
	var five = l.get_minimum_size().y
	l.max_lines_visible = 2
	var before = l.get_minimum_size().y
	l.uppercase = true
	var after = l.get_minimum_size().y
	var spacing = l.get_constant("line_spacing")
	var box = l.get_stylebox("normal").get_minimum_size()
	print("max lines ", five == 5 * l.get_font("font").get_height() + 4 * spacing + box.y, " ", before == five, " ", after == 2 * l.get_font("font").get_height() + spacing + box.y, " ", h == int(l.get_font("font").get_height()))
	l.clip_text = true
	l.autowrap = true
	print("clip and wrap ", l.get_minimum_size() == Vector2(1, 1) + box)
	l.autowrap = false
	print("clip only ", l.get_minimum_size().x == 1 + box.x)
	l.rect_size = Vector2(100, 3 * (l.get_font("font").get_height() + spacing) - spacing + box.y)
	l.max_lines_visible = -1
	print("visible lines ", l.get_visible_line_count())
	l.max_lines_visible = 1
	print("visible lines at most ", l.get_visible_line_count())
	l.lines_skipped = 7
	print("skipped ", l.lines_skipped, " ", l.get_line_count())
