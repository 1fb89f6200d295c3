extends Node2D
# A scene loaded and made while a row runs: the row's callback frees its
# victim as the node is made, set up or readied.

export var hp = 1 setget set_hp

func fire(which):
	if Sweep.calls(which):
		var victim = Sweep.take(self)
		if victim == null:
			return
		if Sweep.removes():
			victim.get_parent().remove_child(victim)
		else:
			victim.free()

func _init():
	fire("_init")

func set_hp(v):
	hp = v
	fire("setter")

func _ready():
	fire("loaded _ready")
