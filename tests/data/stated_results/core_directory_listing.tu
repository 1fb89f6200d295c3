extends Node

# Directory listings with and without hidden entries and navigation
# entries, and the places new folders go.
func listing(dir, skip_nav, skip_hidden):
	dir.list_dir_begin(skip_nav, skip_hidden)
	var names = []
	var n = dir.get_next()
	while n != "":
		names.append(n)
		n = dir.get_next()
	var after = dir.get_next()
	dir.list_dir_end()
	names.sort()
	return str(names) + " then '" + after + "'"

func _ready():
	var dir = Directory.new()
	dir.open("user://")
	dir.make_dir("listing")
	dir.open("user://listing")
	for n in ["a", ".b", "c"]:
		var f = File.new()
		f.open("user://listing/" + n, File.WRITE)
		f.close()
	print("skip navigation = ", listing(dir, true, false))
	print("skip hidden = ", listing(dir, false, true))
	print("skip both = ", listing(dir, true, true))
	print("make_dir sub = ", dir.make_dir("sub"), " ", dir.dir_exists("user://listing/sub"), " again ", dir.make_dir("sub"))
	print("make_dir of a user path = ", dir.make_dir("user://elsewhere"), " current ", dir.get_current_dir())
	print("file_exists of a folder's name = ", dir.file_exists("sub"), " of a file ", dir.file_exists("a"))
	print("open a missing folder = ", dir.open("user://listing/none") != OK, " current ", dir.get_current_dir())
	print("space left in KiB steps = ", dir.get_space_left() % 1024)
	for n in ["a", ".b", "c", "sub"]:
		dir.remove("user://listing/" + n)
	dir.remove("user://listing")
	dir.remove("user://elsewhere")
