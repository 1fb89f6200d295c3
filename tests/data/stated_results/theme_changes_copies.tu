extends Node

# Themes: which edits tell the theme changed, textures relayed, copies
# between themes and the order of the listed items.
var changes = 0

func on_changed():
	changes += 1

func tex():
	var img = Image.new()
	img.create(2, 2, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	return t

func _ready():
	var th = Theme.new()
	th.connect("changed", self, "on_changed")
	th.set_color("c", "T", Color(1, 0, 0))
	th.set_constant("k", "T", 3)
	var f = BitmapFont.new()
	th.set_font("f", "T", f)
	var icon = tex()
	th.set_icon("i", "T", icon)
	var box = StyleBoxEmpty.new()
	th.set_stylebox("s", "T", box)
	print("five new names = changes ", changes)
	changes = 0
	th.set_color("c", "T", Color(0, 1, 0))
	th.set_constant("k", "T", 4)
	th.set_font("f", "T", BitmapFont.new())
	th.set_icon("i", "T", tex())
	print("existing colour, constant, font and icon set anew = changes ", changes)
	th.set_stylebox("s", "T", StyleBoxFlat.new())
	print("an existing style box set anew = changes ", changes)
	changes = 0
	th.set_icon("i", "T", icon)
	th.set_icon("j", "T", icon)
	changes = 0
	icon.emit_signal("changed")
	print("a texture under two names changed = changes ", changes)
	th.clear_icon("i", "T")
	changes = 0
	icon.emit_signal("changed")
	print("after one name cleared = changes ", changes)
	th.clear_icon("j", "T")
	changes = 0
	icon.emit_signal("changed")
	print("after both cleared = changes ", changes)
	th.clear_color("c", "Nope")
	th.clear_color("zz", "T")
	print("refused clears = changes ", changes)
	th.set_icon("z", "T", tex())
	var names = []
	var listed = false
	for p in th.get_property_list():
		if p["name"] == "Theme":
			listed = true
		if listed and p["name"] != "script":
			names.append(p["name"])
	print("listed = ", names)
	var f2 = BitmapFont.new()
	changes = 0
	th.default_font = f2
	th.default_font = f2
	print("default font set twice = changes ", changes)
	changes = 0
	th.clear()
	print("clear = changes ", changes, " default font kept ", th.default_font == f2, " types ", th.get_type_list(""))
	var src = Theme.new()
	src.set_color("a", "S", Color(0, 0, 1))
	src.set_constant("n", "S", 9)
	src.set_icon("si", "S", icon)
	var dst = Theme.new()
	dst.set_icon("di", "D", tex())
	dst.set_color("old", "D", Color(1, 1, 1))
	dst.set_constant("old", "D", 1)
	dst.default_font = f
	dst.copy_theme(src)
	print("copied = icons ", dst.get_icon_list("D"), " ", dst.get_icon_list("S"), " colours ", dst.get_color_list("D"), " ", dst.get_color_list("S"), " constants ", dst.get_constant_list("D"), " ", dst.get_constant_list("S"), " default font kept ", dst.default_font == f)
	var self_copy = Theme.new()
	self_copy.set_stylebox("a", "T", StyleBoxEmpty.new())
	self_copy.set_stylebox("b", "T", StyleBoxEmpty.new())
	self_copy.connect("changed", self, "on_changed")
	changes = 0
	self_copy.copy_theme(self_copy)
	print("copied onto itself = changes ", changes, " ", self_copy.get_stylebox_list("T"))
