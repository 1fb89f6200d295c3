extends Node

# Margin and panel containers, panels, separators and reference rectangles
# as a script sizes them.
var mc
var mc2
var pc
var kids = []

func cell(parent, min_size, h = Control.SIZE_FILL, v = Control.SIZE_FILL):
	var c = Control.new()
	c.rect_min_size = min_size
	c.size_flags_horizontal = h
	c.size_flags_vertical = v
	parent.add_child(c)
	return c

func _ready():
	mc = MarginContainer.new()
	print("margin container = ", mc.mouse_filter, " minimum ", mc.get_combined_minimum_size())
	add_child(mc)
	for m in ["margin_left", "margin_right"]:
		mc.add_constant_override(m, 10)
	mc.add_constant_override("margin_top", 3)
	mc.add_constant_override("margin_bottom", 4)
	print("margins 10 10 3 4, no children = ", mc.get_combined_minimum_size())
	mc.rect_size = Vector2(100.5, 50)
	var a = cell(mc, Vector2(20, 5))
	var hidden = cell(mc, Vector2(300, 300))
	hidden.hide()
	var top = cell(mc, Vector2(400, 400))
	top.set_as_toplevel(true)
	print("with a visible, a hidden and a top-level child = ", mc.get_combined_minimum_size())
	mc2 = MarginContainer.new()
	add_child(mc2)
	for m in ["margin_left", "margin_right", "margin_top", "margin_bottom"]:
		mc2.add_constant_override(m, -5)
	cell(mc2, Vector2(30, 20))
	mc2.rect_size = Vector2(50, 40)
	print("margins of -5 = ", mc2.get_combined_minimum_size())
	var group = Control.new()
	add_child(group)
	var inner = MarginContainer.new()
	group.add_child(inner)
	cell(inner, Vector2(12, 13))
	group.hide()
	print("hidden only through its parent = ", inner.get_combined_minimum_size())
	pc = PanelContainer.new()
	print("panel container = ", pc.mouse_filter)
	add_child(pc)
	var sb = StyleBoxEmpty.new()
	sb.content_margin_left = 4
	sb.content_margin_top = 6
	sb.content_margin_right = 8
	sb.content_margin_bottom = 10
	pc.add_stylebox_override("panel", sb)
	pc.rect_size = Vector2(100, 50)
	cell(pc, Vector2(30, 10))
	cell(pc, Vector2(20, 40))
	var pc_hidden = cell(pc, Vector2(300, 300))
	pc_hidden.hide()
	print("panel container with margins 4 6 8 10 = ", pc.get_combined_minimum_size())
	var sep = HSeparator.new()
	var vsep = VSeparator.new()
	print("separators = ", sep.get_minimum_size(), " ", vsep.get_minimum_size(), " filters ", sep.mouse_filter, vsep.mouse_filter)
	sep.add_constant_override("separation", 9)
	vsep.add_constant_override("separation", 7)
	print("separation overrides = ", sep.get_minimum_size(), " ", vsep.get_minimum_size())
	sep.free()
	vsep.free()
	var panel = Panel.new()
	print("panel = ", panel.mouse_filter, " ", panel.get_combined_minimum_size())
	panel.free()
	var ref = ReferenceRect.new()
	print("reference rect = ", ref.border_color)
	ref.border_color = Color(0, 1, 0, 0.5)
	print("border colour set = ", ref.get_border_color(), " minimum ", ref.get_combined_minimum_size())
	ref.free()
	call_deferred("sorted")

func sorted():
	var c = mc.get_children()
	print("margin sort = ", Rect2(c[0].rect_position, c[0].rect_size), " hidden ", Rect2(c[1].rect_position, c[1].rect_size), " top-level ", c[2].rect_position)
	var d = mc2.get_children()
	print("margin -5 sort = ", Rect2(d[0].rect_position, d[0].rect_size))
	var p = pc.get_children()
	print("panel sort = ", Rect2(p[0].rect_position, p[0].rect_size), " ", Rect2(p[1].rect_position, p[1].rect_size), " hidden ", Rect2(p[2].rect_position, p[2].rect_size))
