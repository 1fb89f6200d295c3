// The node kinds of visual shader graphs: the text each writes for every
// value of its settings, the refusal of values past their tables, and every
// kind and setting written into every mode and graph and parsed.

#include "scene/resources/visual_shader_nodes.h"

#include "scene/resources/texture.h"
#include "scene/resources/texture_layered.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "visual_shader_cases.h"
#include "../scene_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace visual_shader_nodes_test {

// A signal target that counts how often it is called. Tests connect it to a node's "changed" and
// "editor_refresh_request" signals and then compare the totals.
class VisualShaderKindChangeCounter : public Object {
	TDCLASS(VisualShaderKindChangeCounter, Object);

public:
	int changed = 0;
	int refreshes = 0;
	void on_changed() { changed++; }
	void on_refresh() { refreshes++; }
	// Connections name their target method by string, so both handlers must be bound here under
	// the same names that the tests pass to connect.
	static void _bind_methods() {
		ClassDB::bind_method("on_changed", &VisualShaderKindChangeCounter::on_changed);
		ClassDB::bind_method("on_refresh", &VisualShaderKindChangeCounter::on_refresh);
	}
};

// Gives each test a visual server, the shader type tables and the registered counter class. The
// tables may already exist when a test starts, so the fixture records whether it made them and
// frees only its own.
class VisualShaderNodesTest : public SceneTest {
protected:
	// As a member it is constructed before SetUp runs and destroyed after TearDown, so it outlasts
	// everything a test body creates.
	RecordingVisualServer server;
	// Doubles as the ownership mark: it stays null when the singleton already existed, and
	// TearDown then leaves that singleton alone.
	ShaderTypes *types = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		// SetUp runs once per test while class registration lasts across tests, so only the first
		// test to get here registers the counter.
		if (!ClassDB::class_exists("VisualShaderKindChangeCounter")) {
			ClassDB::register_class<VisualShaderKindChangeCounter>();
		}
	}
	void TearDown() override {
		// The base class tears down first, while the type tables still exist; they are deleted
		// only afterwards.
		SceneTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}
};

// The node's code for the given inputs; outputs are O0, O1, ...
String code_of(const Ref<VisualShaderNode> &p_node, std::initializer_list<const char *> p_inputs, Shader::Mode p_mode = Shader::MODE_SPATIAL, VisualShader::Type p_type = VisualShader::TYPE_FRAGMENT, int p_id = 2, bool p_preview = false) {
	// Names are handed over by position, input port 0 first, and an empty string stands for an
	// unconnected port. The number of names is not checked against the node's input ports, so a
	// test may pass more than the node reads.
	Vector<String> in;
	for (const char *i : p_inputs) {
		in.push_back(i);
	}
	// The node's own port count sets how many names are made, so a node with two outputs gets O0
	// and O1. A changed port count therefore changes the text the tests see.
	Vector<String> out;
	for (int i = 0; i < p_node->get_output_port_count(); i++) {
		out.push_back("O" + itos(i));
	}
	return p_node->generate_code(p_mode, p_type, p_id, in, out, p_preview);
}

// Counts occurrences by searching again one character past the last hit, so overlapping matches
// count too: "aa" is found twice in "aaa".
int count_of(const String &p_text, const String &p_what) {
	int n = 0;
	for (int at = p_text.find(p_what); at != -1; at = p_text.find(p_what, at + 1)) {
		n++;
	}
	return n;
}

// Counts newline characters, so a last line without one would not be included.
int lines_of(const String &p_text) {
	return count_of(p_text, "\n");
}

TEST_F(VisualShaderNodesTest, Constants) {
	Ref<VisualShaderNodeScalarConstant> s = memnew(VisualShaderNodeScalarConstant);
	EXPECT_EQ(code_of(s, {}), "\tO0 = 0.000000;\n");
	// A value too small for six decimals must come out as plain 0.000000, not in exponent form.
	s->set_constant(1e-7);
	EXPECT_EQ(code_of(s, {}), "\tO0 = 0.000000;\n");
	s->set_constant(-0.25);
	EXPECT_EQ(code_of(s, {}), "\tO0 = -0.250000;\n");
	// Mode, graph, id and preview change nothing.
	EXPECT_EQ(code_of(s, {}, Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, 9, true), "\tO0 = -0.250000;\n");

	Ref<VisualShaderNodeColorConstant> c = memnew(VisualShaderNodeColorConstant);
	// An untouched colour constant is opaque white. The colour and its alpha leave through
	// separate ports, a vec3 and a scalar.
	EXPECT_EQ(code_of(c, {}), "\tO0 = vec3(1.000000,1.000000,1.000000);\n\tO1 = 1.000000;\n");
	EXPECT_EQ(c->get_output_port_name(1), "alpha");
	// The node has two outputs, so port 5 does not exist; the query still answers with the scalar
	// type.
	EXPECT_EQ(c->get_output_port_type(5), VisualShaderNode::PORT_TYPE_SCALAR);

	Ref<VisualShaderNodeVec3Constant> v = memnew(VisualShaderNodeVec3Constant);
	// Six decimals are written and the last is rounded: 0.1234567 becomes 0.123457. Whole numbers
	// keep their decimals, so -2 reads as a float in the shader.
	v->set_constant(Vector3(0.1234567, -2, 3));
	EXPECT_EQ(code_of(v, {}), "\tO0 = vec3(0.123457,-2.000000,3.000000);\n");

	Ref<VisualShaderNodeTransformConstant> t = memnew(VisualShaderNodeTransformConstant);
	EXPECT_EQ(code_of(t, {}), "\tO0 = mat4(vec4(1.000000,0.000000,0.000000,0.0),vec4(0.000000,1.000000,0.000000,0.0),vec4(0.000000,0.000000,1.000000,0.0),vec4(0.000000,0.000000,0.000000,1.0) );\n");
	// The basis is given here by rows, but mat4 takes columns. The first vec4 must therefore be 1,
	// 4, 7 and not 1, 2, 3, and the origin goes into the fourth vec4 with a last component of 1.0.
	t->set_constant(Transform(Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), Vector3(-1, 0, 1)));
	EXPECT_TRUE(code_of(t, {}).begins_with("\tO0 = mat4(vec4(1.000000,4.000000,7.000000,0.0),"));
	EXPECT_TRUE(code_of(t, {}).ends_with("vec4(-1.000000,0.000000,1.000000,1.0) );\n"));

	// Every set tells, also of the same value; non-finite values are refused.
	VisualShaderKindChangeCounter counter;
	// Connected only now, so the earlier calls to set_constant are not in the count.
	s->connect("changed", &counter, "on_changed");
	s->set_constant(-0.25);
	s->set_constant(-0.25);
	EXPECT_EQ(counter.changed, 2);
	// The expected report quotes the condition as written in the setter, so renaming its parameter
	// or the helper changes this text as well.
	EXPECT_REPORT(s->set_constant(NAN), "Condition ' !is_finite_value(p_value) ' is true.");
	// The refused value must not be stored: the constant is still the one set before the NaN.
	EXPECT_EQ(s->get_constant(), -0.25f);
	EXPECT_REPORT(v->set_constant(Vector3(INFINITY, 0, 0)), "Condition ' !is_finite_value(p_value) ' is true.");
	// Goes through the property instead of the setter, to show that loading or editing by name
	// meets the same check.
	EXPECT_REPORT(c->set("constant", Color(NAN, 0, 0)), "Condition ' !is_finite_value(p_value) ' is true.");
	EXPECT_EQ(c->get_constant(), Color(1, 1, 1, 1));
	// The basis is valid and one component of the origin is not, so the check has to cover the
	// origin too.
	EXPECT_REPORT(t->set_constant(Transform(Basis(), Vector3(0, NAN, 0))), "Condition ' !is_finite_value(p_value) ' is true.");
}

TEST_F(VisualShaderNodesTest, Uniforms) {
	Ref<VisualShaderNodeScalarUniform> s = memnew(VisualShaderNodeScalarUniform);
	s->set_uniform_name("speed");
	// The declaration uses the given uniform name alone; the node id 3 does not appear in it.
	EXPECT_EQ(s->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "uniform float speed;\n");
	EXPECT_EQ(code_of(s, {}), "\tO0 = speed;\n");

	Ref<VisualShaderNodeColorUniform> c = memnew(VisualShaderNodeColorUniform);
	c->set_uniform_name("tint");
	// Declared as one vec4 so that colour and alpha are a single parameter, then split into .rgb
	// and .a for the two output ports.
	EXPECT_EQ(c->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "uniform vec4 tint : hint_color;\n");
	EXPECT_EQ(code_of(c, {}), "\tO0 = tint.rgb;\n\tO1 = tint.a;\n");

	Ref<VisualShaderNodeVec3Uniform> v = memnew(VisualShaderNodeVec3Uniform);
	v->set_uniform_name("dir");
	EXPECT_EQ(v->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "uniform vec3 dir;\n");
	Ref<VisualShaderNodeTransformUniform> t = memnew(VisualShaderNodeTransformUniform);
	t->set_uniform_name("m");
	EXPECT_EQ(t->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "uniform mat4 m;\n");
	EXPECT_EQ(code_of(t, {}), "\tO0 = m;\n");

	Ref<VisualShaderNodeTextureUniform> tex = memnew(VisualShaderNodeTextureUniform);
	tex->set_uniform_name("t");
	// Rows are texture types and columns are colour defaults. The default changes the hint only in
	// the first two rows: type 1 gives hint_albedo or hint_black_albedo, while the normal and
	// aniso rows read the same in both columns.
	const char *endings[4][2] = {
		{ ";\n", " : hint_black;\n" },
		{ " : hint_albedo;\n", " : hint_black_albedo;\n" },
		{ " : hint_normal;\n", " : hint_normal;\n" },
		{ " : hint_aniso;\n", " : hint_aniso;\n" },
	};
	for (int type = 0; type < 4; type++) {
		for (int def = 0; def < 2; def++) {
			tex->set_texture_type(VisualShaderNodeTextureUniform::TextureType(type));
			tex->set_color_default(VisualShaderNodeTextureUniform::ColorDefault(def));
			EXPECT_EQ(tex->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "uniform sampler2D t" + String(endings[type][def])) << type << " " << def;
		}
	}
	// Without a UV nothing is sampled and both outputs are zero. The braces keep the fixed name
	// n_tex_read local, so several such nodes can be written into one function.
	EXPECT_EQ(code_of(tex, { "", "" }), "\t{\n\t\tvec4 n_tex_read = vec4(0.0);\n\t\tO0 = n_tex_read.rgb;\n\t\tO1 = n_tex_read.a;\n\t}\n");
	// A level of detail without a UV has no effect; the text is the same as with neither.
	EXPECT_EQ(code_of(tex, { "", "L" }), code_of(tex, { "", "" }));
	EXPECT_NE(code_of(tex, { "U", "" }).find("\t\tvec4 n_tex_read = texture( t , U.xy );\n"), -1);
	// Only with both inputs fed does the read switch to textureLod.
	EXPECT_NE(code_of(tex, { "U", "L" }).find("\t\tvec4 n_tex_read = textureLod( t , U.xy , L );\n"), -1);
	// Past the tables: stored as given; the declaration takes no hint.
	EXPECT_NO_REPORT(tex->set("texture_type", 4));
	EXPECT_NO_REPORT(tex->set_color_default(VisualShaderNodeTextureUniform::ColorDefault(-1)));
	EXPECT_EQ(tex->get("texture_type"), Variant(4));
	EXPECT_EQ(tex->get("color_default"), Variant(-1));
	EXPECT_EQ(tex->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "uniform sampler2D t;\n");

	Ref<VisualShaderNodeCubeMapUniform> cube = memnew(VisualShaderNodeCubeMapUniform);
	EXPECT_EQ(cube->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 3), "");
	EXPECT_EQ(code_of(cube, { "N", "L" }), "");
	EXPECT_EQ(cube->get_input_port_name(0), "normal");
}

TEST_F(VisualShaderNodesTest, TextureSampling) {
	Ref<VisualShaderNodeTexture> t = memnew(VisualShaderNodeTexture);
	// The name is built from the graph and the node id: fragment and 5 give tex_frg_5. This keeps
	// the samplers of different nodes and graphs apart.
	EXPECT_EQ(t->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 5), "uniform sampler2D tex_frg_5;");
	t->set_texture_type(VisualShaderNodeTexture::TYPE_COLOR);
	EXPECT_EQ(t->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 2), "uniform sampler2D tex_frg_2 : hint_albedo;");
	// Here the temporary carries the sampler's name, id included, so it is unique without a
	// surrounding block. Only the .xy part of the UV input is used.
	EXPECT_EQ(code_of(t, { "n_out3p0", "" }), "\tvec4 tex_frg_2_read = texture( tex_frg_2 , n_out3p0.xy );\n\tO0 = tex_frg_2_read.rgb;\n\tO1 = tex_frg_2_read.a;\n");
	EXPECT_EQ(code_of(t, { "", "L" }, Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, 2), "\tvec4 tex_vtx_2_read = vec4(0.0);\n\tO0 = tex_vtx_2_read.rgb;\n\tO1 = tex_vtx_2_read.a;\n");
	EXPECT_NE(code_of(t, { "U", "L" }, Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, 3).find("\tvec4 tex_lgt_3_read = textureLod( tex_lgt_3 , U.xy , L );\n"), -1);
	t->set_texture_type(VisualShaderNodeTexture::TYPE_NORMALMAP);
	EXPECT_EQ(t->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 2), "uniform sampler2D tex_frg_2 : hint_normal;");

	// The other sources, where each exists, and the constants elsewhere.
	const String constants = "\tO0 = vec3(0.0);\n\tO1 = 1.0;\n";
	// One row of the source table: where the node is placed, which inputs are fed (empty for
	// unconnected) and the read line expected. The rows show that the screen source reads in
	// spatial and canvas item fragment graphs, and the two 2D sources only in canvas item fragment
	// graphs.
	struct Case {
		VisualShaderNodeTexture::Source source;
		Shader::Mode mode;
		VisualShader::Type type;
		bool preview;
		const char *uv;
		const char *lod;
		const char *read; // Empty: the constants.
	} cases[] = {
		{ VisualShaderNodeTexture::SOURCE_SCREEN, Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, false, "U", "", "\t\tvec4 _tex_read = textureLod( SCREEN_TEXTURE , U.xy, 0.0 );\n" },
		{ VisualShaderNodeTexture::SOURCE_SCREEN, Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, false, "U", "L", "\t\tvec4 _tex_read = textureLod( SCREEN_TEXTURE , U.xy , L );\n" },
		{ VisualShaderNodeTexture::SOURCE_SCREEN, Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, true, "U", "", "\t\tvec4 _tex_read = vec4(0.0);\n" },
		{ VisualShaderNodeTexture::SOURCE_SCREEN, Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, false, "", "L", "\t\tvec4 _tex_read = vec4(0.0);\n" },
		{ VisualShaderNodeTexture::SOURCE_SCREEN, Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, false, "U", "", "" },
		{ VisualShaderNodeTexture::SOURCE_SCREEN, Shader::MODE_PARTICLES, VisualShader::TYPE_FRAGMENT, false, "U", "", "" },
		{ VisualShaderNodeTexture::SOURCE_2D_TEXTURE, Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, true, "U", "", "\t\tvec4 _tex_read = texture( TEXTURE , U.xy );\n" },
		{ VisualShaderNodeTexture::SOURCE_2D_TEXTURE, Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, false, "U", "L", "\t\tvec4 _tex_read = textureLod( TEXTURE , U.xy , L );\n" },
		{ VisualShaderNodeTexture::SOURCE_2D_TEXTURE, Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, false, "U", "", "" },
		{ VisualShaderNodeTexture::SOURCE_2D_NORMAL, Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, false, "U", "", "\t\tvec4 _tex_read = texture( NORMAL_TEXTURE , U.xy );\n" },
		{ VisualShaderNodeTexture::SOURCE_2D_NORMAL, Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, false, "", "", "\t\tvec4 _tex_read = vec4(0.0);\n" },
		{ VisualShaderNodeTexture::SOURCE_2D_NORMAL, Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, false, "U", "", "" },
	};
	// One node serves all the rows, so the source has to be set before its code is taken.
	for (const Case &c : cases) {
		t->set_source(c.source);
		const String code = code_of(t, { c.uv, c.lod }, c.mode, c.type, 2, c.preview);
		// There are two fallbacks. A source that does not exist in the place gives the bare
		// constants with alpha 1.0. A source that exists but cannot be read, for lack of a UV or
		// because the screen is previewed, gives a zero vec4 inside the block, so its alpha is 0.
		const String expected = String(c.read) == "" ? constants : "\t{\n" + String(c.read) + "\t\tO0 = _tex_read.rgb;\n\t\tO1 = _tex_read.a;\n\t}\n";
		EXPECT_EQ(code, expected) << c.source << " " << c.mode << " " << c.type;
		// These sources read textures built into the shader language, so no uniform may be
		// declared for them, even in the places where only the constants are written.
		EXPECT_EQ(t->generate_global(c.mode, c.type, 2), "");
	}
	// The node still has the last row's source, the 2D normal, and offers one editable property.
	// Back on its own texture it offers three, as checked below.
	EXPECT_EQ(t->get_editable_properties().size(), 1);
	// The default-texture entry stays whatever the source.
	Ref<ImageTexture> image = memnew(ImageTexture);
	t->set_texture(image);
	const Vector<VisualShader::DefaultTextureParam> params = t->get_default_texture_parameters(VisualShader::TYPE_VERTEX, 4);
	ASSERT_EQ(params.size(), 1);
	// The entry's name has to equal the uniform that generate_global declares for the same graph
	// and id, or the texture would not reach its sampler.
	EXPECT_EQ(String(params[0].name), "tex_vtx_4");
	EXPECT_EQ(params[0].param, Ref<Texture>(image));
	t->set_source(VisualShaderNodeTexture::SOURCE_TEXTURE);
	EXPECT_EQ(t->get_editable_properties().size(), 3);
	// A source past the table is stored without a report, unlike the operators and functions
	// below, which refuse such values.
	EXPECT_NO_REPORT(t->set("source", 4));
	EXPECT_EQ(t->get("source"), Variant(4));

	// The source asks an editor to rebuild the node; every texture set tells,
	// also of the same texture.
	VisualShaderKindChangeCounter counter;
	t->connect("changed", &counter, "on_changed");
	t->connect("editor_refresh_request", &counter, "on_refresh");
	t->set_source(VisualShaderNodeTexture::SOURCE_SCREEN);
	EXPECT_EQ(counter.refreshes, 1);
	t->set_texture(image);
	t->set_texture(image);
	t->set_texture_type(VisualShaderNodeTexture::TYPE_DATA);
	// Four calls since connecting: one set_source, two set_texture with the same image and one
	// set_texture_type.
	EXPECT_EQ(counter.changed, 4);
	EXPECT_EQ(counter.refreshes, 1);
	EXPECT_NO_REPORT(t->set("texture_type", 3));
	EXPECT_EQ(t->get("texture_type"), Variant(3));

	Ref<VisualShaderNodeCubeMap> cube = memnew(VisualShaderNodeCubeMap);
	EXPECT_EQ(cube->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, 7), "uniform samplerCube cube_lgt_7;");
	cube->set_texture_type(VisualShaderNodeCubeMap::TYPE_COLOR);
	EXPECT_EQ(cube->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 2), "uniform samplerCube cube_frg_2 : hint_albedo;");
	// A cube map is sampled by direction, so the whole vector is passed and not just its .xy.
	EXPECT_EQ(code_of(cube, { "U", "" }), "\tvec4 cube_frg_2_read = texture( cube_frg_2 , U );\n\tO0 = cube_frg_2_read.rgb;\n\tO1 = cube_frg_2_read.a;\n");
	EXPECT_NE(code_of(cube, { "U", "L" }).find("textureLod( cube_frg_2 , U , L );"), -1);
	EXPECT_NE(code_of(cube, { "", "L" }).find("= vec4(0.0);"), -1);
	const Vector<VisualShader::DefaultTextureParam> cube_params = cube->get_default_texture_parameters(VisualShader::TYPE_FRAGMENT, 2);
	ASSERT_EQ(cube_params.size(), 1);
	EXPECT_EQ(String(cube_params[0].name), "cube_frg_2");
	// With no cube map set the entry is still listed under its name, holding a null texture.
	EXPECT_TRUE(cube_params[0].param.is_null());
	Ref<CubeMap> map = memnew(CubeMap);
	cube->set_cube_map(map);
	EXPECT_EQ(cube->get_cube_map(), map);
	EXPECT_TRUE(cube->get_default_texture_parameters(VisualShader::TYPE_FRAGMENT, 2)[0].param.is_null());
	EXPECT_NO_REPORT(cube->set("texture_type", 3));
	EXPECT_EQ(cube->get("texture_type"), Variant(3));
	// The stored type 3 matches no hint, so the declaration ends right after the name.
	EXPECT_EQ(cube->generate_global(Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, 2), "uniform samplerCube cube_frg_2;");
}

TEST_F(VisualShaderNodesTest, Operators) {
	// Indexed by operator value and shared by the scalar and vector nodes. The null at the end
	// marks the one value where they differ: atan for scalars, cross for vectors.
	const char *binary[9] = { "A + B;\n", "A - B;\n", "A * B;\n", "A / B;\n", "mod( A , B );\n", "pow( A , B );\n", "max( A , B );\n", "min( A , B );\n", nullptr };
	Ref<VisualShaderNodeScalarOp> s = memnew(VisualShaderNodeScalarOp);
	Ref<VisualShaderNodeVectorOp> v = memnew(VisualShaderNodeVectorOp);
	for (int op = 0; op < 9; op++) {
		// The same number drives both nodes, so the first eight operators must keep the same order
		// in both enums.
		s->set_operator(VisualShaderNodeScalarOp::Operator(op));
		v->set_operator(VisualShaderNodeVectorOp::Operator(op));
		const String rest_s = binary[op] ? binary[op] : "atan( A , B );\n";
		const String rest_v = binary[op] ? binary[op] : "cross( A , B );\n";
		EXPECT_EQ(code_of(s, { "A", "B" }), "\tO0 = " + rest_s) << op;
		EXPECT_EQ(code_of(v, { "A", "B" }), "\tO0 = " + rest_v) << op;
	}
	EXPECT_REPORT(s->set("operator", 9), "Index p_op=9 out of size (OP_COUNT=9)");
	// The loop ended on value 8, and the refused 9 leaves it in place.
	EXPECT_EQ(s->get_operator(), VisualShaderNodeScalarOp::OP_ATAN2);
	// A negative value tests the lower bound of the same index check.
	EXPECT_REPORT(v->set_operator(VisualShaderNodeVectorOp::Operator(-3)), "Index p_op=-3 out of size (OP_COUNT=9)");

	// A new scalar operator adds the two defaults the writer declares.
	Ref<VisualShader> vs = memnew(VisualShader);
	Ref<VisualShaderNodeScalarOp> fresh = memnew(VisualShaderNodeScalarOp);
	vs->add_node(VisualShader::TYPE_FRAGMENT, fresh, Vector2(), 2);
	// Feeds output 0 of node 2 into port 1 of node 0. The operator's own two inputs stay
	// unconnected, so the writer has to declare them from their defaults.
	vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 2, 0, 0, 1);
	const String code = vs->get_code();
	// The defaults written by the shader carry five decimals, while the constant nodes above write
	// six.
	EXPECT_NE(code.find("\tfloat n_in2p0 = 0.00000;\n\tfloat n_in2p1 = 0.00000;\n\tfloat n_out2p0;\n\tn_out2p0 = n_in2p0 + n_in2p1;\n"), -1);

	Ref<VisualShaderNodeColorOp> c = memnew(VisualShaderNodeColorOp);
	// Operators that work on whole vectors in one line. A null entry marks one written channel by
	// channel, which the rest of the loop checks by its shape.
	const char *whole[9] = {
		"\tO0=vec3(1.0)-(vec3(1.0)-A)*(vec3(1.0)-B);\n",
		"\tO0=abs(A-B);\n",
		"\tO0=min(A,B);\n",
		"\tO0=max(A,B);\n",
		nullptr,
		"\tO0=(A)/(vec3(1.0)-B);\n",
		"\tO0=vec3(1.0)-(vec3(1.0)-A)/(B);\n",
		nullptr,
		nullptr,
	};
	// Filled exactly where the table above is null: the end of one assignment to O0.z expected for
	// that operator.
	const char *low[9] = { nullptr, nullptr, nullptr, nullptr, " = 2.0 * base * blend;\n", nullptr, nullptr, " = (base * (blend+0.5));\n", " = (base * (2.0*blend));\n" };
	for (int op = 0; op < 9; op++) {
		c->set_operator(VisualShaderNodeColorOp::Operator(op));
		const String code = code_of(c, { "A", "B" });
		if (whole[op]) {
			EXPECT_EQ(code, whole[op]) << op;
			continue;
		}
		EXPECT_EQ(lines_of(code), 27) << op;
		// The pattern includes the opening brace, so it counts blocks: one for each of x, y and z,
		// which together make up the 27 lines.
		EXPECT_EQ(count_of(code, "\t{\n\t\tfloat base=A."), 3) << op;
		EXPECT_LT(code.find("base=A.x"), code.find("base=A.y"));
		EXPECT_LT(code.find("base=A.y"), code.find("base=A.z"));
		// Looks at the last channel, so the text is known to be right through to the third block.
		EXPECT_NE(code.find("\t\t\tO0.z" + String(low[op])), -1) << op;
	}
	c->set_operator(VisualShaderNodeColorOp::OP_OVERLAY);
	// The loop checked one formula for each of these operators; this is the overlay's other one,
	// looked up in the y channel.
	EXPECT_NE(code_of(c, { "A", "B" }).find("\t\t\tO0.y = 1.0 - 2.0 * (1.0 - blend) * (1.0 - base);\n"), -1);
	EXPECT_REPORT(c->set("operator", 12), "Index p_op=12 out of size (OP_COUNT=9)");

	Ref<VisualShaderNodeTransformMult> m = memnew(VisualShaderNodeTransformMult);
	EXPECT_EQ(code_of(m, { "A", "B" }), "\tO0 = A * B;\n");
	m->set_operator(VisualShaderNodeTransformMult::OP_BxA);
	EXPECT_EQ(code_of(m, { "A", "B" }), "\tO0 = B * A;\n");
	EXPECT_REPORT(m->set("operator", 2), "Index p_op=2 out of size (OP_COUNT=2)");

	Ref<VisualShaderNodeTransformVecMult> tv = memnew(VisualShaderNodeTransformVecMult);
	// The w component decides whether the translation counts: with 1.0 the vector is moved as a
	// point, with 0.0 only turned and scaled as a direction. Putting the vector on the left
	// multiplies by the transposed matrix.
	const char *products[4] = {
		"\tO0 = ( A * vec4(B, 1.0) ).xyz;\n",
		"\tO0 = ( vec4(B, 1.0) * A ).xyz;\n",
		"\tO0 = ( A * vec4(B, 0.0) ).xyz;\n",
		"\tO0 = ( vec4(B, 0.0) * A ).xyz;\n",
	};
	for (int op = 0; op < 4; op++) {
		tv->set_operator(VisualShaderNodeTransformVecMult::Operator(op));
		EXPECT_EQ(code_of(tv, { "A", "B" }), products[op]) << op;
	}
	EXPECT_EQ(tv->get_output_port_name(0), "");
	EXPECT_EQ(tv->get_caption(), "TransformVectorMult");
	EXPECT_REPORT(tv->set("operator", 4), "Index p_op=4 out of size (OP_COUNT=4)");
}

TEST_F(VisualShaderNodesTest, Functions) {
	// Indexed by function value, so the order must follow the enum. The negation puts its input in
	// brackets, so that an input such as a+b would be negated as a whole.
	const char *scalar[20] = { "sin(X)", "cos(X)", "tan(X)", "asin(X)", "acos(X)", "atan(X)", "sinh(X)", "cosh(X)", "tanh(X)", "log(X)",
		"exp(X)", "sqrt(X)", "abs(X)", "sign(X)", "floor(X)", "round(X)", "ceil(X)", "fract(X)", "min(max(X,0.0),1.0)", "-(X)" };
	Ref<VisualShaderNodeScalarFunc> s = memnew(VisualShaderNodeScalarFunc);
	// A new node starts on sign, which is entry 13 of the table and not the first.
	EXPECT_EQ(s->get_function(), VisualShaderNodeScalarFunc::FUNC_SIGN);
	EXPECT_EQ(code_of(s, { "X" }), "\tO0 = sign(X);\n");
	for (int f = 0; f < 20; f++) {
		s->set_function(VisualShaderNodeScalarFunc::Function(f));
		EXPECT_EQ(code_of(s, { "X" }), "\tO0 = " + String(scalar[f]) + ";\n") << f;
	}
	EXPECT_REPORT(s->set("function", 20), "Index p_func=20 out of size (FUNC_COUNT=20)");
	EXPECT_EQ(s->get_function(), VisualShaderNodeScalarFunc::FUNC_NEGATE);

	// Only the first four functions fit on one line; the two colour conversions write blocks and
	// are checked after the loop. The comparison is exact, so the missing spaces around "=" count
	// as well.
	const char *vector[4] = { "normalize(X)", "max(min(X,vec3(1.0)),vec3(0.0))", "-(X)", "1.0/(X)" };
	Ref<VisualShaderNodeVectorFunc> v = memnew(VisualShaderNodeVectorFunc);
	for (int f = 0; f < 4; f++) {
		v->set_function(VisualShaderNodeVectorFunc::Function(f));
		EXPECT_EQ(code_of(v, { "X" }), "\tO0=" + String(vector[f]) + ";\n") << f;
	}
	v->set_function(VisualShaderNodeVectorFunc::FUNC_RGB2HSV);
	String block = code_of(v, { "X" });
	EXPECT_EQ(lines_of(block), 9);
	EXPECT_TRUE(block.begins_with("\t{\n\t\tvec3 c = X;\n"));
	EXPECT_NE(block.find("\t\tO0=vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);\n"), -1);
	v->set_function(VisualShaderNodeVectorFunc::FUNC_HSV2RGB);
	block = code_of(v, { "X" });
	EXPECT_EQ(lines_of(block), 6);
	EXPECT_NE(block.find("\t\tO0=c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);\n"), -1);
	EXPECT_TRUE(block.ends_with("\t}\n"));
	EXPECT_REPORT(v->set("function", 6), "Index p_func=6 out of size (FUNC_COUNT=6)");
	// The refused 6 leaves the function that was set last.
	EXPECT_EQ(v->get_function(), VisualShaderNodeVectorFunc::FUNC_HSV2RGB);
}

TEST_F(VisualShaderNodesTest, VectorAndTransformUtilities) {
	struct Case {
		const char *cls;
		const char *code;
	} cases[] = {
		{ "VisualShaderNodeDotProduct", "\tO0 = dot( A , B );\n" },
		{ "VisualShaderNodeVectorLen", "\tO0 = length( A );\n" },
		{ "VisualShaderNodeScalarInterp", "\tO0 = mix( A , B , C );\n" },
		{ "VisualShaderNodeVectorInterp", "\tO0 = mix( A , B , C );\n" },
		{ "VisualShaderNodeVectorCompose", "\tO0 = vec3( A , B , C );\n" },
		{ "VisualShaderNodeTransformCompose", "\tO0 = mat4( vec4(A, 0.0) , vec4(B, 0.0) , vec4(C,0.0), vec4(D,1.0) );\n" },
		{ "VisualShaderNodeVectorDecompose", "\tO0 = A.x;\n\tO1 = A.y;\n\tO2 = A.z;\n" },
		{ "VisualShaderNodeTransformDecompose", "\tO0 = A[0].xyz;\n\tO1 = A[1].xyz;\n\tO2 = A[2].xyz;\n\tO3 = A[3].xyz;\n" },
	};
	for (const Case &c : cases) {
		// Made from its class name, so a kind missing from the class registry fails here before
		// any text is compared.
		Ref<VisualShaderNode> n = Object::cast_to<VisualShaderNode>(ClassDB::instance(c.cls));
		ASSERT_TRUE(n.is_valid()) << c.cls;
		// Four names are passed to every kind and each uses as many as it needs: the length takes
		// only A, the transform compose all four.
		EXPECT_EQ(code_of(n, { "A", "B", "C", "D" }), c.code) << c.cls;
		EXPECT_EQ(n->get_editable_properties().size(), 0);
		// Every input has a default, so nothing reaches the code empty.
		for (int i = 0; i < n->get_input_port_count(); i++) {
			EXPECT_NE(n->get_input_port_default_value(i).get_type(), Variant::NIL) << c.cls << " " << i;
		}
	}
	Ref<VisualShaderNodeTransformDecompose> dec = memnew(VisualShaderNodeTransformDecompose);
	EXPECT_EQ(dec->get_input_port_default_value(0), Variant(Transform()));
	Ref<VisualShaderNodeTransformCompose> comp = memnew(VisualShaderNodeTransformCompose);
	EXPECT_EQ(comp->get_input_port_default_value(0), Variant(Vector3()));
	// The node has four inputs; port 7 is past them and still answers with the name of the last.
	EXPECT_EQ(comp->get_input_port_name(7), "origin");
	Ref<VisualShaderNodeVectorLen> len = memnew(VisualShaderNodeVectorLen);
	EXPECT_EQ(len->get_output_port_name(0), "length");
	EXPECT_EQ(len->get_input_port_name(0), "");
}

// Every kind with every setting, fed and unfed, in every mode and graph
// that has outputs: the text parses.
TEST_F(VisualShaderNodesTest, EveryKindAndSettingParsesInEveryModeAndGraph) {
	// Combinations without outputs are skipped, so a placement helper that refused everything
	// would let the loop pass without parsing. The count checked at the end rules that out.
	int parsed = 0;
	for (const VisualShaderNodeCase &c : visual_shader_node_cases()) {
		for (int m = 0; m < 3; m++) {
			for (int t = 0; t < 3; t++) {
				for (int feed = 0; feed < 2; feed++) {
					// Shader and node are made anew for each of the 18 combinations of mode, graph
					// and feeding, so no connection or setting carries over.
					Ref<VisualShader> vs = memnew(VisualShader);
					// The mode is set before the node is placed, since the outputs a graph has
					// depend on it.
					vs->set_mode(Shader::Mode(m));
					if (!visual_shader_place(vs, VisualShader::Type(t), c.make(), feed)) {
						continue;
					}
					const String code = vs->get_code();
					ShaderLanguage sl;
					// The cast relies on both mode enums using the same numbers.
					const DodazoRuzudu::ShaderMode mode = DodazoRuzudu::ShaderMode(m);
					const ShaderTypes *st = ShaderTypes::get_singleton();
					// The functions and render modes are looked up for this mode, so a built-in
					// that the mode does not have makes the parse fail.
					const Error err = sl.compile(code, st->get_functions(mode), st->get_modes(mode), st->get_types());
					EXPECT_EQ(err, OK) << c.label << " mode " << m << " graph " << t << " fed " << feed << ": " << sl.get_error_line() << ": " << utf8(sl.get_error_text()) << "\n"
									   << utf8(code);
					parsed++;
				}
			}
		}
	}
	EXPECT_GT(parsed, 1000);
}

TEST_F(VisualShaderNodesTest, StoredNodesRoundTrip) {
	// Every setting through its property: stored, read into a new node and
	// stored again, the same.
	for (const VisualShaderNodeCase &c : visual_shader_node_cases()) {
		Ref<VisualShaderNode> a = c.make();
		// A node of the same class with its settings still at their defaults, so a value that was
		// not carried over shows up as a difference.
		Ref<VisualShaderNode> b = Object::cast_to<VisualShaderNode>(ClassDB::instance(a->get_class()));
		List<PropertyInfo> props;
		a->get_property_list(&props);
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			// Only properties marked for storage are copied; the others would not be saved with
			// the node.
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				b->set(E->get().name, a->get(E->get().name));
			}
		}
		// Compared in a second pass, after all the values are set, so a setter that disturbs an
		// earlier property is caught too.
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				// Values are compared as text, which lets one line serve properties of different
				// types.
				EXPECT_EQ(String(b->get(E->get().name)), String(a->get(E->get().name))) << c.label << " " << utf8(E->get().name);
			}
		}
	}
}

} // namespace visual_shader_nodes_test
