extends Node

# Folders as a script walks them on this platform: listings, creation,
# removal and the root of the game's files.
const DIR = "user://dirs_unix"

func listing(path, skip_navigational, skip_hidden):
	var d = Directory.new()
	d.open(path)
	d.list_dir_begin(skip_navigational, skip_hidden)
	var names = []
	while true:
		var name = d.get_next()
		if name == "":
			break
		names.append(name + ("/" if d.current_is_dir() else ""))
	var after = d.get_next()
	d.list_dir_end()
	names.sort()
	return "%s then [%s]" % [names, after]

func _ready():
	var d = Directory.new()
	d.make_dir_recursive(DIR + "/empty")
	print("empty folder lists = ", listing(DIR + "/empty", false, false))
	var f = File.new()
	f.open(DIR + "/.hidden", File.WRITE)
	f.close()
	f.open(DIR + "/shown", File.WRITE)
	f.close()
	print("hidden names skipped = ", listing(DIR, true, true))
	print("hidden names kept = ", listing(DIR, true, false))
	d.open(DIR)
	print("make_dir of an existing folder = ", d.make_dir("empty"))
	print("make_dir under a missing parent = ", d.make_dir("missing/child"))
	print("remove a folder that holds files = ", d.remove(DIR), " still there ", d.dir_exists(DIR))
	print("remove an empty folder = ", d.remove("empty"), " gone ", not d.dir_exists("empty"))
	var r = Directory.new()
	r.open("res://")
	print("change_dir up from the root = ", r.change_dir(".."), " now ", r.get_current_dir())
	print("change_dir res://.. = ", r.change_dir("res://.."), " now ", r.get_current_dir())
	var fs = Directory.new()
	print("the file system root = ", fs.open("/"), " ", fs.get_current_dir())
