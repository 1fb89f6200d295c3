/*
 * Turns the nodes of a visual shader graph into lines of shader source. Callers give generate_code
 * the text of each input and the variable name of each output, and get back the assignments;
 * generate_global returns the uniform declarations that such lines read. A uniform's name is built
 * the same way in both, either from graph type and node id or from get_uniform_name, so
 * declaration and use agree. Settings arrive through bound setters that announce a change, and the
 * constant and operator setters check their value first. Nodes driven by an operator or function
 * table assign a neutral value when the setting matches no row.
 */
#include "scene/resources/visual_shader_nodes.h"

#include "core/class_db.h"
#include "scene/resources/texture.h"
#include "scene/resources/texture_layered.h"

// Constants are written with six decimals.
static String _c6(double p_value) {
	// Scalars, colours, vectors and matrices all go through this one helper, so whole numbers keep
	// a decimal point too: 1 is written as 1.000000, which the shader language reads as a float,
	// where a bare 1 would be an int.
	return VisualShader::number_text(p_value, 6);
}

// The name has to equal the one given to ADD_PROPERTY in the calling class's _bind_methods;
// nothing here checks that the property exists.
static Vector<StringName> _one_property(const char *p_name) {
	Vector<StringName> props;
	props.push_back(p_name);
	return props;
}

// The zero of an output port's type, for a statement that must still
// assign its output when a stored setting names no row of a table.
static String _neutral(VisualShaderNode::PortType p_type) {
	// For a transform the result is the identity matrix, which leaves a multiplied vector
	// unchanged, not a matrix of zeros. Scalars and any port type without a case of its own share
	// the default.
	switch (p_type) {
		case VisualShaderNode::PORT_TYPE_VECTOR:
			return "vec3(0.0)";
		case VisualShaderNode::PORT_TYPE_TRANSFORM:
			return "mat4(1.0)";
		default:
			return "0.0";
	}
}

////////////// Constants

String VisualShaderNodeScalarConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// The leading tab and the closing semicolon and newline make this a complete statement, so the
	// texts of several nodes can be joined as they are. p_output_vars must hold one name per
	// output port, because it is indexed without a size check.
	return "\t" + p_output_vars[0] + " = " + _c6(constant) + ";\n";
}

void VisualShaderNodeScalarConstant::set_constant(float p_value) {
	// The check comes before the assignment because the stored number is later printed as a shader
	// literal, and NaN or infinity has no literal form there.
	FAIL_IF(!is_finite_value(p_value));
	constant = p_value;
	emit_changed();
}

Vector<StringName> VisualShaderNodeScalarConstant::get_editable_properties() const {
	return _one_property("constant");
}

// The setter and getter are bound before the property, since ADD_PROPERTY refers to them by their
// bound names.
void VisualShaderNodeScalarConstant::_bind_methods() {
	ClassDB::bind_method("set_constant", &VisualShaderNodeScalarConstant::set_constant);
	ClassDB::bind_method("get_constant", &VisualShaderNodeScalarConstant::get_constant);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "constant"), "set_constant", "get_constant");
}

String VisualShaderNodeColorConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	String code;
	// The colour is split over two ports: port 0 carries red, green and blue as a vec3, port 1
	// carries alpha as a scalar. A graph can therefore use either part without unpacking a vec4.
	code += "\t" + p_output_vars[0] + " = vec3(" + _c6(constant.r) + "," + _c6(constant.g) + "," + _c6(constant.b) + ");\n";
	code += "\t" + p_output_vars[1] + " = " + _c6(constant.a) + ";\n";
	return code;
}

void VisualShaderNodeColorConstant::set_constant(const Color &p_value) {
	FAIL_IF(!is_finite_value(p_value));
	constant = p_value;
	emit_changed();
}

Vector<StringName> VisualShaderNodeColorConstant::get_editable_properties() const {
	return _one_property("constant");
}

void VisualShaderNodeColorConstant::_bind_methods() {
	ClassDB::bind_method("set_constant", &VisualShaderNodeColorConstant::set_constant);
	ClassDB::bind_method("get_constant", &VisualShaderNodeColorConstant::get_constant);
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "constant"), "set_constant", "get_constant");
}

String VisualShaderNodeVec3Constant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = vec3(" + _c6(constant.x) + "," + _c6(constant.y) + "," + _c6(constant.z) + ");\n";
}

void VisualShaderNodeVec3Constant::set_constant(const Vector3 &p_value) {
	FAIL_IF(!is_finite_value(p_value));
	constant = p_value;
	emit_changed();
}

Vector<StringName> VisualShaderNodeVec3Constant::get_editable_properties() const {
	return _one_property("constant");
}

void VisualShaderNodeVec3Constant::_bind_methods() {
	ClassDB::bind_method("set_constant", &VisualShaderNodeVec3Constant::set_constant);
	ClassDB::bind_method("get_constant", &VisualShaderNodeVec3Constant::get_constant);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "constant"), "set_constant", "get_constant");
}

String VisualShaderNodeTransformConstant::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const Transform t = constant;
	// Indexing a Basis yields a row, while the mat4 constructor in the generated code takes
	// columns. Transposing first makes b[0], b[1] and b[2] the columns of the original basis;
	// without it the shader would receive the inverse rotation for a pure rotation.
	const Basis b = t.basis.transposed();
	String code = "\t" + p_output_vars[0] + " = mat4(";
	for (int i = 0; i < 3; i++) {
		code += "vec4(" + _c6(b[i].x) + "," + _c6(b[i].y) + "," + _c6(b[i].z) + ",0.0),";
	}
	// The origin is the fourth column and ends in 1.0, while the three basis columns end in 0.0.
	// An origin of (1, 2, 3) thus moves points by that amount and leaves directions, whose w is 0,
	// unmoved.
	code += "vec4(" + _c6(t.origin.x) + "," + _c6(t.origin.y) + "," + _c6(t.origin.z) + ",1.0) );\n";
	return code;
}

void VisualShaderNodeTransformConstant::set_constant(const Transform &p_value) {
	FAIL_IF(!is_finite_value(p_value));
	constant = p_value;
	emit_changed();
}

Vector<StringName> VisualShaderNodeTransformConstant::get_editable_properties() const {
	return _one_property("constant");
}

void VisualShaderNodeTransformConstant::_bind_methods() {
	ClassDB::bind_method("set_constant", &VisualShaderNodeTransformConstant::set_constant);
	ClassDB::bind_method("get_constant", &VisualShaderNodeTransformConstant::get_constant);
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "constant"), "set_constant", "get_constant");
}

////////////// Texture sampling

// Graph tags of the uniform names, by graph type.
static const char *typepf[VisualShader::TYPE_MAX] = { "vtx", "frg", "lgt" };

// Node ids alone could repeat between the vertex, fragment and light graphs, so the graph tag is
// part of the name. For the tag at index 1, id 5 and name tex the result is tex_frg_5. p_type
// indexes typepf directly and must be below TYPE_MAX.
static String make_unique_id(VisualShader::Type p_type, int p_id, const String &p_name) {
	return p_name + "_" + String(typepf[p_type]) + "_" + itos(p_id);
}

// The cube map node passes its own texture type through this function too, so its enum values have
// to keep the same numbers as those of VisualShaderNodeTexture. Plain data, like an unknown type,
// gets an empty hint and the declaration stays valid.
static const char *_sampler_hint(int p_texture_type) {
	switch (p_texture_type) {
		case VisualShaderNodeTexture::TYPE_COLOR:
			return " : hint_albedo";
		case VisualShaderNodeTexture::TYPE_NORMALMAP:
			return " : hint_normal";
		default:
			return "";
	}
}

// Pairs the uniform's name with the texture chosen on the node. The name must be built with the
// same tex prefix as in generate_global and generate_code, otherwise the texture would be attached
// to a uniform the shader does not declare.
Vector<VisualShader::DefaultTextureParam> VisualShaderNodeTexture::get_default_texture_parameters(VisualShader::Type p_type, int p_id) const {
	VisualShader::DefaultTextureParam dtp;
	dtp.name = make_unique_id(p_type, p_id, "tex");
	dtp.param = texture;
	Vector<VisualShader::DefaultTextureParam> ret;
	ret.push_back(dtp);
	return ret;
}

String VisualShaderNodeTexture::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// The other sources read samplers that the shader language itself provides, such as
	// SCREEN_TEXTURE, so they need no uniform of their own.
	if (source != SOURCE_TEXTURE) {
		return String();
	}
	return "uniform sampler2D " + make_unique_id(p_type, p_id, "tex") + _sampler_hint(texture_type) + ";";
}

String VisualShaderNodeTexture::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// An empty input string means that the port has no expression to offer. Here that is a normal
	// case for both ports and selects a different form of read below.
	const String &uv = p_input_vars[0];
	const String &lod = p_input_vars[1];

	if (source == SOURCE_TEXTURE) {
		const String id = make_unique_id(p_type, p_id, "tex");
		String code;
		// The coordinate is tested before the level of detail, so a node with only a level
		// connected still reads zero. The variable is declared in each of the three branches
		// because the two assignments after them use it. Its name contains the node id, which lets
		// several texture nodes share one function body without a block around each.
		if (uv == String()) {
			code += "\tvec4 " + id + "_read = vec4(0.0);\n";
		} else if (lod == String()) {
			// Only x and y of the incoming vec3 are used, as a 2D sampler takes a vec2. Without a
			// level the hardware picks the mipmap; with one, textureLod forces it.
			code += "\tvec4 " + id + "_read = texture( " + id + " , " + uv + ".xy );\n";
		} else {
			code += "\tvec4 " + id + "_read = textureLod( " + id + " , " + uv + ".xy , " + lod + " );\n";
		}
		code += "\t" + p_output_vars[0] + " = " + id + "_read.rgb;\n";
		code += "\t" + p_output_vars[1] + " = " + id + "_read.a;\n";
		return code;
	}

	String read;
	bool sampled = false;
	// The screen can be read only in the fragment graph of spatial and canvas item shaders. In any
	// other combination sampled stays false and the fallback at the end of the method is used, so
	// no unavailable built-in is named in the shader.
	if (source == SOURCE_SCREEN && (p_mode == Shader::MODE_SPATIAL || p_mode == Shader::MODE_CANVAS_ITEM) && p_type == VisualShader::TYPE_FRAGMENT) {
		sampled = true;
		// A preview gets the zero read even when a coordinate is connected, so its code never
		// mentions SCREEN_TEXTURE.
		if (uv == String() || p_for_preview) {
			read = "\t\tvec4 _tex_read = vec4(0.0);\n";
		} else if (lod == String()) {
			// With no level connected, level 0.0 is requested explicitly, which gives the full
			// resolution image and does not leave the choice of mipmap to the sampler.
			read = "\t\tvec4 _tex_read = textureLod( SCREEN_TEXTURE , " + uv + ".xy, 0.0 );\n";
		} else {
			read = "\t\tvec4 _tex_read = textureLod( SCREEN_TEXTURE , " + uv + ".xy , " + lod + " );\n";
		}
	} else if ((source == SOURCE_2D_TEXTURE || source == SOURCE_2D_NORMAL) && p_mode == Shader::MODE_CANVAS_ITEM && p_type == VisualShader::TYPE_FRAGMENT) {
		// TEXTURE and NORMAL_TEXTURE belong to canvas item shaders, so this branch is narrower
		// than the screen one and excludes spatial shaders. Unlike the screen read it makes no
		// exception for previews.
		sampled = true;
		const char *sampler = source == SOURCE_2D_TEXTURE ? "TEXTURE" : "NORMAL_TEXTURE";
		if (uv == String()) {
			read = "\t\tvec4 _tex_read = vec4(0.0);\n";
		} else if (lod == String()) {
			read = "\t\tvec4 _tex_read = texture( " + String(sampler) + " , " + uv + ".xy );\n";
		} else {
			read = "\t\tvec4 _tex_read = textureLod( " + String(sampler) + " , " + uv + ".xy , " + lod + " );\n";
		}
	}

	if (sampled) {
		// The braces give _tex_read a scope of its own. The name is the same for each node that
		// takes this path, so two of them in one function would otherwise declare the same
		// variable twice.
		String code = "\t{\n";
		code += read;
		code += "\t\t" + p_output_vars[0] + " = _tex_read.rgb;\n";
		code += "\t\t" + p_output_vars[1] + " = _tex_read.a;\n";
		code += "\t}\n";
		return code;
	}

	// Reached when the source cannot be read in this shader mode and graph, or has a value no
	// constant names. The result is opaque black, alpha 1.0, whereas a readable source with no
	// coordinate gives alpha 0.0.
	String code;
	code += "\t" + p_output_vars[0] + " = vec3(0.0);\n";
	code += "\t" + p_output_vars[1] + " = 1.0;\n";
	return code;
}

void VisualShaderNodeTexture::set_source(Source p_source) {
	// Any value is stored; one no constant names samples nothing.
	source = p_source;
	emit_changed();
	// The source decides which properties get_editable_properties lists, so the editor is asked to
	// rebuild its controls in addition to the normal change notice. The signal comes after the
	// assignment so that listeners already see the new source.
	emit_signal("editor_refresh_request");
}

void VisualShaderNodeTexture::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	emit_changed();
}

Ref<Texture> VisualShaderNodeTexture::get_texture() const {
	return texture;
}

void VisualShaderNodeTexture::set_texture_type(TextureType p_type) {
	// Any value is stored; one no constant names takes no sampler hint.
	texture_type = p_type;
	emit_changed();
}

Vector<StringName> VisualShaderNodeTexture::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("source");
	// The texture and its type matter only when the node declares its own uniform; for built-in
	// samplers generate_global returns nothing and neither setting would reach the shader.
	if (source == SOURCE_TEXTURE) {
		props.push_back("texture");
		props.push_back("texture_type");
	}
	return props;
}

void VisualShaderNodeTexture::_bind_methods() {
	ClassDB::bind_method("set_source", &VisualShaderNodeTexture::set_source);
	ClassDB::bind_method("get_source", &VisualShaderNodeTexture::get_source);
	ClassDB::bind_method("set_texture", &VisualShaderNodeTexture::set_texture);
	ClassDB::bind_method("get_texture", &VisualShaderNodeTexture::get_texture);
	ClassDB::bind_method("set_texture_type", &VisualShaderNodeTexture::set_texture_type);
	ClassDB::bind_method("get_texture_type", &VisualShaderNodeTexture::get_texture_type);

	// The labels are matched to enum values by position, starting at 0, so their order must follow
	// the Source constants. The same holds for the texture_type labels below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "source", PROPERTY_HINT_ENUM, "Texture,Screen,Texture2D,NormalMap2D"), "set_source", "get_source");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "texture_type", PROPERTY_HINT_ENUM, "Data,Color,Normalmap"), "set_texture_type", "get_texture_type");

	BIND_ENUM_CONSTANT(SOURCE_TEXTURE);
	BIND_ENUM_CONSTANT(SOURCE_SCREEN);
	BIND_ENUM_CONSTANT(SOURCE_2D_TEXTURE);
	BIND_ENUM_CONSTANT(SOURCE_2D_NORMAL);
	BIND_ENUM_CONSTANT(TYPE_DATA);
	BIND_ENUM_CONSTANT(TYPE_COLOR);
	BIND_ENUM_CONSTANT(TYPE_NORMALMAP);
}

// A cube map is not a texture, so the entry's texture stays empty and the
// cube map does not become the uniform's default.
Vector<VisualShader::DefaultTextureParam> VisualShaderNodeCubeMap::get_default_texture_parameters(VisualShader::Type p_type, int p_id) const {
	VisualShader::DefaultTextureParam dtp;
	dtp.name = make_unique_id(p_type, p_id, "cube");
	Vector<VisualShader::DefaultTextureParam> ret;
	ret.push_back(dtp);
	return ret;
}

String VisualShaderNodeCubeMap::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// Uses the cube prefix where the 2D node uses tex. The same call with the same prefix appears
	// in generate_code and get_default_texture_parameters, and all three have to change together.
	return "uniform samplerCube " + make_unique_id(p_type, p_id, "cube") + _sampler_hint(texture_type) + ";";
}

String VisualShaderNodeCubeMap::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const String id = make_unique_id(p_type, p_id, "cube");
	String code;
	// As in the 2D node, a missing direction wins over a connected level and yields zero in colour
	// and alpha. The variable name carries the node id, so no enclosing block is needed.
	if (p_input_vars[0] == String()) {
		code += "\tvec4 " + id + "_read = vec4(0.0);\n";
	} else if (p_input_vars[1] == String()) {
		// The whole vec3 is passed, without .xy, because a cube map is looked up by a direction in
		// space and not by a flat coordinate.
		code += "\tvec4 " + id + "_read = texture( " + id + " , " + p_input_vars[0] + " );\n";
	} else {
		code += "\tvec4 " + id + "_read = textureLod( " + id + " , " + p_input_vars[0] + " , " + p_input_vars[1] + " );\n";
	}
	code += "\t" + p_output_vars[0] + " = " + id + "_read.rgb;\n";
	code += "\t" + p_output_vars[1] + " = " + id + "_read.a;\n";
	return code;
}

void VisualShaderNodeCubeMap::set_cube_map(const Ref<CubeMap> &p_cube_map) {
	cube_map = p_cube_map;
	emit_changed();
}

Ref<CubeMap> VisualShaderNodeCubeMap::get_cube_map() const {
	return cube_map;
}

void VisualShaderNodeCubeMap::set_texture_type(TextureType p_type) {
	// Any value is stored; one no constant names takes no sampler hint.
	texture_type = p_type;
	emit_changed();
}

Vector<StringName> VisualShaderNodeCubeMap::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("cube_map");
	// Both properties are listed at all times, since this node has no source setting that could
	// make one of them irrelevant.
	props.push_back("texture_type");
	return props;
}

void VisualShaderNodeCubeMap::_bind_methods() {
	ClassDB::bind_method("set_cube_map", &VisualShaderNodeCubeMap::set_cube_map);
	ClassDB::bind_method("get_cube_map", &VisualShaderNodeCubeMap::get_cube_map);
	ClassDB::bind_method("set_texture_type", &VisualShaderNodeCubeMap::set_texture_type);
	ClassDB::bind_method("get_texture_type", &VisualShaderNodeCubeMap::get_texture_type);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "cube_map", PROPERTY_HINT_RESOURCE_TYPE, "CubeMap"), "set_cube_map", "get_cube_map");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "texture_type", PROPERTY_HINT_ENUM, "Data,Color,Normalmap"), "set_texture_type", "get_texture_type");

	BIND_ENUM_CONSTANT(TYPE_DATA);
	BIND_ENUM_CONSTANT(TYPE_COLOR);
	BIND_ENUM_CONSTANT(TYPE_NORMALMAP);
}

////////////// Operators

// The rest of a scalar or vector operator's statement after "OUT = ",
// with A and B joined in.
static String _binary_op_text(int p_op, const String &p_a, const String &p_b, const char *p_last) {
	// The case numbers stand for the operator enums of both the scalar and the vector node, which
	// therefore must share one order; only operator 8 differs, and the caller supplies its
	// function name in p_last. Operands are pasted without parentheses, so each should be a single
	// term: with "x + 1.0" as A and "2.0" as B, case 2 would multiply only the 1.0.
	switch (p_op) {
		case 0:
			return p_a + " + " + p_b + ";\n";
		case 1:
			return p_a + " - " + p_b + ";\n";
		case 2:
			return p_a + " * " + p_b + ";\n";
		case 3:
			return p_a + " / " + p_b + ";\n";
		case 4:
			return "mod( " + p_a + " , " + p_b + " );\n";
		case 5:
			return "pow( " + p_a + " , " + p_b + " );\n";
		case 6:
			return "max( " + p_a + " , " + p_b + " );\n";
		case 7:
			return "min( " + p_a + " , " + p_b + " );\n";
		case 8:
			return String(p_last) + "( " + p_a + " , " + p_b + " );\n";
	}
	// An empty string signals an operator outside 0 to 8. Both callers test for it and write a
	// neutral value instead.
	return String();
}

String VisualShaderNodeScalarOp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const String rest = _binary_op_text(op, p_input_vars[0], p_input_vars[1], "atan");
	// The text from the table already ends in a semicolon and newline, so these are added only to
	// the neutral value. With operator 8 and inputs a and b the statement assigns atan( a , b ),
	// the two-argument arc tangent.
	return "\t" + p_output_vars[0] + " = " + (rest != String() ? rest : _neutral(PORT_TYPE_SCALAR) + ";\n");
}

void VisualShaderNodeScalarOp::set_operator(Operator p_op) {
	// Refuses values outside 0 to OP_COUNT - 1 before anything is stored, so a script or property
	// edit cannot select an operator that has no case in _binary_op_text.
	FAIL_INDEX(p_op, OP_COUNT);
	op = p_op;
	emit_changed();
}

Vector<StringName> VisualShaderNodeScalarOp::get_editable_properties() const {
	return _one_property("operator");
}

void VisualShaderNodeScalarOp::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualShaderNodeScalarOp::set_operator);
	ClassDB::bind_method("get_operator", &VisualShaderNodeScalarOp::get_operator);
	// Label positions must follow the enum order, because the editor stores the position of the
	// chosen label as the operator number. A new operator needs a label here, a bound constant and
	// a case in _binary_op_text.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, "Add,Sub,Multiply,Divide,Remainder,Power,Max,Min,Atan2"), "set_operator", "get_operator");

	BIND_ENUM_CONSTANT(OP_ADD);
	BIND_ENUM_CONSTANT(OP_SUB);
	BIND_ENUM_CONSTANT(OP_MUL);
	BIND_ENUM_CONSTANT(OP_DIV);
	BIND_ENUM_CONSTANT(OP_MOD);
	BIND_ENUM_CONSTANT(OP_POW);
	BIND_ENUM_CONSTANT(OP_MAX);
	BIND_ENUM_CONSTANT(OP_MIN);
	BIND_ENUM_CONSTANT(OP_ATAN2);
}

VisualShaderNodeScalarOp::VisualShaderNodeScalarOp() {
	// Defaults give both operands a value while nothing is connected. generate_code pastes the
	// input texts without testing for empty ones, so a port with no text would leave a broken
	// expression such as " + b".
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
}

String VisualShaderNodeVectorOp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// Shares the scalar node's table, because these operators and functions work component by
	// component on vec3 as well. Operator 8 becomes cross, the one entry that mixes components.
	const String rest = _binary_op_text(op, p_input_vars[0], p_input_vars[1], "cross");
	return "\t" + p_output_vars[0] + " = " + (rest != String() ? rest : _neutral(PORT_TYPE_VECTOR) + ";\n");
}

void VisualShaderNodeVectorOp::set_operator(Operator p_op) {
	FAIL_INDEX(p_op, OP_COUNT);
	op = p_op;
	emit_changed();
}

Vector<StringName> VisualShaderNodeVectorOp::get_editable_properties() const {
	return _one_property("operator");
}

void VisualShaderNodeVectorOp::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualShaderNodeVectorOp::set_operator);
	ClassDB::bind_method("get_operator", &VisualShaderNodeVectorOp::get_operator);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, "Add,Sub,Multiply,Divide,Remainder,Power,Max,Min,Cross"), "set_operator", "get_operator");

	BIND_ENUM_CONSTANT(OP_ADD);
	BIND_ENUM_CONSTANT(OP_SUB);
	BIND_ENUM_CONSTANT(OP_MUL);
	BIND_ENUM_CONSTANT(OP_DIV);
	BIND_ENUM_CONSTANT(OP_MOD);
	BIND_ENUM_CONSTANT(OP_POW);
	BIND_ENUM_CONSTANT(OP_MAX);
	BIND_ENUM_CONSTANT(OP_MIN);
	BIND_ENUM_CONSTANT(OP_CROSS);
}

VisualShaderNodeVectorOp::VisualShaderNodeVectorOp() {
	// The defaults are Vector3 and not 0.0, so that the literal matches the port: cross, for
	// instance, accepts no scalars.
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

String VisualShaderNodeColorOp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const String &a = p_input_vars[0];
	const String &b = p_input_vars[1];
	const String &out = p_output_vars[0];
	String code;
	static const char *axisn[3] = { "x", "y", "z" };
	// Operators that can be written as one vec3 expression add their statement directly in the
	// switch. Those that branch per channel set only low and high, the right-hand sides for a dark
	// and a bright base, and the loop after the switch builds the code. The two must be set
	// together, since only low is tested.
	const char *low = nullptr;
	const char *high = nullptr;
	switch (op) {
		case OP_SCREEN:
			// Inverts both colours, multiplies and inverts back, so the result is never darker
			// than either input within 0 to 1: 0.5 with 0.5 gives 1 - 0.5 * 0.5 = 0.75.
			code += "\t" + out + "=vec3(1.0)-(vec3(1.0)-" + a + ")*(vec3(1.0)-" + b + ");\n";
			break;
		case OP_DIFFERENCE:
			code += "\t" + out + "=abs(" + a + "-" + b + ");\n";
			break;
		case OP_DARKEN:
			code += "\t" + out + "=min(" + a + "," + b + ");\n";
			break;
		case OP_LIGHTEN:
			code += "\t" + out + "=max(" + a + "," + b + ");\n";
			break;
		case OP_OVERLAY:
			// A base of 0.25 with a blend of 0.5 takes the low form and gives 0.25; a base of 0.75
			// takes the high form and gives 1 - 2 * 0.5 * 0.25 = 0.75. A blend of 0.5 therefore
			// leaves the base as it is. The texts refer to the local variables base and blend that
			// the loop declares.
			low = " = 2.0 * base * blend;\n";
			high = " = 1.0 - 2.0 * (1.0 - blend) * (1.0 - base);\n";
			break;
		case OP_DODGE:
			code += "\t" + out + "=(" + a + ")/(vec3(1.0)-" + b + ");\n";
			break;
		case OP_BURN:
			code += "\t" + out + "=vec3(1.0)-(vec3(1.0)-" + a + ")/(" + b + ");\n";
			break;
		case OP_SOFT_LIGHT:
			// Here too a blend of 0.5 changes nothing: the low form multiplies the base by 1.0,
			// and the high form multiplies 1.0-base by 1.0 before inverting it back.
			low = " = (base * (blend+0.5));\n";
			high = " = (1.0 - (1.0-base) * (1.0-(blend-0.5)));\n";
			break;
		case OP_HARD_LIGHT:
			low = " = (base * (2.0*blend));\n";
			high = " = (1.0 - (1.0-base) * (1.0-2.0*(blend-0.5)));\n";
			break;
		default:
			// Keeps the output assigned if the stored operator has no case. low stays null, so the
			// loop adds nothing after this statement.
			code += "\t" + out + " = " + _neutral(PORT_TYPE_VECTOR) + ";\n";
			break;
	}
	if (low) {
		// Writes one block per channel, because the branch depends on that channel alone: a colour
		// may take the low form in x and the high form in y. Each block has its own braces so that
		// base and blend can be declared three times.
		for (int i = 0; i < 3; i++) {
			code += "\t{\n";
			code += "\t\tfloat base=" + a + "." + axisn[i] + ";\n";
			code += "\t\tfloat blend=" + b + "." + axisn[i] + ";\n";
			// This test runs in the shader for each channel, not here. A base of exactly 0.5 takes
			// the high form.
			code += "\t\tif (base < 0.5) {\n";
			code += "\t\t\t" + out + "." + axisn[i] + low;
			code += "\t\t} else {\n";
			code += "\t\t\t" + out + "." + axisn[i] + high;
			code += "\t\t}\n";
			code += "\t}\n";
		}
	}
	return code;
}

void VisualShaderNodeColorOp::set_operator(Operator p_op) {
	FAIL_INDEX(p_op, OP_COUNT);
	op = p_op;
	emit_changed();
}

Vector<StringName> VisualShaderNodeColorOp::get_editable_properties() const {
	return _one_property("operator");
}

void VisualShaderNodeColorOp::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualShaderNodeColorOp::set_operator);
	ClassDB::bind_method("get_operator", &VisualShaderNodeColorOp::get_operator);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, "Screen,Difference,Darken,Lighten,Overlay,Dodge,Burn,SoftLight,HardLight"), "set_operator", "get_operator");

	BIND_ENUM_CONSTANT(OP_SCREEN);
	BIND_ENUM_CONSTANT(OP_DIFFERENCE);
	BIND_ENUM_CONSTANT(OP_DARKEN);
	BIND_ENUM_CONSTANT(OP_LIGHTEN);
	BIND_ENUM_CONSTANT(OP_OVERLAY);
	BIND_ENUM_CONSTANT(OP_DODGE);
	BIND_ENUM_CONSTANT(OP_BURN);
	BIND_ENUM_CONSTANT(OP_SOFT_LIGHT);
	BIND_ENUM_CONSTANT(OP_HARD_LIGHT);
}

VisualShaderNodeColorOp::VisualShaderNodeColorOp() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

String VisualShaderNodeTransformMult::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// Matrix multiplication is not commutative, so the order is a setting. Anything other than
	// OP_AxB is written as B * A, which also means the output is assigned for any stored value.
	if (op == OP_AxB) {
		return "\t" + p_output_vars[0] + " = " + p_input_vars[0] + " * " + p_input_vars[1] + ";\n";
	}
	return "\t" + p_output_vars[0] + " = " + p_input_vars[1] + " * " + p_input_vars[0] + ";\n";
}

void VisualShaderNodeTransformMult::set_operator(Operator p_op) {
	FAIL_INDEX(p_op, OP_COUNT);
	op = p_op;
	emit_changed();
}

Vector<StringName> VisualShaderNodeTransformMult::get_editable_properties() const {
	return _one_property("operator");
}

void VisualShaderNodeTransformMult::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualShaderNodeTransformMult::set_operator);
	ClassDB::bind_method("get_operator", &VisualShaderNodeTransformMult::get_operator);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, "A x B,B x A"), "set_operator", "get_operator");

	BIND_ENUM_CONSTANT(OP_AxB);
	BIND_ENUM_CONSTANT(OP_BxA);
}

VisualShaderNodeTransformMult::VisualShaderNodeTransformMult() {
	// Identity defaults mean that with one port connected the product is simply the matrix on that
	// port, in either order.
	set_input_port_default_value(0, Transform());
	set_input_port_default_value(1, Transform());
}

String VisualShaderNodeTransformVecMult::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const String &a = p_input_vars[0];
	const String &b = p_input_vars[1];
	// Two choices are combined: which side the matrix stands on, and the w given to the vector.
	// With w = 1.0 the vector is a point and A * B includes the translation; with w = 0.0 it is a
	// direction and the translation drops out. For a matrix that only moves by (5, 0, 0) and a
	// vector (1, 2, 3), A x B gives (6, 2, 3) and the 3x3 form gives (1, 2, 3).
	switch (op) {
		case OP_AxB:
			return "\t" + p_output_vars[0] + " = ( " + a + " * vec4(" + b + ", 1.0) ).xyz;\n";
		case OP_BxA:
			// With the vector on the left each result component is its dot product with one matrix
			// column, which equals multiplying by the transposed matrix. The .xyz leaves out the
			// product with the fourth column, where the translation is kept.
			return "\t" + p_output_vars[0] + " = ( vec4(" + b + ", 1.0) * " + a + " ).xyz;\n";
		case OP_3x3_AxB:
			return "\t" + p_output_vars[0] + " = ( " + a + " * vec4(" + b + ", 0.0) ).xyz;\n";
		default:
			// Covers OP_3x3_BxA and any value without a case, so a statement is returned on each
			// path.
			return "\t" + p_output_vars[0] + " = ( vec4(" + b + ", 0.0) * " + a + " ).xyz;\n";
	}
}

void VisualShaderNodeTransformVecMult::set_operator(Operator p_op) {
	FAIL_INDEX(p_op, OP_COUNT);
	op = p_op;
	emit_changed();
}

Vector<StringName> VisualShaderNodeTransformVecMult::get_editable_properties() const {
	return _one_property("operator");
}

void VisualShaderNodeTransformVecMult::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualShaderNodeTransformVecMult::set_operator);
	ClassDB::bind_method("get_operator", &VisualShaderNodeTransformVecMult::get_operator);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, "A x B,B x A,A x B (3x3),B x A (3x3)"), "set_operator", "get_operator");

	BIND_ENUM_CONSTANT(OP_AxB);
	BIND_ENUM_CONSTANT(OP_BxA);
	BIND_ENUM_CONSTANT(OP_3x3_AxB);
	BIND_ENUM_CONSTANT(OP_3x3_BxA);
}

VisualShaderNodeTransformVecMult::VisualShaderNodeTransformVecMult() {
	// The ports differ in type: port 0 is the matrix and starts as identity, port 1 is the vector.
	// An unconnected matrix therefore passes the vector through.
	set_input_port_default_value(0, Transform());
	set_input_port_default_value(1, Vector3());
}

////////////// Functions

static const char *scalar_func_id[VisualShaderNodeScalarFunc::FUNC_COUNT] = {
	"sin($)",
	"cos($)",
	"tan($)",
	"asin($)",
	"acos($)",
	"atan($)",
	"sinh($)",
	"cosh($)",
	"tanh($)",
	"log($)",
	"exp($)",
	"sqrt($)",
	"abs($)",
	"sign($)",
	"floor($)",
	"round($)",
	"ceil($)",
	"fract($)",
	"min(max($,0.0),1.0)",
	"-($)",
};

String VisualShaderNodeScalarFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// The setter already refuses such values, but func is used as an array index below, so the
	// range is tested again here and an outside value yields 0.0 instead of a read past the table.
	if (func < 0 || func >= FUNC_COUNT) {
		return "\t" + p_output_vars[0] + " = " + _neutral(PORT_TYPE_SCALAR) + ";\n";
	}
	// Each row is a template in which $ marks the place of the input. The saturate row turns 1.7
	// into 1.0 and -0.2 into 0.0. The parentheses in the negate row matter for a negative literal:
	// -(-1.0) is valid, while --1.0 would be read as a decrement.
	return "\t" + p_output_vars[0] + " = " + String(scalar_func_id[func]).replace("$", p_input_vars[0]) + ";\n";
}

void VisualShaderNodeScalarFunc::set_function(Function p_func) {
	FAIL_INDEX(p_func, FUNC_COUNT);
	func = p_func;
	emit_changed();
}

Vector<StringName> VisualShaderNodeScalarFunc::get_editable_properties() const {
	return _one_property("function");
}

void VisualShaderNodeScalarFunc::_bind_methods() {
	ClassDB::bind_method("set_function", &VisualShaderNodeScalarFunc::set_function);
	ClassDB::bind_method("get_function", &VisualShaderNodeScalarFunc::get_function);
	// The labels, the enum and the rows of scalar_func_id must all keep one order, as the stored
	// number serves as an index into each. A row inserted in only one of them would shift the
	// functions after it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "function", PROPERTY_HINT_ENUM, "Sin,Cos,Tan,ASin,ACos,ATan,SinH,CosH,TanH,Log,Exp,Sqrt,Abs,Sign,Floor,Round,Ceil,Frac,Saturate,Negate"), "set_function", "get_function");

	BIND_ENUM_CONSTANT(FUNC_SIN);
	BIND_ENUM_CONSTANT(FUNC_COS);
	BIND_ENUM_CONSTANT(FUNC_TAN);
	BIND_ENUM_CONSTANT(FUNC_ASIN);
	BIND_ENUM_CONSTANT(FUNC_ACOS);
	BIND_ENUM_CONSTANT(FUNC_ATAN);
	BIND_ENUM_CONSTANT(FUNC_SINH);
	BIND_ENUM_CONSTANT(FUNC_COSH);
	BIND_ENUM_CONSTANT(FUNC_TANH);
	BIND_ENUM_CONSTANT(FUNC_LOG);
	BIND_ENUM_CONSTANT(FUNC_EXP);
	BIND_ENUM_CONSTANT(FUNC_SQRT);
	BIND_ENUM_CONSTANT(FUNC_ABS);
	BIND_ENUM_CONSTANT(FUNC_SIGN);
	BIND_ENUM_CONSTANT(FUNC_FLOOR);
	BIND_ENUM_CONSTANT(FUNC_ROUND);
	BIND_ENUM_CONSTANT(FUNC_CEIL);
	BIND_ENUM_CONSTANT(FUNC_FRAC);
	BIND_ENUM_CONSTANT(FUNC_SATURATE);
	BIND_ENUM_CONSTANT(FUNC_NEGATE);
}

VisualShaderNodeScalarFunc::VisualShaderNodeScalarFunc() {
	set_input_port_default_value(0, 0.0);
}

// Indexed by Function, with $ standing for the input. The last two rows are empty because the
// colour conversions need several statements; generate_code handles them before it looks here, and
// the rows only keep the table at FUNC_COUNT entries.
static const char *vec_func_id[VisualShaderNodeVectorFunc::FUNC_COUNT] = {
	"normalize($)",
	"max(min($,vec3(1.0)),vec3(0.0))",
	"-($)",
	"1.0/($)",
	"",
	"",
};

String VisualShaderNodeVectorFunc::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const String &in = p_input_vars[0];
	const String &out = p_output_vars[0];
	String code;
	if (func == FUNC_RGB2HSV) {
		// The conversion works in a block of its own, so its short local names do not clash with
		// another node's copy. Copying the input to c also evaluates the input text only once.
		code += "\t{\n";
		code += "\t\tvec3 c = " + in + ";\n";
		code += "\t\tvec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);\n";
		// These two steps sort the channels without branching. step(c.b, c.g) is 1 when green is
		// at least blue, so p.x gets the larger of the two; the next line compares that with red,
		// and q.x ends up as the largest channel. The constants from K travel along as the hue
		// offset of the sector, in q.z.
		code += "\t\tvec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));\n";
		code += "\t\tvec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));\n";
		// d is the largest channel minus the smallest, the spread from which both hue and
		// saturation are derived.
		code += "\t\tfloat d = q.x - min(q.w, q.y);\n";
		// Keeps the two divisions below defined when the divisor would be 0. For a grey input d is
		// 0 and for black q.x is 0 as well; both then give hue 0 and saturation 0.
		code += "\t\tfloat e = 1.0e-10;\n";
		// Hue, saturation and value all come out in 0 to 1 for inputs in that range. Pure green
		// (0, 1, 0) gives q = (1, 0, -1/3, 0) and d = 1, so hue is 1/3 and saturation and value
		// are about 1.
		code += "\t\t" + out + "=vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);\n";
		code += "\t}\n";
	} else if (func == FUNC_HSV2RGB) {
		code += "\t{\n";
		code += "\t\tvec3 c = " + in + ";\n";
		code += "\t\tvec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);\n";
		// Shifts the hue by a different third for each channel and folds it into a triangle wave,
		// so fract lets a hue above 1 wrap round. Hue 1/3 gives fract values (1/3, 0, 2/3), then
		// (2, 0, 4), and after subtracting 3 and taking abs, p = (1, 3, 1).
		code += "\t\tvec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);\n";
		// Subtracting 1 and clamping turns that p into (0, 1, 0), pure green. Saturation then
		// mixes between white and this colour, and value scales the result, so saturation 0 gives
		// a grey whatever the hue.
		code += "\t\t" + out + "=c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);\n";
		code += "\t}\n";
	} else if (func >= 0 && func < FUNC_COUNT) {
		// Reached only for the single-expression functions, as the two conversions with empty rows
		// were taken by the branches above. Moving this test first would write an assignment with
		// nothing on its right side.
		code += "\t" + out + "=" + String(vec_func_id[func]).replace("$", in) + ";\n";
	} else {
		code += "\t" + out + " = " + _neutral(PORT_TYPE_VECTOR) + ";\n";
	}
	return code;
}

void VisualShaderNodeVectorFunc::set_function(Function p_func) {
	FAIL_INDEX(p_func, FUNC_COUNT);
	func = p_func;
	emit_changed();
}

Vector<StringName> VisualShaderNodeVectorFunc::get_editable_properties() const {
	return _one_property("function");
}

void VisualShaderNodeVectorFunc::_bind_methods() {
	ClassDB::bind_method("set_function", &VisualShaderNodeVectorFunc::set_function);
	ClassDB::bind_method("get_function", &VisualShaderNodeVectorFunc::get_function);
	// Label order must follow the Function enum and the rows of vec_func_id. A further function
	// that needs more than one expression also needs its own branch in generate_code.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "function", PROPERTY_HINT_ENUM, "Normalize,Saturate,Negate,Reciprocal,RGB2HSV,HSV2RGB"), "set_function", "get_function");

	BIND_ENUM_CONSTANT(FUNC_NORMALIZE);
	BIND_ENUM_CONSTANT(FUNC_SATURATE);
	BIND_ENUM_CONSTANT(FUNC_NEGATE);
	BIND_ENUM_CONSTANT(FUNC_RECIPROCAL);
	BIND_ENUM_CONSTANT(FUNC_RGB2HSV);
	BIND_ENUM_CONSTANT(FUNC_HSV2RGB);
}

VisualShaderNodeVectorFunc::VisualShaderNodeVectorFunc() {
	set_input_port_default_value(0, Vector3());
}

////////////// Vector and transform utilities

String VisualShaderNodeDotProduct::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// The inputs are vectors but the output is one scalar: (1, 2, 3) and (4, 5, 6) give 4 + 10 +
	// 18 = 32.
	return "\t" + p_output_vars[0] + " = dot( " + p_input_vars[0] + " , " + p_input_vars[1] + " );\n";
}

VisualShaderNodeDotProduct::VisualShaderNodeDotProduct() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

String VisualShaderNodeVectorLen::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = length( " + p_input_vars[0] + " );\n";
}

VisualShaderNodeVectorLen::VisualShaderNodeVectorLen() {
	set_input_port_default_value(0, Vector3());
}

String VisualShaderNodeScalarInterp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// mix returns a * (1 - t) + b * t with the third input as t: 2 and 6 with 0.25 give 3. The
	// weight is not clamped, so values outside 0 to 1 extrapolate.
	return "\t" + p_output_vars[0] + " = mix( " + p_input_vars[0] + " , " + p_input_vars[1] + " , " + p_input_vars[2] + " );\n";
}

VisualShaderNodeScalarInterp::VisualShaderNodeScalarInterp() {
	// With the weight at its default of 0.0 the node returns the first input.
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, 0.0);
}

String VisualShaderNodeVectorInterp::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// The text equals the scalar version, but the weight is a vector here, so each component is
	// blended by its own amount: from (0, 0, 0) to (10, 10, 10) with weight (0, 0.5, 1) the result
	// is (0, 5, 10).
	return "\t" + p_output_vars[0] + " = mix( " + p_input_vars[0] + " , " + p_input_vars[1] + " , " + p_input_vars[2] + " );\n";
}

VisualShaderNodeVectorInterp::VisualShaderNodeVectorInterp() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	set_input_port_default_value(2, Vector3());
}

String VisualShaderNodeVectorCompose::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = vec3( " + p_input_vars[0] + " , " + p_input_vars[1] + " , " + p_input_vars[2] + " );\n";
}

VisualShaderNodeVectorCompose::VisualShaderNodeVectorCompose() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, 0.0);
}

String VisualShaderNodeTransformCompose::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	// Inputs 0 to 2 become the basis columns and input 3 the origin. The w values 0, 0, 0 and 1
	// are fixed here, which keeps the matrix affine; the order of the ports has to match
	// VisualShaderNodeTransformDecompose.
	return "\t" + p_output_vars[0] + " = mat4( vec4(" + p_input_vars[0] + ", 0.0) , vec4(" + p_input_vars[1] + ", 0.0) , vec4(" + p_input_vars[2] + ",0.0), vec4(" + p_input_vars[3] + ",1.0) );\n";
}

VisualShaderNodeTransformCompose::VisualShaderNodeTransformCompose() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	set_input_port_default_value(2, Vector3());
	set_input_port_default_value(3, Vector3());
}

String VisualShaderNodeVectorDecompose::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	String code;
	// The same input text is repeated for each component, and .x is attached directly to it, so
	// the input must be a term that accepts a swizzle, such as a variable or a vec3 constructor.
	code += "\t" + p_output_vars[0] + " = " + p_input_vars[0] + ".x;\n";
	code += "\t" + p_output_vars[1] + " = " + p_input_vars[0] + ".y;\n";
	code += "\t" + p_output_vars[2] + " = " + p_input_vars[0] + ".z;\n";
	return code;
}

VisualShaderNodeVectorDecompose::VisualShaderNodeVectorDecompose() {
	set_input_port_default_value(0, Vector3());
}

String VisualShaderNodeTransformDecompose::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	String code;
	// Indexing a mat4 yields a column, so ports 0 to 2 receive the basis columns and port 3 the
	// origin, the reverse of VisualShaderNodeTransformCompose. The w row is dropped, which loses
	// nothing for an affine matrix.
	code += "\t" + p_output_vars[0] + " = " + p_input_vars[0] + "[0].xyz;\n";
	code += "\t" + p_output_vars[1] + " = " + p_input_vars[0] + "[1].xyz;\n";
	code += "\t" + p_output_vars[2] + " = " + p_input_vars[0] + "[2].xyz;\n";
	code += "\t" + p_output_vars[3] + " = " + p_input_vars[0] + "[3].xyz;\n";
	return code;
}

VisualShaderNodeTransformDecompose::VisualShaderNodeTransformDecompose() {
	set_input_port_default_value(0, Transform());
}

////////////// Uniforms

String VisualShaderNodeScalarUniform::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// The uniform is named by get_uniform_name and not by graph type and node id, so the name
	// stays the same whatever p_type and p_id are. generate_code must read it under exactly this
	// name.
	return "uniform float " + get_uniform_name() + ";\n";
}

String VisualShaderNodeScalarUniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = " + get_uniform_name() + ";\n";
}

String VisualShaderNodeColorUniform::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// Declared as one vec4 with hint_color, so that the material shows a single colour with alpha;
	// generate_code then divides it over the two output ports.
	return "uniform vec4 " + get_uniform_name() + " : hint_color;\n";
}

String VisualShaderNodeColorUniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	String code = "\t" + p_output_vars[0] + " = " + get_uniform_name() + ".rgb;\n";
	code += "\t" + p_output_vars[1] + " = " + get_uniform_name() + ".a;\n";
	return code;
}

String VisualShaderNodeVec3Uniform::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	return "uniform vec3 " + get_uniform_name() + ";\n";
}

String VisualShaderNodeVec3Uniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = " + get_uniform_name() + ";\n";
}

String VisualShaderNodeTransformUniform::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	// The matrix is declared without a hint, and generate_code passes it on whole, with no
	// transposing.
	return "uniform mat4 " + get_uniform_name() + ";\n";
}

String VisualShaderNodeTransformUniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return "\t" + p_output_vars[0] + " = " + get_uniform_name() + ";\n";
}

String VisualShaderNodeTextureUniform::generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const {
	String code = "uniform sampler2D " + get_uniform_name();
	// The type chooses the hint, and color_default matters only for data and colour textures. The
	// hint also decides what is sampled while no texture is assigned: a colour texture with the
	// black default is declared with hint_black_albedo, otherwise with hint_albedo. Each case has
	// to add the semicolon and newline itself.
	switch (texture_type) {
		case TYPE_DATA:
			code += color_default == COLOR_DEFAULT_BLACK ? " : hint_black;\n" : ";\n";
			break;
		case TYPE_COLOR:
			code += color_default == COLOR_DEFAULT_BLACK ? " : hint_black_albedo;\n" : " : hint_albedo;\n";
			break;
		case TYPE_NORMALMAP:
			code += " : hint_normal;\n";
			break;
		case TYPE_ANISO:
			code += " : hint_aniso;\n";
			break;
		default:
			// A type no constant names takes no hint.
			code += ";\n";
			break;
	}
	return code;
}

String VisualShaderNodeTextureUniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const String id = get_uniform_name();
	// n_tex_read is a fixed name, so the block is what allows several texture uniform nodes in one
	// function. VisualShaderNodeTexture avoids the same clash for its own uniform by putting the
	// node id in the name.
	String code = "\t{\n";
	// Without a coordinate the uniform is not sampled at all and both outputs are zero, even if a
	// level is connected. Otherwise the level decides between automatic and explicit mipmap
	// choice.
	if (p_input_vars[0] == String()) {
		code += "\t\tvec4 n_tex_read = vec4(0.0);\n";
	} else if (p_input_vars[1] == String()) {
		code += "\t\tvec4 n_tex_read = texture( " + id + " , " + p_input_vars[0] + ".xy );\n";
	} else {
		code += "\t\tvec4 n_tex_read = textureLod( " + id + " , " + p_input_vars[0] + ".xy , " + p_input_vars[1] + " );\n";
	}
	code += "\t\t" + p_output_vars[0] + " = n_tex_read.rgb;\n";
	code += "\t\t" + p_output_vars[1] + " = n_tex_read.a;\n";
	code += "\t}\n";
	return code;
}

Vector<StringName> VisualShaderNodeTextureUniform::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("texture_type");
	// color_default is listed for each texture type, although normal map and aniso declarations do
	// not depend on it.
	props.push_back("color_default");
	return props;
}

void VisualShaderNodeTextureUniform::set_texture_type(TextureType p_type) {
	// Any value is stored; one no constant names takes no sampler hint.
	texture_type = p_type;
	emit_changed();
}

void VisualShaderNodeTextureUniform::set_color_default(ColorDefault p_default) {
	// Any value is stored; one no constant names defaults to white.
	color_default = p_default;
	emit_changed();
}

void VisualShaderNodeTextureUniform::_bind_methods() {
	ClassDB::bind_method("set_texture_type", &VisualShaderNodeTextureUniform::set_texture_type);
	ClassDB::bind_method("get_texture_type", &VisualShaderNodeTextureUniform::get_texture_type);
	ClassDB::bind_method("set_color_default", &VisualShaderNodeTextureUniform::set_color_default);
	ClassDB::bind_method("get_color_default", &VisualShaderNodeTextureUniform::get_color_default);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "texture_type", PROPERTY_HINT_ENUM, "Data,Color,Normalmap,Aniso"), "set_texture_type", "get_texture_type");
	// Position 0 is the white default and position 1 the black one, so the labels must stay in the
	// order of the ColorDefault constants. generate_global compares only with COLOR_DEFAULT_BLACK.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "color_default", PROPERTY_HINT_ENUM, "White Default,Black Default"), "set_color_default", "get_color_default");

	BIND_ENUM_CONSTANT(TYPE_DATA);
	BIND_ENUM_CONSTANT(TYPE_COLOR);
	BIND_ENUM_CONSTANT(TYPE_NORMALMAP);
	BIND_ENUM_CONSTANT(TYPE_ANISO);
	BIND_ENUM_CONSTANT(COLOR_DEFAULT_WHITE);
	BIND_ENUM_CONSTANT(COLOR_DEFAULT_BLACK);
}

String VisualShaderNodeCubeMapUniform::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	return String();
}
