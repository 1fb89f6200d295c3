extends Area

var collected = 0

func _on_body_entered(_body):
	collected += 1
	# Inside the handler the physics engine is reporting: changes to shapes
	# and to monitoring go through set_deferred, and reach it once the
	# report is over.
	$Shape.set_deferred("disabled", true)
	set_deferred("monitorable", false)
