extends Node

# How the shading language reads an expression: its operands and their
# members and indices, the order its operators bind in, what may be
# assigned to, and which constructors of constants fold into constants (a
# uniform's default must fold). An accepted expression shows its type: it
# is assigned to a local of a type it is not, and the report names it.

var material = ShaderMaterial.new()

func compile(code):
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	material.get_property_list()

const PRELUDE = "shader_type spatial; uniform vec2 u_vec; uniform float u_float; varying vec3 v_vary; float user(float x) { return x; } "

# Each row: case name, locals, the expression, put into a mat4 local.
const EXPRESSIONS = [
	["an unclosed parenthesis", "", "(1.0"],
	["void as a value", "", "void"],
	["a type name without arguments", "", "vec2"],
	["a constructor of no arguments", "", "vec2()"],
	["an unknown name", "", "nothing"],
	["a user function without a call", "", "user"],
	["a call of an unknown function", "", "nothing(1.0)"],
	["a local called as a function", "float x = 1.0;", "x(1.0)"],
	["a unary plus", "", "+1"],
	["nothing before the ;", "", ""],
	["a ) for an operand", "", ")"],
	["a member name missing", "vec2 v = vec2(1.0);", "v."],
	["v.xyzw of a vec4", "vec4 v = vec4(1.0);", "v.xyzw"],
	["v.rgx of a vec3", "vec3 v = vec3(1.0);", "v.rgx"],
	["v.xy of a vec2", "vec2 v = vec2(1.0);", "v.xy"],
	["v.x of a bvec3", "bvec3 v = bvec3(true);", "v.x"],
	["v.yx of an ivec2", "ivec2 v = ivec2(1);", "v.yx"],
	["v.xyz of a vec2", "vec2 v = vec2(1.0);", "v.xyz"],
	["v.w of a vec3", "vec3 v = vec3(1.0);", "v.w"],
	["v.s of a vec3", "vec3 v = vec3(1.0);", "v.s"],
	["v.xxxxx of a vec4", "vec4 v = vec4(1.0);", "v.xxxxx"],
	["m.x of a mat3", "mat3 m = mat3(1.0);", "m.x"],
	["f.x of a float", "float f = 1.0;", "f.x"],
	["a member of a call", "", "sin(1.0).x"],
	["v[3] of a vec3", "vec3 v = vec3(1.0);", "v[3]"],
	["v[2] of a vec2", "vec2 v = vec2(1.0);", "v[2]"],
	["v[4] of a vec4", "vec4 v = vec4(1.0);", "v[4]"],
	["v[-1] of a vec3", "vec3 v = vec3(1.0);", "v[-1]"],
	["v[2] of a vec3", "vec3 v = vec3(1.0);", "v[2]"],
	["v[0] of a bvec2", "bvec2 v = bvec2(true);", "v[0]"],
	["v[1] of a uvec4", "uvec4 v = uvec4(uint(1));", "v[1]"],
	["m[1] of a mat4", "mat4 m = mat4(1.0);", "m[1]"],
	["m[2] of a mat2", "mat2 m = mat2(1.0);", "m[2]"],
	["v[uint(1)] of a vec2", "vec2 v = vec2(1.0);", "v[uint(1)]"],
	["v[int(1)] of a vec2", "vec2 v = vec2(1.0);", "v[int(1)]"],
	["v[i] of a vec3", "vec3 v = vec3(1.0); int i = 1;", "v[i]"],
	["v[1 + 1] of a vec3", "vec3 v = vec3(1.0);", "v[1 + 1]"],
	["v[1.0] of a vec3", "vec3 v = vec3(1.0);", "v[1.0]"],
	["f[0] of a float", "float f = 1.0;", "f[0]"],
	["an unclosed index", "vec3 v = vec3(1.0);", "v[1"],
	["5++", "", "5++"],
	["++5", "", "++5"],
	["b++ of a bool", "bool b = true;", "b++"],
	["i++ ++ of an int", "int i = 1;", "i++ ++"],
	["f ~ f", "float f = 1.0;", "f ~ f"],
	["f ! f", "float f = 1.0;", "f ! f"],
	["f + i * b: * first", "float f = 1.0; int i = 1; bool b = true;", "f + i * b"],
	["f - i + b: the left one first", "float f = 1.0; int i = 1; bool b = true;", "f - i + b"],
	["i << f + b: + first", "float f = 1.0; int i = 1; bool b = true;", "i << f + b"],
	["b == i < f: < first", "float f = 1.0; int i = 1; bool b = true;", "b == i < f"],
	["b || i && f: && first", "float f = 1.0; int i = 1; bool b = true;", "b || i && f"],
	["i | i ^ f: ^ first", "float f = 1.0; int i = 1;", "i | i ^ f"],
	["i ^ i & f: & first", "float f = 1.0; int i = 1;", "i ^ i & f"],
	["!i == i: ! first", "int i = 1;", "!i == i"],
	["f - -f", "float f = 1.0;", "f - -f"],
	["c ? 1.0 : 2.0 ? 3.0 : 4.0 groups from the left", "bool c = true;", "c ? 1.0 : 2.0 ? 3.0 : 4.0"],
	["c ? c : c ? 1.0 : 2.0 groups from the left", "bool c = true;", "c ? c : c ? 1.0 : 2.0"],
	["a ? b without :", "", "true ? 1.0"],
	["a = b = c", "float a = 1.0; float b = a; float c = a;", "(a = b = c)"],
	["a = 1.0 = c", "float a = 1.0; float c = a;", "(a = 1.0 = c)"],
	["a uniform assigned", "", "(u_float = 1.0)"],
	["a uniform's member assigned", "", "(u_vec.x = 1.0)"],
	["a uniform's element assigned", "", "(u_vec[0] = 1.0)"],
	["a varying assigned in fragment", "", "(v_vary = vec3(1.0))"],
	["a call assigned", "", "(sin(1.0) = 1.0)"],
	["a read-only built-in assigned", "", "(TIME = 1.0)"],
	["a sum assigned", "float a = 1.0;", "(a + a = 1.0)"],
	["a constant assigned", "", "(1.0 = 1.0)"],
	["a local's swizzle assigned", "vec3 v = vec3(1.0);", "(v.xy = vec2(1.0))"],
	["a writable built-in assigned", "", "(ALBEDO = vec3(1.0))"],
	["a built-in of the vertex function in fragment", "", "POINT_SIZE"],
	["an unclosed argument list", "", "sin(1.0"],
	["a function used above its definition", "", "later()"],
]

func _ready():
	for row in EXPRESSIONS:
		var target = "bvec4" if row[2].begins_with("mat4") else "mat4"
		print(row[0], ":")
		compile(PRELUDE + "void fragment() { " + row[1] + " " + target + " r = " + row[2] + "; } float later() { return 1.0; }")
	print("a varying assigned in vertex:")
	compile(PRELUDE + "void vertex() { v_vary = vec3(1.0); mat4 r = v_vary; }")
	print("a built-in used in a user function:")
	compile(PRELUDE + "float f() { return TIME; }")
	print("f(1, 2 at the end of the text:")
	compile(PRELUDE + "void fragment() { user(1, 2")
	print("uniform defaults:")
	var defaults = [
		["vec3", "vec3(1.0)"], ["mat2", "mat2(2.0)"], ["vec2", "vec2(1, 2.0)"], ["vec2", "-vec2(1.0, 2.0)"],
		["bvec2", "bvec2(false, true)"], ["bvec2", "-bvec2(false, true)"], ["uint", "-uint(1)"], ["float", "float(2)"],
		["float", "-(-(2.5))"], ["float", "(1.5)"],
		["vec2", "vec2(u_float, 1.0)"], ["float", "1.0 + -2.0"], ["int", "int(2.5)"], ["vec2", "vec2(ivec2(1, 2))"],
		["mat3", "mat3(mat2(1.0))"]]
	for row in defaults:
		var declaration = "uniform " + row[0] + " u = " + row[1] + ";"
		compile("shader_type spatial; uniform float u_float; " + declaration)
		print("  ", declaration, " -> ", DodazoRuzudu.material_get_param_default(material.get_rid(), "u"))
	material.shader = null
