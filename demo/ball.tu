extends RigidBody2D

# One of the demo's falling balls: a rigid body with a circle shape, drawn as
# a disc with a highlight. The main script makes them and frees those that
# fell out of the window.

const RADIUS = 12.0

var color = Color(1, 1, 1)

func _draw():
	draw_circle(Vector2(), RADIUS, color)
	draw_circle(Vector2(-4, -4), RADIUS * 0.3, color.lightened(0.6))
