extends Node

# The methods of the pooled arrays as a script calls them: what each returns,
# the defaults, and that a copy held elsewhere keeps its contents.
func _ready():
	var bytes = PoolByteArray([1, 2, 3])
	var held = bytes
	bytes.push_back(4)
	print("copy keeps its contents = ", held.size(), " ", bytes.size())
	var ints = PoolIntArray([5, 6])
	print("insert returns = ", ints.insert(1, 9), ", ", ints.insert(9, 9), " ", ints)
	ints.append(7)
	ints.push_back(7)
	print("append and push_back = ", ints)
	var text = PoolByteArray("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa".to_utf8())
	print("compress() as compress(0) = ", text.compress() == text.compress(0), ", decompress(n) as decompress(n, 0) = ", text.compress().decompress(text.size()).get_string_from_utf8())
	var strings = PoolStringArray(["a", "b"])
	print("join = ", strings.join("-"), ", typeof = ", typeof(strings.join("-")))
	print("subarray = ", bytes.subarray(1, 2), " ", Array(bytes.subarray(1, 2)), ", colours = ", PoolColorArray([Color(1, 0, 0)]), ", reals = ", PoolRealArray([1.5, 2]), ", vectors = ", PoolVector2Array([Vector2(1, 2)]), ", rid = ", RID())
	for name in ["empty", "has", "sort", "find"]:
		print("PoolIntArray.", name, " callable = ", _callable(ints, name))

func _callable(p_value, p_name):
	var expression = Expression.new()
	expression.parse("v." + p_name + "()", ["v"])
	expression.execute([p_value], null, false)
	return not expression.has_execute_failed()
