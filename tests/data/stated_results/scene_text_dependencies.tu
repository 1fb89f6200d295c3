extends Node

# The dependencies a text scene or resource file lists, as a script asks
# ResourceLoader for them.
func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

func _ready():
	var r = Resource.new()
	ResourceSaver.save("user://dep_a.tres", r)
	ResourceSaver.save("user://dep_b.tres", r)
	write("user://none.tscn", "[tu_scene format=2]\n\n[node name=\"N\" type=\"Node\"]\n")
	print("no ext_resource = ", Array(ResourceLoader.get_dependencies("user://none.tscn")))
	write("user://two.tscn", "[tu_scene load_steps=3 format=2]\n\n[ext_resource path=\"user://dep_a.tres\" type=\"Resource\" id=1]\n[ext_resource path=\"dep_b.tres\" type=\"Resource\" id=2]\n\n[node name=\"N\" type=\"Node\"]\n\n[ext_resource path=\"user://late.tres\" type=\"Resource\" id=3]\n")
	print("two, one relative, one after the nodes = ", Array(ResourceLoader.get_dependencies("user://two.tscn")))
	write("user://only_ext.tres", "[tu_resource type=\"Resource\" load_steps=2 format=2]\n\n[ext_resource path=\"user://dep_a.tres\" type=\"Resource\" id=1]\n")
	print("only ext_resource tags = ", Array(ResourceLoader.get_dependencies("user://only_ext.tres")))
