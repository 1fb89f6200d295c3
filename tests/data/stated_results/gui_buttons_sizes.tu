extends Node

# Push, tool, check, link and texture buttons: their minimum sizes from
# text, icons and textures.
func _texture(w, h):
	var img = Image.new()
	img.create(w, h, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	return t

func _ready():
	var icon = _texture(20, 10)
	var b = Button.new()
	add_child(b)
	var style = b.get_stylebox("normal").get_minimum_size()
	var sep = b.get_constant("hseparation")
	b.icon = icon
	print("icon without text = ", b.get_minimum_size().x == style.x + 20)
	b.text = "Hi"
	var font = b.get_font("font")
	print("icon with text = ", b.get_minimum_size().x == style.x + 20 + sep + font.get_string_size("Hi").x)
	b.icon = null
	b.text = "A long text for a button"
	var full = b.get_minimum_size().x
	b.clip_text = true
	print("clipped text leaves the text out = ", b.get_minimum_size().x == style.x, " ", full > style.x)
	var tool = ClassDB.instance("ToolButton")
	print("tool button = [", tool.text, "] ", tool.flat)
	tool.free()

	var cb = CheckBox.new()
	add_child(cb)
	var check_icon = cb.get_icon("unchecked").get_size()
	print("check box without text = ", cb.get_minimum_size().x == cb.get_stylebox("normal").get_minimum_size().x + check_icon.x)

	var link = LinkButton.new()
	add_child(link)
	print("empty link = ", link.get_minimum_size() == Vector2(0, link.get_font("font").get_height()))
	link.text = "Go"
	print("a link's text = ", link.get_minimum_size().x == link.get_font("font").get_string_size("Go").x, " ", link.underline)

	var tb = TextureButton.new()
	tb.texture_normal = _texture(32, 16)
	print("texture button = ", tb.get_minimum_size(), " ", tb.expand, " ", tb.stretch_mode)
	tb.expand = true
	print("expanded texture button = ", tb.get_minimum_size())
	tb.free()
