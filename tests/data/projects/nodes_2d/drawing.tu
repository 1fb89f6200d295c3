extends Node2D

# Draws with the canvas item's own calls, once.

func _draw():
	draw_rect(Rect2(-30, -30, 60, 30), Color(0.2, 0.4, 0.9))
	draw_circle(Vector2(0, 12), 16, Color(1, 0.8, 0.2))
	draw_line(Vector2(-30, 30), Vector2(30, 30), Color(1, 1, 1), 4)
