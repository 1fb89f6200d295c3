extends Node

# Packs a script writes with PCKPacker and then mounts: their layout, what
# they serve and how their entries read.
const DIR = "user://packs"

func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

func length(path):
	var f = File.new()
	f.open(path, File.READ)
	var n = f.get_len()
	f.close()
	return n

func _ready():
	Directory.new().make_dir_recursive(DIR)
	write(DIR + "/five.txt", "hello")
	write(DIR + "/ten.txt", "0123456789")
	write(DIR + "/other.txt", "second")
	var p = PCKPacker.new()
	print("flush before a start = ", p.flush(false))
	p.pck_start(DIR + "/one.pck", 0)
	p.add_file("res://a.txt", DIR + "/five.txt")
	print("flush = ", p.flush(false))
	print("one file, no alignment = ", length(DIR + "/one.pck"))
	var q = PCKPacker.new()
	q.pck_start(DIR + "/aligned.pck", 16)
	q.add_file("res://a.txt", DIR + "/five.txt")
	q.flush(false)
	print("one file, alignment 16 = ", length(DIR + "/aligned.pck"))
	var e = PCKPacker.new()
	e.pck_start(DIR + "/empty.pck", 0)
	e.flush(false)
	print("no files = ", length(DIR + "/empty.pck"), " mounts ", ProjectSettings.load_resource_pack(ProjectSettings.globalize_path(DIR + "/empty.pck")))

	var t = PCKPacker.new()
	t.pck_start(DIR + "/tree.pck", 0)
	t.add_file("res://packed/ten.txt", DIR + "/ten.txt")
	t.add_file("res://packed/sub/z.txt", DIR + "/five.txt")
	t.add_file("res://packed/sub/c.txt", DIR + "/five.txt")
	t.add_file("res://packed/b/x.txt", DIR + "/five.txt")
	t.add_file("res://shared.txt", DIR + "/five.txt")
	t.flush(false)
	var s = PCKPacker.new()
	s.pck_start(DIR + "/second.pck", 0)
	s.add_file("res://shared.txt", DIR + "/other.txt")
	s.flush(false)
	print("mount = ", ProjectSettings.load_resource_pack(ProjectSettings.globalize_path(DIR + "/tree.pck")), " ", ProjectSettings.load_resource_pack(ProjectSettings.globalize_path(DIR + "/second.pck")))
	var f = File.new()
	f.open("res://shared.txt", File.READ)
	print("the last pack serves a shared name = ", f.get_as_text())
	f.close()
	print("file_exists in a pack = ", f.file_exists("res://packed/ten.txt"), " with a dot ", f.file_exists("res://./packed/ten.txt"))
	f.open("res://packed/ten.txt", File.READ)
	f.seek(8)
	var got = f.get_buffer(4)
	print("4 bytes at 8 of 10 = ", got.get_string_from_ascii(), " eof ", f.eof_reached(), " position ", f.get_position(), " error ", f.get_error(), " again ", f.get_buffer(4).size())
	f.seek(10)
	print("seek to the size = eof ", f.eof_reached(), " get_8 ", f.get_8(), " eof ", f.eof_reached())
	f.seek(11)
	print("seek past the size = eof ", f.eof_reached())
	f.seek_end(-2)
	print("seek_end -2 reads = ", f.get_buffer(2).get_string_from_ascii())
	f.close()
	var d = Directory.new()
	print("open a packed folder = ", d.open("res://packed"))
	d.list_dir_begin(true, false)
	var names = []
	while true:
		var name = d.get_next()
		if name == "":
			break
		names.append(name + ("/" if d.current_is_dir() else ""))
	d.list_dir_end()
	print("packed listing = ", names)
	print("change to sub = ", d.change_dir("sub"), " ", d.get_current_dir())
	print("file_exists of a bare name = ", d.file_exists("z.txt"), " of the full path ", d.file_exists("res://packed/sub/z.txt"))
	print("change to .. = ", d.change_dir(".."), " ", d.get_current_dir())
	print("change to ../packed/b = ", d.change_dir("../packed/b"), " ", d.get_current_dir())
	print("change to a file = ", d.change_dir("x.txt"), " ", d.get_current_dir())
