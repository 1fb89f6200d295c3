// Particles materials changed by random setter sequences (every property by
// name with numbers of every class and any int, textures set and cleared,
// indexed setters past their ends, shapes outside the list), then flushed:
// every program text a material is given must parse as a particles shader,
// each material's shader must carry its own text, and equal settings must
// share one shader.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/resources/particles_material.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <cstdlib>
#include <map>

namespace {

// Keeps each run quick.
constexpr int PARTICLES_MATERIAL_MAX_OPS = 64;
constexpr int PARTICLES_MATERIAL_COUNT = 3;

class CodeKeepingServer : public tandu_test::RecordingVisualServer {
public:
	std::map<RID, String> code;
	void shader_set_code(RID p_shader, const String &p_code) override {
		_record("shader_set_code");
		code[p_shader] = p_code;
	}
};

} // namespace

TANDU_FUZZ_TARGET(particles_material_setters) {
	tandu_fuzz::ensure_scene_types();
	CodeKeepingServer *server = tandu_fuzz::visual_server<CodeKeepingServer>();
	server->code.clear();
	static ShaderTypes *types = ShaderTypes::get_singleton() ? ShaderTypes::get_singleton() : memnew(ShaderTypes);
	tandu_fuzz::MeshFuzzInput in(data, size);

	Ref<ParticlesMaterial> materials[PARTICLES_MATERIAL_COUNT];
	for (Ref<ParticlesMaterial> &m : materials) {
		m.instance();
	}
	List<PropertyInfo> list;
	materials[0]->get_property_list(&list);
	Vector<PropertyInfo> props;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			props.push_back(E->get());
		}
	}
	Ref<CurveTexture> curve;
	curve.instance();
	Ref<GradientTexture> gradient;
	gradient.instance();

	for (int op = 0; op < PARTICLES_MATERIAL_MAX_OPS && !in.done(); op++) {
		ParticlesMaterial *m = materials[in.byte() % PARTICLES_MATERIAL_COUNT].ptr();
		switch (in.byte() % 6) {
			case 0: {
				const PropertyInfo &pi = props[in.u16() % props.size()];
				Variant value;
				switch (pi.type) {
					case Variant::BOOL: value = bool(in.byte() & 1); break;
					case Variant::INT: value = in.any_int(); break;
					case Variant::REAL: value = in.number(); break;
					case Variant::COLOR: value = in.color(); break;
					case Variant::VECTOR3: value = in.vector3(); break;
					case Variant::OBJECT: {
						const uint8_t which = in.byte() % 3;
						if (which == 1) {
							value = curve;
						} else if (which == 2) {
							value = gradient;
						}
					} break;
					default: break;
				}
				m->set(pi.name, value);
			} break;
			// Bytes are read into locals first: the order in which call
			// arguments are evaluated differs between compilers, and an input
			// must mean the same to the libFuzzer build and the replay.
			case 1: {
				const ParticlesMaterial::Parameter param = ParticlesMaterial::Parameter(in.byte() % 14);
				const bool set = in.byte() & 1;
				m->set_param_texture(param, set ? Ref<Texture>(curve) : Ref<Texture>());
			} break;
			case 2: {
				const ParticlesMaterial::Flags flag = ParticlesMaterial::Flags(in.byte() % 4);
				const bool enable = in.byte() & 1;
				m->set_flag(flag, enable);
			} break;
			case 3:
				m->set_emission_shape(ParticlesMaterial::EmissionShape(in.any_int()));
				break;
			case 4:
				m->set_emission_color_texture(in.byte() & 1 ? Ref<Texture>(gradient) : Ref<Texture>());
				m->set_trail_color_modifier(in.byte() & 1 ? gradient : Ref<GradientTexture>());
				break;
			default:
				ParticlesMaterial::flush_changes();
				break;
		}
	}
	ParticlesMaterial::flush_changes();

	for (const auto &E : server->code) {
		ShaderLanguage sl;
		if (sl.compile(E.second, types->get_functions(DodazoRuzudu::SHADER_PARTICLES), types->get_modes(DodazoRuzudu::SHADER_PARTICLES), types->get_types()) != OK) {
			abort();
		}
	}
	// Each material's shader carries the material's own text (a shader
	// made before this input, for a material kept elsewhere, is not known
	// here).
	for (Ref<ParticlesMaterial> &m : materials) {
		const auto E = server->code.find(m->get_shader_rid());
		if (E != server->code.end() && E->second != m->get_shader_code()) {
			abort();
		}
	}
	// Different texts never share a shader; equal texts with equal flags
	// and shape bits come from one. Every flag is a key field of its own,
	// although turning about Y changes no line of a flat (2D) program, and
	// so are the shape's three bits, though a shape past the list writes a
	// point's text: such materials may hold two shaders of one text.
	for (int a = 0; a < PARTICLES_MATERIAL_COUNT; a++) {
		for (int b = a + 1; b < PARTICLES_MATERIAL_COUNT; b++) {
			const bool same_code = materials[a]->get_shader_code() == materials[b]->get_shader_code();
			const bool same_shader = materials[a]->get_shader_rid() == materials[b]->get_shader_rid();
			bool same_fields = (uint32_t(materials[a]->get_emission_shape()) & 0x7) == (uint32_t(materials[b]->get_emission_shape()) & 0x7);
			for (int f = 0; f < int(ParticlesMaterial::FLAG_MAX); f++) {
				same_fields = same_fields && materials[a]->get_flag(ParticlesMaterial::Flags(f)) == materials[b]->get_flag(ParticlesMaterial::Flags(f));
			}
			if ((same_shader && !same_code) || (same_code && same_fields && !same_shader)) {
				abort();
			}
		}
	}
	for (Ref<ParticlesMaterial> &m : materials) {
		m.unref();
	}
	curve.unref();
	gradient.unref();
	MessageQueue::get_singleton()->flush();
	// The server lives on for the next input: it keeps no pictures of
	// textures that are gone.
	server->textures.clear();
	return 0;
}
