extends Node2D

# Checks each piece of the platformer in turn, prints what it found and
# quits. The level's tiles get their collision shapes at the end of the frame
# their cells are set in, and the physics space takes them in at its next
# step: the checks start after two physics frames.

onready var player = $Player
onready var camera = $Player/Camera

func _ready():
	# The animation tree runs at every frame from the start; the check
	# comes at the end.
	$Player/Tree.set("parameters/speed/blend_amount", 0.5)
	yield(get_tree(), "physics_frame")
	yield(get_tree(), "physics_frame")
	one_way_ledge()
	ray_cast()
	camera_limits()
	parallax()
	hit_flash()
	audio_bus()
	languages()
	particles()

# A ledge tile of one-way shapes lets the player through from below and
# holds it from above.
func one_way_ledge():
	var below = Transform2D(0, Vector2(72, 190))
	var above = Transform2D(0, Vector2(72, 140))
	print("Platformer: up through the ledge from below: ", not player.test_move(below, Vector2(0, -40)),
			"; down onto it from above: ", player.test_move(above, Vector2(0, 40)))

# The ray under the player, asked at once rather than at the next step.
func ray_cast():
	var feet = $Player/Feet
	feet.force_raycast_update()
	print("Platformer: the ray down from the player meets ", feet.get_collider().name, " at y ", feet.get_collision_point().y)

# The camera follows the player but shows nothing outside its limits.
func camera_limits():
	camera.force_update_scroll()
	print("Platformer: with the player at ", player.position, " the camera's centre is held at ", camera.get_camera_screen_center())

func parallax():
	player.position.x = 800
	camera.force_update_scroll()
	var far = $Back/Far
	var near = $Back/Near
	print("Platformer: the far layer, motion_scale (0, 0), is drawn from ", far.position)
	# The layer is placed around the camera's screen offset, half a screen
	# for the default anchor: this puts its picture at the screen's corner.
	far.motion_offset = -get_viewport_rect().size / 2
	print("Platformer: with motion_offset ", far.motion_offset, " it is drawn from ", far.position)
	print("Platformer: the near layer is drawn from x ", near.position.x, " and once more ", near.motion_mirroring.x, " to the right")

func hit_flash():
	var flash = $Player/Sprite.material
	flash.set_shader_param("flash", 1.0)
	print("Platformer: a hit sets the flash of ", flash.shader.resource_path, " to ", flash.get_shader_param("flash"))

func audio_bus():
	var bus = AudioServer.get_bus_index($Player/Jump.bus)
	print("Platformer: the jump sound plays on ", $Player/Jump.bus, ", bus ", bus, " of ", AudioServer.get_bus_count(), ", at ", AudioServer.get_bus_volume_db(bus), " dB")

func languages():
	TranslationServer.set_locale("fr")
	print("Platformer: in French: ", tr("Jump!"), " ", tr("Coins: %d") % 3)
	TranslationServer.set_locale("en")
	print("Platformer: in English: ", tr("Jump!"), " ", tr("Coins: %d") % 3)

# The tree blends the idle and run animations by the player's speed, set
# in _ready to half-way.
func animation_tree():
	print("Platformer: half-way from idle to run the sprite is lifted to ", $Player/Sprite.offset)

# A one-shot burst turns emitting off once it has run; restart() goes back
# to the cycle's start but leaves emitting as it is.
func particles():
	var dust = $Player/Dust
	dust.emitting = true
	var frames = 0
	while (dust.emitting or frames < 3) and frames < 600:
		yield(get_tree(), "idle_frame")
		frames += 1
	print("Platformer: the burst has ended by itself: ", not dust.emitting)
	dust.restart()
	print("Platformer: restart() alone leaves emitting ", dust.emitting)
	dust.emitting = true
	print("Platformer: emitting = true fires it again: ", dust.emitting)
	animation_tree()
	get_tree().quit()
