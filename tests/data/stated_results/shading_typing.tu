extends Node

# How the shading language types built-in calls, constructors and operators,
# and which engine values uniform defaults become. A case whose expression
# is accepted shows its type: it is assigned to a local of a type it is not,
# and the report names the type it has.

var material = ShaderMaterial.new()

const TYPE_NAMES = {TYPE_NIL: "null", TYPE_BOOL: "bool", TYPE_INT: "int", TYPE_REAL: "float",
		TYPE_VECTOR2: "Vector2", TYPE_VECTOR3: "Vector3", TYPE_PLANE: "Plane", TYPE_COLOR: "Color",
		TYPE_TRANSFORM2D: "Transform2D", TYPE_BASIS: "Basis", TYPE_TRANSFORM: "Transform"}

func compile(code):
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	material.get_property_list()

# Each row: case name, locals the expression uses, the expression; its
# value goes into a mat4 local (a bvec4 one for a mat4 expression).
const EXPRESSIONS = [
	["abs(1) takes the float row", "", "abs(1)"],
	["abs(i) of an int local takes the int row", "int i = 1;", "abs(i)"],
	["max(v, 1) of a vec3 local", "vec3 v = vec3(1.0);", "max(v, 1)"],
	["pow(2, 3)", "", "pow(2, 3)"],
	["pow(a, b) of int locals", "int a = 1; int b = 2;", "pow(a, b)"],
	["clamp(u, -1, 5) of a uint local", "uint u = uint(1);", "clamp(u, -1, 5)"],
	["not(bvec3(true))", "", "not(bvec3(true))"],
	["vec4(1, 2, 3, 4)", "", "vec4(1, 2, 3, 4)"],
	["vec4(i, 2.0, 3.0, 4.0) of an int local", "int i = 1;", "vec4(i, 2.0, 3.0, 4.0)"],
	["mat3(a, b, c) of vec3 locals", "vec3 a = vec3(1.0); vec3 b = a; vec3 c = a;", "mat3(a, b, c)"],
	["mat4 of sixteen floats", "", "mat4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)"],
	["vec3 of five floats", "", "vec3(1.0, 2.0, 3.0, 4.0, 5.0)"],
	["max of five floats", "", "max(1.0, 2.0, 3.0, 4.0, 5.0)"],
	["atan of one and of two floats", "float y = atan(1.0);", "atan(y, 2.0)"],
	["texture of a sampler and a vec2", "", "texture(u_tex, vec2(0.0))"],
	["texture of a sampler, a vec2 and a bias", "", "texture(u_tex, vec2(0.0), 1.0)"],
	["texture of a sampler and a vec3", "", "texture(u_tex, vec3(0.0))"],
	["modf(x, y) of local floats", "float x = 1.5; float y;", "modf(x, y)"],
	["modf into a uniform", "float x = 1.5;", "modf(x, u_float)"],
	["modf into a swizzle", "vec2 v = vec2(1.0);", "modf(v.x, v.y)"],
	["modf into a local of an outer block", "float y; { float x = 1.5; { float z = modf(x, y); } }", "y"],
	["int(2.5)", "", "int(2.5)"],
	["bool(1)", "", "bool(1)"],
	["uint(-1)", "", "uint(-1)"],
	["ivec2(vec2(1.0))", "", "ivec2(vec2(1.0))"],
	["mat2(mat3(1.0))", "", "mat2(mat3(1.0))"],
	["lessThan(ivec3, ivec3)", "ivec3 a = ivec3(1);", "lessThan(a, a)"],
	["equal(bvec2, bvec2)", "bvec2 a = bvec2(true);", "equal(a, a)"],
	["mix(vec3, vec3, bool)", "vec3 a = vec3(1.0);", "mix(a, a, true)"],
	["step(float, vec2)", "vec2 a = vec2(1.0);", "step(0.5, a)"],
	["step(vec2, float)", "vec2 a = vec2(1.0);", "step(a, 0.5)"],
	["determinant(mat3)", "mat3 m = mat3(1.0);", "determinant(m)"],
	["textureSize(samplerCube, 0)", "", "textureSize(u_cube, 0)"],
	["floatBitsToUint(vec2)", "vec2 a = vec2(1.0);", "floatBitsToUint(a)"],
	["cross(vec2, vec2)", "vec2 a = vec2(1.0);", "cross(a, a)"],
	["a == b of vec3 locals", "vec3 a = vec3(1.0); vec3 b = a;", "a == b"],
	["a == b of a float and an int", "float a = 1.0; int b = 1;", "a == b"],
	["a < b of vec2 locals", "vec2 a = vec2(1.0); vec2 b = a;", "a < b"],
	["a >= b of uint locals", "uint a = uint(1); uint b = a;", "a >= b"],
	["a && b of bools", "bool a = true; bool b = a;", "a && b"],
	["a || b of ints", "int a = 1; int b = a;", "a || b"],
	["!a of a bool", "bool a = true;", "!a"],
	["!a of an int", "int a = 1;", "!a"],
	["-a of a bvec2", "bvec2 a = bvec2(true);", "-a"],
	["-true", "", "-true"],
	["-m of a mat2", "mat2 m = mat2(1.0);", "-m"],
	["~a of an int", "int a = 1;", "~a"],
	["~a of a uvec4", "uvec4 a = uvec4(uint(1));", "~a"],
	["~a of a float", "float a = 1.0;", "~a"],
	["f + v of a float and a vec3", "float f = 1.0; vec3 v = vec3(1.0);", "f + v"],
	["v - f of a vec3 and a float", "float f = 1.0; vec3 v = vec3(1.0);", "v - f"],
	["i + v of an int and an ivec2", "int i = 1; ivec2 v = ivec2(1);", "i + v"],
	["u * v of a uint and a uvec3", "uint u = uint(1); uvec3 v = uvec3(u);", "u * v"],
	["f + i of a float and an int", "float f = 1.0; int i = 1;", "f + i"],
	["i + u of an int and a uint", "int i = 1; uint u = uint(1);", "i + u"],
	["b + b of bvec2 locals", "bvec2 b = bvec2(true);", "b + b"],
	["b + b of bools", "bool b = true;", "b + b"],
	["m + f of a mat2 and a float", "mat2 m = mat2(1.0); float f = 1.0;", "m + f"],
	["f * m of a float and a mat3", "mat3 m = mat3(1.0); float f = 1.0;", "f * m"],
	["m / f of a mat3 and a float", "mat3 m = mat3(1.0); float f = 1.0;", "m / f"],
	["v * m of a vec2 and a mat2", "mat2 m = mat2(1.0); vec2 v = vec2(1.0);", "v * m"],
	["m * v of a mat2 and a vec2", "mat2 m = mat2(1.0); vec2 v = vec2(1.0);", "m * v"],
	["v * m of a vec2 and a mat3", "mat3 m = mat3(1.0); vec2 v = vec2(1.0);", "v * m"],
	["v + m of a vec3 and a mat3", "mat3 m = mat3(1.0); vec3 v = vec3(1.0);", "v + m"],
	["m * m of mat3 locals", "mat3 m = mat3(1.0);", "m * m"],
	["m - m of mat4 locals", "mat4 m = mat4(1.0);", "m - m"],
	["v % 2 of an ivec3", "ivec3 v = ivec3(1);", "v % 2"],
	["2 % v of an ivec3", "ivec3 v = ivec3(1);", "2 % v"],
	["2 & v of an ivec3", "ivec3 v = ivec3(1);", "2 & v"],
	["v | w of an ivec2 and an ivec3", "ivec2 v = ivec2(1); ivec3 w = ivec3(1);", "v | w"],
	["1.0 % 2.0", "", "1.0 % 2.0"],
	["u % u of uints", "uint u = uint(1);", "u % u"],
	["v >> u of a uvec2 and a uint", "uint u = uint(1); uvec2 v = uvec2(u);", "v >> u"],
	["i << i of ints", "int i = 1;", "i << i"],
	["v ^ v of ivec4 locals", "ivec4 v = ivec4(1);", "v ^ v"],
	["b ^ b of bools", "bool b = true;", "b ^ b"],
	["a = b of a vec2 and a vec3", "vec2 a = vec2(1.0); vec3 b = vec3(1.0);", "(a = b)"],
	["v += f of a vec3 and a float", "vec3 v = vec3(1.0); float f = 1.0;", "(v += f)"],
	["f += v of a float and a vec3", "vec3 v = vec3(1.0); float f = 1.0;", "(f += v)"],
	["f -= i of a float and an int", "float f = 1.0; int i = 1;", "(f -= i)"],
	["v /= i of an ivec2 and an int", "ivec2 v = ivec2(1); int i = 1;", "(v /= i)"],
	["b += b of bvec2 locals", "bvec2 b = bvec2(true);", "(b += b)"],
	["m += m of mat2 locals", "mat2 m = mat2(1.0);", "(m += m)"],
	["m *= m of mat2 locals", "mat2 m = mat2(1.0);", "(m *= m)"],
	["m *= 2.0 of a mat2", "mat2 m = mat2(1.0);", "(m *= 2.0)"],
	["v *= m of a vec3 and a mat3", "vec3 v = vec3(1.0); mat3 m = mat3(1.0);", "(v *= m)"],
	["m *= v of a mat3 and a vec3", "vec3 v = vec3(1.0); mat3 m = mat3(1.0);", "(m *= v)"],
	["i %= i of ints", "int i = 1;", "(i %= i)"],
	["v &= i of an ivec2 and an int", "ivec2 v = ivec2(1); int i = 1;", "(v &= i)"],
	["f %= f of floats", "float f = 1.0;", "(f %= f)"],
	["c ? v : v of a bool and vec2 locals", "bool c = true; vec2 v = vec2(1.0);", "c ? v : v"],
	["true ? 1 : 2.0", "", "true ? 1 : 2.0"],
	["i ? v : v of an int and vec2 locals", "int i = 1; vec2 v = vec2(1.0);", "i ? v : v"],
	["two sampler uniforms compared", "", "u_tex == u_tex"],
	["b++ of a bvec2", "bvec2 b = bvec2(true);", "b++"],
	["--v of a uvec3", "uvec3 v = uvec3(uint(1));", "--v"],
	["m++ of a mat2", "mat2 m = mat2(1.0);", "m++"],
]

func _ready():
	for row in EXPRESSIONS:
		var target = "bvec4" if row[2].begins_with("mat4") else "mat4"
		print(row[0], ":")
		compile("shader_type spatial; uniform float u_float; uniform sampler2D u_tex; uniform samplerCube u_cube; void fragment() { " + row[1] + " " + target + " r = " + row[2] + "; }")
	# A user function's out or inout parameter takes only what could be
	# assigned to, as GLSL requires: a constant there is refused.
	print("user functions:")
	compile("shader_type spatial; float f(float x) { return x; } void fragment() { float a = f(1); int i = 1; a = f(i); }")
	compile("shader_type spatial; float f(float x) { return x; } void fragment() { float a = f(1.0, 2.0); }")
	compile("shader_type spatial; float f(float x) { return f(x); }")
	compile("shader_type spatial; float f(float x) { if (x > 0.0) { return f(x - 1.0); } return x; }")
	compile("shader_type spatial; void fragment() { } void light() { fragment(); }")
	compile("shader_type spatial; float sin(int x) { return 1.0; } void fragment() { int i = 1; float a = sin(i); }")
	compile("shader_type spatial; float g(float x) { return x; } float h() { mat4 r = g(2); return 1.0; }")
	compile("shader_type spatial; float g(inout float x) { x = 1.0; return x; } void fragment() { float a = g(2); }")
	compile("shader_type spatial; void g(float x) { } void fragment() { g(uint(2)); }")
	compile("shader_type spatial; void g(float x) { } void fragment() { g(-1); }")
	compile("shader_type spatial; void g(uint x) { } void fragment() { g(-1); }")
	print("user function with a parameter as modf's target:")
	compile("shader_type spatial; void g(float y) { float x = 1.5; x = modf(x, y); }")
	# A matrix default reads back with its columns as the axes (a mat4's last
	# column as the origin), the way a material uploads a matrix parameter,
	# so that setting the default back on a material draws the same matrix.
	print("uniform defaults:")
	var defaults = [
		["bool", "true"], ["bvec2", "bvec2(false, true)"], ["bvec3", "bvec3(true)"], ["int", "-7"],
		["ivec2", "ivec2(1, 2)"], ["ivec3", "ivec3(-1, 2, 3)"], ["ivec4", "ivec4(1, 2, 3, 4)"], ["uint", "uint(7)"],
		["uvec2", "uvec2(uint(1), uint(2))"], ["uvec3", "uvec3(uint(3))"], ["uvec4", "uvec4(uint(1), uint(2), uint(3), uint(4))"],
		["float", "7"], ["vec2", "vec2(1.0, 2.0)"], ["vec3", "vec3(1.0, 2.0, 3.0)"], ["vec4", "vec4(1.0, 2.0, 3.0, 4.0)"],
		["vec4", "vec4(0.5, 0.25, 1.0, 1.0)", " : hint_color"],
		["mat2", "mat2(vec2(1.0, 2.0), vec2(3.0, 4.0))"],
		["mat3", "mat3(vec3(1.0, 2.0, 3.0), vec3(4.0, 5.0, 6.0), vec3(7.0, 8.0, 9.0))"],
		["mat4", "mat4(vec4(1.0, 2.0, 3.0, 4.0), vec4(5.0, 6.0, 7.0, 8.0), vec4(9.0, 10.0, 11.0, 12.0), vec4(13.0, 14.0, 15.0, 16.0))"],
		["float", ""], ["int", "uint(5)"], ["uint", "-1"], ["int", "1.0"], ["bool", "1"]]
	for row in defaults:
		var hint = row[2] if row.size() > 2 else ""
		var value_text = " = " + row[1] if row[1] != "" else ""
		var declaration = "uniform " + row[0] + " u" + hint + value_text + ";"
		compile("shader_type spatial; " + declaration)
		var value = DodazoRuzudu.material_get_param_default(material.get_rid(), "u")
		var shown = str(value)
		if typeof(value) == TYPE_BASIS or typeof(value) == TYPE_TRANSFORM:
			var basis = value if typeof(value) == TYPE_BASIS else value.basis
			shown = "columns " + str(basis.x) + " " + str(basis.y) + " " + str(basis.z)
			if typeof(value) == TYPE_TRANSFORM:
				shown += " origin " + str(value.origin)
		print("  ", declaration, " -> ", TYPE_NAMES.get(typeof(value), "other"), " ", shown)
	material.shader = null
