extends SceneTree

# A local's initial value is read before the local exists: a name in it that
# the local shares means what it meant before (a member, a class constant),
# never the new local's own slot, which may still hold what a loop or another
# block's local left there.

var a = 5
const K = "constant"

func from_member():
	var a = a
	return a

func from_member_typed():
	var a: float = a * 2
	return a

func from_constant():
	var K = K + "!"
	return K

func after_loop():
	for i in [7, 8]:
		pass
	var a = a
	var K = K
	return [a, K]

func after_block_local():
	if a:
		var b = [1, 2]
		var c = "c"
	var a = [a]
	var K = K.length()
	return [a, K]

func in_block_after_sibling():
	if a:
		var b = "sibling"
	if a:
		var a = a + 1
		return a

func _init():
	quit()
	print(from_member())
	print(from_member_typed())
	print(from_constant())
	print(after_loop())
	print(after_block_local())
	print(in_block_after_sibling())
	var a = a - 1
	print(a, " ", self.a)
