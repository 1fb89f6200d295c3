extends Node

# Which built-ins and render modes each shader type and function offers,
# told by what the shading language accepts and refuses.
var material = ShaderMaterial.new()

func compile(name, code):
	print(name)
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	material.get_property_list()

func _ready():
	compile("particles fragment is an ordinary function", "shader_type particles; void fragment() { float t = TIME; } void vertex() { fragment(); }")
	compile("TIME assigned", "shader_type spatial; void fragment() { TIME = 1.0; }")
	compile("WORLD_MATRIX written in vertex", "shader_type spatial; void vertex() { WORLD_MATRIX = mat4(1.0); }")
	compile("WORLD_MATRIX written in fragment", "shader_type spatial; void fragment() { WORLD_MATRIX = mat4(1.0); }")
	compile("DEPTH_TEXTURE in spatial fragment", "shader_type spatial; void fragment() { ALBEDO = texture(DEPTH_TEXTURE, SCREEN_UV).rgb; }")
	compile("DEPTH_TEXTURE in canvas fragment", "shader_type canvas_item; void fragment() { COLOR = texture(DEPTH_TEXTURE, SCREEN_UV); }")
	compile("spatial render modes", "shader_type spatial; render_mode skip_vertex_transform, blend_mix, blend_add, blend_sub, blend_mul, unshaded;")
	compile("canvas render modes", "shader_type canvas_item; render_mode skip_vertex_transform, blend_mix, blend_add, blend_sub, blend_mul, unshaded, blend_premul_alpha, blend_disabled, light_only;")
	compile("blend_premul_alpha in spatial", "shader_type spatial; render_mode blend_premul_alpha;")
	compile("light_only in spatial", "shader_type spatial; render_mode light_only;")
