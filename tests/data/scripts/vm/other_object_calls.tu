extends SceneTree

# Calls of script functions on other objects held in local variables: results
# kept and dropped, default arguments, members and self inside the callee,
# calls on self inside it, calls back into the caller, chains across several
# objects, errors inside the callee, a callee that suspends, a callee that
# drops the caller's last other reference to it, deep chains, and calls that
# fall back (too many arguments, a native method, a missing one).

class Counter:
	var n = 0
	var label = "counter"
	func add(k, times = 1):
		n += k * times
		return n
	func bump():
		add(1)
	func twice_added(k):
		add(k)
		return add(k)
	func me():
		return self
	func describe():
		return label + ":" + str(n)

class Node2:
	var next = null
	var value = 0
	func total():
		if next == null:
			return value
		var n = next
		return value + n.total()
	func call_back(owner):
		return owner.answer(value)

class Failing:
	func broken(d):
		var v = d["missing"]
		return "unreached"
	func after(d):
		var r = broken(d)
		return "after: " + str(r)

class Waiting:
	var got = []
	func wait_for(start):
		var more = yield()
		got.append(start + more)
		return start + more

class Holder:
	var held = null
	func drop_and_report():
		held = null
		return "dropped"

class Deep:
	func down(n):
		if n <= 0:
			return 0
		var d = self
		return 1 + d.down(n - 1)

func answer(v):
	return "answered " + str(v)

func _init():
	var c = Counter.new()
	c.add(2)
	print(c.add(3))
	print(c.add(1, 4))
	c.bump()
	print(c.n)
	print(c.twice_added(5))
	print(c.me() == c, " ", c.describe())
	var k = 0
	for i in range(10):
		k = c.add(1)
	print(k)

	var a = Node2.new()
	var b = Node2.new()
	var tail = Node2.new()
	a.value = 1
	b.value = 20
	tail.value = 300
	a.next = b
	b.next = tail
	print(a.total())
	print(b.call_back(self))

	var f = Failing.new()
	print(f.after({}))
	print("caller goes on")

	var w = Waiting.new()
	var state = w.wait_for(5)
	print(state.is_valid())
	print(state.resume(7))
	print(w.got)

	var h = Holder.new()
	var inner = Holder.new()
	h.held = inner
	inner.held = h
	print(h.drop_and_report(), " ", inner.held == h)
	inner.held = null

	var d = Deep.new()
	print(d.down(50))

	print(c.add(1, 2, 3))
	print(c.get_class())
	print(c.missing_method())
	print(c.n)
	quit()
