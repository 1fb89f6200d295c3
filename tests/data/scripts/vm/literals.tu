extends SceneTree

# Array and dictionary literals assigned to locals and members: each is made
# in full from the values as they were before it replaces the variable, and
# is a new array that no other variable, list or loop sees.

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


var kept = []


func keep(p_row):
	kept.append(p_row)
	return p_row.size()


func refills():
	var rows = []
	for i in range(3):
		var a = [i, "s%d" % [i]]
		rows.append(a)
	print(rows)
	var a = [1, 2]
	for i in range(3):
		a = [a[1], a[0] + a[1]]
	print(a)
	var b = a
	a = [9, 9]
	print(a, " ", b)
	a = [1, a]
	print(a)
	a = [0, 0]
	a = [a, 0]
	print(a)
	for i in range(2):
		keep([i, i * 10])
	print(kept)
	var c = [1, 2]
	for v in c:
		c = [v * 10, v * 20]
		print(v, " ", c)
	var d = [Reference.new(), 1]
	d = [2, 3]
	print(d)
	var e = [[1], 2]
	e = [3, 4]
	print(e)
	var f = [null, 1.5]
	var g = [f, f]
	f = [Vector2(1, 2), "t"]
	print(f, " ", g)
	held = [4, 5]
	held = [held[1], held[0]]
	print(held)


func _init():
	quit()
	locals()
	members()
	refills()
