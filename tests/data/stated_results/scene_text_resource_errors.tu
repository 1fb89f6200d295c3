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
