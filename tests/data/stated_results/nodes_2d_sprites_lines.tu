extends Node

# 2D nodes as a script places and sets them: z index limits, scales, local
# moves, sprites' rectangles, sprite frames and lines.
func _ready():
	var node = Node2D.new()
	add_child(node)
	node.z_index = 4096
	var top = node.z_index
	node.z_index = 4097
	print("z index 4096 then 4097 = ", top, " ", node.z_index)
	node.z_index = -4097
	print("z index -4097 = ", node.z_index)
	node.scale = Vector2(0, 3)
	print("a zero scale = ", node.scale)
	node.scale = Vector2(2, 2)
	node.apply_scale(Vector2(0, 1))
	print("apply_scale by 0 = ", node.scale)
	node.scale = Vector2(2, 2)
	node.position = Vector2()
	node.move_local_x(3)
	var plain = node.position
	node.move_local_x(3, true)
	print("move_local_x = ", plain, " ", node.position)
	print("relative to itself = ", node.get_relative_transform_to_parent(node))
	var sprite = Sprite.new()
	add_child(sprite)
	print("a sprite without a texture = ", sprite.get_rect())
	var image = Image.new()
	image.create(64, 32, false, Image.FORMAT_RGBA8)
	var texture = ImageTexture.new()
	texture.create_from_image(image)
	sprite.texture = texture
	sprite.hframes = 4
	sprite.vframes = 2
	sprite.frame = 5
	print("frame 5 of 4 by 2 = ", sprite.get_rect())
	sprite.frame = 8
	print("frame past the frames keeps = ", sprite.frame)
	sprite.hframes = 2
	sprite.frame = 3
	var wide = Image.new()
	wide.create(100, 50, false, Image.FORMAT_RGBA8)
	var wide_texture = ImageTexture.new()
	wide_texture.create_from_image(wide)
	sprite.texture = wide_texture
	sprite.vframes = 1
	sprite.hframes = 3
	sprite.frame = 0
	print("a third of 100 = ", sprite.get_rect())
	var frames = SpriteFrames.new()
	print("new sprite frames = ", frames.get_animation_names(), " ", frames.get_animation_speed("default"), " ", frames.get_animation_loop("default"), " ", frames.get_frame_count("default"))
	for name in ["walk", "idle", "attack"]:
		frames.add_animation(name)
	print("names sorted = ", frames.get_animation_names())
	frames.add_frame("default", texture)
	frames.add_frame("default", wide_texture, 0)
	print("add_frame at 0 = ", frames.get_frame("default", 0) == wide_texture)
	frames.remove_frame("default", 2)
	print("remove_frame past the frames = ", frames.get_frame_count("default"))
	var line = Line2D.new()
	print("a new line = ", line.width, " ", line.default_color, " ", line.joint_mode, " ", line.begin_cap_mode, " ", line.texture_mode, " ", line.sharp_limit, " ", line.round_precision)
	line.width = -3
	line.round_precision = 0
	line.sharp_limit = -1
	print("clamped = ", line.width, " ", line.round_precision, " ", line.sharp_limit)
	line.add_point(Vector2())
	line.remove_point(5)
	print("remove_point past the points = ", line.get_point_count())
	line.free()
