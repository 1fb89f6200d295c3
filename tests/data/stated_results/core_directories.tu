extends Node

# Folders made, copied and listed by a script.
func _ready():
	var dir = Directory.new()
	dir.open("user://")
	print("make_dir_recursive of nothing = ", dir.make_dir_recursive(""))
	print("make_dir_recursive a/b = ", dir.make_dir_recursive("stated_results_dir/a/b"), ", again = ", dir.make_dir_recursive("stated_results_dir/a/b"))
	var file = File.new()
	file.open("user://stated_results_dir/empty.txt", File.WRITE)
	file.close()
	print("copy of an empty file = ", dir.copy("user://stated_results_dir/empty.txt", "user://stated_results_dir/copy.txt"), " ", file.file_exists("user://stated_results_dir/copy.txt"))
	print("open a missing folder = ", dir.open("user://stated_results_no_such_folder"))
	print("current drive = ", dir.get_current_drive())
	dir.open("user://stated_results_dir")
	dir.list_dir_begin(true, true)
	var names = []
	var name = dir.get_next()
	while name != "":
		names.append(name)
		name = dir.get_next()
	dir.list_dir_end()
	names.sort()
	print("listed = ", names)
	for path in ["a/b", "a", "copy.txt", "empty.txt"]:
		dir.remove("user://stated_results_dir/" + path)
	Directory.new().remove("user://stated_results_dir")
	print("removed = ", Directory.new().dir_exists("user://stated_results_dir"))
