extends Node2D

# The scene holds the path's points and the animation's keys. The animation
# walks the guard along the path (the follower's unit_offset goes from 0, the
# first point, to 1, the last) and turns it from blue to red.

func _ready():
	var curve = $Path.curve
	print("Animation: the path has ", curve.get_point_count(), " points and is ", round(curve.get_baked_length()), " px long")
	var patrol = $Anim.get_animation("patrol")
	print("Animation: \"patrol\" lasts ", patrol.length, " s and has ", patrol.get_track_count(), " tracks")
	$Anim.play("patrol")
	$Anim.seek(1.0, true)   # halfway, at once
	print("Animation: halfway the guard is at ", $Path/Follow.position.round())
	yield($Anim, "animation_finished")
	print("Animation: at the end the guard is at ", $Path/Follow.position.round(), ", coloured ", $Path/Follow/Guard.color)
	get_tree().quit()
