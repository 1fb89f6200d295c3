#include "core/hash_map.h"

#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/string_name.h"

uint32_t HashMapHasherDefault::hash(const Vector3 &p_vec) {
	// -0 is written "-0" but equals 0 as a key: hash the text of +0 for both.
	const Vector3 canonical(
			p_vec.x == 0.0f ? 0.0f : p_vec.x,
			p_vec.y == 0.0f ? 0.0f : p_vec.y,
			p_vec.z == 0.0f ? 0.0f : p_vec.z);
	return String(canonical).hash();
}

uint32_t HashMapHasherDefault::hash(const StringName &p_name) {
	return p_name.hash();
}

uint32_t HashMapHasherDefault::hash(const NodePath &p_path) {
	return p_path.hash();
}
