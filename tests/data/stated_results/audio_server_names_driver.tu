extends Node

# The audio server's bus counts and names, and what the silent driver
# reports, as a script asks for them.
var layouts = 0

func changed():
	layouts += 1

func names():
	var out = []
	for i in AudioServer.get_bus_count():
		out.append(AudioServer.get_bus_name(i))
	return out

func _ready():
	print("driver = ", AudioServer.get_mix_rate(), " ", AudioServer.get_speaker_mode(), " ", AudioServer.get_device_list(), " ", AudioServer.get_device(), " capture ", AudioServer.capture_get_device_list(), " ", AudioServer.capture_get_device())
	AudioServer.set_device("Something")
	AudioServer.capture_set_device("Something")
	print("devices after a set = ", AudioServer.get_device(), " ", AudioServer.capture_get_device())
	AudioServer.connect("bus_layout_changed", self, "changed")
	AudioServer.set_bus_count(1)
	print("the same count emits = ", layouts, " ", names())
	AudioServer.set_bus_count(0)
	AudioServer.set_bus_count(256)
	print("counts 0 and 256 = ", AudioServer.get_bus_count(), " emitted ", layouts)
	AudioServer.set_bus_count(4)
	print("four buses = ", names(), " volume ", AudioServer.get_bus_volume_db(3), " solo ", AudioServer.is_bus_solo(3), " mute ", AudioServer.is_bus_mute(3), " bypass ", AudioServer.is_bus_bypassing_effects(3), " master send '", AudioServer.get_bus_send(0), "'")
	layouts = 0
	AudioServer.set_bus_name(1, "Drums")
	AudioServer.set_bus_name(2, "Drums")
	print("a taken name = ", names())
	AudioServer.set_bus_name(3, "Drums")
	print("a name taken twice = ", names())
	AudioServer.set_bus_name(2, "Drums")
	print("renaming Drums 2 to Drums = ", names())
	print("renames emitted = ", layouts)
	AudioServer.set_bus_name(1, "Drums")
	print("the bus's own name emits = ", layouts)
	AudioServer.set_bus_name(0, "Main")
	print("renaming the master = ", names(), " emitted ", layouts)
	AudioServer.set_bus_name(0, "Master")
	AudioServer.set_bus_name(4, "X")
	AudioServer.set_bus_name(-1, "X")
	print("lookups = ", AudioServer.get_bus_index("Drums 3"), " ", AudioServer.get_bus_index("Drums 2"))
	AudioServer.set_bus_count(2)
	print("cut to two = ", names(), " ", AudioServer.get_bus_index("Drums 3"))
	AudioServer.set_bus_count(3)
	print("grown to three = ", names())
	AudioServer.set_bus_count(1)
