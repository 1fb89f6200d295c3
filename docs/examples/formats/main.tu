extends Node2D

# Builds a brick in code, saves it as a scene and its look as a resource,
# and loads the saved scene back.

func _ready():
	print("Formats: the paddle's shape is ", $Paddle/Shape.shape.resource_path, ", the ball's is built into the scene: ", $Ball/Shape.shape.resource_path)

	var look = StyleBoxFlat.new()
	look.bg_color = Color(0.8, 0.4, 0.2)
	ResourceSaver.save("user://brick_look.tres", look)

	var brick = StaticBody2D.new()
	brick.name = "Brick"
	brick.set_script(load("res://brick.tu"))
	var shape = CollisionShape2D.new()
	shape.name = "Shape"
	shape.shape = RectangleShape2D.new()
	shape.shape.extents = Vector2(15, 6)
	brick.add_child(shape)
	# Only the nodes the root owns go into the scene.
	shape.owner = brick
	var packed = PackedScene.new()
	packed.pack(brick)
	ResourceSaver.save("user://brick.tscn", packed)
	brick.free()

	var copy = load("user://brick.tscn").instance()
	print("Formats: the saved brick loads back with its ", copy.get_node("Shape").shape.get_class(), " of ", copy.get_node("Shape").shape.extents)
	copy.free()
