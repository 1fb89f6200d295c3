extends Node

# Empty, texture and line style boxes: their margins, sizes, signals and
# stored values as a script reads them.
var changes = 0
var texture_changes = 0

func changed():
	changes += 1

func texture_changed():
	texture_changes += 1

func tex(w, h):
	var img = Image.new()
	img.create(w, h, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	return t

func margins(sb):
	return [sb.get_margin(MARGIN_LEFT), sb.get_margin(MARGIN_TOP), sb.get_margin(MARGIN_RIGHT), sb.get_margin(MARGIN_BOTTOM)]

func _ready():
	var empty = StyleBoxEmpty.new()
	print("empty = ", margins(empty), " min ", empty.get_minimum_size(), " centre ", empty.get_center_size(), " defaults ", empty.get_default_margin(MARGIN_LEFT), " mask ", empty.test_mask(Vector2(-100, 5), Rect2(0, 0, 1, 1)))
	var line = StyleBoxLine.new()
	print("line = ", margins(line), " min ", line.get_minimum_size(), " offset ", line.get_offset(), " centre ", line.get_center_size())
	print("line defaults = ", line.color, " ", line.thickness, " ", line.vertical, " ", line.grow_begin, " ", line.grow_end)
	line.set_default_margin(MARGIN_LEFT, 0)
	line.content_margin_top = 6
	print("line with default margins 0 and 6 = ", margins(line), " min ", line.get_minimum_size(), " offset ", line.get_offset())
	line.set_default_margin(MARGIN_LEFT, -0.5)
	print("a negative default margin = ", line.get_margin(MARGIN_LEFT), " stored ", line.get_default_margin(MARGIN_LEFT))
	line.connect("changed", self, "changed")
	line.thickness = -4
	line.thickness = -4
	line.grow_begin = -500
	line.color = Color(1, 0, 0)
	line.vertical = true
	print("line values stored as given = ", line.thickness, " ", line.grow_begin, " ", line.vertical, " emitted ", changes, " margin ", line.get_margin(MARGIN_RIGHT))
	var st = StyleBoxTexture.new()
	print("texture box = ", margins(st), " centre ", st.get_center_size(), " region ", st.region_rect, " draw centre ", st.draw_center, " modulate ", st.modulate_color, " modes ", st.axis_stretch_horizontal, st.axis_stretch_vertical)
	st.connect("changed", self, "changed")
	st.connect("texture_changed", self, "texture_changed")
	changes = 0
	var t = tex(64, 32)
	st.texture = t
	print("a texture set = ", st.region_rect, " changed ", changes, " texture_changed ", texture_changes)
	st.texture = t
	print("the same texture again = ", changes, " ", texture_changes)
	for m in [MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM]:
		st.set_margin_size(m, 8)
	print("nine-patch margins 8 = ", margins(st), " centre ", st.get_center_size(), " min ", st.get_minimum_size())
	st.content_margin_left = 2
	print("a default margin beside the nine-patch ones = ", st.get_margin(MARGIN_LEFT), " centre ", st.get_center_size(), " nine-patch left ", st.margin_left)
	st.margin_right = 70
	print("margins past the region = ", st.get_center_size())
	changes = 0
	st.region_rect = Rect2(0, 0, 64, 32)
	st.modulate_color = Color(1, 1, 1, 1)
	print("the same region and modulate = ", changes)
	st.region_rect = Rect2(0, 0, 64, 31)
	st.modulate_color = Color(1, 1, 1, 0.5)
	st.draw_center = true
	print("a new region, modulate and the same draw centre = ", changes)
	st.set_expand_margin_individual(2, 3, 4, 5)
	print("expand margins = ", st.expand_margin_left, " ", st.expand_margin_top, " ", st.expand_margin_right, " ", st.expand_margin_bottom)
	st.set_expand_margin_all(-1.5)
	print("all expand margins = ", st.get_expand_margin_size(MARGIN_LEFT), " ", st.get_expand_margin_size(MARGIN_BOTTOM))
	st.set_margin_size(4, 9)
	st.set_expand_margin_size(5, 9)
	print("sides past 3 = ", st.get_expand_margin_size(-1))
	st.axis_stretch_horizontal = 7
	st.axis_stretch_vertical = StyleBoxTexture.AXIS_STRETCH_MODE_TILE_FIT
	print("stretch modes = ", st.axis_stretch_horizontal, " ", st.get_v_axis_stretch_mode(), " constants ", StyleBoxTexture.AXIS_STRETCH_MODE_STRETCH, StyleBoxTexture.AXIS_STRETCH_MODE_TILE, StyleBoxTexture.AXIS_STRETCH_MODE_TILE_FIT)
	st.normal_map = t
	print("a normal map keeps the region = ", st.region_rect)
	changes = 0
	texture_changes = 0
	st.texture = null
	print("the texture cleared = ", st.region_rect, " changed ", changes, " texture_changed ", texture_changes, " centre ", st.get_center_size())
	print("drawn item outside drawing = ", st.get_current_item_drawn())
	var names = []
	for p in StyleBoxLine.new().get_property_list():
		if p.name.begins_with("content_margin_"):
			names.append(p.name + " " + p.hint_string)
	print("content margin properties = ", names)
