extends Node2D

# The demo game: collect the coins on the tile-map level. The hero (a
# KinematicBody2D) runs and jumps, the crates are rigid bodies it pushes, and
# each coin sounds and counts on the label. The buttons at the bottom press
# the same input actions as the keys, for touch screens; Restart loads the
# level again. The small 3D view at the top right is a viewport of its own
# world: CSG shapes combined into one mesh, turning in the light of a sun.
# Collecting the last coin shows a banner in a TrueType font (FreeType).

var coins = 0
var total = 0
var elapsed = 0.0

func _ready():
	for coin in $Coins.get_children():
		coin.connect("collected", self, "_on_coin_collected")
	total = $Coins.get_child_count()
	show_count()
	var data = DynamicFontData.new()
	data.font_path = "res://fonts/DejaVuSans-Bold-ascii.ttf"
	var font = DynamicFont.new()
	font.font_data = data
	font.size = 56
	font.outline_size = 3
	font.outline_color = Color(0.1, 0.05, 0.2)
	$Hud/Banner.add_font_override("font", font)
	$Hud/Bar/Row/Restart.connect("pressed", self, "_on_restart_pressed")
	for pad in [["Left", "move_left"], ["Right", "move_right"], ["Jump", "jump"]]:
		var button = $Hud/Pads.get_node(pad[0])
		button.connect("button_down", Input, "action_press", [pad[1]])
		button.connect("button_up", Input, "action_release", [pad[1]])
	print("Tandu demo: scripts run. '", name, "' has ", get_child_count(), " child node(s).")

func _process(delta):
	elapsed += delta
	$Hud/View/Scene3D/Cut.rotation = Vector3(0.3 * sin(elapsed * 0.7), elapsed * 0.8, 0)

func show_count():
	if coins == total:
		$Hud/Bar/Row/Count.text = "All %d coins! Well done." % total
		$Hud/Banner.visible = true
	else:
		$Hud/Bar/Row/Count.text = "Coins: %d / %d" % [coins, total]

func _on_coin_collected():
	coins += 1
	$CoinSound.play()
	show_count()
	print("Coin ", coins, " of ", total)

func _on_restart_pressed():
	get_tree().reload_current_scene()

func _exit_tree():
	print("Tandu demo: bye after ", coins, " coin(s).")
