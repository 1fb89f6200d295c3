extends Node

# Configuration files written and read by a script: the saved text, null
# values, repeated keys, merging, keys with blanks, comments and bad files.
func _ready():
	var path = "user://stated_results_config.cfg"
	var config = ConfigFile.new()
	config.set_value("a", "x", 1)
	config.set_value("b", "z", 2)
	print("save = ", config.save(path))
	print("saved text = ", _read(path).c_escape())
	var loaded = ConfigFile.new()
	print("load = ", loaded.load(path), ", sections = ", loaded.get_sections(), ", keys = ", loaded.get_section_keys("a"), " ", loaded.get_section_keys("b"))
	var cases = [
		"[s]\nkey=null\nother=1\n",
		"[empty]\n",
		"[s]\nk=1\nj=2\nk=3\n",
		"[s]\nmy key = 5\n\"my key\" = 6\n",
		"[s]\norphan\nkey=1\n",
		"[s]\na=1 ; note\n[ main ]\nb=2\n",
		"[s]\na = -x\nb = 2\n",
	]
	for text in cases:
		var file = ConfigFile.new()
		_write(path, text)
		var error = file.load(path)
		var found = []
		for section in file.get_sections():
			for key in file.get_section_keys(section):
				found.append([section, key, file.get_value(section, key)])
		print("load ", text.c_escape(), " = ", error, " ", found)
	var merged = ConfigFile.new()
	merged.set_value("s", "kept", "yes")
	merged.set_value("s", "k", "old")
	_write(path, "[s]\nk=\"new\"\n")
	merged.load(path)
	print("merged = ", merged.get_value("s", "kept"), " ", merged.get_value("s", "k"))
	var broken = ConfigFile.new()
	_write(path, "[s]\nk=1\n[unfinished")
	print("load ending inside a header = ", broken.load(path))
	var partial = ConfigFile.new()
	_write(path, "[s]\nk=1\nlast")
	print("load ending after a key without = ", partial.load(path), " ", partial.get_section_keys("s"))
	print("get_value missing with a default = ", config.get_value("a", "missing", 7))
	print("get_value missing without = ", config.get_value("a", "missing"))
	config.erase_section("no_such")
	config.set_value("no_such", "k", null)
	print("erase and null set of a missing section = ", config.get_sections())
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
