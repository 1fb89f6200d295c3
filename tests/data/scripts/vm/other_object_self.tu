extends SceneTree

# Each frame's self, members and calls on self while calls on other objects
# carrying the script run and return: the caller's self made before the call
# and read after it, a callee that makes its own self and calls on it, calls
# on other objects nested three deep and back into an object already
# running, and a callee whose self outlives its frame.

class Box:
	extends Reference
	var label = ""
	func _init(l):
		label = l
	func me():
		return self
	func tag():
		return label + ":" + str(self == me())
	func ask(other):
		var mine = self
		var told = other.tag()
		return label + " asks " + told + " " + str(mine == self) + " " + label
	func chain(a, b):
		var mine = self
		var told = a.ask(b)
		return told + " / " + tag() + " " + str(mine == self)
	func back(first):
		return first.tag() + " " + label

var label = "main"

func tag():
	return label

func _init():
	var mine = self
	var a = Box.new("a")
	var b = Box.new("b")
	var c = Box.new("c")
	print(a.me() == a, " ", self == mine, " ", tag())
	print(a.ask(b), " ", self == mine, " ", tag())
	print(c.chain(a, b), " ", self == mine)
	print(a.ask(a))
	print(b.back(a), " ", a.back(b), " ", tag())
	var kept = []
	for i in range(3):
		kept.append(b.me())
	print(kept[0] == b, " ", kept[2] == kept[1], " ", self == mine, " ", label)
	quit()
