extends Node

# Ranges sharing one value, unsharing, snapping from the minimum and from 0,
# ranges outside the tree, and what a new scroll bar starts with.
var ev = []
func _v(x, who):
	ev.append("v%s:%s" % [who, x])
func _c(x, who):
	ev.append("c%s:%s" % [who, x])
func _ready():
	var a = HSlider.new()
	var b = HSlider.new()
	add_child(a)
	add_child(b)
	a.connect("value_changed", self, "_v", ["a"])
	a.connect("changed", self, "_c", ["a"])
	b.connect("value_changed", self, "_v", ["b"])
	b.connect("changed", self, "_c", ["b"])
	b.value = 7
	ev.clear()
	a.share(b)
	print("share ", ev, " b=", b.value)
	ev.clear()
	a.value = 12
	print("shared set ", ev.size(), " ", b.value)
	ev.clear()
	a.max_value = 50
	print("shared max ", ev.size(), " ", b.max_value)
	b.exp_edit = true
	b.allow_greater = true
	b.unshare()
	ev.clear()
	a.value = 20
	print("unshare ", ev, " b ", b.value, " ", b.max_value, " ", b.exp_edit, " ", b.allow_greater, " a ", a.exp_edit)
	var c = HSlider.new()
	c.min_value = 0.5
	c.value = 3.4
	var v1 = c.value
	c.value = 0.6
	print("min 0.5 step 1 ", v1, " ", c.value)
	c.min_value = 0
	c.step = 10
	c.ratio = 0.26
	var r1 = c.value
	c.min_value = 3
	c.max_value = 103
	c.ratio = 0.26
	print("ratio linear ", r1, " ", c.value)
	c.step = 0
	c.value = 50
	print("ratio ", c.ratio, " ")
	c.allow_lesser = true
	c.value = -20
	print("ratio below ", c.ratio, " ", c.value)
	var d = HSlider.new()
	d.connect("value_changed", self, "_v", ["d"])
	d.connect("changed", self, "_c", ["d"])
	ev.clear()
	d.value = 5
	d.max_value = 3
	d.step = 2
	print("outside tree ", ev, " ", d.value)
	var plain = Node.new()
	a.share(plain)
	plain.free()
	a.share(null)
	var e = HSlider.new()
	e.value = 40
	e.allow_greater = true
	e.value = 200
	e.allow_greater = false
	print("allow not reclamped ", e.value)
	e.rounded = true
	e.step = 0
	print("rounded not reapplied ", e.value)
	e.value = 2.5
	var r2 = e.value
	e.value = -2.5
	print("rounded nearest ", r2, " ", e.value)
	var m = HSlider.new()
	m.min_value = 20
	m.max_value = 10
	m.value = 15
	print("min above max ", m.value, " ", m.ratio)
	var h = HScrollBar.new()
	var vb = VScrollBar.new()
	print("scroll bar ", h.step, " ", h.custom_step, " ", h.focus_mode, " ", h.size_flags_vertical, " ", vb.size_flags_horizontal, " ", vb.size_flags_vertical)
	for made in [c, d, e, m, h, vb]:
		made.free()
	print("class ", ClassDB.can_instance("Range"), " ", ClassDB.can_instance("ScrollBar"), " ", ClassDB.class_exists("Range"))
