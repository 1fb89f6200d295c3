extends Node

# Values turned into bytes and back by a script: the sizes the encoding
# gives, and what it makes of objects, RIDs and bad bytes.
func _ready():
	for value in [2147483647, -2147483648, 2147483648, -2147483649, 0.5, 0.1, true, "", "abc", PoolStringArray(["abc"]), PoolStringArray([""]), PoolByteArray([1, 2, 3, 4, 5])]:
		var bytes = var2bytes(value)
		print("var2bytes ", var2str(value).replace("\n", " "), " = ", bytes.size(), " bytes, type word ", bytes[0] + 256 * bytes[1] + 65536 * bytes[2])
	print("true = ", Array(var2bytes(true)))
	print("abc = ", Array(var2bytes("abc")))
	var five = var2bytes(PoolByteArray([1, 2, 3, 4, 5]))
	print("bytes cut to 13 decode = ", Array(bytes2var(five.subarray(0, 12))))
	print("null = ", Array(var2bytes(null)))
	var rid = var2bytes(RID())
	print("RID = ", Array(rid), " ", bytes2var(rid))
	var type_27 = PoolByteArray([27, 0, 0, 0])
	print("type word 27 = ", bytes2var(type_27))
	var int_with_bit_24 = PoolByteArray([2, 0, 0, 1, 7, 0, 0, 0])
	print("type word 2 with bit 24 = ", bytes2var(int_with_bit_24))
	var repeated = PoolByteArray([18, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0])
	print("a repeated key = ", bytes2var(repeated))
	var huge_count = PoolByteArray([21, 0, 0, 0, 0, 0, 0, 32])
	print("a pool count of 2^29 = ", bytes2var(huge_count))
	var all_ones = PoolByteArray([4, 0, 0, 0, 255, 255, 255, 255])
	print("a text count with all bits = ", bytes2var(all_ones))
