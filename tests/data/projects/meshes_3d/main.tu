extends Spatial

# A pyramid stored in the scene, a sphere and a row of six coloured cubes of
# one multimesh, all stored, under a directional light; the script adds a
# floor fan built with the surface tool. Quits after the third frame.

var frames = 0

func _ready():
	var st = SurfaceTool.new()
	st.begin(Mesh.PRIMITIVE_TRIANGLES)
	st.add_color(Color(0.5, 0.5, 0.6))
	var fan = PoolVector3Array()
	for i in range(8):
		var a = i * PI / 4.0
		fan.append(Vector3(cos(a) * 1.8, 0, sin(a) * 1.0))
	st.add_triangle_fan(fan)
	st.generate_normals()
	st.index()
	$Fan.mesh = st.commit()

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
