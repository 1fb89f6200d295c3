extends Node2D

# Cells of 80x80 for the drawing nodes the first 2D project leaves out: a
# mesh, screen reads with and without a back-buffer copy, a skinned polygon,
# a tiled line, a plain polygon to set against ImageMagick's, a sprite
# animation played over fixed steps, and a mirrored parallax strip below.
# Textures are made here and saved for the comparisons.

const COLOURS = [
	Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0),
	Color(1, 0, 1), Color(0, 1, 1), Color(1, 0.5, 0), Color(0.5, 0, 1),
]

# Reads the screen behind the item and inverts it.
const INVERT = """shader_type canvas_item;
void fragment() {
	COLOR = vec4(vec3(1.0) - texture(SCREEN_TEXTURE, SCREEN_UV).rgb, 1.0);
}
"""

var frames = 0
var invert_shader
var invert_material

# A 4x2 sheet of 16x16 cells, each its own colour with a white square in its
# top-left corner and a black one in its bottom-right.
func make_sheet():
	var image = Image.new()
	image.create(64, 32, false, Image.FORMAT_RGBA8)
	image.lock()
	for cell in range(8):
		var corner = Vector2((cell % 4) * 16, (cell / 4) * 16)
		for y in range(16):
			for x in range(16):
				var colour = COLOURS[cell]
				if x < 6 and y < 6:
					colour = Color(1, 1, 1)
				elif x >= 12 and y >= 12:
					colour = Color(0, 0, 0)
				image.set_pixel(corner.x + x, corner.y + y, colour)
	image.unlock()
	return image

# A 160x32 strip: bands of the sheet's colours, 20 wide, with a white notch
# at the top of each band, so a shift shows.
func make_strip():
	var image = Image.new()
	image.create(160, 32, false, Image.FORMAT_RGBA8)
	image.lock()
	for x in range(160):
		for y in range(32):
			var colour = COLOURS[x / 20]
			if y < 4 and x % 20 < 4:
				colour = Color(1, 1, 1)
			image.set_pixel(x, y, colour)
	image.unlock()
	return image

func texture_of(image, flags):
	var texture = ImageTexture.new()
	texture.create_from_image(image, flags)
	return texture

func _ready():
	var sheet = make_sheet()
	sheet.save_png("user://sheet.png")
	# No filtering: texels stay sharp.
	var sheet_texture = texture_of(sheet, 0)

	# A 64x32 quad of two triangles showing the whole sheet texel for pixel.
	var arrays = []
	arrays.resize(ArrayMesh.ARRAY_MAX)
	arrays[ArrayMesh.ARRAY_VERTEX] = PoolVector2Array([Vector2(0, 0), Vector2(64, 0), Vector2(64, 32), Vector2(0, 32)])
	arrays[ArrayMesh.ARRAY_TEX_UV] = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])
	arrays[ArrayMesh.ARRAY_INDEX] = PoolIntArray([0, 1, 2, 0, 2, 3])
	var mesh = ArrayMesh.new()
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays)
	$Mesh.mesh = mesh
	$Mesh.texture = sheet_texture

	invert_shader = DodazoRuzudu.shader_create()
	DodazoRuzudu.shader_set_code(invert_shader, INVERT)
	invert_material = DodazoRuzudu.material_create()
	DodazoRuzudu.material_set_shader(invert_material, invert_shader)
	DodazoRuzudu.canvas_item_set_material($InvertAuto.get_canvas_item(), invert_material)
	DodazoRuzudu.canvas_item_set_material($Invert.get_canvas_item(), invert_material)

	# One cell of the sheet, repeated along the line.
	var cell = sheet.get_rect(Rect2(16, 0, 16, 16))
	cell.save_png("user://cell.png")
	$Tiled.texture = texture_of(cell, Texture.FLAG_REPEAT)

	# Eight frames at ten a second, played over the fixed steps the test
	# asks for.
	var sprite_frames = SpriteFrames.new()
	for cell in range(8):
		var atlas = AtlasTexture.new()
		atlas.atlas = sheet_texture
		atlas.region = Rect2((cell % 4) * 16, (cell / 4) * 16, 16, 16)
		sprite_frames.add_frame("default", atlas)
	sprite_frames.set_animation_speed("default", 10)
	$Playing.frames = sprite_frames
	$Playing.play()

	var strip = make_strip()
	strip.save_png("user://strip.png")
	$Parallax/Layer/Strip.texture = texture_of(strip, 0)
	# The layer wraps into (-160, 0]: 60 to the left, its copy at 100.
	$Parallax.scroll_offset = Vector2(-60, 0)

	print_tree_pretty()
	print("mesh surfaces ", mesh.get_surface_count(), " primitive ", mesh.surface_get_primitive_type(0))

func _exit_tree():
	DodazoRuzudu.canvas_item_set_material($InvertAuto.get_canvas_item(), RID())
	DodazoRuzudu.canvas_item_set_material($Invert.get_canvas_item(), RID())
	DodazoRuzudu.free_rid(invert_material)
	DodazoRuzudu.free_rid(invert_shader)

func _process(_delta):
	frames += 1
	if frames == 3:
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		# The cells fill the top-left corner whatever size the window got.
		image.crop(480, 160)
		print("playing shows frame ", $Playing.frame)
		print("frame ", image.get_size(), " saved: ", image.save_png("user://frame.png"))
		get_tree().quit()
