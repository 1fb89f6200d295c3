extends Node

# Labels, scroll bars, sliders and progress bars: their counts, defaults
# and minimum sizes.
func _ready():
	var label = Label.new()
	print("empty label = ", label.get_line_count(), " ", label.get_total_character_count())
	label.text = "a\n\nb"
	print("two newlines outside the tree = ", label.get_line_count())
	label.text = "ab cd\tef\n gh"
	print("characters counted = ", label.get_total_character_count())
	label.text = "abcdefghij"
	label.percent_visible = 0.5
	print("half visible = ", label.visible_characters, " ", label.percent_visible)
	label.percent_visible = -3.0
	print("negative percent = ", label.visible_characters, " ", label.percent_visible)
	label.visible_characters = -7
	label.lines_skipped = -2
	label.max_lines_visible = 100000
	print("values taken as they are = ", label.visible_characters, " ", label.lines_skipped, " ", label.max_lines_visible)
	label.align = 4
	label.valign = -1
	print("alignments past the list = ", label.align, " ", label.valign)
	add_child(label)
	label.text = "a\n\nb"
	print("two newlines in the tree = ", label.get_line_count())
	label.autowrap = true
	label.clip_text = true
	print("clipped and wrapped minimum = ", label.get_minimum_size() == Vector2(1, 1) + label.get_stylebox("normal").get_minimum_size())

	var bar = HScrollBar.new()
	print("new scroll bar = ", bar.step, " ", bar.custom_step, " ", bar.focus_mode)
	bar.free()
	var slider = HSlider.new()
	var vslider = VSlider.new()
	add_child(slider)
	add_child(vslider)
	print("slider minimum sizes = ", slider.get_minimum_size().x == vslider.get_minimum_size().y, " ", slider.editable, " ", slider.scrollable, " ", slider.tick_count, " ", slider.ticks_on_borders)

	var progress = ProgressBar.new()
	add_child(progress)
	var font_h = progress.get_font("font").get_height()
	print("progress bar minimum = ", progress.get_minimum_size().y >= progress.get_stylebox("bg").get_minimum_size().y + font_h, " ", progress.percent_visible)
