extends Node

# Project files a script saves with ProjectSettings.save_custom, and the
# default input actions a fresh project holds.
func read_text(path):
	var f = File.new()
	f.open(path, File.READ)
	var text = f.get_as_text()
	f.close()
	return text

func _ready():
	print("save_custom to an empty path = ", ProjectSettings.save_custom(""))
	print("save_custom to a .cfg path = ", ProjectSettings.save_custom("user://settings.cfg"))
	ProjectSettings.set_setting("topkey", 5)
	ProjectSettings.set_setting("zeta/has space/in key", 1)
	ProjectSettings.set_setting("alpha/first", "x")
	print("save_custom text = ", ProjectSettings.save_custom("user://saved.tandu"))
	var lines = Array(read_text("user://saved.tandu").split("\n"))
	for i in 9:
		print("line ", i, " = [", lines[i], "]")
	var wanted = ["topkey=5", "[alpha]", "first=\"x\"", "[zeta]", "\"has space/in key\"=1"]
	var at = []
	for w in wanted:
		at.append(lines.find(w))
	print("found in order = ", at.min() > 8 and at[0] < at[1] and at[1] < at[2] and at[2] < at[3] and at[3] < at[4])
	print("blank lines around a section = [", lines[at[1] - 1], "] [", lines[at[1] + 1], "]")
	print("save_custom binary = ", ProjectSettings.save_custom("user://saved.binary"))
	var f = File.new()
	f.open("user://saved.binary", File.READ)
	print("binary magic = ", f.get_buffer(4).get_string_from_ascii(), " count above 0 ", f.get_32() > 0)
	f.close()

	var accept = ProjectSettings.get_setting("input/ui_accept")
	print("ui_accept deadzone = ", accept["deadzone"], " events ", accept["events"].size())
	var kinds = []
	for e in accept["events"]:
		kinds.append(e.get_class())
	print("ui_accept event kinds = ", kinds, " last button ", accept["events"][3].button_index)
	var prev = ProjectSettings.get_setting("input/ui_focus_prev")["events"]
	print("ui_focus_prev = ", prev.size(), " tab ", prev[0].scancode == KEY_TAB, " shift ", prev[0].shift, " control ", prev[0].control, " alt ", prev[0].alt, " meta ", prev[0].meta)
