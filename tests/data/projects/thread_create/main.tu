extends Node
# Each row: a thread makes objects of one kind (and frees them) while the
# main thread waits for it; the last makes more canvas items than a pool
# holds, so its creations wait for a refill in the middle of the wait.

const KINDS = ["Node2D", "Sprite", "Label", "ImageTexture", "MeshInstance"]
const MANY = 70

func make(kind):
	if kind == "ImageTexture":
		var img = Image.new()
		img.create(4, 4, false, Image.FORMAT_RGBA8)
		var texture = ImageTexture.new()
		texture.create_from_image(img)
		return texture.get_width()
	var o = ClassDB.instance(kind)
	if kind == "MeshInstance":
		o.mesh = CubeMesh.new()
	o.free()
	return 4

func make_many(kind):
	var made = []
	for i in range(MANY):
		made.append(ClassDB.instance(kind))
	for o in made:
		o.free()
	return made.size()

func _ready():
	for kind in KINDS:
		var t = Thread.new()
		t.start(self, "make", kind)
		print(kind, " ", t.wait_to_finish())
	var t = Thread.new()
	t.start(self, "make_many", "Node2D")
	print("many ", t.wait_to_finish())
	get_tree().quit()
