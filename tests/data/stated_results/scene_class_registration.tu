extends Node

# What the scene layer's registration leaves for a script: creatable and
# abstract classes, old class names, and the settings it defines.
func _ready():
	print("RootMotionView = ", ClassDB.class_exists("RootMotionView"), " can instance ", ClassDB.can_instance("RootMotionView"), " made ", ClassDB.instance("RootMotionView"))
	for old in ["Mesh", "ImageSkyBox", "FixedSpatialMaterial"]:
		var made = ClassDB.instance(old)
		print("made by the old name ", old, " = ", made.get_class() if made else "nothing")
	var abstract = []
	for c in ["Shape2D", "Texture", "Font", "StyleBox", "SplitContainer", "Separator", "PhysicsBody2D", "CollisionObject2D", "Mesh", "TextureLayered"]:
		abstract.append(c + " " + str(ClassDB.can_instance(c)))
	print("abstract classes = ", abstract)
	var concrete = []
	for c in ["Container", "BitMap", "DynamicFont", "HSplitContainer", "ArrayMesh", "Texture3D", "CubeMap", "StyleBoxLine"]:
		concrete.append(c + " " + str(ClassDB.can_instance(c)))
	print("creatable classes = ", concrete)
	print("swap ok cancel = ", ProjectSettings.get_setting("gui/common/swap_ok_cancel"), " hidpi ", ProjectSettings.get_setting("gui/theme/use_hidpi"), " custom '", ProjectSettings.get_setting("gui/theme/custom"), "' '", ProjectSettings.get_setting("gui/theme/custom_font"), "'")
	var layers = []
	for p in ProjectSettings.get_property_list():
		if p.name.begins_with("layer_names/"):
			layers.append(p.name)
	var values = {}
	for l in layers:
		values[ProjectSettings.get_setting(l)] = true
	print("layer names = ", layers.size(), " first ", layers[0], " last ", layers[layers.size() - 1], " values ", values.size(), " empty ", values.has(""), " zero ", "layer_names/2d_render/layer_0" in layers, " ", "layer_names/2d_render/layer_01" in layers)
