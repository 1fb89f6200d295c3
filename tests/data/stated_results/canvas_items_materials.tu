extends Node

# Canvas items outside and inside the tree, canvas item materials, canvas
# modulation, back-buffer copies and 2D mesh instances, as a script sets
# them.
var textures_changed = 0

func texture_changed():
	textures_changed += 1

func _ready():
	var outside = Node2D.new()
	var ev = InputEventMouseButton.new()
	print("make_input_local outside the tree gives the same event = ", outside.make_input_local(ev) == ev)
	outside.show()
	print("show outside the tree = ", outside.visible)
	outside.free()

	var mat = CanvasItemMaterial.new()
	var names = []
	for p in mat.get_property_list():
		if p["name"].begins_with("particles_anim_"):
			names.append("%s %d" % [p["name"], p["usage"]])
	print("particle properties with the animation off = ", names)
	mat.particles_animation = true
	names = []
	for p in mat.get_property_list():
		if p["name"].begins_with("particles_anim_"):
			names.append("%s %d %s %d" % [p["name"], p["hint"], p["hint_string"], p["usage"]])
	print("particle properties with it on = ", names)
	for p in mat.get_property_list():
		if p["name"] in ["blend_mode", "light_mode"]:
			print("hint of ", p["name"], " = ", p["hint_string"])
	mat.blend_mode = 7
	mat.light_mode = 9
	print("values outside the ranges are stored = ", mat.blend_mode, " ", mat.light_mode)
	print("constants = ", CanvasItemMaterial.BLEND_MODE_PREMULT_ALPHA, " ", CanvasItemMaterial.LIGHT_MODE_LIGHT_ONLY)

	var copy = BackBufferCopy.new()
	print("a new back-buffer copy = ", copy.rect, " mode ", copy.copy_mode)
	copy.copy_mode = BackBufferCopy.COPY_MODE_VIEWPORT
	print("viewport mode keeps the rect = ", copy.rect)
	copy.copy_mode = BackBufferCopy.COPY_MODE_DISABLED
	copy.rect = Rect2(1, 2, 3, 4)
	print("rect set while disabled = ", copy.rect, " mode ", copy.copy_mode)
	copy.free()

	var modulate = CanvasModulate.new()
	print("a new canvas modulate = ", modulate.color)
	modulate.color = Color(0.5, 0.25, 1, 1)
	print("colour set outside the tree = ", modulate.color)
	modulate.free()

	var mesh_node = MeshInstance2D.new()
	# The class emits the signal without declaring it.
	mesh_node.add_user_signal("texture_changed")
	mesh_node.connect("texture_changed", self, "texture_changed")
	var tex = ImageTexture.new()
	mesh_node.texture = tex
	mesh_node.texture = tex
	print("the same texture twice = ", textures_changed)
	mesh_node.texture = null
	print("a new texture = ", textures_changed)
	var usages = []
	for p in mesh_node.get_property_list():
		if p["name"] in ["mesh", "texture", "normal_map"]:
			usages.append("%s %s %d" % [p["name"], p["hint_string"], p["usage"]])
	print("mesh instance properties = ", usages)
	print("declared signals = ", ClassDB.class_has_signal("MeshInstance2D", "texture_changed"))
	mesh_node.free()
