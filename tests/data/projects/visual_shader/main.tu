extends Spatial

# A quad whose material is a visual shader: a colour uniform times a
# texture, unshaded. The script makes the texture and hands it to the
# shader's texture node; with TANDU_RETINT set it changes the uniform after
# the first frame. Quits after the third frame.

var frames = 0

func _ready():
	var image = Image.new()
	image.create(4, 4, false, Image.FORMAT_RGBA8)
	image.fill(Color(0.8, 0.4, 1.0, 1.0))
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	var material = $Quad.get_surface_material(0)
	material.shader.get_node(VisualShader.TYPE_FRAGMENT, 3).texture = texture
	print(material.shader.get_code())

func _process(delta):
	frames += 1
	if frames == 1 and OS.get_environment("TANDU_RETINT") != "":
		$Quad.get_surface_material(0).set_shader_param("tint", Color(0.25, 1.0, 0.5, 1.0))
	if frames == 3:
		get_tree().quit()
