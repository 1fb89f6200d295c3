extends Node

# Audio buses as a script adds, moves and names them.
func _ready():
	AudioServer.add_bus()
	AudioServer.add_bus()
	print("two added buses = ", AudioServer.get_bus_name(1), ", ", AudioServer.get_bus_name(2), ", sends [", AudioServer.get_bus_send(1), "] [", AudioServer.get_bus_send(2), "]")
	AudioServer.add_bus(-1)
	AudioServer.set_bus_name(3, "D")
	AudioServer.set_bus_name(1, "B")
	AudioServer.set_bus_name(2, "C")
	AudioServer.move_bus(1, 3)
	print("move_bus(1, 3) = ", _names())
	AudioServer.move_bus(3, 1)
	print("move_bus(3, 1) = ", _names())
	AudioServer.move_bus(1, -1)
	print("move_bus(1, -1) = ", _names())
	AudioServer.move_bus(0, 2)
	print("get_bus_index of a missing name = ", AudioServer.get_bus_index("Nothing"))
	AudioServer.add_bus_effect(1, AudioEffectAmplify.new())
	AudioServer.add_bus_effect(1, AudioEffectAmplify.new())
	AudioServer.add_bus_effect(1, AudioEffectDelay.new(), 7)
	print("effect at 7 appends = ", AudioServer.get_bus_effect_count(1), " ", AudioServer.get_bus_effect(1, 2).get_class())
	AudioServer.add_bus_effect(1, AudioEffectDelay.new(), 0)
	print("effect at 0 goes first = ", AudioServer.get_bus_effect(1, 0).get_class())
	print("speaker mode = ", AudioServer.get_speaker_mode())
	AudioServer.set_bus_count(1)
	AudioServer.set_bus_count(3)
	print("set_bus_count(3) = ", _names(), " sends [", AudioServer.get_bus_send(1), "] [", AudioServer.get_bus_send(2), "]")
	AudioServer.set_bus_count(1)

func _names():
	var names = []
	for i in AudioServer.get_bus_count():
		names.append(AudioServer.get_bus_name(i))
	return names
