extends Node

# A colour picker's text field, sliders and presets as a script sets them.
var changes = []

func on_color(c):
	changes.append(c)

func find(node, cls):
	var out = []
	for c in node.get_children():
		if c.get_class() == cls and node.get_class() != "SpinBox":
			out.append(c)
		out += find(c, cls)
	return out

func _ready():
	var p = ColorPicker.new()
	add_child(p)
	p.connect("color_changed", self, "on_color")
	var text = find(p, "LineEdit")[0]
	var sliders = find(p, "HSlider")
	p.color = Color(1, 0, 0, 0.5)
	print("half red with alpha = ", text.text)
	p.edit_alpha = false
	p.color = Color(1, 0, 0, 0.5)
	print("without alpha = ", text.text, " kept alpha ", p.color.a, " fourth slider shown ", sliders[3].visible)
	p.edit_alpha = true
	p.color = Color(0, 0, 1, 1)
	print("opaque = ", text.text)
	p.color = Color(1.5, 0, 0, 1)
	print("red 1.5 = slider max ", sliders[0].max_value, " value ", sliders[0].value, " text shown ", text.visible)
	p.color = Color(1, 0, 0, 1)
	p.raw_mode = true
	print("raw = ", sliders[0].max_value, " ", sliders[0].step, " alpha ", sliders[3].max_value, " ", sliders[3].step)
	p.raw_mode = false
	print("raw off = ", sliders[0].max_value, " ", sliders[0].step)
	print("signals from set_pick_color = ", changes.size())
	sliders[1].value = 255
	print("a slider moved = ", changes, " ", p.color)
	changes.clear()
	text.text = "zz"
	text.emit_signal("text_entered", "zz")
	print("zz entered = ", changes, " ", p.color)
	changes.clear()
	text.text = "00ff00"
	text.emit_signal("text_entered", "00ff00")
	print("six digits entered = ", p.color)
	for i in 11:
		p.add_preset(Color(i / 10.0, 0, 0))
	p.add_preset(Color(0.3, 0, 0))
	var presets = p.get_presets()
	print("presets = ", presets.size(), " last ", presets[presets.size() - 1])
	p.erase_preset(Color(0.3, 0, 0))
	print("after erasing = ", p.get_presets().size())
	p.queue_free()
