// Octree operations from a byte stream, boxes included that are NaN,
// infinite, huge, tiny or surfaceless: every operation must return and the
// pair callbacks must stay balanced. Each operation takes one op byte and a
// box of six 16-bit values (0x7FFF is NaN, 0x7FFE infinity, 0x7FFD 1e30).
#include "fuzz_target.h"

#include "core/math/octree.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Keeps each run quick.
constexpr int OCTREE_MAX_OPERATIONS = 512;

struct Thing {};

real_t value(const uint8_t *p) {
	int v = int16_t(p[0] | (p[1] << 8));
	switch (v) {
		case 0x7FFF:
			return NAN;
		case 0x7FFE:
			return INFINITY;
		case 0x7FFD:
			return 1e30f;
		case 0x7FFC:
			return 1e-30f;
		default:
			return real_t(v) / 64;
	}
}

int live_pairs = 0;

void *on_pair(void *, OctreeElementID, Thing *, int, OctreeElementID, Thing *, int) {
	live_pairs++;
	return nullptr;
}

void on_unpair(void *, OctreeElementID, Thing *, int, OctreeElementID, Thing *, int, void *) {
	live_pairs--;
}

} // namespace

TANDU_FUZZ_TARGET(octree) {
	Thing things[4];
	std::vector<OctreeElementID> ids;
	live_pairs = 0;
	{
		Octree<Thing, true> tree;
		tree.set_pair_callback(on_pair, nullptr);
		tree.set_unpair_callback(on_unpair, nullptr);
		int ops = 0;
		for (size_t i = 0; i + 13 <= size && ops < OCTREE_MAX_OPERATIONS; i += 13, ops++) {
			uint8_t op = data[i];
			AABB box(Vector3(value(data + i + 1), value(data + i + 3), value(data + i + 5)),
					Vector3(value(data + i + 7), value(data + i + 9), value(data + i + 11)));
			OctreeElementID target = ids.empty() ? 0 : ids[(op >> 3) % ids.size()];
			Thing *results[16];
			switch (op & 7) {
				case 0:
				case 1:
					ids.push_back(tree.create(&things[op >> 6], box, 0, op & 8, 1 << ((op >> 4) & 3), (op >> 2) & 7));
					break;
				case 2:
					tree.move(target, box);
					break;
				case 3:
					tree.set_pairable(target, op & 16, 1 << ((op >> 5) & 3), op >> 5);
					break;
				case 4:
					if (!ids.empty()) {
						tree.erase(target);
						ids.erase(ids.begin() + (op >> 3) % ids.size());
					}
					break;
				case 5:
					tree.cull_aabb(box, results, 16, nullptr, op >> 3);
					break;
				case 6:
					tree.cull_segment(box.position, box.size, results, 16, nullptr, op >> 3);
					tree.cull_point(box.position, results, 16, nullptr, op >> 3);
					break;
				default: {
					Vector<Plane> planes;
					planes.push_back(Plane(box.position.normalized(), box.size.x));
					planes.push_back(Plane(box.size.normalized(), box.position.y));
					tree.cull_convex(planes, results, 16, op >> 3);
				} break;
			}
			if (tree.get_intersecting_pairs() != live_pairs) {
				abort();
			}
		}
		for (OctreeElementID id : ids) {
			tree.erase(id);
		}
		if (live_pairs != 0 || tree.get_intersecting_pairs() != 0) {
			abort();
		}
	}
	return 0;
}
