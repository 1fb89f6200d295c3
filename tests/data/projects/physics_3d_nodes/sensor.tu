extends Area
# Says which body came in.

func _ready():
	connect("body_entered", self, "_on_body_entered")

func _on_body_entered(body):
	print("body_entered %s" % body.name)
