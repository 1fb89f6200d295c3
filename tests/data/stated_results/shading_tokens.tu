extends Node

# How the shading language reads the characters of a shader's code: its
# operators, numbers, comments and the errors it gives for what it cannot
# read. The compiler lists the code it refuses before reporting why.

var material = ShaderMaterial.new()

func compile(code):
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	material.get_property_list()

func fails(name, body):
	print(name, ":")
	compile("shader_type spatial; void fragment() { " + body + " }")

func default_of(name, declaration):
	compile("shader_type spatial; " + declaration)
	var value = DodazoRuzudu.material_get_param_default(material.get_rid(), "u")
	print(name, " = ", value, {TYPE_INT: " (int)", TYPE_REAL: " (float)"}.get(typeof(value), " (other)"))

func mode_of(name, code):
	var shader = Shader.new()
	shader.code = code
	print(name, " = ", ["spatial", "canvas_item", "particles"][shader.get_mode()])

func _ready():
	fails("a ^= b of two floats", "float a = 1.0; float b = 2.0; a ^= b;")
	fails("a ^ b of two floats", "float a = 1.0; float b = 2.0; a ^ b;")
	fails("a <<= b of two floats", "float a = 1.0; float b = 2.0; a <<= b;")
	fails("a << b of two floats", "float a = 1.0; float b = 2.0; a << b;")
	fails("a >>= b of two floats", "float a = 1.0; float b = 2.0; a >>= b;")
	fails("a &= b of two floats", "float a = 1.0; float b = 2.0; a &= b;")
	fails("a |= b of two floats", "float a = 1.0; float b = 2.0; a |= b;")
	fails("a %= b of two floats", "float a = 1.0; float b = 2.0; a %= b;")
	fails("a &&= b reads && then =", "bool a = true; a &&= true;")
	fails("a != b of a float and an int", "float a = 1.0; a != 1;")
	fails("a || b of two floats", "float a = 1.0; a || a;")
	fails("a minus minus b of ints", "int a = 1; a--a;")
	fails("a keyword is matched by case", "Float a = 1.0;")
	fails("v.xy is a member", "vec2 v = vec2(1.0); float f = v.xy;")
	fails("1.0.x", "float a = 1.0.x;")
	fails("1.5.2", "float a = 1.5.2;")
	fails("0x1F", "int a = 0x1F;")
	fails("1x", "int a = 1x;")
	fails("3fe", "float a = 3fe;")
	fails("5f.", "float a = 5f.;")
	fails("1e", "float a = 1e;")
	fails("1e5f", "float a = 1e5f;")
	fails("1e3e", "float a = 1e3e;")
	fails("1e+-3", "float a = 1e+-3;")
	fails("2e3+1", "float a = 2e3+1;")
	fails("a number sign", "float a = 1.0; # a;")
	fails("a dollar sign", "$")
	fails("a form feed", char(12))
	print("a block comment open at the end, one line feed in it:")
	compile("shader_type spatial; void fragment() { /*\n")
	print("a line comment at the end:")
	compile("shader_type spatial; void fragment() { // }")
	print("lines counted in comments:")
	compile("shader_type spatial;\n// one\n/* two\nthree */\nvoid fragment() { float a = 1; }")
	print("a block comment open at the top level ends the text, no error:")
	compile("shader_type spatial; /* void fragment() { float a = 1; }")
	default_of(".5", "uniform float u = .5;")
	default_of("1.", "uniform float u = 1.;")
	default_of("2e+3", "uniform float u = 2e+3;")
	default_of("2e-3", "uniform float u = 2e-3;")
	default_of("1.5e3", "uniform float u = 1.5e3;")
	default_of("2f", "uniform float u = 2f;")
	default_of("1.0f", "uniform float u = 1.0f;")
	default_of("42", "uniform int u = 42;")
	print("2f is no int:")
	compile("shader_type spatial; uniform int u = 2f;")
	print("1E5 is 1 then the name E5:")
	compile("shader_type spatial; uniform float u = 1E5;")
	mode_of("shader_type spatial;", "shader_type spatial;")
	mode_of("a line comment before shader_type canvas_item;", "// first\nshader_type canvas_item;")
	mode_of("a block comment before shader_type canvas_item;", "/* first */ shader_type canvas_item;")
	mode_of("empty lines and spaces before shader_type particles ;", "\n\n   shader_type particles ;")
	mode_of("shader_type canvas_item at the end of the text", "shader_type canvas_item")
	mode_of("shader_type;", "shader_type;")
	mode_of("a text that starts with uniform", "uniform float x; shader_type canvas_item;")
	mode_of("a comment between the two words", "shader_type /*x*/ canvas_item;")
	mode_of("a comment open at the end", "/* shader_type canvas_item;")
	mode_of("shader_type in capitals", "SHADER_TYPE canvas_item;")
	material.shader = null
