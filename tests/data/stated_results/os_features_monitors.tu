extends Node

# What the platform layer and start-up answer a script: feature tags, driver
# names, performance monitors and the server singletons.
func _ready():
	for tag in ["Sailfish", "release", "standalone", "x86", "debug", "editor", "NoSuchFeature"]:
		print("has_feature ", tag, " = ", OS.has_feature(tag))
	print("name = ", OS.get_name())
	print("audio driver past the count = [", OS.get_audio_driver_name(OS.get_audio_driver_count()), "]")
	print("monitor constants = ", Performance.TIME_FPS, " ", Performance.MEMORY_STATIC, " ", Performance.OBJECT_NODE_COUNT, " ", Performance.AUDIO_OUTPUT_LATENCY)
	print("monitor 28 = ", Performance.get_monitor(28), " -1 = ", Performance.get_monitor(-1))
	print("static memory = ", Performance.get_monitor(Performance.MEMORY_STATIC), " peak ", Performance.get_monitor(Performance.MEMORY_STATIC_MAX))
	print("process times before a second = ", Performance.get_monitor(Performance.TIME_PROCESS), " ", Performance.get_monitor(Performance.TIME_PHYSICS_PROCESS))
	print("node count = ", Performance.get_monitor(Performance.OBJECT_NODE_COUNT) == get_tree().get_node_count())
	print("object count = ", Performance.get_monitor(Performance.OBJECT_COUNT) > 0)
	for name in ["DodazoRuzudu", "AudioServer", "PhysicsServer", "Physics2DServer", "ARVRServer", "Performance"]:
		print("singleton ", name, " = ", Engine.has_singleton(name))
	print("3D physics server = ", PhysicsServer.get_class(), " setting ", ProjectSettings.get_setting("physics/3d/physics_engine"))
	print("2D physics server = ", Physics2DServer.get_class(), " setting ", ProjectSettings.get_setting("physics/2d/physics_engine"), " thread model ", ProjectSettings.get_setting("physics/2d/thread_model"))
	for name in ["DodazoRuzudu", "PhysicsServer", "Physics2DServer", "AudioStream", "AudioEffect", "Physics2DDirectBodyState", "PhysicsShapeQueryResult", "AudioEffectSpectrumAnalyzerInstance"]:
		print("can_instance ", name, " = ", ClassDB.can_instance(name))
	for name in ["AudioEffectEQ", "AudioBusLayout", "AudioStreamGenerator", "Physics2DTestMotionResult", "PhysicsShapeQueryParameters", "ARVRPositionalTracker"]:
		print("can_instance ", name, " = ", ClassDB.can_instance(name))
