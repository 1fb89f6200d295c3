extends Spatial
# The 3D physics nodes on the default server: a kinematic capsule runs
# move_and_slide along the floor into a wall at x = 3; an Area counts the
# box that falls through it onto the floor; a flap hinged on the world
# along Z swings down onto its limit of 1 rad. After 2 s (120 physics
# frames) the values go to user://nodes.txt and the game quits.

var frames = 0
var entered = 0
var left = 0
var on_wall = false

func _ready():
	$Zone.connect("body_entered", self, "_on_entered")
	$Zone.connect("body_exited", self, "_on_exited")
	var ps = PhysicsServer
	var hinge = ps.joint_create_hinge($Flap.get_rid(), Transform(Basis(), Vector3(-0.5, 0, 0)), RID(), Transform())
	ps.hinge_joint_set_param(hinge, PhysicsServer.HINGE_JOINT_LIMIT_LOWER, -1)
	ps.hinge_joint_set_param(hinge, PhysicsServer.HINGE_JOINT_LIMIT_UPPER, 1)

func _on_entered(body):
	if body == $Box:
		entered += 1

func _on_exited(body):
	if body == $Box:
		left += 1

func _physics_process(delta):
	frames += 1
	$Player.move_and_slide(Vector3(2, -1, 0), Vector3(0, 1, 0))
	if $Player.is_on_wall():
		on_wall = true
	if frames == 120:
		var t = $Flap.global_transform
		var angle = atan2(t.basis.x.y, t.basis.x.x)
		var f = File.new()
		f.open("user://nodes.txt", File.WRITE)
		f.store_line("player_x %.3f" % $Player.global_transform.origin.x)
		f.store_line("player_y %.3f" % $Player.global_transform.origin.y)
		f.store_line("on_wall %s" % str(on_wall))
		f.store_line("entered %d" % entered)
		f.store_line("left %d" % left)
		f.store_line("flap_angle %.3f" % angle)
		f.store_line("server %s" % PhysicsServer.get_class())
		f.close()
		get_tree().quit()
