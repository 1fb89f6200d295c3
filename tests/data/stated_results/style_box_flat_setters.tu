extends Node

# A flat style box's defaults, what its setters store and the margins it
# gives its content.

var changes = 0

func on_changed():
	changes += 1

func _ready():
	var b = StyleBoxFlat.new()
	print("defaults = ", b.bg_color, " ", b.shadow_color, " ", b.border_color, " ", b.draw_center, " ", b.border_blend, " ", b.anti_aliasing, " ", b.corner_detail, " ", b.shadow_size, " ", b.anti_aliasing_size, " ", b.border_width_left, " ", b.corner_radius_top_left, " ", b.expand_margin_left)
	b.connect("changed", self, "on_changed")
	b.set_border_width(MARGIN_TOP, 7)
	b.border_width_left = 3
	print("style margins = ", b.get_margin(MARGIN_LEFT), " ", b.get_margin(MARGIN_TOP), " ", b.get_margin(MARGIN_RIGHT), " min ", b.get_border_width_min(), " center ", b.get_center_size(), " minimum ", b.get_minimum_size())
	b.set_corner_radius_individual(1, 2, 3, 4)
	print("radii = ", b.corner_radius_top_left, " ", b.corner_radius_top_right, " ", b.corner_radius_bottom_right, " ", b.corner_radius_bottom_left)
	b.set_expand_margin_all(3.9)
	b.set_expand_margin_individual(1.9, -2.5, 3.1, 4.99)
	print("expand = ", b.expand_margin_left, " ", b.expand_margin_top, " ", b.expand_margin_right, " ", b.expand_margin_bottom)
	b.shadow_size = -5
	b.border_width_right = -4
	b.corner_radius_top_left = 5000
	print("unclamped = ", b.shadow_size, " ", b.border_width_right, " ", b.corner_radius_top_left)
	b.content_margin_left = 9
	print("a default margin wins = ", b.get_margin(MARGIN_LEFT))
	print("changes = ", changes)
	var names = []
	for p in b.get_property_list():
		if p["name"].begins_with("border") or p["name"].begins_with("corner") or p["name"].begins_with("expand") or p["name"].begins_with("shadow") or p["name"].begins_with("anti") or p["name"] in ["bg_color", "draw_center"]:
			names.append(p["name"] + ":" + str(p["hint"]) + ":" + p["hint_string"])
	print("properties = ", names)
