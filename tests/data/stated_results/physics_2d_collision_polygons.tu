extends Node

# Solid collision polygons of one and two points, as a game builds them, and
# a body falling onto the two-point one.
# The script quits the tree itself.

var frames = 0
var falling

func _ready():
	for points in [[Vector2(3, 4)], [Vector2(-50, 100), Vector2(50, 100)], [Vector2(0, 0), Vector2(10, 0), Vector2(0, 10)]]:
		var body = StaticBody2D.new()
		var polygon = CollisionPolygon2D.new()
		polygon.polygon = PoolVector2Array(points)
		body.add_child(polygon)
		add_child(body)
		var owner_id = body.get_shape_owners()[0]
		var shapes = []
		for i in body.shape_owner_get_shape_count(owner_id):
			var shape = body.shape_owner_get_shape(owner_id, i)
			shapes.append([shape.get_class(), shape.points])
		print(points.size(), " points = ", shapes)
	falling = RigidBody2D.new()
	var shape = CollisionShape2D.new()
	shape.shape = CircleShape2D.new()
	falling.add_child(shape)
	falling.position = Vector2(0, 50)
	add_child(falling)

func _physics_process(_delta):
	frames += 1
	if frames == 60:
		print("the body fell and the step went on = ", falling.position.y > 50)
		get_tree().quit()
