extends Node

# Configuration files with keys before any header, empty headers, bytes
# beyond ASCII, removed keys, missing files and the lines errors name.
func _ready():
	var path = "user://stated_results_config_more.cfg"
	var c = ConfigFile.new()
	c.set_value("", "top", 1)
	c.set_value("s", "k", "é")
	c.set_value("s", "ké", 2)
	c.set_value("t", "a", Vector2(1, 2))
	print("save = ", c.save(path))
	print("saved text = ", _read(path).c_escape())
	var back = ConfigFile.new()
	print("load = ", back.load(path), " ", back.get_sections(), " ", back.get_section_keys(""), " ", back.get_value("s", "k"), " ", back.has_section_key("s", "ké"), " ", back.get_section_keys("s").size(), " ", back.get_value("t", "a"))
	c.set_value("t", "a", null)
	print("null removes the last key = ", c.has_section("t"), " ", c.get_sections())
	c.set_value("s", "gone", null)
	print("null of a missing key = ", c.get_section_keys("s"))
	print("keys of a missing section = ", c.get_section_keys("nope"), " has_section_key = ", c.has_section_key("nope", "k"))
	for text in ["[a]\nx=1\n[]\ny=2\n", "[]\nx=1\n[b]\ny=2\n", "x=0\n[a]\n[]\ny=2\n"]:
		var f = ConfigFile.new()
		_write(path, text)
		var error = f.load(path)
		var found = []
		for section in f.get_sections():
			for key in f.get_section_keys(section):
				found.append([section, key, f.get_value(section, key)])
		print("load ", text.c_escape(), " = ", error, " ", found)
	for text in ["[s]\n\n; c\nk=\"open\n", "[s]\nk=1\nj=[1,\n", "[s]\n\"q\n", "\n\nk=@\n"]:
		var f = ConfigFile.new()
		_write(path, text)
		var error = f.load(path)
		print("load bad ", text.c_escape(), " = ", error, " ", f.get_sections())
	print("load a missing file = ", ConfigFile.new().load("user://no_such_dir/none.cfg"))
	print("save into a missing folder = ", c.save("user://no_such_dir/x.cfg"))
	Directory.new().remove(path)

func _read(p_path):
	var file = File.new()
	file.open(p_path, File.READ)
	var text = file.get_as_text()
	file.close()
	return text

func _write(p_path, p_text):
	var file = File.new()
	file.open(p_path, File.WRITE)
	file.store_string(p_text)
	file.close()
