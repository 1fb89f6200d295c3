extends Node2D

# Draws with the canvas item's own calls. The drawing is kept by the
# rendering server, so this runs only when the node asks for a redraw.

func _ready():
	update()

func _draw():
	draw_rect(Rect2(-40, -40, 80, 80), Color(0.2, 0.4, 0.9))
	draw_circle(Vector2(0, 0), 30, Color(1, 0.8, 0.2))
	draw_line(Vector2(-60, 50), Vector2(60, 50), Color(1, 1, 1), 3)
	print("Tandu demo: '", name, "' drew itself.")
