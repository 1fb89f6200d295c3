extends Node

# The same rule as mover_each.tu, for every sprite in one loop.
var sprites = []
var velocity = Vector2(37.0, 23.0)

func _process(delta):
	for s in sprites:
		var p = s.position + velocity * delta
		if p.x > 1024.0:
			p.x -= 1024.0
		if p.y > 768.0:
			p.y -= 768.0
		s.position = p
