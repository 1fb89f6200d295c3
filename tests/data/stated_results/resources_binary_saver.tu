extends Node

# Resources a script saves in the binary format and loads back: the file's
# first bytes, the values it keeps, the savers chosen by extension and the
# loader's stages.
const DIR = "user://binary_res"

func head(path, count):
	var f = File.new()
	f.open(path, File.READ)
	var out = Array(f.get_buffer(count))
	f.close()
	return out

func value_animation(values):
	var a = Animation.new()
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, "x:y")
	for i in values.size():
		a.track_insert_key(t, i, values[i])
	return a

func _ready():
	Directory.new().make_dir_recursive(DIR)
	var plain = Resource.new()
	print("save plain = ", ResourceSaver.save(DIR + "/plain.res", plain))
	print("little-endian head = ", head(DIR + "/plain.res", 24))
	print("save big-endian = ", ResourceSaver.save(DIR + "/big.res", plain, ResourceSaver.FLAG_SAVE_BIG_ENDIAN))
	print("big-endian head = ", head(DIR + "/big.res", 28))
	print("save compressed = ", ResourceSaver.save(DIR + "/packed.res", plain, ResourceSaver.FLAG_COMPRESS))
	print("compressed head = ", head(DIR + "/packed.res", 4))
	print("compressed loads = ", load(DIR + "/packed.res").get_class(), " big-endian loads ", load(DIR + "/big.res").get_class())
	print("save to an unknown extension = ", ResourceSaver.save(DIR + "/plain.png", plain))
	print("save to TRES in capitals = ", ResourceSaver.save(DIR + "/upper.TRES", plain), " ", head(DIR + "/upper.TRES", 3))
	print("extensions for a resource = ", Array(ResourceSaver.get_recognized_extensions(plain)))
	var kept = Resource.new()
	kept.resource_path = DIR + "/was_here.res"
	ResourceSaver.save(DIR + "/moved.res", kept, ResourceSaver.FLAG_CHANGE_PATH)
	print("change path keeps the path after a save = ", kept.resource_path.get_file())

	var values = [2147483647, 2147483648, -2147483648, -2147483649, 0.5, 0.1, PoolByteArray([1, 2, 3, 4, 5]), PoolByteArray(), NodePath("/a/b:c:d"), PoolIntArray([1, -2, 300000])]
	for big in [false, true]:
		var path = DIR + ("/values_big.res" if big else "/values.res")
		ResourceSaver.save(path, value_animation(values), ResourceSaver.FLAG_SAVE_BIG_ENDIAN if big else 0)
		var back = load(path)
		var same = []
		for i in values.size():
			var v = back.track_get_key_value(0, i)
			same.append(typeof(v) == typeof(values[i]) and v == values[i])
		print("values read back the same, big-endian ", big, " = ", same)

	var loader = ResourceLoader.load_interactive(DIR + "/plain.res")
	print("stages of one resource = ", loader.get_stage_count())
	var polls = []
	for i in 3:
		polls.append(loader.poll())
	print("polls = ", polls, " resource ", loader.get_resource().get_class())
	loader = null
	var cached = load(DIR + "/plain.res")
	var fresh = ResourceLoader.load(DIR + "/plain.res", "", true)
	print("a fresh load of a cached path = [", fresh.resource_path, "] cached one ", cached.resource_path.get_file(), " differ ", fresh != cached)
