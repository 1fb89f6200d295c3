extends Node2D

# The video plays on the real clock: it is paused once it has played half a
# second, and the frame it then shows is saved a few frames later.
var paused_at = -1.0
var frames_after = 0
var elapsed = 0.0

func _process(delta):
	elapsed += delta
	if elapsed > 20.0:
		print("the video never reached half a second")
		get_tree().quit()
		return
	if paused_at < 0.0:
		if $Video.get_stream_position() >= 0.5:
			$Video.set_paused(true)
			paused_at = $Video.get_stream_position()
		return
	frames_after += 1
	if frames_after == 3:
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		image.save_png("user://frame.png")
		print("toy label: ", $Video.label)
		print("toy method: ", $Video.frames_wanted())
		print("expand set: ", $Video.has_expand(), " volume: ", round($Video.volume_db))
		print("paused at frame: ", round(paused_at * 10.0))
		get_tree().quit()
