// Visual shaders read from stored properties, as a resource file gives
// them: "mode", "modes/" and "flags/" settings, "nodes/<graph>/<id>/node"
// with nodes of every kind whose own stored settings are arbitrary (values
// past their tables, NaN defaults, clashing or empty uniform names),
// positions, "connections" arrays of any length and any ids and ports (loops,
// missing nodes, ports past the count) and names of no family. The text
// must parse in the shader's mode (one of the three), and the shader stored
// again and read into a new one must write the same text.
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
constexpr int VISUAL_SHADER_STORED_MAX_ENTRIES = 200;

const char *const visual_shader_stored_classes[] = {
	"VisualShaderNodeInput", "VisualShaderNodeScalarConstant", "VisualShaderNodeColorConstant", "VisualShaderNodeVec3Constant",
	"VisualShaderNodeTransformConstant", "VisualShaderNodeScalarOp", "VisualShaderNodeVectorOp", "VisualShaderNodeColorOp",
	"VisualShaderNodeTransformMult", "VisualShaderNodeTransformVecMult", "VisualShaderNodeScalarFunc", "VisualShaderNodeVectorFunc",
	"VisualShaderNodeDotProduct", "VisualShaderNodeVectorLen", "VisualShaderNodeScalarInterp", "VisualShaderNodeVectorInterp",
	"VisualShaderNodeVectorCompose", "VisualShaderNodeTransformCompose", "VisualShaderNodeVectorDecompose", "VisualShaderNodeTransformDecompose",
	"VisualShaderNodeTexture", "VisualShaderNodeCubeMap", "VisualShaderNodeScalarUniform", "VisualShaderNodeColorUniform",
	"VisualShaderNodeVec3Uniform", "VisualShaderNodeTransformUniform", "VisualShaderNodeTextureUniform", "VisualShaderNodeCubeMapUniform",
};

const char *const visual_shader_stored_graphs[] = { "vertex", "fragment", "light", "other" };
const char *const visual_shader_stored_names[] = { "uv", "time", "same", "", "float", "[None]", "normal", "Ünïcode", "tex_frg_2", "world" };

struct VisualShaderStoredReader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t next() { return at < size ? data[at++] : 0; }
	bool more() const { return at < size; }
};

Variant visual_shader_stored_number(VisualShaderStoredReader &r) {
	const uint8_t kind = r.next();
	const int8_t a = int8_t(r.next());
	switch (kind % 6) {
		case 0:
			return int(a);
		case 1:
			return double(a) / 3.0;
		case 2:
			return NAN;
		case 3:
			return Vector3(a, kind & 8 ? INFINITY : 0.5, 0);
		case 4:
			return Transform(Basis(), Vector3(a, 0, kind & 8 ? NAN : 0));
		default:
			return String(visual_shader_stored_names[uint8_t(a) % 10]);
	}
}

Ref<VisualShaderNode> visual_shader_stored_node(VisualShaderStoredReader &r) {
	const int count = sizeof(visual_shader_stored_classes) / sizeof(visual_shader_stored_classes[0]);
	Ref<VisualShaderNode> node = Object::cast_to<VisualShaderNode>(ClassDB::instance(visual_shader_stored_classes[r.next() % count]));
	const int settings = r.next() % 4;
	for (int i = 0; i < settings; i++) {
		switch (r.next() % 5) {
			case 0: {
				static const char *props[] = { "operator", "function", "source", "texture_type", "color_default" };
				node->set(props[r.next() % 5], int(int8_t(r.next())));
			} break;
			case 1:
				node->set("constant", visual_shader_stored_number(r));
				break;
			case 2: {
				Array values;
				const int n = r.next() % 7;
				for (int k = 0; k < n; k++) {
					values.push_back(k % 2 ? visual_shader_stored_number(r) : Variant(int(int8_t(r.next()))));
				}
				node->set("default_input_values", values);
			} break;
			case 3:
				node->set("uniform_name", visual_shader_stored_names[r.next() % 10]);
				break;
			default:
				node->set("input_name", visual_shader_stored_names[r.next() % 10]);
				break;
		}
	}
	return node;
}

// Stores p_from and reads the properties into p_to, as a resource file does.
void visual_shader_stored_copy(Ref<VisualShader> p_from, Ref<VisualShader> p_to) {
	List<PropertyInfo> props;
	p_from->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String name = E->get().name;
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE) || name.begins_with("resource_") || name == "script") {
			continue;
		}
		Variant value = p_from->get(name);
		// Nodes are copied, as duplication and loading make new ones.
		Ref<VisualShaderNode> node = value;
		if (node.is_valid()) {
			Ref<VisualShaderNode> copy = Object::cast_to<VisualShaderNode>(ClassDB::instance(node->get_class()));
			List<PropertyInfo> node_props;
			node->get_property_list(&node_props);
			for (const List<PropertyInfo>::Element *N = node_props.front(); N; N = N->next()) {
				if ((N->get().usage & PROPERTY_USAGE_STORAGE) && !String(N->get().name).begins_with("resource_") && N->get().name != "script") {
					copy->set(N->get().name, node->get(N->get().name));
				}
			}
			value = copy;
		}
		p_to->set(name, value);
	}
}

} // namespace

TANDU_FUZZ_TARGET(visual_shader_stored) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	static ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	(void)types;

	VisualShaderStoredReader r{ data, size };
	Ref<VisualShader> vs = memnew(VisualShader);
	for (int entry = 0; entry < VISUAL_SHADER_STORED_MAX_ENTRIES && r.more(); entry++) {
		const uint8_t what = r.next();
		const String graph = visual_shader_stored_graphs[r.next() % 4];
		const String id = itos(int(int8_t(r.next())));
		switch (what % 8) {
			case 0:
				vs->set("mode", int(int8_t(r.next())));
				break;
			case 1:
				vs->set("modes/" + String(r.next() % 2 ? "blend" : "cull"), int(int8_t(r.next())));
				break;
			case 2:
				vs->set("flags/" + String(r.next() % 2 ? "unshaded" : "light_only"), bool(r.next() & 1));
				break;
			case 3:
			case 4:
				vs->set("nodes/" + graph + "/" + id + "/node", visual_shader_stored_node(r));
				break;
			case 5:
				vs->set("nodes/" + graph + "/" + id + "/position", Vector2(r.next(), r.next()));
				break;
			case 6: {
				Vector<int> conns;
				const int n = r.next() % 17;
				for (int k = 0; k < n; k++) {
					conns.push_back(int(int8_t(r.next())));
				}
				vs->set("nodes/" + graph + "/connections", conns);
			} break;
			default:
				vs->set("nodes/" + graph + "/" + id + "/other", int(r.next()));
				vs->set("elsewhere/" + id, int(r.next()));
				break;
		}
	}

	const String code = vs->get_code();
	ShaderLanguage sl;
	const ShaderTypes *st = ShaderTypes::get_singleton();
	// A stored mode past the three is kept, and its text names no shader
	// type: the server refuses it.
	const bool known_mode = vs->get_mode() >= 0 && vs->get_mode() < Shader::MODE_MAX;
	const DodazoRuzudu::ShaderMode mode = known_mode ? DodazoRuzudu::ShaderMode(vs->get_mode()) : DodazoRuzudu::SHADER_SPATIAL;
	if (!known_mode && !code.begins_with("shader_type ;\n")) {
		abort();
	}
	if (known_mode && sl.compile(code, st->get_functions(mode), st->get_modes(mode), st->get_types()) != OK) {
		fprintf(stderr, "line %d: %s\n%s\n", sl.get_error_line(), sl.get_error_text().utf8().get_data(), code.utf8().get_data());
		abort();
	}
	Ref<VisualShader> again = memnew(VisualShader);
	visual_shader_stored_copy(vs, again);
	if (again->get_code() != code) {
		abort();
	}
	return 0;
}
