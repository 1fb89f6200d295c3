extends SceneTree

# Appending to strings in place: every other holder of the text keeps what
# it had, appending a string to itself doubles it, and a text that is not a
# string takes the operator's own road (and its errors).

var text = "m"

func grow(s):
	s += "!"
	return s

func _init():
	quit()
	var s = ""
	for i in range(5):
		s += str(i)
	var kept = s
	s += "-"
	s = s + "x"
	print(s, " ", kept)
	s += s
	print(s, " ", s.length())
	var parts = [s]
	s += "y"
	print(parts[0], " ", s)
	print(grow(kept), " ", kept)
	text += "e"
	self.text += "m"
	var alias = text
	text = text + "b"
	print(text, " ", alias)
	var d = {"k": "v"}
	var from_dict = d["k"]
	from_dict += "w"
	print(d, " ", from_dict)
	var number = 1
	number += "a"
	print(number)
	var name = "n"
	name += 5
	print(name)
