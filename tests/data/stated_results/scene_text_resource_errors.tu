extends Node

# Text resource files that a script writes and loads: what each bad one
# gives, and a few good ones.
const CASES = [
	"",
	"[tu_resource type=\"Resource\" format=2]\n",
	"[tu_resource type=\"Resource\" format=3]\n\n[resource]\n",
	"[tu_resource format=2]\n\n[resource]\n",
	"[tu_thing format=2]\n\n[resource]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[ext_resource type=\"Texture\" id=1]\n\n[resource]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[ext_resource path=\"res://nothing.png\" type=\"Texture\" id=1]\n\n[resource]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"NoSuchClass\" id=1]\n\n[resource]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Node\" id=1]\n\n[resource]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[node name=\"A\" type=\"Node\"]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"x\"\n\n[resource]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[nothing]\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = ExtResource( 5 )\n",
	"[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = SubResource( 5 )\n",
	"[tu_scene format=2]\n\n[resource]\n",
	"[tu_scene format=2]\n\n[node name=\"A\" type=\"Node\"]\n\n[connection from=\".\" signal=\"ready\" method=\"x\"]\n",
	"[tu_resource type=\"Resource\" format=1]\n\n[resource]\n; a note\nresource_name = \"named\"\n",
	"[tu_resource type=\"Resource\"]\n\n[resource]\n\"my name\" = 1\n",
]

func _ready():
	for i in CASES.size():
		var path = "user://stated_text_%d.tres" % i
		if CASES[i].begins_with("[tu_scene"):
			path = "user://stated_text_%d.tscn" % i
		var file = File.new()
		file.open(path, File.WRITE)
		file.store_string(CASES[i])
		file.close()
		var loaded = ResourceLoader.load(path, "", true)
		print(i, " loads = ", loaded != null, " ", loaded.resource_name if loaded is Resource and not loaded is PackedScene else "")
		Directory.new().remove(path)
	# Two files that name each other: with missing dependencies allowed,
	# the one loaded first is whole and the other lacks the way back.
	for name in ["a", "b"]:
		var file = File.new()
		file.open("user://stated_cycle_%s.tres" % name, File.WRITE)
		file.store_string("[tu_resource type=\"Resource\" load_steps=2 format=2]\n\n[ext_resource path=\"user://stated_cycle_%s.tres\" type=\"Resource\" id=1]\n\n[resource]\nresource_name = \"%s\"\n__meta__ = { \"other\": ExtResource( 1 ) }\n" % ["b" if name == "a" else "a", name])
		file.close()
	ResourceLoader.set_abort_on_missing_resources(false)
	var first = ResourceLoader.load("user://stated_cycle_a.tres")
	ResourceLoader.set_abort_on_missing_resources(true)
	var other = first.get_meta("other") if first else null
	var back = other.get_meta("other") if other and other.has_meta("other") else null
	print("a cycle without aborting = ", first != null, " ", other.resource_name if other else "none", " ", "no way back" if back == null else ("back to the first" if back == first else back.get_class() + " [" + back.resource_path + "]"))
	for name in ["a", "b"]:
		Directory.new().remove("user://stated_cycle_%s.tres" % name)
