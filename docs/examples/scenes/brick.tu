extends StaticBody2D

# One brick: a hit breaks it.

signal broken

func hit():
	emit_signal("broken")
	queue_free()
