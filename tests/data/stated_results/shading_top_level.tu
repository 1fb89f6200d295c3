extends Node

# How the shading language reads the top of a shader: its shader_type,
# render modes, uniforms with their hints and defaults, varyings, and the
# heads of its functions. An accepted shader lists the parameters a
# material shows for it.

var material = ShaderMaterial.new()

func compile(code):
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	return material.get_property_list()

func parameters(name, code):
	var shown = []
	for property in compile(code):
		if property.name.begins_with("shader_param/"):
			var text = property.name.substr(13, 100) + " " + str(property.type)
			if property.hint != PROPERTY_HINT_NONE:
				text += " hint " + str(property.hint) + " \"" + property.hint_string + "\""
			shown.append(text)
	print(name, " = ", shown)

const CODES = [
	["a text of only a comment", "// nothing"],
	["a text of empty lines", "\n\n"],
	["shader_type followed by a number", "shader_type 1;"],
	["shader_type of an unknown type", "shader_type sky;"],
	["shader_type without ;", "shader_type spatial uniform float x;"],
	["render_mode then ;", "shader_type spatial; render_mode ;"],
	["an unknown render mode", "shader_type spatial; render_mode shiny;"],
	["a render mode twice in one statement", "shader_type spatial; render_mode unshaded, unshaded;"],
	["a render mode in two statements", "shader_type spatial; render_mode unshaded; render_mode cull_front, unshaded;"],
	["render modes without a comma", "shader_type spatial; render_mode unshaded uv;"],
	["a real after a render mode", "shader_type spatial; render_mode unshaded 0.5;"],
	["an int after a render mode", "shader_type spatial; render_mode unshaded 3;"],
	["uniform then ;", "shader_type spatial; uniform;"],
	["a void uniform", "shader_type spatial; uniform void x;"],
	["a uniform without a name", "shader_type spatial; uniform float;"],
	["an int varying", "shader_type spatial; varying int v;"],
	["a bool varying", "shader_type spatial; varying bool v;"],
	["a sampler varying", "shader_type spatial; varying sampler2D v;"],
	["a varying without ;", "shader_type spatial; varying float v void fragment() { }"],
	["a uniform without ;", "shader_type spatial; uniform float u void fragment() { }"],
	["a uniform twice", "shader_type spatial; uniform float u; uniform int u;"],
	["a uniform named as a varying", "shader_type spatial; varying float v; uniform float v;"],
	["a varying named as a uniform", "shader_type spatial; uniform float v; varying float v;"],
	["a varying named as a function", "shader_type spatial; float f() { return 1.0; } varying float f;"],
	["a white hint on a float", "shader_type spatial; uniform float u : hint_white;"],
	["a black albedo hint on a vec4", "shader_type spatial; uniform vec4 u : hint_black_albedo;"],
	["a color hint on a vec3", "shader_type spatial; uniform vec3 u : hint_color;"],
	["a range hint on a sampler", "shader_type spatial; uniform sampler2D u : hint_range(0, 1);"],
	["a range hint on a vec2", "shader_type spatial; uniform vec2 u : hint_range(0, 1);"],
	["an unknown hint", "shader_type spatial; uniform float u : hint_shiny;"],
	["a number as a hint", "shader_type spatial; uniform float u : 1;"],
	["a range without (", "shader_type spatial; uniform float u : hint_range 0, 1);"],
	["a range of a name", "shader_type spatial; uniform float u : hint_range(x, 1);"],
	["a range without its first comma", "shader_type spatial; uniform float u : hint_range(0 1);"],
	["a range without its maximum", "shader_type spatial; uniform float u : hint_range(0, );"],
	["a range with a negative step", "shader_type spatial; uniform float u : hint_range(0, 1, -0.5);"],
	["a range without )", "shader_type spatial; uniform float u : hint_range(0, 1;"],
	["a range with a step without )", "shader_type spatial; uniform float u : hint_range(0, 1, 0.5;"],
	["a default of another uniform", "shader_type spatial; uniform float a; uniform float u = a;"],
	["a default that does not convert", "shader_type spatial; uniform vec2 u = 1.0;"],
	["a default of a mat3 for a mat2", "shader_type spatial; uniform mat2 u = mat3(1.0);"],
	["a function of no type", "shader_type spatial; f() { }"],
	["a function returning a sampler", "shader_type spatial; sampler2D f() { }"],
	["a function without a name", "shader_type spatial; float () { }"],
	["a function without (", "shader_type spatial; float f { }"],
	["a function named as a uniform", "shader_type spatial; uniform float f; float f() { return 1.0; }"],
	["a function defined twice", "shader_type spatial; float f() { return 1.0; } float f() { return 2.0; }"],
	["an argument of no type", "shader_type spatial; float f(x) { return 1.0; }"],
	["a void argument", "shader_type spatial; float f(void x) { return 1.0; }"],
	["an argument without a name", "shader_type spatial; float f(float) { return 1.0; }"],
	["an argument named as a uniform", "shader_type spatial; uniform float x; float f(float x) { return x; }"],
	["an argument named as an earlier one", "shader_type spatial; float f(float x, int x) { return 1.0; }"],
	["two arguments without a comma", "shader_type spatial; float f(float x int y) { return 1.0; }"],
	["an argument list that runs on", "shader_type spatial; float f(float x"],
	["a function without {", "shader_type spatial; float f() return 1.0;"],
	["fragment with an argument", "shader_type spatial; void fragment(float x) { }"],
	["vertex returning float", "shader_type spatial; float vertex() { return 1.0; }"],
	["an argument named as a built-in of fragment", "shader_type spatial; void fragment(float TIME) { }"],
	["an error inside a function", "shader_type spatial; void fragment() { float a = 1; }"],
	# GLSL refuses a function of a type that never returns.
	["a function without a return", "shader_type spatial; float f() { }"],
	["a function that calls one below it", "shader_type spatial; float f() { return g(); } float g() { return 1.0; }"],
	# The mode comes from the words of the text alone (a comment there makes
	# it spatial); the parser then takes the type it reads without checking it
	# against the mode.
	["a canvas_item type read under the spatial mode, spatial built-in", "shader_type /**/ canvas_item; void fragment() { ALBEDO = vec3(1.0); mat4 r = ALBEDO; }"],
	["a canvas_item type read under the spatial mode, canvas_item built-in", "shader_type /**/ canvas_item; void fragment() { float a = TEXTURE_PIXEL_SIZE.x; }"],
]

func _ready():
	for row in CODES:
		print(row[0], ":")
		compile(row[1])
	parameters("only a shader_type", "shader_type spatial;")
	parameters("a trailing comma in an argument list", "shader_type spatial; uniform float u; float f(float x, float y,) { return x; } void fragment() { float a = f(1.0, 2.0); }")
	# A second body of an entry function would silently replace the first.
	parameters("two fragment functions", "shader_type spatial; uniform float u; void fragment() { } void fragment() { }")
	parameters("no entry function", "shader_type spatial; uniform float u; float f() { return 1.0; }")
	parameters("samplers and floats declared alternately", "shader_type spatial; uniform sampler2D t0; uniform float f0; uniform sampler2D t1; uniform float f1; uniform samplerCube t2;")
	parameters("a float range of -1 to 1 without step", "shader_type spatial; uniform float u : hint_range(-1, 1);")
	parameters("a float range with a step", "shader_type spatial; uniform float u : hint_range(-2.5, 10, 0.5);")
	parameters("a float range of maximum under minimum", "shader_type spatial; uniform float u : hint_range(5, -5);")
	parameters("an int range without step", "shader_type spatial; uniform int u : hint_range(0, 100);")
	parameters("an int range with a step", "shader_type spatial; uniform int u : hint_range(0, 100, 5);")
	parameters("a range then a default", "shader_type spatial; uniform float u : hint_range(0, 2) = 1.5;")
	parameters("a color hint on a vec4", "shader_type spatial; uniform vec4 u : hint_color;")
	parameters("sampler hints", "shader_type spatial; uniform sampler2D a : hint_white; uniform sampler2D b : hint_black; uniform sampler2D c : hint_normal; uniform sampler2D d : hint_aniso; uniform sampler2D e : hint_albedo; uniform sampler2D f : hint_black_albedo;")
	parameters("flat and smooth uniforms and varyings", "shader_type spatial; uniform flat float a; uniform smooth highp vec2 b; varying flat float c; varying smooth lowp vec4 d; varying mat3 e;")
	parameters("render modes in two statements", "shader_type spatial; render_mode unshaded, cull_front; render_mode depth_draw_always; uniform float u;")
	parameters("an in, out and inout argument each", "shader_type spatial; uniform float u; void f(in float a, out float b, inout highp float c) { b = a; c = a; } void fragment() { float x; float y; f(1.0, x, y); }")
	material.shader = null
