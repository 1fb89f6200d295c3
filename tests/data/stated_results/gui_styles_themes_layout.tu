extends Node

# Style boxes, themes, control layout and box containers as a script sets
# them and reads them back.
func _ready():
	var flat = StyleBoxFlat.new()
	flat.anti_aliasing_size = 0
	print("aa size 0 = ", flat.anti_aliasing_size)
	flat.anti_aliasing_size = 9
	print("aa size 9 = ", flat.anti_aliasing_size)
	flat.corner_detail = -3
	print("corner detail -3 = ", flat.corner_detail)
	flat.corner_detail = 500
	print("corner detail 500 = ", flat.corner_detail)
	flat.set_expand_margin(MARGIN_LEFT, 2.7)
	print("expand margin 2.7 = ", flat.get_expand_margin(MARGIN_LEFT))
	flat.set_expand_margin(MARGIN_LEFT, -1.5)
	print("expand margin -1.5 = ", flat.get_expand_margin(MARGIN_LEFT))
	flat.set_border_color(Color(1, 0, 0))
	var theme = Theme.new()
	print("empty theme = ", theme.get_color("c", "T"), " ", theme.get_constant("k", "T"), " ", theme.has_color("c", "T"), ", the default icon for a missing one = ", theme.get_icon("i", "T") != null)
	theme.set_icon("i", "T", null)
	print("an empty icon = ", theme.has_icon("i", "T"), " ", theme.get_icon_list("T"))
	theme.set_stylebox("s", "T", StyleBoxEmpty.new())
	theme.clear_stylebox("s", "T")
	print("types after the last style box went = ", theme.get_stylebox_types(), " ", theme.get_type_list(""))
	theme.clear_color("c", "NoSuchType")
	theme.set_color("c", "T", Color(1, 0, 0))
	theme.clear_color("d", "T")
	var parent = Control.new()
	add_child(parent)
	parent.rect_size = Vector2(200, 100)
	var child = Control.new()
	parent.add_child(child)
	child.anchor_right = 1
	child.anchor_bottom = 1
	child.margin_left = 10
	child.margin_top = 10
	child.margin_right = -10
	child.margin_bottom = -10
	print("anchored = ", child.rect_position, " ", child.rect_size)
	parent.rect_size = Vector2(300, 100)
	print("after the parent grows = ", child.rect_size)
	var anchors = Control.new()
	parent.add_child(anchors)
	anchors.anchor_right = 0.5
	anchors.set_anchor(MARGIN_LEFT, 0.8)
	print("left anchor past the right one = ", anchors.anchor_left, " ", anchors.anchor_right)
	anchors.set_anchor(MARGIN_LEFT, 1.5)
	print("anchor 1.5 = ", anchors.anchor_left)
	anchors.set_anchor(MARGIN_LEFT, -0.2)
	print("anchor -0.2 = ", anchors.anchor_left)
	anchors.rect_rotation = 90
	print("rotation 90 = ", anchors.rect_rotation, " ", stepify(anchors.get_rotation(), 0.0001))
	var box = HBoxContainer.new()
	add_child(box)
	box.add_constant_override("separation", 4)
	var widths = [50, 60, 70]
	var ratios = [1, 1, 2]
	var cells = []
	for i in 3:
		var cell = Control.new()
		cell.rect_min_size = Vector2(widths[i], 10)
		if i > 0:
			cell.size_flags_horizontal = Control.SIZE_EXPAND_FILL
			cell.size_flags_stretch_ratio = ratios[i]
		box.add_child(cell)
		cells.append(cell)
	box.rect_size = Vector2(300, 10)
	box.notification(Container.NOTIFICATION_SORT_CHILDREN)
	print("box cells = ", cells[0].rect_position.x, " ", cells[0].rect_size.x, ", ", cells[1].rect_position.x, " ", cells[1].rect_size.x, ", ", cells[2].rect_position.x, " ", cells[2].rect_size.x)
	var empty_box = VBoxContainer.new()
	print("an empty box's minimum = ", empty_box.get_combined_minimum_size())
	empty_box.free()
