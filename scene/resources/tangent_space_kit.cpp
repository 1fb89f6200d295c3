/*
 * Builds tangent frames for a mesh's triangles in four passes. The first copies each triangle's
 * corners into an array indexed face * 3 + corner, the second finds per-face texture directions
 * and mirroring, the third adds angle-weighted shares to the FrameSum of each corner's group, and
 * the last turns those sums into frames for the setters. The third must finish before the last
 * begins, since a later face can still add to an earlier face's group. Skipped faces keep their
 * slots, so indices match the caller's face numbers.
 */
#include "scene/resources/tangent_space_kit.h"

#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/vector.h"

#include <cmath>

// More faces than this would overflow the corner numbering.
static const int MAX_FACES = (1 << 29) / 3;

namespace {

struct KitCorner {
	Vector3 position;
	Vector3 normal;
	Vector2 uv;
};

// The corners that share one frame.
struct FrameKey {
	Vector3 position;
	Vector3 normal;
	Vector2 uv;
	bool orientation = true;

	// Equality is exact: corners whose positions differ in the last bit get separate frames.
	bool operator==(const FrameKey &p_other) const {
		return position == p_other.position && normal == p_other.normal && uv == p_other.uv && orientation == p_other.orientation;
	}
};

struct FrameKeyHasher {
	static uint32_t hash(const FrameKey &p_key) {
		uint32_t h = hash_djb2_buffer((const uint8_t *)&p_key.position, sizeof(Vector3));
		h = hash_djb2_buffer((const uint8_t *)&p_key.normal, sizeof(Vector3), h);
		h = hash_djb2_buffer((const uint8_t *)&p_key.uv, sizeof(Vector2), h);
		return hash_djb2_one_32(p_key.orientation, h);
	}
};

// Running totals of one group, each share multiplied by its corner angle. Dividing mag_s and mag_t
// by weight gives mean lengths; tangent is normalized instead.
struct FrameSum {
	Vector3 tangent;
	Vector3 bitangent;
	float mag_s = 0;
	float mag_t = 0;
	float weight = 0;
};

// Any unit vector perpendicular to p_normal, for frames whose texture
// directions vanish (a face with no texture area).
Vector3 _any_perpendicular(const Vector3 &p_normal) {
	// The axis must not be parallel to the normal: (1, 0, 0) against the x axis would leave
	// nothing, so y is taken.
	const Vector3 axis = std::fabs(p_normal.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
	Vector3 t = axis - p_normal * p_normal.dot(axis);
	const float len = t.length();
	return len > 0 ? t / len : Vector3(1, 0, 0);
}

// Zero stays zero instead of becoming NaN, and the last pass tests for that zero to choose its
// fallbacks.
Vector3 _unit_or_zero(const Vector3 &p_vector) {
	const float len = p_vector.length();
	return len > 0 ? p_vector / len : Vector3();
}

} // namespace

bool genTangSpaceDefault(const SMikkTSpaceContext *p_context) {
	if (!p_context || !p_context->m_pInterface) {
		return false;
	}
	const SMikkTSpaceInterface &kit = *p_context->m_pInterface;
	if (!kit.m_getNumFaces || !kit.m_getNumVerticesOfFace || !kit.m_getPosition || !kit.m_getNormal || !kit.m_getTexCoord) {
		return false;
	}
	const int face_count = kit.m_getNumFaces(p_context);
	if (face_count < 0 || face_count > MAX_FACES) {
		return false;
	}

	Vector<KitCorner> corners;
	Vector<bool> used;
	FAIL_IF_V(corners.resize(face_count * 3) != OK, false);
	FAIL_IF_V(used.resize(face_count) != OK, false);
	KitCorner *c = corners.ptrw();
	for (int f = 0; f < face_count; f++) {
		const bool triangle = kit.m_getNumVerticesOfFace(p_context, f) == 3;
		used.write_proxy[f] = triangle;
		if (!triangle) {
			continue;
		}
		for (int k = 0; k < 3; k++) {
			// Cleared first, so a callback that writes nothing yields zeros rather than stray
			// values.
			float v[3] = { 0, 0, 0 };
			kit.m_getPosition(p_context, v, f, k);
			c[f * 3 + k].position = Vector3(v[0], v[1], v[2]);
			v[0] = v[1] = v[2] = 0;
			kit.m_getNormal(p_context, v, f, k);
			c[f * 3 + k].normal = Vector3(v[0], v[1], v[2]);
			float t[2] = { 0, 0 };
			kit.m_getTexCoord(p_context, t, f, k);
			c[f * 3 + k].uv = Vector2(t[0], t[1]);
		}
	}

	// Per face: the directions in which u and v grow across it, and whether
	// the mapping keeps the face's turn.
	Vector<Vector3> face_s, face_t;
	Vector<bool> face_orientation;
	FAIL_IF_V(face_s.resize(face_count) != OK, false);
	FAIL_IF_V(face_t.resize(face_count) != OK, false);
	FAIL_IF_V(face_orientation.resize(face_count) != OK, false);
	for (int f = 0; f < face_count; f++) {
		if (!used[f]) {
			continue;
		}
		const KitCorner &a = c[f * 3 + 0], &b = c[f * 3 + 1], &d = c[f * 3 + 2];
		const Vector3 e1 = b.position - a.position, e2 = d.position - a.position;
		const Vector2 t1 = b.uv - a.uv, t2 = d.uv - a.uv;
		const float area = t1.x * t2.y - t1.y * t2.x;
		// Set before the early continue because the grouping key reads it for every used face; a
		// zero area counts as false.
		face_orientation.write_proxy[f] = area > 0;
		if (area == 0 || !std::isfinite(area)) {
			face_s.write_proxy[f] = Vector3();
			face_t.write_proxy[f] = Vector3();
			continue;
		}
		// Undoes the reversal a mirrored mapping causes. With t1 = (-1, 0) and t2 = (0, 1) the
		// area is -1, and e1 = (2, 0, 0) gives face_s = (-2, 0, 0), the way u really grows.
		const float sign = area > 0 ? 1.0f : -1.0f;
		// Scaled by |area| rather than divided by it: the direction is what
		// counts, and tiny texture areas then cannot blow up.
		face_s.write_proxy[f] = (e1 * t2.y - e2 * t1.y) * sign;
		face_t.write_proxy[f] = (e2 * t1.x - e1 * t2.x) * sign;
	}

	// One element per bucket: the map is asked once per corner, and the
	// default load's chains made those lookups most of the work.
	HashMap<FrameKey, int, FrameKeyHasher, HashMapComparatorDefault<FrameKey>, 3, 1> groups;
	Vector<FrameSum> sums;
	Vector<int> corner_group;
	FAIL_IF_V(corner_group.resize(face_count * 3) != OK, false);
	for (int f = 0; f < face_count; f++) {
		if (!used[f]) {
			continue;
		}
		for (int k = 0; k < 3; k++) {
			const KitCorner &here = c[f * 3 + k];
			FrameKey key;
			key.position = here.position;
			key.normal = here.normal;
			key.uv = here.uv;
			key.orientation = face_orientation[f];
			int *found = groups.getptr(key);
			int group;
			if (found) {
				group = *found;
			} else {
				// Taken before the push, so the number is the index of the element about to be
				// added.
				group = sums.size();
				groups[key] = group;
				sums.push_back(FrameSum());
			}
			corner_group.write_proxy[f * 3 + k] = group;

			// Weighted by the angle the face makes at this corner, so a
			// vertex's frame does not depend on how its fan is cut.
			const Vector3 to_next = _unit_or_zero(c[f * 3 + (k + 1) % 3].position - here.position);
			const Vector3 to_prev = _unit_or_zero(c[f * 3 + (k + 2) % 3].position - here.position);
			// Rounding can push the dot product just past 1, where acos gives NaN and would spoil
			// the whole group's sum.
			const float angle = std::acos(CLAMP(to_next.dot(to_prev), -1.0f, 1.0f));
			const Vector3 n = _unit_or_zero(here.normal);
			const Vector3 s = face_s[f] - n * n.dot(face_s[f]);
			const Vector3 t = face_t[f] - n * n.dot(face_t[f]);
			// Taken after the push above, which may move the elements.
			FrameSum &sum = sums.write_proxy[group];
			// Unit length times angle, so a large face does not outweigh a small one; lengths are
			// summed separately.
			sum.tangent += _unit_or_zero(s) * angle;
			sum.bitangent += _unit_or_zero(t) * angle;
			sum.mag_s += s.length() * angle;
			sum.mag_t += t.length() * angle;
			sum.weight += angle;
		}
	}

	for (int f = 0; f < face_count; f++) {
		if (!used[f]) {
			continue;
		}
		for (int k = 0; k < 3; k++) {
			const KitCorner &here = c[f * 3 + k];
			const FrameSum &sum = sums[corner_group[f * 3 + k]];
			Vector3 n = _unit_or_zero(here.normal);
			// Without a stored normal the face's own plane serves, so corners sharing a sum may
			// still get different tangents.
			if (n == Vector3()) {
				n = _unit_or_zero((c[f * 3 + 1].position - c[f * 3].position).cross(c[f * 3 + 2].position - c[f * 3].position));
			}
			Vector3 tangent = _unit_or_zero(sum.tangent - n * n.dot(sum.tangent));
			if (tangent == Vector3()) {
				tangent = _any_perpendicular(n);
			}
			const bool orientation = face_orientation[f];
			// With n = (0, 0, 1) and tangent (1, 0, 0) this is (0, 1, 0), or (0, -1, 0) when
			// mirrored, matching the sign given to m_setTSpaceBasic.
			const Vector3 bitangent = n.cross(tangent) * (orientation ? 1.0f : -1.0f);
			// A group whose angles are all 0 would otherwise divide 0 by 0.
			const float weight = sum.weight > 0 ? sum.weight : 1;
			if (kit.m_setTSpace) {
				const float t[3] = { tangent.x, tangent.y, tangent.z };
				const float b[3] = { bitangent.x, bitangent.y, bitangent.z };
				kit.m_setTSpace(p_context, t, b, sum.mag_s / weight, sum.mag_t / weight, orientation, f, k);
			}
			if (kit.m_setTSpaceBasic) {
				const float t[3] = { tangent.x, tangent.y, tangent.z };
				kit.m_setTSpaceBasic(p_context, t, orientation ? 1.0f : -1.0f, f, k);
			}
		}
	}
	return true;
}
