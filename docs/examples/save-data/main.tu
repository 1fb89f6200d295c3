extends Node

# Reads the save, counts this play, keeps the best score, and writes the
# save back. Run it twice: the second run reads what the first wrote.

const SAVE_PATH = "user://save.cfg"
# This play's score; a game would have it from the play itself.
const SCORE = 120

func _ready():
	print("Save data: user:// is ", OS.get_user_data_dir())
	var save = ConfigFile.new()
	# No file yet on the first run: every value is then its default.
	if save.load(SAVE_PATH) != OK:
		print("Save data: no save yet")
	var plays = save.get_value("stats", "plays", 0) + 1
	var best = save.get_value("scores", "best", 0)
	print("Save data: play ", plays, ", best so far ", best)
	if SCORE > best:
		save.set_value("scores", "best", SCORE)
		save.set_value("scores", "best_play", plays)
	save.set_value("stats", "plays", plays)
	# Any value goes: numbers, text, vectors, colours, arrays, dictionaries.
	save.set_value("stats", "last_spawn", Vector2(48, 120))
	save.set_value("stats", "levels_done", [1, 2])
	var err = save.save(SAVE_PATH)
	if err != OK:
		print("Save data: could not save (error ", err, ")")
