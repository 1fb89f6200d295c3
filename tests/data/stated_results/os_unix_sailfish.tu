extends Node

# Process, time, window and platform answers a script gets on this platform.
func _ready():
	var output = []
	var code = OS.execute("/bin/sh", ["-c", "echo one; exit 3"], true, output)
	print("blocking execute with capture = ", output, " exit code ", code)
	output = []
	OS.execute("/bin/echo", ["a\";b"], true, output)
	print("an argument with a quote and a semicolon = ", output)
	print("system time in milliseconds past 10^12 = ", OS.get_system_time_msecs() > 1000000000000)
	print("unset environment = [", OS.get_environment("TANDU_SURELY_UNSET_VARIABLE"), "] ", OS.has_environment("TANDU_SURELY_UNSET_VARIABLE"))
	print("user data folder = ", OS.get_user_data_dir().ends_with("/tandu/app_userdata/Stated results"))
	print("processor count = ", OS.get_processor_count() > 0)
	print("name = ", OS.get_name())
	OS.set_window_resizable(true)
	print("resizable after asking = ", OS.is_window_resizable())
	print("dpi of the current screen = ", OS.get_screen_dpi(-1), " of screen 0 ", OS.get_screen_dpi(0))
	print("dpi past the screens = ", OS.get_screen_dpi(OS.get_screen_count()))
	print("video driver 5 = ", OS.get_video_driver_name(5), " count ", OS.get_video_driver_count())
	print("audio drivers = ", OS.get_audio_driver_name(0), " ", OS.get_audio_driver_count())
	print("screen size of an unknown display = ", OS.get_screen_size(99))
	print("JavaScript.eval = ", JavaScript.eval("1 + 1"), " ", JavaScript.eval("x", true))
	print("JavaScript instanced = ", ClassDB.can_instance("JavaScript"), " singleton ", Engine.has_singleton("JavaScript"))
