extends Node

# Video streams as a script meets them without a playable file: loading,
# the recognised extensions, and a player given a stream it cannot play.
func _ready():
	print("missing theora = ", load("res://nowhere.ogv"))
	print("missing webm = ", load("res://nowhere.webm"))
	var exts = ResourceLoader.get_recognized_extensions_for_type("VideoStream")
	print("video extensions = ", "ogv" in exts, " ", "webm" in exts, " ", "ogg" in exts)
	print("the base type = ", ClassDB.class_exists("VideoStream"), " ", ClassDB.can_instance("VideoStream"))
	var theora = VideoStreamTheora.new()
	print("a new theora stream = '", theora.get_file(), "'")
	theora.set_file("res://nowhere.ogv")
	print("its file = ", theora.get_file())
	var f = File.new()
	f.open("user://not_a_video.webm", File.WRITE)
	f.store_string("no video here")
	f.close()
	var webm = load("user://not_a_video.webm")
	print("a file that is not WebM loads = ", webm != null, " ", webm.get_class() if webm else "")
	var player = VideoPlayer.new()
	add_child(player)
	player.stream = webm
	player.play()
	print("a player of it = ", player.is_playing(), " ", player.stream_position, " ", player.get_video_texture())
	player.stream = theora
	player.play()
	print("a player of a missing theora file = ", player.is_playing(), " ", player.stream_position)
	player.queue_free()
