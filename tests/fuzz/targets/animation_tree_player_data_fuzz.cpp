// The legacy tree player's stored `data` dictionary taken from outside:
// node entries of any kind word (or none), ids, positions, settings of any
// value type, filters, transition input lists, connections of any length
// naming missing nodes, inputs past a node's count and cycles, "active"
// and "master"; then the graph read back, stepped, and read back again.
// Input: one byte per element choice.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>

namespace {

// This and the next limit serve as a modulus, so a dictionary gets at most 23 nodes and 39
// connection elements.
constexpr int LEGACY_DATA_MAX_NODES = 24;
constexpr int LEGACY_DATA_MAX_CONNECTIONS = 40;

// The counts are fixed before the entries are read, so building can run on past the end of the
// input. The zeros returned there make node entries with no id, type or settings.
struct LegacyDataReader {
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
};

const char *const LEGACY_DATA_KINDS[] = { "output", "animation", "oneshot", "mix", "blend2", "blend3", "blend4", "timescale", "timeseek", "transition", "sprocket", "" };
const char *const LEGACY_DATA_IDS[] = { "a", "b", "c", "out", "", "d" };

// Makes a value with no regard to the setting it is stored under. Floats run from -4 to just under
// 4, with byte 128 giving 0. The array case mixes dictionaries holding "auto_advance", as a
// transition list would, with node paths, as a filter would.
Variant legacy_data_value(LegacyDataReader &r, const Ref<Animation> &p_animation) {
	switch (r.byte() % 9) {
		case 0:
			return float(r.byte()) / 32 - 4;
		case 1:
			return NAN;
		case 2:
			return int(r.byte()) - 128;
		case 3:
			return bool(r.byte() & 1);
		case 4:
			return Vector2(r.byte(), r.byte());
		case 5:
			return p_animation;
		case 6:
			return "walk";
		case 7: {
			Array a;
			const int n = r.byte() % 4;
			for (int i = 0; i < n; i++) {
				if (r.byte() & 1) {
					Dictionary d;
					d["auto_advance"] = bool(r.byte() & 1);
					a.push_back(d);
				} else {
					a.push_back(NodePath(r.byte() & 1 ? "u" : "t:translation"));
				}
			}
			return a;
		}
		default:
			return Variant();
	}
}

} // namespace

TANDU_FUZZ_TARGET(animation_tree_player_data) {
	tandu_fuzz::ensure_scene_types();
	LegacyDataReader r{ data, size };

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *scene = memnew(Node);
	scene->set_name("scene");
	tree->get_root()->add_child(scene);
	Spatial *t = memnew(Spatial);
	t->set_name("t");
	scene->add_child(t);
	Spatial *u = memnew(Spatial);
	u->set_name("u");
	scene->add_child(u);
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->set_name("player");
	scene->add_child(player);
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	a->set_loop(true);
	const int v = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(v, NodePath("t:translation"));
	a->track_insert_key(v, 0, Vector3());
	a->track_insert_key(v, 1, Vector3(1, 2, 3));
	const int tr = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(tr, NodePath("u"));
	a->transform_track_insert_key(tr, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	player->add_animation("walk", a);
	AnimationTreePlayer *atp = memnew(AnimationTreePlayer);
	atp->set_name("legacy");
	scene->add_child(atp);

	// The length must stay in step with the modulus of 14 that indexes this list below.
	const char *const keys[] = { "position", "animation", "from", "filter", "fade_in", "fade_out", "mix", "autorestart", "autorestart_delay", "autorestart_random_delay", "blend", "scale", "xfade", "transitions" };
	Dictionary d;
	if (r.byte() & 1) {
		Array nodes;
		const int count = r.byte() % LEGACY_DATA_MAX_NODES;
		for (int i = 0; i < count; i++) {
			Dictionary node;
			// The masks leave the id out for one byte value in four and the type out for one in
			// eight, so most entries are complete enough to get further into the loading.
			if (r.byte() & 3) {
				node["id"] = LEGACY_DATA_IDS[r.byte() % 6];
			}
			if (r.byte() & 7) {
				node["type"] = LEGACY_DATA_KINDS[r.byte() % 12];
			}
			const int settings = r.byte() % 6;
			for (int k = 0; k < settings; k++) {
				// A key drawn twice keeps the later value, so an entry may end with fewer settings
				// than were drawn.
				node[keys[r.byte() % 14]] = legacy_data_value(r, a);
			}
			// Byte 0xFF swaps the whole entry for a plain integer, so the list is not sure to hold
			// dictionaries.
			nodes.push_back(r.byte() == 0xFF ? Variant(7) : Variant(node));
		}
		d["nodes"] = nodes;
	}
	if (r.byte() & 1) {
		Array connections;
		const int count = r.byte() % LEGACY_DATA_MAX_CONNECTIONS;
		for (int i = 0; i < count; i++) {
			const uint8_t b = r.byte();
			// The first byte picks the kind of element and the next its value: an integer from -1
			// to 4, or an id. The elements form one flat list, with no grouping kept.
			if (b % 3 == 2) {
				connections.push_back(int(r.byte() % 6) - 1);
			} else {
				connections.push_back(LEGACY_DATA_IDS[r.byte() % 6]);
			}
		}
		d["connections"] = connections;
	}
	d["active"] = bool(r.byte() & 1);
	if (r.byte() & 1) {
		// "../t" leads to a real node that is not an animation player.
		d["master"] = NodePath(r.byte() & 1 ? "../player" : "../t");
	}
	atp->set("data", r.byte() == 0xFF ? Variant(3) : Variant(d));

	// Taken before any step, so it shows the state as loaded; the second player is later built
	// from it.
	const Variant back = atp->get("data");
	atp->advance(0.1);
	atp->advance(float(r.byte()) / 16);
	// Runs an ordinary frame, so the player is also processed by the scene tree and not just by
	// direct advance calls.
	tree->idle(0.016f);
	AnimationTreePlayer *copy = memnew(AnimationTreePlayer);
	// Placed beside the first player so that relative paths such as "../player" lead to the same
	// nodes.
	scene->add_child(copy);
	copy->set("data", back);
	copy->advance(0.1);
	// Flushed while the scene still stands, so deferred calls find their nodes.
	MessageQueue::get_singleton()->flush();

	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
