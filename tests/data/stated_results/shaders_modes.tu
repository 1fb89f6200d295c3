extends Node

# Shader resources as a script sets their code and asks their parameters.
func _ready():
	for code in ["", "shader_type ;", "shader_type canvas_item;", "shader_type particles;", "shader_type CANVAS_ITEM;", "shader_type spatial;"]:
		var shader = Shader.new()
		shader.code = code
		print("mode of ", code.c_escape(), " = ", shader.get_mode())
	var shader = Shader.new()
	shader.code = "shader_type spatial;\nuniform float x = 1.0;\n"
	print("has_param before the list = ", shader.has_param("x"), " ", shader.has_param("shader_param/x"))
