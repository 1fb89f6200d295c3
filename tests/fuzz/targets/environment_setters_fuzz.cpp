// Environment properties set by name from the input with numbers of every
// class (NaN, infinities, -0, subnormals, huge), any int for enumerations,
// counts and glow levels, colours and rotations; then the property list
// (whose visibility reads the switches back) and a read of every property.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "mesh_fuzz_input.h"
#include "scene_types.h"

#include "scene/resources/environment.h"

// Keeps each run quick.
constexpr int ENVIRONMENT_MAX_OPS = 64;

TANDU_FUZZ_TARGET(environment_setters) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	tandu_fuzz::MeshFuzzInput in(data, size);
	Ref<Environment> env = memnew(Environment);
	List<PropertyInfo> list;
	env->get_property_list(&list);
	Vector<PropertyInfo> props;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR)) {
			props.push_back(E->get());
		}
	}
	for (int r = 0; r < ENVIRONMENT_MAX_OPS && !in.done() && props.size(); r++) {
		const PropertyInfo &pi = props[in.u16() % props.size()];
		Variant value;
		switch (pi.type) {
			case Variant::BOOL: value = bool(in.byte() & 1); break;
			case Variant::INT: value = in.any_int(); break;
			case Variant::REAL: value = in.number(); break;
			case Variant::COLOR: value = in.color(); break;
			case Variant::VECTOR3: value = in.vector3(); break;
			case Variant::BASIS: value = Basis(in.vector3(), in.vector3(), in.vector3()); break;
			default: break;
		}
		env->set(pi.name, value);
		if (in.byte() % 8 == 0) {
			env->set_glow_level(in.any_int(), in.byte() & 1);
		}
	}
	list.clear();
	env->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		env->get(E->get().name);
	}
	return 0;
}
