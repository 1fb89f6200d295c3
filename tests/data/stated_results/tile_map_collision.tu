extends Node

# A kinematic body landing on a tile map cell, and what the contact names.
# The script quits the tree itself.
var frame = 0
var tm
var body

func _ready():
	var ts = TileSet.new()
	ts.create_tile(0)
	var img = Image.new()
	img.create(16, 16, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	ts.tile_set_texture(0, tex)
	ts.tile_set_region(0, Rect2(0, 0, 16, 16))
	var sh = RectangleShape2D.new()
	sh.extents = Vector2(8, 8)
	ts.tile_add_shape(0, sh, Transform2D(0, Vector2(8, 8)))
	var world = Node2D.new()
	add_child(world)
	tm = TileMap.new()
	tm.cell_size = Vector2(16, 16)
	tm.tile_set = ts
	tm.set_cell(3, 5, 0)
	world.add_child(tm)
	body = KinematicBody2D.new()
	var cs = CollisionShape2D.new()
	var bs = RectangleShape2D.new()
	bs.extents = Vector2(4, 4)
	cs.shape = bs
	body.add_child(cs)
	body.position = Vector2(56, 40)
	world.add_child(body)

func _physics_process(_delta):
	frame += 1
	if frame == 3:
		var c = body.move_and_collide(Vector2(0, 100))
		print("landed = ", c != null, " on the map ", c.collider == tm if c else false, " cell ", c.collider_metadata if c else null)
		get_tree().quit()
