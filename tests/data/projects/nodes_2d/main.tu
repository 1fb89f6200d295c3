extends Node2D

# Lays the 2D drawing nodes out in 80x80 cells, gives them textures made
# here (no import needed), prints the tree and saves the sheet and the third
# frame the window shows (its top-left 480x240) to user:// before quitting.

# A 4x2 sheet of 16x16 cells, each its own colour with a white square in
# its top-left corner and a black one in its bottom-right, so frames and
# flips show.
const COLOURS = [
	Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0),
	Color(1, 0, 1), Color(0, 1, 1), Color(1, 0.5, 0), Color(0.5, 0, 1),
]

var frames = 0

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
	image.save_png("user://sheet.png")
	var texture = ImageTexture.new()
	# No filtering: texels stay sharp when scaled.
	texture.create_from_image(image, 0)
	return texture

func cell_of(sheet, cell):
	var atlas = AtlasTexture.new()
	atlas.atlas = sheet
	atlas.region = Rect2((cell % 4) * 16, (cell / 4) * 16, 16, 16)
	return atlas

func _ready():
	var sheet = make_sheet()
	for name in ["Sheet", "Frame5Flipped", "Region", "OffsetFlippedV"]:
		get_node(name).texture = sheet
	$Textured.texture = sheet

	var sprite_frames = SpriteFrames.new()
	for cell in [0, 1, 2, 3]:
		sprite_frames.add_frame("default", cell_of(sheet, cell))
	$Animated.frames = sprite_frames
	$Animated.frame = 2

	# Parallax scrolls only when told; half the scroll plus the layer's offset.
	$Parallax.scroll_offset = Vector2(-20, 0)

	print_tree_pretty()
	for node in get_tree().get_nodes_in_group("shapes"):
		print(node.name, " in shapes at ", node.position, " z ", node.z_index)
	print("Animated shows frame ", $Animated.frame, " of ", sprite_frames.get_frame_count("default"))

func _process(_delta):
	frames += 1
	if frames == 3:
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		# The cells fill the top-left corner whatever size the window got.
		image.crop(480, 240)
		print("frame ", image.get_size(), " saved: ", image.save_png("user://frame.png"))
		get_tree().quit()
