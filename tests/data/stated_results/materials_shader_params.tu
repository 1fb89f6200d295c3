extends Node

# Materials as a script sets them.
func _ready():
	var material = SpatialMaterial.new()
	material.render_priority = -128
	var low = material.render_priority
	material.render_priority = 127
	var high = material.render_priority
	material.render_priority = -129
	material.render_priority = 128
	print("render priority limits = ", low, " ", high, " ", material.render_priority)
	material.next_pass = material
	print("itself as its next pass = ", material.next_pass)
	var shader_material = ShaderMaterial.new()
	print("a shader material without a shader = ", shader_material.shader)
	var shader = Shader.new()
	shader.code = "shader_type spatial;\nuniform float x = 1.0;\n"
	shader_material.shader = shader
	shader_material.set("shader_param/x", 2.5)
	print("shader_param/x = ", shader_material.get_shader_param("x"))
	shader_material.set_shader_param("x", 3.5)
	print("set_shader_param x = ", shader_material.get("shader_param/x"))
	shader_material.set("param/x", 4.5)
	print("param/x = ", shader_material.get_shader_param("x"))
	print("the shader's mode = ", shader.get_mode() == Shader.MODE_SPATIAL)
