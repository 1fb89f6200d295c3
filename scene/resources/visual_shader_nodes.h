/*
 * Declares a family of graph nodes that describe their ports to a visual shader and write their
 * own piece of shader text. The port queries are answered inline from the port number alone, while
 * the text comes from generate_code, which is handed the variable names standing for the node's
 * inputs and outputs. Nodes that also need a declaration outside the function body, such as
 * uniforms and samplers, override generate_global, which gets the node id. Settings live in
 * private fields, each with a setter and a getter, and no state is shared between nodes. The text
 * methods are const, so writing a shader leaves the settings as they were.
 */
#pragma once

#include "core/color.h"
#include "core/math/transform.h"
#include "scene/resources/visual_shader.h"

// A forward declaration is enough for the Ref member and the signatures below. Code that reaches
// into a cube map's members must include its full definition, so the methods that handle the Ref
// keep their bodies out of this header.
class CubeMap;

// The node kinds of visual shader graphs: constants, uniforms, texture
// sampling, operators, functions and vector and transform utilities.
//
// Settings that pick a row of a table (an operator, a function, a texture
// type or source) refuse values past the table when they are set, from a
// script or from a stored graph alike, so the text never reads past a table
// or ends unfinished; a value that got in anyway writes a neutral statement.

// The code operations every kind writes, beside its ports.
#define VISUAL_SHADER_NODE_CODE_DECL                                                                                                                                                     \
	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview = false) const override

// Constants.

class VisualShaderNodeScalarConstant : public VisualShaderNode {
	// The macro takes the class and its direct base, and the pair has to match the class line
	// above it. A node copied to start a new kind needs both names changed, or it would describe
	// itself as the old kind.
	TDCLASS(VisualShaderNodeScalarConstant, VisualShaderNode);
	// The value can reach the shader only through generate_code, as this node declares no global.
	// It therefore becomes part of the written text, and a new value means writing the text again,
	// unlike the uniform nodes near the end, which declare a global for their value.
	float constant = 0.0;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Scalar"; }
	// With no input ports, the type and name queries below have no valid port to answer for. They
	// still return something because they override base methods that return a value, and a loop
	// over the port count never reaches them.
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return ""; }
	// Expands to one generate_code declaration without its semicolon, so the semicolon is added at
	// each use. Each class that uses it must define the method, or the link fails. The default for
	// p_for_preview is picked by the static type of the caller's pointer, so a call through a base
	// pointer takes the base's default, not this one.
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_constant(float p_value);
	float get_constant() const { return constant; }
	Vector<StringName> get_editable_properties() const override;
};

// Splits one color over two outputs, the color part on port 0 and alpha on port 1, because a
// vector port carries three components and has no room for the fourth.
class VisualShaderNodeColorConstant : public VisualShaderNode {
	TDCLASS(VisualShaderNodeColorConstant, VisualShaderNode);
	// Starts as opaque white. The alpha is stored here with the color and parted from it only at
	// the output ports.
	Color constant = Color(1, 1, 1, 1);

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Color"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 2; }
	// Only port 0 is tested, so any other number gets the answer for alpha, even one past the port
	// count. Callers keep the port below get_output_port_count.
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "" : "alpha"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_constant(const Color &p_value);
	Color get_constant() const { return constant; }
	Vector<StringName> get_editable_properties() const override;
};

class VisualShaderNodeVec3Constant : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVec3Constant, VisualShaderNode);
	// Has no initializer of its own, so a new node starts with whatever Vector3's default
	// constructor gives.
	Vector3 constant;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Vector"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return ""; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_constant(const Vector3 &p_value);
	Vector3 get_constant() const { return constant; }
	Vector<StringName> get_editable_properties() const override;
};

// Holds a whole transform and offers it on a single transform port. To get at its axes or origin
// in a graph, the output goes through VisualShaderNodeTransformDecompose.
class VisualShaderNodeTransformConstant : public VisualShaderNode {
	TDCLASS(VisualShaderNodeTransformConstant, VisualShaderNode);
	Transform constant;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Transform"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_TRANSFORM; }
	String get_output_port_name(int p_port) const override { return ""; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_constant(const Transform &p_value);
	Transform get_constant() const { return constant; }
	Vector<StringName> get_editable_properties() const override;
};

// Texture sampling.

class VisualShaderNodeTexture : public VisualShaderNode {
	TDCLASS(VisualShaderNodeTexture, VisualShaderNode);

public:
	// The fixed underlying type matters for the range checks. With it, any int converted to the
	// enum keeps its value, so a number past the end can still be compared with SOURCE_MAX and
	// refused. Without it, converting a number outside the enum's range would be undefined, and a
	// compiler could drop the check. The same holds for the other enums here.
	enum Source : int {
		SOURCE_TEXTURE,
		SOURCE_SCREEN,
		SOURCE_2D_TEXTURE,
		SOURCE_2D_NORMAL,
		// Equals the number of sources, 4, as long as it stays last and no entry is given a value
		// by hand. A new source goes just before it, together with its row in the matching table.
		SOURCE_MAX,
	};

	// These names are scoped to the class, and the cube map and texture uniform nodes have enums
	// of the same name. The three are separate types with separate limits: 3 equals TYPE_MAX here
	// and is refused, but is TYPE_ANISO in VisualShaderNodeTextureUniform.
	enum TextureType : int {
		TYPE_DATA,
		TYPE_COLOR,
		TYPE_NORMALMAP,
		TYPE_MAX,
	};

private:
	Ref<Texture> texture;
	// Chosen independently of the texture above: the two have separate setters and separate
	// fields, so a texture can be held whatever the source is.
	Source source = SOURCE_TEXTURE;
	TextureType texture_type = TYPE_DATA;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "Texture"; }
	int get_input_port_count() const override { return 2; }
	// Port 0 is the coordinate and port 1 the level of detail. The type query and the name query
	// below make the same test on the port number, so a change to the port order has to be made in
	// both.
	PortType get_input_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "uv" : "lod"; }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "rgb" : "alpha"; }

	// Offers the texture to pair with the sampler that generate_global declares. Both methods get
	// the same shader type and node id, from which a name that is unique to the node can be built,
	// so a change to the naming in one has to be made in the other and in generate_code. There is
	// no mode argument, so the result cannot depend on the shader mode.
	Vector<VisualShader::DefaultTextureParam> get_default_texture_parameters(VisualShader::Type p_type, int p_id) const override;
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;
	String get_warning(Shader::Mode p_mode, VisualShader::Type p_type) const override { return String(); }

	void set_source(Source p_source);
	Source get_source() const { return source; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const;
	void set_texture_type(TextureType p_type);
	TextureType get_texture_type() const { return texture_type; }

	Vector<StringName> get_editable_properties() const override;
};

// Follows the texture node's port layout, with a vector and a level of detail in and color and
// alpha out, but has no source setting: its only choices are the cube map and the texture type.
class VisualShaderNodeCubeMap : public VisualShaderNode {
	TDCLASS(VisualShaderNodeCubeMap, VisualShaderNode);

public:
	enum TextureType : int {
		TYPE_DATA,
		TYPE_COLOR,
		TYPE_NORMALMAP,
		TYPE_MAX,
	};

private:
	// A counted reference, so the node keeps the cube map alive for as long as it holds it.
	Ref<CubeMap> cube_map;
	TextureType texture_type = TYPE_DATA;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "CubeMap"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "uv" : "lod"; }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "rgb" : "alpha"; }

	Vector<VisualShader::DefaultTextureParam> get_default_texture_parameters(VisualShader::Type p_type, int p_id) const override;
	// Runs apart from generate_code and returns text for the global part of the shader. A sampler
	// has to be declared there, as shading languages do not allow one as an ordinary local
	// variable.
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_cube_map(const Ref<CubeMap> &p_cube_map);
	Ref<CubeMap> get_cube_map() const;
	void set_texture_type(TextureType p_type);
	TextureType get_texture_type() const { return texture_type; }

	Vector<StringName> get_editable_properties() const override;
};

// Operators.

class VisualShaderNodeScalarOp : public VisualShaderNode {
	TDCLASS(VisualShaderNodeScalarOp, VisualShaderNode);

public:
	// The position of an entry is its number, and that number picks the table row and is what a
	// stored graph hands back to the setter. Putting a new operator in the middle would shift the
	// later ones and change what existing graphs compute, so additions go right before OP_COUNT
	// and get a row at the same place in the table.
	enum Operator : int {
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_POW,
		OP_MAX,
		OP_MIN,
		OP_ATAN2,
		OP_COUNT,
	};

private:
	// The enum has to be declared above this field, as a class member's type must be known where
	// the member is declared. The initializer takes effect before the constructor body runs, so a
	// new node already has a valid operator there.
	Operator op = OP_ADD;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "ScalarOp"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : "b"; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return "op"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_operator(Operator p_op);
	Operator get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeScalarOp();
};

// The vector counterpart of the scalar operator node, with a vector on both inputs and on the
// output. To combine a vector with a single number, that number has to reach the second port as a
// vector.
class VisualShaderNodeVectorOp : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVectorOp, VisualShaderNode);

public:
	// Matches the scalar list from 0 to 7 and parts from it at 8, which is OP_CROSS here and
	// OP_ATAN2 there. A raw number is therefore not portable between the two nodes, even though
	// both lists have 9 entries.
	enum Operator : int {
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_POW,
		OP_MAX,
		OP_MIN,
		OP_CROSS,
		OP_COUNT,
	};

private:
	Operator op = OP_ADD;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "VectorOp"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : "b"; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return "op"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_operator(Operator p_op);
	Operator get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeVectorOp();
};

// Works on two colors passed as plain vectors. Alpha has no port here, so a graph that needs it
// has to route it around this node, for example straight from the alpha output of a texture node.
class VisualShaderNodeColorOp : public VisualShaderNode {
	TDCLASS(VisualShaderNodeColorOp, VisualShaderNode);

public:
	// The rows are blend modes and share nothing but the count of 9 with the arithmetic lists
	// above: 0 is OP_SCREEN here and OP_ADD there. Each node's setter has to check against its own
	// OP_COUNT.
	enum Operator : int {
		OP_SCREEN,
		OP_DIFFERENCE,
		OP_DARKEN,
		OP_LIGHTEN,
		OP_OVERLAY,
		OP_DODGE,
		OP_BURN,
		OP_SOFT_LIGHT,
		OP_HARD_LIGHT,
		OP_COUNT,
	};

private:
	Operator op = OP_SCREEN;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "ColorOp"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : "b"; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return "op"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_operator(Operator p_op);
	Operator get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeColorOp();
};

// Multiplies two transforms. The operator matters because a matrix product depends on the order of
// its factors: a move followed by a turn ends elsewhere than the turn followed by the move.
class VisualShaderNodeTransformMult : public VisualShaderNode {
	TDCLASS(VisualShaderNodeTransformMult, VisualShaderNode);

public:
	// Only 0 and 1 are valid, as OP_COUNT is 2. Choosing the order here lets a user swap the
	// factors without rewiring the two inputs.
	enum Operator : int {
		OP_AxB,
		OP_BxA,
		OP_COUNT,
	};

private:
	Operator op = OP_AxB;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "TransformMult"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_TRANSFORM; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : "b"; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_TRANSFORM; }
	String get_output_port_name(int p_port) const override { return "mult"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_operator(Operator p_op);
	Operator get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeTransformMult();
};

// Takes one input of each kind, a transform on port 0 and a vector on port 1, and gives a vector.
class VisualShaderNodeTransformVecMult : public VisualShaderNode {
	TDCLASS(VisualShaderNodeTransformVecMult, VisualShaderNode);

public:
	// The first two entries have the same names and numbers as in VisualShaderNodeTransformMult,
	// but the list goes on to 3. A value of 2 is thus accepted here and refused there.
	enum Operator : int {
		OP_AxB,
		OP_BxA,
		OP_3x3_AxB,
		OP_3x3_BxA,
		OP_COUNT,
	};

private:
	Operator op = OP_AxB;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "TransformVectorMult"; }
	int get_input_port_count() const override { return 2; }
	// The port types do not depend on the operator. Choosing OP_BxA changes the order in the
	// written product, while the transform stays wired to port 0 and the vector to port 1, so
	// existing connections stay valid.
	PortType get_input_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_TRANSFORM : PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : "b"; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return ""; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_operator(Operator p_op);
	Operator get_operator() const { return op; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeTransformVecMult();
};

// Functions.

class VisualShaderNodeScalarFunc : public VisualShaderNode {
	TDCLASS(VisualShaderNodeScalarFunc, VisualShaderNode);

public:
	// Runs from 0 to 19, with FUNC_COUNT at 20. Each entry takes exactly one input, which is why
	// functions of two values, such as OP_POW and OP_ATAN2, are found in the operator node
	// instead.
	enum Function : int {
		FUNC_SIN,
		FUNC_COS,
		FUNC_TAN,
		FUNC_ASIN,
		FUNC_ACOS,
		FUNC_ATAN,
		FUNC_SINH,
		FUNC_COSH,
		FUNC_TANH,
		FUNC_LOG,
		FUNC_EXP,
		FUNC_SQRT,
		FUNC_ABS,
		FUNC_SIGN,
		FUNC_FLOOR,
		FUNC_ROUND,
		FUNC_CEIL,
		FUNC_FRAC,
		FUNC_SATURATE,
		FUNC_NEGATE,
		FUNC_COUNT,
	};

private:
	// The default is entry 13, not the first one, so a zero value means FUNC_SIN and not an
	// untouched node. Code that resets or compares this setting should go by the name rather than
	// by 0.
	Function func = FUNC_SIGN;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "ScalarFunc"; }
	int get_input_port_count() const override { return 1; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return ""; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return ""; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_function(Function p_func);
	Function get_function() const { return func; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeScalarFunc();
};

// Applies one function to one vector. Functions whose result is a single number cannot live here,
// as the output port is a vector whatever the setting; the length and the dot product have nodes
// of their own for that reason.
class VisualShaderNodeVectorFunc : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVectorFunc, VisualShaderNode);

public:
	// Names that also occur in the scalar list have other numbers here: FUNC_SATURATE is 1 in this
	// enum and 18 in that one, and FUNC_NEGATE is 2 against 19. The limit is FUNC_COUNT, which is
	// 6.
	enum Function : int {
		FUNC_NORMALIZE,
		FUNC_SATURATE,
		FUNC_NEGATE,
		FUNC_RECIPROCAL,
		FUNC_RGB2HSV,
		FUNC_HSV2RGB,
		FUNC_COUNT,
	};

private:
	Function func = FUNC_NORMALIZE;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "VectorFunc"; }
	int get_input_port_count() const override { return 1; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return ""; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return ""; }
	VISUAL_SHADER_NODE_CODE_DECL;

	void set_function(Function p_func);
	Function get_function() const { return func; }
	Vector<StringName> get_editable_properties() const override;

	VisualShaderNodeVectorFunc();
};

// Vector and transform utilities.

class VisualShaderNodeDotProduct : public VisualShaderNode {
	// Has no settings, hence no setter, no bound methods and no editable properties of its own.
	// The other fixed-purpose nodes in this group follow the same pattern.
	TDCLASS(VisualShaderNodeDotProduct, VisualShaderNode);

public:
	String get_caption() const override { return "DotProduct"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : "b"; }
	int get_output_port_count() const override { return 1; }
	// The result is a scalar although both inputs are vectors, so it can feed scalar ports such as
	// those of VisualShaderNodeScalarOp.
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return "dot"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeDotProduct();
};

// Reduces a vector to one number. The input type and the output type differ, so this node cannot
// be folded into the vector function node, which has a vector on both sides.
class VisualShaderNodeVectorLen : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVectorLen, VisualShaderNode);

public:
	String get_caption() const override { return "VectorLen"; }
	int get_input_port_count() const override { return 1; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return ""; }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return "length"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeVectorLen();
};

// Blends between two values under the control of a third. The inputs are told apart by port order
// alone, a, b and c for 0, 1 and 2, so renumbering them would change the meaning of existing
// connections.
class VisualShaderNodeScalarInterp : public VisualShaderNode {
	TDCLASS(VisualShaderNodeScalarInterp, VisualShaderNode);

public:
	String get_caption() const override { return "ScalarInterp"; }
	int get_input_port_count() const override { return 3; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : (p_port == 1 ? "b" : "c"); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return "mix"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeScalarInterp();
};

// The third input is a vector like the first two, unlike a blend with one shared weight, so each
// component can have its own amount. A single weight for all three has to be fed as a vector with
// equal components.
class VisualShaderNodeVectorInterp : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVectorInterp, VisualShaderNode);

public:
	String get_caption() const override { return "VectorInterp"; }
	int get_input_port_count() const override { return 3; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "a" : (p_port == 1 ? "b" : "c"); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return "mix"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeVectorInterp();
};

// Joins three scalars into a vector, with port 0, 1 and 2 for x, y and z.
// VisualShaderNodeVectorDecompose uses the same order on its outputs, so connecting equal port
// numbers gives the vector back.
class VisualShaderNodeVectorCompose : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVectorCompose, VisualShaderNode);

public:
	String get_caption() const override { return "VectorCompose"; }
	int get_input_port_count() const override { return 3; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "x" : (p_port == 1 ? "y" : "z"); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return "vec"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeVectorCompose();
};

// Builds a transform from four vectors, three axes and an origin, which makes 4 times 3, or 12,
// numbers in all.
class VisualShaderNodeTransformCompose : public VisualShaderNode {
	TDCLASS(VisualShaderNodeTransformCompose, VisualShaderNode);

public:
	String get_caption() const override { return "TransformCompose"; }
	int get_input_port_count() const override { return 4; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	// The last branch is a catch-all: 0, 1 and 2 give the axes, and 3 or anything else gives the
	// origin. A fifth port would need a test of its own here, or it would share the origin's name.
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "x" : (p_port == 1 ? "y" : (p_port == 2 ? "z" : "origin")); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_TRANSFORM; }
	String get_output_port_name(int p_port) const override { return "xform"; }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeTransformCompose();
};

// Has three outputs, so generate_code has a variable to fill for each of them, where most nodes
// here have one.
class VisualShaderNodeVectorDecompose : public VisualShaderNode {
	TDCLASS(VisualShaderNodeVectorDecompose, VisualShaderNode);

public:
	String get_caption() const override { return "VectorDecompose"; }
	int get_input_port_count() const override { return 1; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return "vec"; }
	int get_output_port_count() const override { return 3; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "x" : (p_port == 1 ? "y" : "z"); }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeVectorDecompose();
};

// The mirror of VisualShaderNodeTransformCompose, with the same names on the same port numbers.
// Keep the two in step: swapping two ports in only one of them would exchange axes in a graph that
// takes a transform apart and builds it again.
class VisualShaderNodeTransformDecompose : public VisualShaderNode {
	TDCLASS(VisualShaderNodeTransformDecompose, VisualShaderNode);

public:
	String get_caption() const override { return "TransformDecompose"; }
	int get_input_port_count() const override { return 1; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_TRANSFORM; }
	String get_input_port_name(int p_port) const override { return "xform"; }
	int get_output_port_count() const override { return 4; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "x" : (p_port == 1 ? "y" : (p_port == 2 ? "z" : "origin")); }
	VISUAL_SHADER_NODE_CODE_DECL;

	VisualShaderNodeTransformDecompose();
};

// Uniforms.

class VisualShaderNodeScalarUniform : public VisualShaderNodeUniform {
	// The base is VisualShaderNodeUniform rather than VisualShaderNode, and the macro has to name
	// that one. This node adds no field of its own, only its ports and its text.
	TDCLASS(VisualShaderNodeScalarUniform, VisualShaderNodeUniform);

public:
	String get_caption() const override { return "ScalarUniform"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return ""; }
	// Writes the declaration, while generate_code writes the statement that reads it into the
	// output variable. Both have to use the same uniform name, or the shader would refer to
	// something undeclared.
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;
};

// One uniform serves both outputs, with the color on port 0 and alpha on port 1, the same split as
// VisualShaderNodeColorConstant, so one can take the other's place in a graph without a change of
// port numbers.
class VisualShaderNodeColorUniform : public VisualShaderNodeUniform {
	TDCLASS(VisualShaderNodeColorUniform, VisualShaderNodeUniform);

public:
	String get_caption() const override { return "ColorUniform"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "color" : "alpha"; }
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;
};

// Has the same single vector output as VisualShaderNodeVec3Constant, but the value comes from a
// declared uniform and no value is kept in this class.
class VisualShaderNodeVec3Uniform : public VisualShaderNodeUniform {
	TDCLASS(VisualShaderNodeVec3Uniform, VisualShaderNodeUniform);

public:
	String get_caption() const override { return "VectorUniform"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_output_port_name(int p_port) const override { return ""; }
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;
};

// Gives a transform on its one output. The vector type that the input query returns says nothing
// about the node, as it has no inputs.
class VisualShaderNodeTransformUniform : public VisualShaderNodeUniform {
	TDCLASS(VisualShaderNodeTransformUniform, VisualShaderNodeUniform);

public:
	String get_caption() const override { return "TransformUniform"; }
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_VECTOR; }
	String get_input_port_name(int p_port) const override { return String(); }
	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_TRANSFORM; }
	String get_output_port_name(int p_port) const override { return ""; }
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;
};

// Samples a texture supplied through a uniform. Unlike VisualShaderNodeTexture it holds no texture
// and offers no default texture parameter; it stores only how the uniform is to be declared. It is
// also the one uniform-based node here that takes inputs and has settings.
class VisualShaderNodeTextureUniform : public VisualShaderNodeUniform {
	TDCLASS(VisualShaderNodeTextureUniform, VisualShaderNodeUniform);

public:
	// Has one entry more than the enum of the same name in the other sampler nodes, so TYPE_MAX is
	// 4 here and 3 there. A check copied from one of those nodes must use this class's own limit.
	enum TextureType : int {
		TYPE_DATA,
		TYPE_COLOR,
		TYPE_NORMALMAP,
		TYPE_ANISO,
		TYPE_MAX,
	};

	// A second table index, set separately from the texture type. With 4 types and 2 defaults
	// there are 8 pairs, and the setters take one value at a time, so the text has to cope with
	// every pair.
	enum ColorDefault : int {
		COLOR_DEFAULT_WHITE,
		COLOR_DEFAULT_BLACK,
		COLOR_DEFAULT_MAX,
	};

private:
	TextureType texture_type = TYPE_DATA;
	ColorDefault color_default = COLOR_DEFAULT_WHITE;

protected:
	static void _bind_methods();

public:
	String get_caption() const override { return "TextureUniform"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "uv" : "lod"; }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "rgb" : "alpha"; }
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;
	VISUAL_SHADER_NODE_CODE_DECL;

	Vector<StringName> get_editable_properties() const override;

	void set_texture_type(TextureType p_type);
	TextureType get_texture_type() const { return texture_type; }
	void set_color_default(ColorDefault p_default);
	ColorDefault get_color_default() const { return color_default; }
};

// The ports of a cube-map sampler and nothing more: it has no uniform
// name, declares nothing and writes nothing, so its outputs stay unset.
class VisualShaderNodeCubeMapUniform : public VisualShaderNode {
	TDCLASS(VisualShaderNodeCubeMapUniform, VisualShaderNode);

public:
	String get_caption() const override { return "CubeMapUniform"; }
	int get_input_port_count() const override { return 2; }
	PortType get_input_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return p_port == 0 ? "normal" : "lod"; }
	int get_output_port_count() const override { return 2; }
	PortType get_output_port_type(int p_port) const override { return p_port == 0 ? PORT_TYPE_VECTOR : PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return p_port == 0 ? "rgb" : "alpha"; }
	VISUAL_SHADER_NODE_CODE_DECL;
};
