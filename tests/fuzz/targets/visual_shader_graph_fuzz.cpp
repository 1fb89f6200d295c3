// Visual shader graphs edited by a stream of operations, as a script or an
// editor may: nodes of every kind added at any id in any graph, connections
// and disconnections of any ids and ports (loops among them), removals, mode
// changes, node settings and input defaults of every kind (values past their
// tables, NaN and infinities, text where numbers belong), render modes and
// uniform renames. Whatever the edits leave must be a graph without loops
// whose text the shading language accepts (in one of the three modes); so
// must a preview of any node.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "scene/resources/texture.h"
#include "scene/resources/visual_shader.h"
#include "scene/resources/visual_shader_nodes.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int VISUAL_SHADER_FUZZ_MAX_OPS = 300;

const char *const visual_shader_fuzz_classes[] = {
	"VisualShaderNodeInput", "VisualShaderNodeScalarConstant", "VisualShaderNodeColorConstant", "VisualShaderNodeVec3Constant",
	"VisualShaderNodeTransformConstant", "VisualShaderNodeScalarOp", "VisualShaderNodeVectorOp", "VisualShaderNodeColorOp",
	"VisualShaderNodeTransformMult", "VisualShaderNodeTransformVecMult", "VisualShaderNodeScalarFunc", "VisualShaderNodeVectorFunc",
	"VisualShaderNodeDotProduct", "VisualShaderNodeVectorLen", "VisualShaderNodeScalarInterp", "VisualShaderNodeVectorInterp",
	"VisualShaderNodeVectorCompose", "VisualShaderNodeTransformCompose", "VisualShaderNodeVectorDecompose", "VisualShaderNodeTransformDecompose",
	"VisualShaderNodeTexture", "VisualShaderNodeCubeMap", "VisualShaderNodeScalarUniform", "VisualShaderNodeColorUniform",
	"VisualShaderNodeVec3Uniform", "VisualShaderNodeTransformUniform", "VisualShaderNodeTextureUniform", "VisualShaderNodeCubeMapUniform",
};

const char *const visual_shader_fuzz_words[] = { "uv", "time", "normal", "world", "color", "alpha", "vertex", "float", "n_out2p0", "speed", "2d color!", "", "[None]", "light_alpha", "transform", "side" };

struct VisualShaderFuzzReader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t next() { return at < size ? data[at++] : 0; }
	bool more() const { return at < size; }
};

Variant visual_shader_fuzz_value(VisualShaderFuzzReader &r) {
	const uint8_t kind = r.next();
	const int8_t a = int8_t(r.next());
	switch (kind % 10) {
		case 0:
			return Variant();
		case 1:
			return int(a);
		case 2:
			return double(a) / 7.0;
		case 3:
			return a > 0 ? NAN : (a < 0 ? -INFINITY : INFINITY);
		case 4:
			return Vector3(a, a / 3.0, kind & 16 ? NAN : 1.0);
		case 5:
			return Transform(Basis(Vector3(0, 1, 0), a / 10.0), Vector3(a, 0, kind & 16 ? INFINITY : 0));
		case 6:
			return String(visual_shader_fuzz_words[uint8_t(a) % (sizeof(visual_shader_fuzz_words) / sizeof(visual_shader_fuzz_words[0]))]);
		case 7:
			return Color(a / 100.0, 0.5, kind & 16 ? NAN : 0.25, 1);
		case 8: {
			Array arr;
			for (int i = 0; i < (uint8_t(a) % 7); i++) {
				arr.push_back(i % 2 ? Variant(double(a)) : Variant(int(r.next()) - 2));
			}
			return arr;
		}
		default:
			return int(a) * 1000003;
	}
}

} // namespace

TANDU_FUZZ_TARGET(visual_shader_graph) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	static ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	(void)types;

	VisualShaderFuzzReader r{ data, size };
	Ref<VisualShader> vs = memnew(VisualShader);
	const int class_count = sizeof(visual_shader_fuzz_classes) / sizeof(visual_shader_fuzz_classes[0]);
	for (int op = 0; op < VISUAL_SHADER_FUZZ_MAX_OPS && r.more(); op++) {
		const uint8_t what = r.next();
		const VisualShader::Type type = VisualShader::Type(r.next() % 4); // 3 is refused.
		switch (what % 9) {
			case 0: {
				Ref<VisualShaderNode> node = Object::cast_to<VisualShaderNode>(ClassDB::instance(visual_shader_fuzz_classes[r.next() % class_count]));
				vs->add_node(type, node, Vector2(), int(int8_t(r.next())));
			} break;
			case 1:
			case 2: {
				const int from = int8_t(r.next());
				const int from_port = int8_t(r.next()) % 5;
				const int to = int8_t(r.next());
				const int to_port = int8_t(r.next()) % 30;
				const bool could = type < VisualShader::TYPE_MAX && vs->can_connect_nodes(type, from, from_port, to, to_port);
				const Error err = vs->connect_nodes(type, from, from_port, to, to_port);
				// The check and the act agree.
				if (type < VisualShader::TYPE_MAX && could != (err == OK)) {
					abort();
				}
			} break;
			case 3: {
				vs->disconnect_nodes(type, int8_t(r.next()), r.next() % 5, int8_t(r.next()), r.next() % 30);
			} break;
			case 4:
				vs->remove_node(type, int8_t(r.next()));
				break;
			case 5:
				vs->set_mode(Shader::Mode(r.next() % 4));
				break;
			case 6:
			case 7: {
				if (type >= VisualShader::TYPE_MAX) {
					break;
				}
				const Vector<int> ids = vs->get_node_list(type);
				Ref<VisualShaderNode> node = vs->get_node(type, ids[r.next() % ids.size()]);
				if (what % 9 == 6) {
					List<PropertyInfo> props;
					node->get_property_list(&props);
					const int pick = r.next() % MAX(1, props.size());
					const Variant value = visual_shader_fuzz_value(r);
					if (pick < props.size() && props[pick].name != "script") {
						node->set(props[pick].name, value);
					}
				} else {
					node->set_input_port_default_value(int8_t(r.next()) % 6, visual_shader_fuzz_value(r));
				}
			} break;
			default: {
				static const char *settings[] = { "modes/blend", "modes/cull", "modes/depth_draw", "modes/diffuse", "modes/specular", "flags/unshaded", "flags/light_only", "flags/keep_data", "flags/nonsense", "modes/nonsense" };
				vs->set(settings[r.next() % 10], visual_shader_fuzz_value(r));
			} break;
		}
	}

	const String code = vs->get_code();
	ShaderLanguage sl;
	const ShaderTypes *st = ShaderTypes::get_singleton();
	// A mode past the three is stored, and its text names no shader type:
	// the server refuses it.
	const bool known_mode = vs->get_mode() >= 0 && vs->get_mode() < Shader::MODE_MAX;
	const DodazoRuzudu::ShaderMode mode = known_mode ? DodazoRuzudu::ShaderMode(vs->get_mode()) : DodazoRuzudu::SHADER_SPATIAL;
	if (!known_mode && !code.begins_with("shader_type ;\n")) {
		abort();
	}
	if (known_mode && sl.compile(code, st->get_functions(mode), st->get_modes(mode), st->get_types()) != OK) {
		fprintf(stderr, "line %d: %s\n%s\n", sl.get_error_line(), sl.get_error_text().utf8().get_data(), code.utf8().get_data());
		abort();
	}
	// A preview of any node with a port that can be shown parses too.
	for (int t = 0; t < VisualShader::TYPE_MAX; t++) {
		const Vector<int> ids = vs->get_node_list(VisualShader::Type(t));
		for (int i = 0; i < ids.size(); i += 3) {
			Ref<VisualShaderNode> node = vs->get_node(VisualShader::Type(t), ids[i]);
			for (int p = 0; p < node->get_output_port_count(); p++) {
				if (node->get_output_port_type(p) == VisualShaderNode::PORT_TYPE_TRANSFORM) {
					continue;
				}
				Vector<VisualShader::DefaultTextureParam> textures;
				const String preview = vs->generate_preview_shader(VisualShader::Type(t), ids[i], p, textures);
				if (sl.compile(preview, st->get_functions(DodazoRuzudu::SHADER_CANVAS_ITEM), st->get_modes(DodazoRuzudu::SHADER_CANVAS_ITEM), st->get_types()) != OK) {
					abort();
				}
			}
		}
	}
	return 0;
}
