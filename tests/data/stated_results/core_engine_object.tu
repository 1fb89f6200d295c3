extends Node

# The Engine singleton's hints, version text, singletons and frame state as
# a script reads them while frames pass.
# The script quits the tree itself.
var frame = 0
var in_physics = []
var in_idle = []

func _ready():
	Engine.editor_hint = true
	print("editor hint set = ", Engine.editor_hint, " ", Engine.is_editor_hint())
	var v = Engine.get_version_info()
	var expected = str(v.major) + "." + str(v.minor) + ("." + str(v.patch) if v.patch != 0 else "") + "-" + v.status + " (" + v.build + ")"
	print("version string = ", v.string == expected, " hex ", v.hex == (v.major << 16) + (v.minor << 8) + v.patch, " keys ", v.keys())
	print("singletons = ", Engine.get_singleton("Engine") == Engine, " ", Engine.get_singleton("ClassDB") == ClassDB, " ", Engine.has_singleton("OS"))
	var ips = Engine.iterations_per_second
	Engine.iterations_per_second = -3
	var stored = Engine.iterations_per_second
	Engine.iterations_per_second = ips
	Engine.time_scale = -2.5
	var ts = Engine.time_scale
	Engine.time_scale = 1
	print("stored unchecked = ", stored, " ", ts, " default rate ", ips)
	print("main loop = ", Engine.get_main_loop() == get_tree())

func _physics_process(_delta):
	in_physics.append(Engine.is_in_physics_frame())

func _process(_delta):
	frame += 1
	in_idle.append(Engine.is_in_physics_frame())
	if frame == 3:
		print("in physics frames = ", in_physics, " in idle frames = ", in_idle)
		get_tree().quit()
