extends Node

# File dialogs given paths and filters by a script.
func _ready():
	var fd = FileDialog.new()
	add_child(fd)
	fd.access = FileDialog.ACCESS_USERDATA
	var dir = Directory.new()
	dir.open("user://")
	dir.make_dir("fd_probe")
	fd.current_path = "user://fd_probe/"
	print("a path ending in a separator = ", fd.current_dir, " [", fd.current_file, "]")
	fd.current_path = "name.txt"
	print("a path without a separator = ", fd.current_dir, " ", fd.current_file)
	fd.current_file = "other.png"
	print("current path = ", fd.current_path)
	print("no filters = ", fd.filters)
	fd.add_filter("*.png ; PNG Images")
	fd.add_filter("*.txt")
	print("filters = ", fd.filters)
	fd.clear_filters()
	print("cleared = ", fd.filters)
	dir.remove("fd_probe")
