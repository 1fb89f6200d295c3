extends Node

# Value trees packed into one buffer with PackedDataContainer and read back
# by key, by index and by iteration, as a script uses them.
func packed(value):
	var c = PackedDataContainer.new()
	c.pack(value)
	return c

func items(c):
	var out = []
	for item in c:
		out.append(item)
	return out

func _ready():
	var empty = packed([])
	print("empty array buffer = ", Array(empty.__data__), " size ", empty.size(), " items ", items(empty), " index 0 ", empty[0])
	var empty_dict = packed({})
	print("empty dictionary buffer = ", Array(empty_dict.__data__), " size ", empty_dict.size(), " key ", empty_dict["k"])
	var plain = packed(7)
	print("a plain value = size ", plain.size(), " key ", plain[0], " items ", items(plain))
	var three = packed([1, "a", "a"])
	print("array of 1 and twice a = ", three.__data__.size(), " bytes, offsets ", Array(three.__data__.subarray(8, 19)))
	var arr = packed([10, 20, 30])
	print("index 1.0 = ", arr[1.0], " -1 = ", arr[-1], " text = ", arr["1"], " count = ", arr[3])
	var d = {"one": 1, "two": 2, "three": 3, 4: "four"}
	var dc = packed(d)
	var keys = items(dc)
	var hashes = []
	for k in keys:
		hashes.append(hash(k))
	var sorted_hashes = hashes.duplicate()
	sorted_hashes.sort()
	print("dictionary keys iterate by hash = ", keys.size(), " ", hashes == sorted_hashes)
	var back = []
	for k in keys:
		back.append(dc[k] == d[k])
	print("each key reads its value = ", back)
	var mixed = packed([RID(), Reference.new(), Color(0.25, 0.5, 1, 1)])
	print("RID, object and colour = ", mixed[0], " ", mixed[1], " ", mixed[2])
	var nested = packed({"inner": {"a": 1, "b": 2}, "list": [5, 6]})
	var inner = nested["inner"]
	print("nested dictionary view = ", inner.get_class(), " ", inner._is_dictionary(), " size ", inner.size(), " a ", inner["a"])
	var list = nested["list"]
	print("nested array view = ", list._is_dictionary(), " items ", items(list))
	print("two reads give two views = ", nested["list"] != nested["list"])
	nested = null
	print("a view outlives its container = ", list[1])
	var repeated = packed(["same text", "same text", "same text", "same text"])
	var once = packed(["same text"])
	print("a repeated text is stored once = ", repeated.__data__.size() - once.__data__.size(), " ", repeated[3])
	var saved = packed({"x": [1, 2]})
	ResourceSaver.save("user://packed_data.res", saved)
	var loaded = ResourceLoader.load("user://packed_data.res", "", true)
	print("saved and loaded = ", items(loaded["x"]))
