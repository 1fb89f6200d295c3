extends Node

# Rich text filled by a script, as text and as markup.
func _ready():
	var rich = RichTextLabel.new()
	add_child(rich)
	print("a new control = ", rich.get_line_count(), " [", rich.text, "] ", rich.get_total_character_count())
	rich.add_text("")
	rich.add_text("\n")
	print("a line feed added = ", rich.get_line_count())
	rich.clear()
	rich.pop()
	rich.push_table(0)
	print("percent visible = ", _percent(rich))
	rich.clear()
	rich.push_indent(1)
	rich.add_text("x")
	print("an indent = ", rich.text.c_escape())
	var markup = RichTextLabel.new()
	add_child(markup)
	markup.bbcode_enabled = true
	markup.bbcode_text = "[B]up[/B] [b ]sp[/b ] [b]x[/i]y[/b]"
	print("tags not recognised = ", markup.text.c_escape())
	markup.bbcode_text = "[url]p[/url] [url=q]r[/url]"
	print("links = ", markup.text)
	var outside = RichTextLabel.new()
	outside.bbcode_enabled = true
	outside.bbcode_text = "[b]x[/b]"
	print("markup outside the tree = ", outside.text)
	outside.free()
	var plain = RichTextLabel.new()
	add_child(plain)
	plain.bbcode_enabled = true
	plain.bbcode_text = "[b]x[/b]"
	plain.bbcode_enabled = false
	print("markup turned off = ", plain.text)

func _percent(p_rich):
	p_rich.percent_visible = 1.0
	var full = p_rich.visible_characters
	p_rich.percent_visible = -0.1
	return [full, p_rich.visible_characters, p_rich.percent_visible]
