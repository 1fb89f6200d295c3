extends Node

# A 2D visibility enabler switching the nodes of its scene off while it is
# unseen and on when it is seen.
# The script quits the tree itself.
var frame = 0
var vp
var world
var enabler
var player
var body
var sprite
var static_body

func _ready():
	vp = Viewport.new()
	vp.size = Vector2(200, 200)
	add_child(vp)
	world = Node2D.new()
	vp.add_child(world)
	player = AnimationPlayer.new()
	world.add_child(player)
	body = RigidBody2D.new()
	world.add_child(body)
	static_body = RigidBody2D.new()
	static_body.mode = RigidBody2D.MODE_STATIC
	world.add_child(static_body)
	var sf = SpriteFrames.new()
	sprite = AnimatedSprite.new()
	sprite.frames = sf
	world.add_child(sprite)
	enabler = VisibilityEnabler2D.new()
	enabler.position = Vector2(1000, 1000)
	world.add_child(enabler)
	print("unseen on entering = ", player.playback_active, " ", body.sleeping, " ", sprite.playing, " static ", static_body.sleeping)

func _process(_delta):
	frame += 1
	if frame == 2:
		enabler.position = Vector2(100, 100)
	if frame == 5:
		print("seen = ", player.playback_active, " ", body.sleeping, " ", sprite.playing)
		get_tree().quit()
