extends Node

# What a game sees of a free as free() returns: a lobby listening on fixed
# ports hosts again after reload_current_scene(), change_scene() and a
# handler's free of it; what a freed node's script held is gone in the same
# call (its file flushed and closed, its reference told, its resource out of
# the cache, its physics body off the server), whether another node frees it
# or it frees itself; and a node made and freed in one call goes whole.
# The script quits the tree itself.

const TCP_PORT = 28611
const ENET_PORT = 28621
const LOBBY = "user://lobby.tscn"

# Each row's lobbies listen on ports of the row's own, so that a row that
# fails leaves the next row's ports alone.
const LOBBY_SOURCE = """extends Node
var server = TCP_Server.new()
var peer = NetworkedMultiplayerENet.new()
func _ready():
	var main = get_node("/root/Main")
	main.heard(server.listen(%d + main.row_index, "127.0.0.1"), peer.create_server(%d + main.row_index, 4))
"""

const WATCHER_SOURCE = """extends Reference
var tag = ""
func _notification(what):
	if what == NOTIFICATION_PREDELETE:
		Engine.set_meta(tag, true)
"""

const VICTIM_SOURCE = """extends StaticBody2D
var file = File.new()
var watcher
var held
func hold(p_tag):
	file.open("user://" + p_tag + ".txt", File.WRITE)
	file.store_string("written by " + p_tag)
	watcher = load("user://watcher.tu").new()
	watcher.tag = p_tag
	held = load("user://" + p_tag + ".tres")
	held.resource_name = "changed by " + p_tag
func leave():
	free()
"""

var frame = 0
var row = ""
var row_index = 0
var victims = {}

func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

func heard(tcp, enet):
	print(row, ": TCP_Server.listen ", tcp, ", create_server ", enet)

func make_current(lobby):
	get_tree().set_current_scene(lobby)

# A lobby of the row's own as the current scene, listening on its ports.
func set_up_row(index, name):
	row_index = index
	row = name + ", its first lobby"
	var lobby = load(LOBBY).instance()
	get_tree().root.call_deferred("add_child", lobby)
	call_deferred("make_current", lobby)


func _ready():
	write("user://lobby.tu", LOBBY_SOURCE % [TCP_PORT, ENET_PORT])
	write("user://watcher.tu", WATCHER_SOURCE)
	write("user://victim.tu", VICTIM_SOURCE)
	var node = Node.new()
	node.set_script(load("user://lobby.tu"))
	var packed = PackedScene.new()
	packed.pack(node)
	node.free()
	ResourceSaver.save(LOBBY, packed)
	set_up_row(0, "reload_current_scene")
	add_user_signal("restart")
	connect("restart", self, "_on_restart")
	add_user_signal("check")
	connect("check", self, "_on_check")
	for tag in ["freed by another", "freed by itself"]:
		var r = Resource.new()
		r.resource_name = "from the file"
		ResourceSaver.save("user://" + tag + ".tres", r)
		var victim = StaticBody2D.new()
		victim.set_script(load("user://victim.tu"))
		add_child(victim)
		victim.hold(tag)
		victims[tag] = victim

func _on_restart():
	get_tree().current_scene.free()
	row = "after a handler's free"
	add_child(load(LOBBY).instance())

func _on_check():
	for tag in ["freed by another", "freed by itself"]:
		var victim = victims[tag]
		var rid = victim.get_rid()
		var id = victim.get_instance_id()
		if tag == "freed by itself":
			victim.leave()
		else:
			victim.free()
		var f = File.new()
		f.open("user://" + tag + ".txt", File.READ)
		print(tag, ": the file its script wrote and did not close reads back '", f.get_as_text(), "'")
		f.close()
		print(tag, ": a reference its script held was told it goes = ", Engine.has_meta(tag))
		print(tag, ": a resource only its script held loads as '", load("user://" + tag + ".tres").resource_name, "'")
		print(tag, ": its body is off the physics server = ", Physics2DServer.body_get_object_instance_id(rid) != id)

func _process(_delta):
	frame += 1
	if frame == 2:
		row = "after reload_current_scene"
		get_tree().reload_current_scene()
	elif frame == 4:
		set_up_row(1, "change_scene")
	elif frame == 6:
		row = "after change_scene"
		get_tree().change_scene(LOBBY)
	elif frame == 8:
		set_up_row(2, "a handler's free")
	elif frame == 10:
		emit_signal("restart")
	elif frame == 12:
		emit_signal("check")
	elif frame == 14:
		# A Sprite made and freed in one call goes whole: its texture, held
		# only by the Sprite, goes with it, each time round.
		var gone = 0
		for i in 1000:
			var texture = ImageTexture.new()
			var watch = weakref(texture)
			var sprite = Sprite.new()
			sprite.texture = texture
			texture = null
			sprite.free()
			if watch.get_ref() == null:
				gone += 1
		print("sprites made and freed in one call whose texture went with them: ", gone, " of 1000")
		get_tree().quit()
