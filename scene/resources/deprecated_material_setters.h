#pragma once

#include "core/error_macros.h"
#include "core/reference.h"
#include "scene/resources/physics_material.h"

// The deprecated friction and bounce properties of the 2D and 3D static and
// rigid bodies, which read and write the body's material override
// (r_override, set through TBody's `set_physics_material_override`). Setting
// the default value while there is no override makes none; anything else
// makes one first when missing. Each body class warns once per accessor: the
// warning's flag lives in each instantiation.
template <class TBody>
class DeprecatedMaterialSetters {
	static void _ensure_override(TBody *p_body, const Ref<PhysicsMaterial> &p_override) {
		if (p_override.is_null()) {
			Ref<PhysicsMaterial> material;
			material.instance();
			p_body->set_physics_material_override(material);
		}
	}

public:
	static void set_friction(TBody *p_body, Ref<PhysicsMaterial> &r_override, real_t p_friction) {
		if (p_friction == 1.0 && r_override.is_null()) {
			return; // The default: no material needed.
		}
		WARN_DEPRECATED_ONCE();
		FAIL_IF(p_friction < 0 || p_friction > 1);
		_ensure_override(p_body, r_override);
		r_override->set_friction(p_friction);
	}

	static real_t get_friction(const Ref<PhysicsMaterial> &p_override) {
		WARN_DEPRECATED_ONCE();
		return p_override.is_valid() ? p_override->get_friction() : 1;
	}

	static void set_bounce(TBody *p_body, Ref<PhysicsMaterial> &r_override, real_t p_bounce) {
		if (p_bounce == 0.0 && r_override.is_null()) {
			return;
		}
		WARN_DEPRECATED_ONCE();
		FAIL_IF(p_bounce < 0 || p_bounce > 1);
		_ensure_override(p_body, r_override);
		r_override->set_bounce(p_bounce);
	}

	static real_t get_bounce(const Ref<PhysicsMaterial> &p_override) {
		WARN_DEPRECATED_ONCE();
		return p_override.is_valid() ? p_override->get_bounce() : 0;
	}
};
