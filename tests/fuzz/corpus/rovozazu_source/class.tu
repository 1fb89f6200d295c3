tool
extends Reference
class_name Sample, "res://icon.png"

signal hit(a, b)
const SPEED = 2 * 5
enum Dir {UP, DOWN = 5, LEFT}
enum {A, B = 5, C}
export(int, 0, 10, 2) var level = 3
export(String, FILE, "*.txt") var path
export(Array, int, 0, 10) var list
export var name = "x"
onready var child = $Child/"Leaf"
var typed: int = 2 setget set_typed, get_typed
remote var synced

class Inner extends Reference:
	var x := 1
	static func make():
		return 3

func _init().():
	pass

func set_typed(v):
	typed = v

func get_typed() -> int:
	return typed

func f(a, b := 2, c: float = 1.5) -> void:
	var d = [a, b, {"k": c, z = 1}]
	if a and not b or c > 1:
		d.append(a if b else c)
	elif a is Reference:
		return
	else:
		for i in range(10):
			continue
	while a < 10:
		a += 1
		a <<= 1
	match d:
		[var first, ..]:
			print(first)
		{"k": 1, ..}, 2, "three":
			pass
		_:
			yield(self, "hit")
	assert(a != 0)
	var node = get_node(@"Path") as Reference
	.f(1)
