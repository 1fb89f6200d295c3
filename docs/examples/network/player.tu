extends Node2D

# A player is moved on the peer that is its network master; every other
# peer shows it where the master says it is.

# Taken only from this node's master (rset from anyone else is refused).
puppet var shown_at = Vector2()

var steps = 0

func _physics_process(delta):
	if is_network_master():
		steps += 1
		position += Vector2(60, 0) * delta   # a game reads its input here
		rset_unreliable("shown_at", position)
	else:
		position = shown_at
