extends SceneTree

# Array and dictionary literals assigned to locals and members: each is made
# in full from the values as they were before it replaces the variable, and
# nothing else holds it.

var held = [1]
var table = {}


func grow(v):
	held.append(v)
	return held.size()


func locals():
	var a = []
	print(a, " ", a.size())
	a = [a, 1]
	print(a)
	a = [a[1], a[0], a]
	print(a)
	var b = a
	a = [2]
	print(a, " ", b[0])
	a[0] = 5
	print(a, " ", b.size())
	var d = {"k": 1}
	d = {"old": d, "n": d.size()}
	print(d)
	var n = 0
	var last = null
	for i in range(4):
		var row = [i, i * i, "x%d" % [i]]
		n += row.size()
		last = row
	print(n, " ", last)
	var typed: Array = [3, 4]
	typed = [typed.size()]
	print(typed)


func members():
	held = [held, grow(2)]
	print(held)
	held = []
	print(held)
	table = {"t": table, "size": table.size()}
	table = {"inner": table}
	print(table)
	var copy = held
	held = [7, 8]
	copy.append(9)
	print(held, " ", copy)


func _init():
	quit()
	locals()
	members()
