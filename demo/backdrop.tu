extends Node2D

# The sky, sun and hills behind the level. The drawing is kept by the
# rendering server, so this runs once, not every frame.

const SIZE = Vector2(540, 960)

func _ready():
	update()

func _draw():
	var bands = 12
	for i in range(bands):
		var t = float(i) / bands
		var top = Color(0.33, 0.55, 0.92).linear_interpolate(Color(0.75, 0.88, 1.0), t)
		draw_rect(Rect2(0, SIZE.y * t, SIZE.x, SIZE.y / bands + 1), top)
	draw_circle(Vector2(90, 250), 46, Color(1, 0.93, 0.6))
	draw_circle(Vector2(90, 250), 34, Color(1, 0.85, 0.35))
	for cloud in [Vector2(330, 230), Vector2(170, 470), Vector2(430, 600)]:
		for puff in [Vector2(-28, 6), Vector2(0, 0), Vector2(28, 6)]:
			draw_circle(cloud + puff, 22, Color(1, 1, 1, 0.85))
	draw_colored_polygon(PoolVector2Array([Vector2(0, 840), Vector2(0, 700), Vector2(120, 640), Vector2(260, 720), Vector2(400, 620), Vector2(540, 690), Vector2(540, 840)]), Color(0.45, 0.7, 0.5))
	draw_colored_polygon(PoolVector2Array([Vector2(0, 840), Vector2(0, 770), Vector2(180, 730), Vector2(340, 790), Vector2(540, 740), Vector2(540, 840)]), Color(0.35, 0.6, 0.42))
	print("Tandu demo: '", name, "' drew itself.")
