extends Node

# Audio bus layouts as a script builds them through their properties,
# generates them from the server and applies them.
func names():
	var out = []
	for i in AudioServer.get_bus_count():
		out.append(AudioServer.get_bus_name(i) + ">" + AudioServer.get_bus_send(i))
	return out

func bus_props(layout):
	var out = []
	for p in layout.get_property_list():
		if p.name.begins_with("bus/"):
			out.append(p.name)
	return out

func _ready():
	var fresh = AudioBusLayout.new()
	print("a new layout = ", bus_props(fresh), " name ", fresh.get("bus/0/name"), " volume ", fresh.get("bus/0/volume_db"))
	var usage = 0
	for p in fresh.get_property_list():
		if p.name == "bus/0/mute":
			usage = p.usage
	print("usage = ", usage)
	fresh.set("bus/3/mute", true)
	print("bus/3/mute set = ", fresh.get("bus/3/mute"), " names '", fresh.get("bus/1/name"), "' '", fresh.get("bus/3/name"), "' count ", bus_props(fresh).size() / 6)
	var grow = AudioBusLayout.new()
	grow.set("bus/2/colour", 1)
	print("an unknown field still grows = ", bus_props(grow).size() / 6, " reads ", grow.get("bus/2/colour"))
	grow.set("bus/-1/name", "X")
	print("bus/-1 = ", bus_props(grow).size() / 6, " bus/7/name reads ", grow.get("bus/7/name"), " bus/0/effect/0/effect reads ", grow.get("bus/0/effect/0/effect"))
	var amp = AudioEffectAmplify.new()
	var delay = AudioEffectDelay.new()
	var layout = AudioBusLayout.new()
	layout.set("bus/0/name", "Music")
	layout.set("bus/0/send", "Elsewhere")
	layout.set("bus/1/name", "Same")
	layout.set("bus/1/volume_db", -6.5)
	layout.set("bus/1/solo", true)
	layout.set("bus/1/bypass_fx", true)
	layout.set("bus/1/send", "Master")
	layout.set("bus/1/effect/0/effect", amp)
	layout.set("bus/1/effect/0/enabled", true)
	layout.set("bus/1/effect/1/effect", null)
	layout.set("bus/1/effect/1/enabled", true)
	layout.set("bus/1/effect/2/effect", delay)
	layout.set("bus/1/effect/2/enabled", false)
	layout.set("bus/2/name", "Same")
	layout.set("bus/2/send", "Same")
	layout.set("bus/2/effect/0/effect", Reference.new())
	print("effect properties = ", bus_props(layout).size(), " effect 1 ", layout.get("bus/1/effect/1/effect"), " not an effect ", layout.get("bus/2/effect/0/effect"))
	AudioServer.set_bus_layout(layout)
	print("applied = ", names(), " index of Same ", AudioServer.get_bus_index("Same"))
	print("bus 1 = ", AudioServer.get_bus_volume_db(1), " solo ", AudioServer.is_bus_solo(1), " bypass ", AudioServer.is_bus_bypassing_effects(1), " effects ", AudioServer.get_bus_effect_count(1), " ", AudioServer.get_bus_effect(1, 0) == amp, " ", AudioServer.get_bus_effect(1, 1) == delay, " enabled ", AudioServer.is_bus_effect_enabled(1, 0), AudioServer.is_bus_effect_enabled(1, 1))
	var back = AudioServer.generate_bus_layout()
	print("generated = ", bus_props(back).size(), " ", back.get("bus/0/name"), " ", back.get("bus/1/volume_db"), " ", back.get("bus/1/effect/1/effect") == delay, " ", back.get("bus/1/effect/1/enabled"), " ", back.get("bus/2/send"))
	AudioServer.set_bus_count(1)
	AudioServer.set_bus_layout(back)
	print("applied again = ", names(), " effects ", AudioServer.get_bus_effect_count(1))
	AudioServer.set_bus_layout(null)
	print("a null layout = ", AudioServer.get_bus_count())
	AudioServer.set_bus_count(1)
