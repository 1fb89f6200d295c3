#pragma once

// Readers that build values in full may make plain objects (Object() forms,
// encoded objects); they belong to whoever read them, and a fuzz target frees
// them before the next input.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/variant_parser.h"

namespace tandu_fuzz {

inline void free_plain_objects(const Variant &p_value, int p_depth = 0) {
	if (p_depth > VariantRecursion::MAX_DEPTH + 1) {
		return;
	}
	switch (p_value.get_type()) {
		case Variant::OBJECT: {
			Object *obj = p_value;
			if (obj && !Object::cast_to<Reference>(obj)) {
				memdelete(obj);
			}
		} break;
		case Variant::ARRAY: {
			Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				free_plain_objects(a[i], p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				free_plain_objects(E->get(), p_depth + 1);
				free_plain_objects(d[E->get()], p_depth + 1);
			}
		} break;
		default:
			break;
	}
}

} // namespace tandu_fuzz
