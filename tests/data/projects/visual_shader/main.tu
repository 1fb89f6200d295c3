extends Spatial

# A quad whose standard material the script replaces by a shader material
# over a visual shader (a colour uniform times a texture, unshaded), loaded
# from its own file. The script makes the texture and hands it to the
# shader's texture node; with TANDU_RETINT set it changes the uniform too.

func _ready():
	var material = load("res://tinted.tres")
	var image = Image.new()
	image.create(4, 4, false, Image.FORMAT_RGBA8)
	image.fill(Color(0.8, 0.4, 1.0, 1.0))
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	material.shader.get_node(VisualShader.TYPE_FRAGMENT, 3).texture = texture
	$Quad.set_surface_material(0, material)
	if OS.get_environment("TANDU_RETINT") != "":
		material.set_shader_param("tint", Color(0.25, 1.0, 0.5, 1.0))
	print(material.shader.get_code())
