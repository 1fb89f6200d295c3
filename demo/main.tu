extends Node2D

# The demo's script. The face in the middle spins (a Sprite whose texture is
# made from a PNG at start), the star (a Polygon2D) glides to wherever the
# window is clicked or touched, the wave (a Line2D) is rebuilt every frame,
# and _draw paints the background and the dots circling the face; the badge
# in the corner draws once and is kept by the rendering server. Text is drawn
# with a TrueType font through FreeType. A key
# reverses the spin; the timer's ticks pulse the face, sound a short blip (a
# saved sample on an AudioStreamPlayer) and are printed. The bar below the
# face is GUI: a panel container with a row of swatches laid out by a box
# container (the third twice as wide); clicking one paints the star, and the
# click stays with the GUI instead of moving the star. The badge bobs and
# rocks on a looping animation (an AnimationPlayer), and the star's glide
# is eased by a Tween. Each tick also drops a ball (a RigidBody2D) that
# bounces off the face (a StaticBody2D circle) and rolls along the bar's top
# edge (a segment) until it falls off; the panel at the top left switches
# the drops on and off (a CheckButton) and sets the bounce of new balls (an
# HSlider). The small 3D view at the left is a viewport of its own world: a
# block with a sphere scooped out of one corner and an axle through it, all
# CSG shapes combined into one mesh, turning in the light of a sun.

const SIZE = Vector2(540, 960)
const Ball = preload("res://ball.tu")

var ticks = 0
var elapsed = 0.0
var spin = 1.0
var title_font
var small_font

func _ready():
	var image = Image.new()
	if image.load("res://icon.png") == OK:
		var texture = ImageTexture.new()
		texture.create_from_image(image)
		$Face.texture = texture
	var data = DynamicFontData.new()
	data.font_path = "res://fonts/DejaVuSans-Bold-ascii.ttf"
	title_font = DynamicFont.new()
	title_font.font_data = data
	title_font.size = 56
	title_font.outline_size = 2
	title_font.outline_color = Color(0.05, 0.05, 0.1)
	small_font = DynamicFont.new()
	small_font.font_data = data
	small_font.size = 22
	$Timer.connect("timeout", self, "_on_timer_timeout")
	for swatch in $Hud/Bar/Swatches.get_children():
		swatch.connect("picked", self, "_on_swatch_picked")
	print("Tandu demo: scripts run. '", name, "' has ", get_child_count(), " child node(s).")

func _process(delta):
	elapsed += delta
	$Face.rotation += spin * delta
	var pulse = $Face.scale.x
	if pulse > 2.0:
		$Face.scale = Vector2(1, 1) * max(2.0, pulse - 2.0 * delta)
	$Star.rotation = -elapsed
	var points = PoolVector2Array()
	for i in range(28):
		var x = 20 + i * 500.0 / 27
		points.append(Vector2(x, 860 + 40 * sin(elapsed * 2.0 + i * 0.45)))
	$Wave.points = points
	$Hud/View/Scene3D/Cut.rotation = Vector3(0.3 * sin(elapsed * 0.7), elapsed * 0.8, 0)
	for ball in $Balls.get_children():
		if ball.position.y > SIZE.y + 40:
			ball.queue_free()
	update()

func _draw():
	draw_rect(Rect2(Vector2(), SIZE), Color(0.1, 0.12, 0.2))
	for i in range(8):
		var angle = elapsed * spin + i * PI / 4
		var where = Vector2(270, 480) + Vector2(cos(angle), sin(angle)) * 150
		draw_circle(where, 10 + 4 * sin(elapsed * 3 + i), Color.from_hsv(i / 8.0, 0.6, 1.0))
	var title = "Tandu"
	var width = title_font.get_string_size(title).x
	draw_string(title_font, Vector2((SIZE.x - width) / 2, 330), title, Color(1, 0.85, 0.3))
	# The count has a line of its own, so a long run's count cannot push
	# the hint past the right edge.
	draw_string(small_font, Vector2(20, 768), "click to move or paint the star", Color(0.8, 0.85, 1))
	draw_string(small_font, Vector2(20, 796), "ticks: %d" % ticks, Color(0.8, 0.85, 1))

# Clicks the GUI took never get here.
func _unhandled_input(event):
	if event is InputEventMouseButton and event.pressed:
		glide_star(event.position)
		print("Star goes to ", event.position)
	elif event is InputEventScreenTouch and event.pressed:
		glide_star(event.position)
	elif event is InputEventKey and event.pressed and not event.echo:
		spin = -spin
		print("Spin reversed")

func glide_star(target):
	$Glide.stop_all()
	$Glide.interpolate_property($Star, "position", $Star.position, target, 0.8, Tween.TRANS_BACK, Tween.EASE_OUT)
	$Glide.start()

func _on_swatch_picked(color):
	$Star.color = color
	print("Star painted ", color)

func _on_timer_timeout():
	ticks += 1
	$Face.scale = Vector2(2.4, 2.4)
	$Timer/Blip.play()
	if $Hud/Controls/Rows/Drop.pressed:
		drop_ball()
	print("Timer tick ", ticks, " after %.1f s" % elapsed)

func drop_ball():
	var ball = RigidBody2D.new()
	ball.set_script(Ball)
	var circle = CircleShape2D.new()
	circle.radius = Ball.RADIUS
	var shape = CollisionShape2D.new()
	shape.shape = circle
	ball.add_child(shape)
	var material = PhysicsMaterial.new()
	material.bounce = $Hud/Controls/Rows/Bounce/Slider.value
	ball.physics_material_override = material
	ball.color = Color.from_hsv(randf(), 0.55, 1.0)
	ball.position = Vector2(60 + randf() * 420, -20)
	$Balls.add_child(ball)

func _exit_tree():
	print("Tandu demo: bye after ", ticks, " tick(s).")
