// Stored skeleton properties in any order: "bones/N/field" writes with
// indices in range, past the end, negative and huge, parents that form
// cycles or name missing bones, rests and poses with NaN and infinite
// values, then the update and every bone walk. Input: records of an op
// byte (field in the low 3 bits, index form in the next 2) and an index
// byte, then the value bytes the field takes. Everything must end, and the
// skeleton must never grow past one bone per name write.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/skeleton.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/recording_visual_server.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int SKELETON_MAX_RECORDS = 96;

struct SkeletonReader {
	const uint8_t *data;
	size_t size;
	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	float real() {
		const uint8_t b = byte();
		if (b == 255) {
			return NAN;
		}
		if (b == 254) {
			return INFINITY;
		}
		return (int(b) - 128) * 0.125f;
	}
	Transform transform() {
		Transform t;
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				t.basis[r][c] = real();
			}
		}
		t.origin = Vector3(real(), real(), real());
		return t;
	}
};

const char *const SKELETON_FIELDS[] = { "name", "parent", "rest", "enabled", "pose", "bound_children", "custom", "" };

} // namespace

TANDU_FUZZ_TARGET(skeleton_bones) {
	tandu_fuzz::ensure_scene_types();
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		Skeleton *sk = memnew(Skeleton);
		if (data && size && data[0] & 1) {
			tree->get_root()->add_child(sk);
		}
		SkeletonReader in = { data, size };
		int names_written = 0;
		for (int r = 0; r < SKELETON_MAX_RECORDS && !in.empty(); r++) {
			const uint8_t op = in.byte();
			const uint8_t index = in.byte();
			String which;
			switch ((op >> 3) & 3) {
				case 0:
					which = itos(index % 8);
					break;
				case 1:
					which = itos(sk->get_bone_count());
					break;
				case 2:
					which = itos(-int(index));
					break;
				default:
					which = "9999999999" + itos(index);
					break;
			}
			const String field = SKELETON_FIELDS[op & 7];
			const String name = "bones/" + which + "/" + field;
			Variant value;
			if (field == "name") {
				value = String("b") + itos(in.byte() % 12);
				names_written++;
			} else if (field == "parent") {
				value = int(int8_t(in.byte()));
			} else if (field == "rest" || field == "pose") {
				value = in.transform();
			} else if (field == "enabled") {
				value = bool(in.byte() & 1);
			} else {
				Array paths;
				paths.push_back(NodePath(in.byte() & 1 ? "." : ""));
				value = paths;
			}
			sk->set(name, value);
			if (op & 64) {
				MessageQueue::get_singleton()->flush();
			}
		}
		if (sk->get_bone_count() > names_written) {
			abort();
		}
		MessageQueue::get_singleton()->flush();
		for (int i = 0; i < sk->get_bone_count(); i++) {
			sk->is_bone_parent_of(i, 0);
			sk->get_bone_global_pose(i);
			sk->get_process_order(i);
		}
		if (sk->get_bone_count()) {
			sk->unparent_bone_and_rest(sk->get_bone_count() - 1);
			sk->localize_rests();
		}
		MessageQueue::get_singleton()->flush();
		if (!sk->is_inside_tree()) {
			memdelete(sk);
		}
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
	}
	memdelete(server);
	return 0;
}
