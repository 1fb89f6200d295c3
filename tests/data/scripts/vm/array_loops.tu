extends SceneTree

# Loops over arrays: empty ones, arrays that grow, shrink or are replaced
# while the loop runs, nested loops over one array, break and continue, and
# the loop variable after the loop.

func _init():
	quit()
	for v in []:
		print("never ", v)
	var a = [1, "two", 3.5, [4], null]
	var seen = []
	for v in a:
		seen.append(v)
	print(seen)
	var growing = [1, 2]
	for v in growing:
		if growing.size() < 6:
			growing.append(v * 10)
	print(growing)
	var shrinking = [1, 2, 3, 4, 5]
	seen = []
	for v in shrinking:
		seen.append(v)
		shrinking.pop_back()
	print(seen, " ", shrinking)
	var replaced = [1, 2, 3]
	seen = []
	for v in replaced:
		seen.append(v)
		replaced = ["x"]
	print(seen, " ", replaced)
	var pairs = []
	var small = [1, 2]
	for x in small:
		for y in small:
			pairs.append([x, y])
	print(pairs)
	var total = 0
	for v in [1, 2, 3, 4, 5, 6]:
		if v == 2:
			continue
		if v == 5:
			break
		total += v
	print(total)
	var last = "unset"
	for last in ["p", "q"]:
		pass
	print(last)
	var self_holding = [1]
	self_holding.append(self_holding)
	var count = 0
	for v in self_holding:
		count += 1
	print(count)
	# The array holds itself: counted references alone never free it.
	self_holding.clear()
