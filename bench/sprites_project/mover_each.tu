extends Sprite

# Position plus velocity times the frame's step, wrapped into the window.
var velocity = Vector2(37.0, 23.0)

func _process(delta):
	var p = position + velocity * delta
	if p.x > 1024.0:
		p.x -= 1024.0
	if p.y > 768.0:
		p.y -= 768.0
	position = p
