extends Area2D

# A coin: the hero touching it collects it once.

signal collected

func _ready():
	connect("body_entered", self, "_on_body_entered")

func _on_body_entered(body):
	if body.name == "Hero":
		emit_signal("collected")
		queue_free()
