extends Node

# Hashes of values, and the pooled arrays made from other arrays, as a
# script sees them.
func _ready():
	var zero = 0.0
	print("hash of 0.0 = ", hash(zero), ", of -0.0 = ", hash(-zero))
	var nan = zero / zero
	print("NaNs hash alike = ", hash(nan) == hash(-nan), ", NaN not like zero = ", hash(nan) != hash(zero))
	print("hash of empty pools = ", hash(PoolByteArray()), " ", hash(PoolIntArray()), " ", hash(PoolRealArray()), " ", hash(PoolStringArray()), " ", hash(PoolVector2Array()), " ", hash(PoolVector3Array()), " ", hash(PoolColorArray()))
	print("hash of null = ", hash(null), ", of false = ", hash(false))
	# A pooled array is made from another kind only through an Array.
	var ints = [1, -1, 300]
	print("ints to bytes = ", Array(PoolByteArray(ints)), ", to reals = ", PoolRealArray(ints), ", to texts = ", PoolStringArray(ints))
	print("reals to ints = ", PoolIntArray([2.9, -2.9]))
	var colours = [Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)]
	print("colours to ints = ", PoolIntArray(colours), ", to vectors = ", PoolVector2Array(colours))
	print("vector2 to vector3 = ", PoolVector3Array([Vector2(1, 2)]), ", vector3 to vector2 = ", PoolVector2Array([Vector3(1, 2, 3)]))
	var mixed = [Vector3(1, 2, 3), "#ff0000", 5]
	print("array to vector2 = ", PoolVector2Array(mixed), ", to colours = ", Array(PoolColorArray(mixed)))
	print("bytes of 255 to colours = ", Array(PoolColorArray([255])), ", to array = ", Array(PoolByteArray([255])), " ", typeof(Array(PoolByteArray([255]))[0]))
