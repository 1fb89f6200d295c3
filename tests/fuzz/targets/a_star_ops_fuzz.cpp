// AStar operations in any order, as a script could make them: points added,
// moved, reweighted, switched off and on and removed, with ids out of range
// (negative, missing, the largest int); connections one way and both ways,
// to themselves and to missing points, made twice and undone; searches
// between any two ids. Each byte picks an operation and the bytes after it
// its arguments (a float byte of 0x80 and up picks NaN, infinities, 0, huge
// or tiny values). A cost hook may return negative costs or try to change
// the graph in the middle of a search. Nothing may crash or hang, and every
// path found must be sound: it starts at the begin id, ends at the end id,
// and each step follows a connection that leads that way.
#include "fuzz_target.h"

#include "core/array.h"
#include "core/math/a_star.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

struct AStarFuzzInput {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t byte() { return at < size ? data[at++] : 0; }
	// Mostly small ids, some negative, now and then the extremes.
	int id() {
		uint8_t b = byte();
		if (b < 0xf0) {
			return int(b % 24) - 2;
		}
		return (b & 1) ? INT_MAX : INT_MIN;
	}
	float real() {
		uint8_t b = byte();
		if (b < 0x80) {
			return (int(b) - 32) / 8.0f;
		}
		switch (b % 6) {
			case 0:
				return NAN;
			case 1:
				return INFINITY;
			case 2:
				return -INFINITY;
			case 3:
				return 0;
			case 4:
				return 1e30f;
			default:
				return 1e-30f;
		}
	}
	Vector3 vec() {
		float x = real();
		float y = real();
		float z = real();
		return Vector3(x, y, z);
	}
};

// Cost hooks driven by the input: straight-line costs, a fixed (possibly
// negative) cost, or one attempt to change the graph from inside the search.
class FuzzAStar : public AStar {
public:
	AStarFuzzInput *in = nullptr;
	int mode = 0;

	float hook(int p_from_id, int p_to_id) {
		switch (mode) {
			case 1:
				return -3;
			case 2: {
				mode = 0;
				switch (in->byte() % 5) {
					case 0:
						clear();
						break;
					case 1:
						remove_point(p_to_id);
						break;
					case 2:
						disconnect_points(p_from_id, p_to_id);
						break;
					case 3:
						connect_points(p_to_id, p_from_id);
						break;
					default:
						get_id_path(p_from_id, p_to_id);
						break;
				}
			} break;
			default:
				break;
		}
		return AStar::_compute_cost(p_from_id, p_to_id);
	}

protected:
	float _compute_cost(int p_from_id, int p_to_id) override { return hook(p_from_id, p_to_id); }
	float _estimate_cost(int p_from_id, int p_to_id) override { return mode == 1 ? 0 : AStar::_estimate_cost(p_from_id, p_to_id); }
};

bool leads_to(FuzzAStar *p_a, int p_from, int p_to) {
	PoolVector<int> connections = p_a->get_point_connections(p_from);
	for (int i = 0; i < connections.size(); i++) {
		if (connections[i] == p_to) {
			return true;
		}
	}
	return false;
}

} // namespace

TANDU_FUZZ_TARGET(a_star_ops) {
	AStarFuzzInput in{ data, size };
	Ref<FuzzAStar> a;
	a.instance();
	a->in = &in;

	for (int step = 0; step < 512 && in.at < in.size; step++) {
		const uint8_t op = in.byte() % 16;
		switch (op) {
			case 0:
			case 1: {
				int id = in.id();
				Vector3 pos = in.vec();
				a->add_point(id, pos, in.real());
			} break;
			case 2: {
				int id = in.id();
				a->set_point_position(id, in.vec());
			} break;
			case 3: {
				int id = in.id();
				a->set_point_weight_scale(id, in.real());
			} break;
			case 4:
				a->remove_point(in.id());
				break;
			case 5:
			case 6: {
				int id = in.id();
				int with = in.id();
				a->connect_points(id, with, in.byte() & 1);
			} break;
			case 7: {
				int id = in.id();
				a->disconnect_points(id, in.id());
			} break;
			case 8: {
				int id = in.id();
				a->set_point_disabled(id, in.byte() & 1);
			} break;
			case 9:
				if ((in.byte() & 7) == 0) {
					a->clear();
				}
				break;
			case 10:
				a->mode = in.byte() % 3;
				break;
			case 11:
			case 12: {
				int from = in.id();
				int to = in.id();
				PoolVector<int> path = a->get_id_path(from, to);
				if (path.size() == 0) {
					break;
				}
				if (path[0] != from || path[path.size() - 1] != to || path.size() > a->get_points().size()) {
					abort();
				}
				for (int i = 1; i < path.size(); i++) {
					if (!a->has_point(path[i]) || a->is_point_disabled(path[i]) || !leads_to(a.ptr(), path[i - 1], path[i])) {
						abort();
					}
				}
			} break;
			case 13: {
				int from = in.id();
				int to = in.id();
				PoolVector<Vector3> path = a->get_point_path(from, to);
				if (path.size() > a->get_points().size()) {
					abort();
				}
			} break;
			case 14: {
				int closest = a->get_closest_point(in.vec());
				if (closest != -1 && !a->has_point(closest)) {
					abort();
				}
				a->get_closest_position_in_segment(in.vec());
			} break;
			default: {
				int id = in.id();
				a->get_available_point_id();
				a->get_point_connections(id);
				a->are_points_connected(id, in.id());
				a->is_point_disabled(id);
				a->get_point_position(id);
				a->get_point_weight_scale(id);
			} break;
		}
	}
	return 0;
}
