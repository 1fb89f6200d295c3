extends Node

# Paths a load follows: ".remap" files beside a path and import side files
# that name the imported file to load.
func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

func name_of(res):
	return res.resource_name if res else "nothing"

func _ready():
	var target = Resource.new()
	target.resource_name = "target"
	ResourceSaver.save("user://target.tres", target)
	var other = Resource.new()
	other.resource_name = "other"
	ResourceSaver.save("user://other.tres", other)

	write("user://redirected.tres.remap", "[remap]\npath=\"user://target.tres\"\n")
	print("a remap file redirects = ", name_of(load("user://redirected.tres")))
	write("user://first_key.tres.remap", "[remap]\nother=1\npath=\"user://target.tres\"\n")
	print("a remap file whose first key is not path = ", name_of(ResourceLoader.load("user://first_key.tres", "", true)))

	write("res://thing.dat.import", "[remap]\n\nimporter=\"none\"\ntype=\"Resource\"\npath=\"user://target.tres\"\n\n[deps]\n\nsource_file=\"res://thing.dat\"\n")
	write("res://thing.dat", "raw")
	print("an import side file names what loads = ", name_of(load("res://thing.dat")))
	write("res://feature.dat.import", "[remap]\n\nimporter=\"none\"\ntype=\"Resource\"\npath.no_such_feature=\"user://other.tres\"\npath=\"user://target.tres\"\n")
	write("res://feature.dat", "raw")
	print("a path key for a feature this system lacks = ", name_of(load("res://feature.dat")))
	write("res://last.dat.import", "[remap]\n\nimporter=\"none\"\ntype=\"Resource\"\npath=\"user://target.tres\"\npath.x86=\"user://other.tres\"\n")
	write("res://last.dat", "raw")
	print("path first, then a feature key = ", name_of(load("res://last.dat")))
	write("res://untyped.dat.import", "[remap]\n\npath=\"user://target.tres\"\n\n[deps]\n\nsource_file=\"res://untyped.dat\"\n")
	write("res://untyped.dat", "raw")
	print("a remap section without a type before another section = ", name_of(load("res://untyped.dat")))
