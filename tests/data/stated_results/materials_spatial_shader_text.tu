extends Node

# The shader text 3D materials write, read from the server once the
# materials were brought up to date.
# The script quits the tree itself.
func _code(mat):
	return DodazoRuzudu.shader_get_code(DodazoRuzudu.material_get_shader(mat.get_rid()))

func _ready():
	var mat = SpatialMaterial.new()
	var refr = SpatialMaterial.new()
	refr.set_feature(SpatialMaterial.FEATURE_REFRACTION, true)
	refr.params_depth_draw_mode = SpatialMaterial.DEPTH_DRAW_DISABLED
	var tw = SpatialMaterial.new()
	tw.set_flag(SpatialMaterial.FLAG_TRIPLANAR_USE_WORLD, true)
	var tri = SpatialMaterial.new()
	tri.set_flag(SpatialMaterial.FLAG_UV1_USE_TRIPLANAR, true)
	yield(get_tree(), "idle_frame")
	yield(get_tree(), "idle_frame")
	var code = _code(mat)
	print("default header = ", code.split("\n")[0], " | ", code.split("\n")[1])
	print("refraction with depth drawing off = ", _code(refr).find(",depth_draw_always") != -1)
	print("world triplanar alone = ", _code(tw).split("\n")[1] == code.split("\n")[1])
	var tc = _code(tri)
	print("uv1 triplanar = ", tc.find("\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n") == -1, " ", code.find("\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n") != -1)
	get_tree().quit()
