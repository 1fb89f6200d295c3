extends SceneTree

# Engine properties of a script's own object read and written by bare name:
# one function running on objects of different classes in turn, indexed
# properties, vector axes, integer constants of the class, and properties
# that cannot be written or read.

class Mover:
	extends Node2D
	var velocity = Vector2(3.0, -2.0)
	func step(delta):
		position += velocity * delta
		rotation += delta
		if position.x > 10.0:
			position.x -= 10.0
		if position.y < 0.0:
			position.y += 8.0
		return [position, position.x, position.y, stepify(rotation, 0.001)]

class Margins:
	extends Control
	func widen(by):
		margin_left -= by
		margin_right += by
		anchor_right = 0.5
		return [margin_left, margin_right, anchor_right, rect_size]

class Canvas:
	extends World2D
	func touch():
		canvas = RID()
		return typeof(canvas)

class Paused:
	extends Node
	func flags():
		return [PAUSE_MODE_STOP, PAUSE_MODE_PROCESS, pause_mode, NOTIFICATION_READY]

func _init():
	quit()
	var plain = Node2D.new()
	var sprite = Sprite.new()
	var area = Area2D.new()
	var movers = [plain, sprite, area]
	for node in movers:
		node.set_script(Mover)
		node.position = Vector2(9.0, 1.0)
	for round_number in range(3):
		for node in movers:
			print(node.get_class(), " ", node.step(0.5))
	sprite.centered = false
	print(sprite.centered, " ", sprite.position, " ", plain.position)
	for node in movers:
		node.free()
	var control = Control.new()
	control.set_script(Margins)
	print(control.widen(4))
	print(control.widen(-1))
	control.free()
	var world = World2D.new()
	world.set_script(Canvas)
	print(world.touch())
	var paused = Node.new()
	paused.set_script(Paused)
	print(paused.flags())
	paused.free()
