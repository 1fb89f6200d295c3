extends Node

# How the shading language reads the statements of a function: local
# declarations and their scopes, if, while and for, break, continue, return
# and discard, and the line each error is reported on.

var material = ShaderMaterial.new()

func compile(code):
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	material.get_property_list()

const PRELUDE = "shader_type spatial; uniform float u_float; varying float v_vary; float user(float x) { return x; } "

# Each row: case name, the body of a fragment function. A body that is
# accepted ends by putting a value into a mat4 local, whose report names
# the value's type.
const BODIES = [
	["three names, the first and third with values", "float a = 1.0, b, c = 2.0; mat4 r = b;"],
	["a float given an int", "float a = 1;"],
	["a local named as a built-in", "float TIME = 1.0;"],
	["a local named as a uniform", "float u_float = 1.0;"],
	["a local named as a varying", "float v_vary = 1.0;"],
	["a local named as a function", "float user = 1.0;"],
	["a local named as one of an outer block", "float a = 1.0; { float a = 2.0; }"],
	["a local declared twice in one declaration", "float a, a;"],
	["a name again after its block closed", "{ float a = 1.0; } float a = 2.0; mat4 r = a;"],
	["a local that reads itself", "float a = a;"],
	["a sampler local", "sampler2D s;"],
	["a sampler local with a precision", "highp samplerCube s;"],
	["a precision then ;", "mediump;"],
	["a precision then void", "lowp void a;"],
	["a type then ;", "float;"],
	["two names without a comma", "float a b;"],
	["a precision kept on a local", "lowp vec2 v = vec2(1.0); mat4 r = v;"],
	["break in the function body", "break;"],
	["continue in the function body", "continue;"],
	["break in an if in a loop", "while (true) { if (true) break; } mat4 r = 1;"],
	["continue in a block in a for", "for (int i = 0; i < 2; i++) { { continue; } } mat4 r = 1;"],
	["break as a for's first statement", "for (break; true; ) { }"],
	["break without ;", "while (true) break }"],
	["continue without ;", "while (true) continue }"],
	["the for variable in its body", "for (int i = 0; i < 2; i++) { mat4 r = i; }"],
	["the for variable after the loop", "for (int i = 0; i < 2; i++) { } int j = i;"],
	["a for condition of type int", "for (int i = 0; i; i++) { }"],
	["a for without ; after its condition", "for (int i = 0; i < 2 i++) { }"],
	["a for without ) after its increment", "for (int i = 0; i < 2; i++ { }"],
	["a for with an empty first statement", "for (; true; ) { }"],
	["a for with an empty increment", "for (int i = 0; i < 2; ) { }"],
	["a for without (", "for int i = 0; i < 2; i++) { }"],
	# GLSL takes no number for truth, so neither does the parser.
	["an if of a float", "if (1.0) { } mat4 r = 1;"],
	["a while of an int", "while (1) { break; } mat4 r = 1;"],
	["an if without (", "if true) { }"],
	["an if without )", "if (true { }"],
	["a while without (", "while true) { }"],
	["a while without )", "while (true { }"],
	["a local of a then-statement after it", "if (true) float x = 1.0; x = 2.0;"],
	["a local of a while body after it", "while (false) float x = 1.0; x = 2.0;"],
	["a local of a block after it", "{ float x = 1.0; } x = 2.0;"],
	["an else after its if", "if (true) { } else { mat4 r = 1; }"],
	["an error in an else block", "if (true) { } else { float a = 1; }"],
	["an error in a nested block", "{ { float a = 1; } }"],
	["a } as an if's statement", "if (true) }"],
	["a statement without ;", "float a; a = 1.0 }"],
	["a lone ;", ";"],
	["else without if", "else { }"],
	["do", "do { } while (true);"],
	["switch", "switch (1) { }"],
	["case", "case 1:"],
	["void", "void;"],
	["uniform", "uniform float x;"],
	["return with a value", "return 1.0;"],
	["discard", "discard; mat4 r = 1;"],
	["discard without ;", "discard }"],
]

func _ready():
	for row in BODIES:
		print(row[0], ":")
		compile(PRELUDE + "void fragment() { " + row[1] + " }")
	var codes = [
		["a return without value in a float function", "float f() { return; }"],
		["a return of an int in a float function", "float f() { return 1; }"],
		["a return without ;", "float f() { return 1.0 }"],
		["a return in a void function", "void f() { return; } void fragment() { f(); }"],
		["discard in vertex", "void vertex() { discard; }"],
		["discard in a user function", "void f() { discard; }"],
		["a local named as an argument", "float f(float x) { float x = 1.0; return x; }"],
		["a function body that reaches the end", "void fragment() { float a = 1.0;"],
	]
	for row in codes:
		print(row[0], ":")
		compile(PRELUDE + row[1])
	print("the line of an error:")
	compile("shader_type spatial;\nvoid fragment() {\n\tfloat a = 1.0;\n\tif (a > 0.0) {\n\t\tbreak;\n\t}\n}\n")
	print("the line of a token that stops a declaration:")
	compile("shader_type spatial;\nvoid fragment() {\n\tfloat a = 1.0\n\tfloat b;\n}\n")
	print("the line of a missing } at the end:")
	compile("shader_type spatial;\nvoid fragment() {\n\tfloat a = 1.0;\n\n")
	material.shader = null
