extends SceneTree

# A loop variable named like the value it loops over: the container is the
# name as it stood before the loop (a local, an argument, a member), and the
# name means that again once the loop has ended.

var m = [4, 5]

func over_argument(a):
	var seen = []
	for a in a:
		seen.append(a)
	print(seen, " ", a)

func _init():
	quit()
	var x = [1, 2, 3]
	for x in x:
		print(x)
	print(x)
	for m in m:
		print("m ", m)
	print(m)
	over_argument(["p", "q"])
	var n = 3
	for n in range(n):
		print("n ", n)
	print(n)
	var rows = [[1, 2], [3]]
	var flat = []
	for rows in rows:
		for rows in rows:
			flat.append(rows)
	print(flat, " ", rows)
	var s = "ab"
	for s in s:
		print(s, s)
	print(s)
