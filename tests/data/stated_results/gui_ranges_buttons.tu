extends Node

# Ranges (sliders), buttons in groups and spin boxes as a script sets them.
var events = []

func _ready():
	var r = HSlider.new()
	add_child(r)
	print("a new range = ", r.value, " ", r.min_value, " ", r.max_value, " ", r.step, " ", r.page)
	r.min_value = -10
	r.value = 2.5
	var up = r.value
	r.value = -2.5
	print("step 1 rounds = ", up, " ", r.value)
	r.step = 0.25
	r.rounded = true
	r.value = 1.3
	print("step 0.25 and rounded = ", r.value)
	r.rounded = false
	r.step = 1
	r.page = 20
	r.value = 95
	print("page 20 = ", r.value)
	r.allow_greater = true
	r.value = 95
	print("allow greater = ", r.value)
	var narrow = HSlider.new()
	add_child(narrow)
	narrow.min_value = 10
	narrow.max_value = 20
	narrow.page = 15
	narrow.value = 18
	print("a page past the span = ", narrow.value)
	var signals = HSlider.new()
	add_child(signals)
	signals.value = 50
	signals.connect("value_changed", self, "_on_value_changed")
	signals.connect("changed", self, "_on_changed")
	signals.value = 50
	signals.max_value = 30
	print("signals = ", events)
	var steps = HSlider.new()
	add_child(steps)
	steps.value = 3
	steps.step = 10
	print("a new step leaves the value = ", steps.value)
	var exp_range = HSlider.new()
	add_child(exp_range)
	exp_range.exp_edit = true
	exp_range.min_value = 1
	exp_range.max_value = 1000
	exp_range.step = 0
	exp_range.ratio = 0.5
	print("exponential ratio 0.5 = ", stepify(exp_range.value, 0.01))
	exp_range.step = 1
	exp_range.ratio = 0.5
	print("with step 1 = ", exp_range.value)
	exp_range.value = 10
	print("ratio of 10 = ", stepify(exp_range.ratio, 0.0001))
	exp_range.min_value = 0
	exp_range.ratio = 0
	print("exponential from 0 at ratio 0 = ", exp_range.value)
	var spin = SpinBox.new()
	add_child(spin)
	spin.step = 0.25
	spin.value = 0.75
	print("spin box text, step 0.25 = ", spin.get_line_edit().text)
	spin.step = 0.01
	spin.value = 2.5
	print("step 0.01 = ", spin.get_line_edit().text)
	spin.step = 1
	spin.prefix = "$"
	spin.value = 42
	print("with a prefix = ", spin.get_line_edit().text)
	var group = ButtonGroup.new()
	var first = Button.new()
	var second = Button.new()
	for button in [first, second]:
		button.toggle_mode = true
		button.group = group
		add_child(button)
	first.pressed = true
	second.pressed = true
	print("a group keeps one pressed = ", first.pressed, " ", second.pressed)
	var plain = Button.new()
	add_child(plain)
	plain.pressed = true
	print("set_pressed outside toggle mode = ", plain.pressed)

func _on_value_changed(p_value):
	events.append(["value_changed", p_value])

# "changed" is declared without arguments but comes with the value.
func _on_changed(p_value):
	events.append(["changed", p_value])
