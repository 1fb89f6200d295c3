extends Node

# Native library resources read from a description a script writes.
func _lib(entries):
	var cf = ConfigFile.new()
	for e in entries:
		cf.set_value("entry", e[0], e[1])
	var lib = REDozeviLibrary.new()
	lib.config_file = cf
	return lib

func _ready():
	var a = _lib([["X11", "res://a.so"], ["Sailfish", "res://b.so"]])
	var b = _lib([["Sailfish", "res://b.so"], ["X11", "res://a.so"]])
	var c = _lib([["Sailfish", "res://first.so"], ["Sailfish.64", "res://second.so"]])
	var d = _lib([["Sailfish..64", "res://never.so"]])
	print("entries = [", a.get_current_library_path(), "] [", b.get_current_library_path(), "] [", c.get_current_library_path(), "] [", d.get_current_library_path(), "]")
	print("without a general section = ", a.singleton, " ", a.load_once, " ", a.symbol_prefix, " ", a.reloadable)
	a.set("entry/Sailfish", "res://set.so")
	print("an entry set by property = ", a.get_current_library_path(), " ", a.config_file.get_value("entry", "Sailfish"))
	a.set("entry/Sailfish", null)
	print("an entry set to nil = ", a.config_file.has_section_key("entry", "Sailfish"))
