extends Node

# The line the shading language names with an error in code of many lines:
# the line it has read up to when it finds the error, counting the line
# feeds of comments, and not counting those before a token it gives back.

var material = ShaderMaterial.new()

func compile(code):
	var shader = Shader.new()
	shader.code = code
	material.shader = shader
	material.get_property_list()

const HEAD = "shader_type spatial;\nvoid fragment() {\n"

# Each row: case name, the code.
const CODES = [
	["an operator's bad operand on line 4, its ; on line 5", HEAD + "\tfloat a = 1.0 +\n\t\ttrue\n\t;\n}\n"],
	["an int for a float on line 4, its ; on line 5", HEAD + "\tfloat a =\n\t\t1\n\t;\n}\n"],
	["an unknown name on line 3, the expression going on on line 4", HEAD + "\tfloat a = b\n\t\t+ 1.0;\n}\n"],
	["a missing ; on line 4, the next statement on line 6", HEAD + "\tfloat a = 1.0;\n\ta = 2.0\n\n\ta = 3.0;\n}\n"],
	["a bad number after a comment of three lines", "shader_type spatial;\n/* one\ntwo\nthree */ void fragment() { float a = 1.5.2; }\n"],
	["a bad character after a line comment", "shader_type spatial; // note\nvoid fragment() { @ }\n"],
	["shader_type without ;, the next word on line 2", "shader_type spatial\nvoid fragment() { }\n"],
	["a uniform default that does not convert on line 4", "shader_type spatial;\n\nuniform vec3 u =\n\ttrue;\n"],
	["a middle expression of a for on line 4, its ; on line 5", HEAD + "\tfor (int i = 0;\n\t\ti\n\t\t; i++) { }\n}\n"],
	["a call of no match whose ) is on line 5", "shader_type spatial;\nfloat f(float x) { return x; }\nvoid fragment() {\n\tfloat a = f(vec2(1.0)\n\t);\n}\n"],
	["a return value of the wrong type on line 3, its ; on line 4", "shader_type spatial;\nfloat f() {\n\treturn 1\n\t;\n}\n"],
	["break on line 5 after an if and else", HEAD + "\tif (true) { }\n\telse { }\n\tbreak;\n}\n"],
]

func _ready():
	for row in CODES:
		print(row[0], ":")
		compile(row[1])
	material.shader = null
