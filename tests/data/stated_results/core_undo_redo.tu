extends Node

# An undo history as a game's editor screen uses it: versions, order of the
# undo operations, nested actions, freed objects and the values passed on.
var notes = []

func _ready():
	var history = UndoRedo.new()
	print("fresh version = ", history.get_version())
	history.create_action("a")
	history.add_do_method(self, "_note", "do a")
	history.add_undo_method(self, "_note", "undo a 1")
	history.add_undo_method(self, "_note", "undo a 2")
	history.commit_action()
	print("after a commit = ", history.get_version(), " ", notes)
	notes.clear()
	print("undo = ", history.undo(), " ", history.get_version(), " ", notes)
	notes.clear()
	print("redo = ", history.redo(), " ", history.get_version(), ", redo again = ", history.redo(), " ", history.get_version())
	history.clear_history(false)
	print("clear_history(false) = ", history.get_version())
	history.clear_history()
	print("clear_history() = ", history.get_version(), ", undo with nothing = ", history.undo(), " ", history.get_version())
	notes.clear()
	history.create_action("outer")
	history.add_do_method(self, "_note", "outer do")
	history.create_action("inner")
	history.add_do_method(self, "_note", "inner do")
	history.commit_action()
	print("after the inner commit = ", notes)
	history.commit_action()
	print("after the outer commit = ", notes, ", version = ", history.get_version())
	notes.clear()
	history.create_action("values")
	history.add_do_method(self, "_count", 1, null, 3)
	history.commit_action()
	print("values 1, null, 3 reach the method as = ", notes)
	notes.clear()
	var victim = Node.new()
	history.create_action("freed")
	history.add_do_method(victim, "set_name", "x")
	history.add_do_method(self, "_note", "after the freed one")
	history.add_undo_method(victim, "set_name", "y")
	history.add_undo_method(self, "_note", "undo after the freed one")
	history.commit_action()
	victim.free()
	notes.clear()
	history.undo()
	history.redo()
	print("a freed object is skipped = ", notes)
	notes.clear()
	history.create_action("commiting")
	history.add_do_method(self, "_commiting", history)
	history.commit_action()
	history.undo()
	history.redo()
	print("is_commiting_action in commit, then in redo = ", notes)
	history.free()

func _note(p_text):
	notes.append(p_text)

func _count(p_a = "none", p_b = "none", p_c = "none"):
	notes.append([p_a, p_b, p_c])

func _commiting(p_history):
	notes.append(p_history.is_commiting_action())
