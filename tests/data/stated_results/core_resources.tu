extends Node

# Resources as a script names, copies and loads them.
func _ready():
	var x = Resource.new()
	x.resource_path = "res://stated_x.tres"
	var y = Resource.new()
	y.resource_path = "res://stated_x.tres"
	print("a second resource on a held path = [", y.resource_path, "], cached = ", ResourceLoader.has_cached("res://stated_x.tres"))
	y.take_over_path("res://stated_x.tres")
	print("after take_over_path = ", y.resource_path, " ", x.resource_path, " ", ResourceLoader.load("res://stated_x.tres") == y)
	x.resource_path = "res://stated_x.tres"
	var moved = Resource.new()
	moved.resource_path = "res://stated_a.tres"
	moved.resource_path = "res://stated_b.tres"
	var taker = Resource.new()
	taker.resource_path = "res://stated_a.tres"
	print("a path left by a move is free = ", taker.resource_path)
	taker.resource_path = ""
	print("path cleared = [", taker.resource_path, "], cached = ", ResourceLoader.has_cached("res://stated_a.tres"))
	var holder = ShaderMaterial.new()
	holder.shader = Shader.new()
	holder.resource_path = "res://stated_holder.tres"
	var shallow = holder.duplicate()
	var deep = holder.duplicate(true)
	print("duplicate shares the sub-resource = ", shallow.shader == holder.shader, ", deep does not = ", deep.shader == holder.shader)
	print("the copy has no path = [", shallow.resource_path, "]")
	var names = []
	for property in Resource.new().get_property_list():
		if property.name in ["Resource", "resource_local_to_scene", "resource_path", "resource_name"]:
			names.append([property.name, property.usage & PROPERTY_USAGE_STORAGE != 0])
	print("Resource's properties = ", names)
	print("a relative path loads from res:// = ", load("icon_missing.png") == null)
	var old_holder = Resource.new()
	old_holder.resource_path = "res://stated_held.tres"
	var newer = Resource.new()
	newer.take_over_path("res://stated_held.tres")
	old_holder = null
	print("the old holder gone, its path cached = ", ResourceLoader.has_cached("res://stated_held.tres"), " ", newer.resource_path)
