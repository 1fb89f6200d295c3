extends Node

# What start-up registers for the core: classes a script cannot make, the
# core setting and the named singletons.
func _ready():
	for name in ["InputEventMouse", "InputEventGesture", "StreamPeer", "PacketPeer", "IP", "NetworkedMultiplayerPeer", "ResourceInteractiveLoader", "PackedDataContainerRef", "Script", "InputEvent", "InputEventWithModifiers"]:
		print("can_instance ", name, " = ", ClassDB.can_instance(name), " exists ", ClassDB.class_exists(name))
	for name in ["Expression", "InputEventKey", "StreamPeerBuffer", "Reference", "ConfigFile"]:
		print("can_instance ", name, " = ", ClassDB.can_instance(name))
	print("max_buffer_po2 = ", ProjectSettings.get_setting("network/limits/packet_peer_stream/max_buffer_po2"))
	for p in ProjectSettings.get_property_list():
		if p["name"] == "network/limits/packet_peer_stream/max_buffer_po2":
			print("max_buffer_po2 description = ", p["type"], " ", p["hint"], " ", p["hint_string"])
	for name in ["ProjectSettings", "IP", "Geometry", "ResourceLoader", "ResourceSaver", "OS", "Engine", "ClassDB", "Marshalls", "TranslationServer", "Input", "InputMap", "JSON"]:
		print("singleton ", name, " = ", Engine.has_singleton(name), " ", Engine.get_singleton(name).get_class())
