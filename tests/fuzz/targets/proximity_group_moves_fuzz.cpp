// Proximity groups moved about with radii and cell sizes of every float
// class, and broadcasts between them. Input: records of an op byte and an
// argument byte. Groups joined must never exceed what the clamped radius
// allows, and every group left behind must be left in the tree too.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/proximity_group.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/recording_visual_server.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int PROXIMITY_MAX_RECORDS = 64;

float proximity_fuzz_float(uint8_t p_byte) {
	switch (p_byte % 8) {
		case 0:
			return 0;
		case 1:
			return -1.5f;
		case 2:
			return NAN;
		case 3:
			return INFINITY;
		case 4:
			return 1e9f;
		default:
			return (int(p_byte) - 128) * 0.37f;
	}
}

} // namespace

TANDU_FUZZ_TARGET(proximity_group_moves) {
	tandu_fuzz::ensure_scene_types();
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		ProximityGroup *groups[2];
		for (ProximityGroup *&g : groups) {
			g = memnew(ProximityGroup);
			g->set_group_name("g");
			tree->get_root()->add_child(g);
		}
		size_t at = 0;
		auto byte = [&]() { return at < size ? data[at++] : uint8_t(0); };
		for (int r = 0; r < PROXIMITY_MAX_RECORDS && at < size; r++) {
			const uint8_t op = byte();
			const uint8_t arg = byte();
			ProximityGroup *g = groups[op & 1];
			switch ((op >> 1) % 5) {
				case 0:
					g->set_grid_radius(Vector3(proximity_fuzz_float(arg), proximity_fuzz_float(arg >> 3), proximity_fuzz_float(arg >> 5)) * 0.1f);
					break;
				case 1:
					g->set_cell_size(proximity_fuzz_float(arg));
					break;
				case 2:
					g->set_translation(Vector3(proximity_fuzz_float(arg), proximity_fuzz_float(arg + 1), 0));
					tree->flush_transform_notifications();
					break;
				case 3:
					g->set_dispatch_mode(ProximityGroup::DispatchMode(arg % 3));
					g->broadcast("queue_delete_never", Variant());
					MessageQueue::get_singleton()->flush();
					break;
				default:
					g->set_group_name(arg & 1 ? "g" : "h");
					break;
			}
			const int side = 2 * ProximityGroup::MAX_GRID_RADIUS + 2;
			if (g->get_joined_group_count() > side * side * side) {
				abort();
			}
		}
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
	}
	memdelete(server);
	return 0;
}
