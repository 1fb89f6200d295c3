// Polygon2D drawing from arbitrary points (NaN, infinite, repeated), UVs,
// vertex colours, sub-polygons with any indices, interior point counts,
// inversion, textures and skinning. Input: a flags byte (invert, texture,
// own UVs, own colours; 128: skinned), an interior count byte, a sub-polygon
// count byte, then for each sub-polygon a length byte and signed index bytes;
// when skinned, a bone count byte and a weight list count byte, then for each
// list a path byte, a length byte and a weight pattern byte; then points as
// pairs of 16-bit coordinates where 0x7FFF stands for NaN and 0x7FFE for
// infinity. What reaches the server must stay in range: every index names a
// point, colours are one or one a point, UVs none or one a point, bones four
// a point naming bones of the skeleton, weights never negative.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/skeleton_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/canvas_recording_server.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Keeps each run quick.
constexpr int POLYGON_2D_MAX_POINTS = 128;
constexpr int MAX_SUB_POLYGONS = 8;
constexpr int MAX_BONES = 4;
constexpr int MAX_WEIGHT_LISTS = 6;

// Where a weight list points, from the skeleton: bones as siblings and
// nested, a node that is no bone, and nothing.
const char *const BONE_PATHS[] = { "B0", "B1", "B2", "B3", "B0/Child", "Other", "Missing", "" };

struct WeightList {
	uint8_t path;
	int length_change; // -1, 0 or +1 against the point count.
	uint8_t pattern;
};

// Weight j of a list: plain, falling, zero, negative, NaN or infinite.
float weight_of(uint8_t p_pattern, int p_j) {
	switch (p_pattern % 6) {
		case 0:
			return 1;
		case 1:
			return 1.0f / (p_j + 1);
		case 2:
			return p_j % 2 ? 0 : 0.5f;
		case 3:
			return p_j % 3 ? -1 : 0.25f;
		case 4:
			return p_j % 2 ? NAN : 2;
		default:
			return p_j % 2 ? INFINITY : 1;
	}
}

struct Polygon2dReader {
	const uint8_t *data;
	size_t size;

	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	real_t coordinate() {
		const int v = int16_t(byte() | (byte() << 8));
		if (v == 0x7FFF) {
			return NAN;
		}
		if (v == 0x7FFE) {
			return INFINITY;
		}
		return real_t(v) / 16;
	}
};

} // namespace

TANDU_FUZZ_TARGET(polygon_2d) {
	tandu_fuzz::ensure_scene_types();
	Polygon2dReader in = { data, size };
	const uint8_t flags = in.byte();
	const int interior = in.byte() % 16;
	const int sub_count = in.byte() % (MAX_SUB_POLYGONS + 1);

	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	{
		Polygon2D *polygon = memnew(Polygon2D);
		Array polygons;
		for (int i = 0; i < sub_count; i++) {
			PoolVector<int> indices;
			const int n = in.byte() % 8;
			for (int j = 0; j < n; j++) {
				indices.push_back(int8_t(in.byte()));
			}
			polygons.push_back(indices);
		}

		// Skinning needs the polygon and its skeleton in a tree.
		const bool skinned = flags & 128;
		SceneTree *tree = nullptr;
		Skeleton2D *skeleton = nullptr;
		std::vector<WeightList> weight_lists;
		if (skinned) {
			tree = memnew(SceneTree);
			tree->init();
			skeleton = memnew(Skeleton2D);
			skeleton->set_name("Skel");
			tree->get_root()->add_child(skeleton);
			const int bone_count = in.byte() % (MAX_BONES + 1);
			for (int i = 0; i < bone_count; i++) {
				Bone2D *bone = memnew(Bone2D);
				bone->set_name("B" + itos(i));
				bone->set_rest(Transform2D(0.3f * i, Vector2(i, 0)));
				skeleton->add_child(bone);
				if (i == 0) {
					Bone2D *child = memnew(Bone2D);
					child->set_name("Child");
					bone->add_child(child);
				}
			}
			Node2D *other = memnew(Node2D);
			other->set_name("Other");
			skeleton->add_child(other);
			const int lists = in.byte() % (MAX_WEIGHT_LISTS + 1);
			for (int i = 0; i < lists; i++) {
				WeightList list;
				list.path = in.byte();
				list.length_change = int(in.byte() % 3) - 1;
				list.pattern = in.byte();
				weight_lists.push_back(list);
			}
			tree->get_root()->add_child(polygon);
			polygon->set_skeleton(NodePath("../Skel"));
		}
		PoolVector<Vector2> points;
		while (in.size >= 4 && points.size() < POLYGON_2D_MAX_POINTS) {
			points.push_back(Vector2(in.coordinate(), in.coordinate()));
		}
		polygon->set_polygon(points);
		polygon->set_polygons(polygons);
		for (const WeightList &list : weight_lists) {
			PoolVector<float> weights;
			for (int j = 0; j < points.size() + list.length_change; j++) {
				weights.push_back(weight_of(list.pattern, j));
			}
			polygon->add_bone(NodePath(BONE_PATHS[list.path % 8]), weights);
		}
		// Skeleton set-up and numbering wait for the deferred calls.
		MessageQueue::get_singleton()->flush();
		polygon->set_internal_vertex_count(interior);
		polygon->set_invert(flags & 1);
		polygon->set_invert_border(flags & 16 ? NAN : 5);
		if (flags & 2) {
			Ref<ImageTexture> texture;
			texture.instance();
			texture->create(8, 4, Image::FORMAT_RGBA8);
			polygon->set_texture(texture);
		}
		if (flags & 4) {
			PoolVector<Vector2> uv;
			for (int i = 0; i < points.size() + (flags & 32 ? 7 : 0); i++) {
				uv.push_back(Vector2(i, -i));
			}
			polygon->set_uv(uv);
		}
		if (flags & 8) {
			PoolVector<Color> colors;
			for (int i = 0; i < points.size() + (flags & 64 ? 7 : 0); i++) {
				colors.push_back(Color(1, 0, 0));
			}
			polygon->set_vertex_colors(colors);
		}

		polygon->notification(CanvasItem::NOTIFICATION_DRAW);

		auto E = server->triangle_arrays.find(polygon->get_canvas_item());
		if (E != server->triangle_arrays.end()) {
			const auto &t = E->second;
			const int n = int(t.points.size());
			if (t.indices.empty() || t.indices.size() % 3 != 0) {
				abort();
			}
			for (int index : t.indices) {
				if (index < 0 || index >= n) {
					abort();
				}
			}
			if (t.colors.size() != 1 && int(t.colors.size()) != n) {
				abort();
			}
			if (!t.uvs.empty() && int(t.uvs.size()) != n) {
				abort();
			}
			if (!skinned && (!t.bones.empty() || !t.weights.empty())) {
				abort(); // no skeleton here
			}
			if (t.bones.size() != t.weights.size() || (!t.bones.empty() && int(t.bones.size()) != n * 4)) {
				abort();
			}
			// An unused slot (weight 0) holds bone 0 even when the skeleton
			// has no bones.
			for (size_t i = 0; i < t.bones.size(); i++) {
				const bool named = t.bones[i] >= 0 && t.bones[i] < skeleton->get_bone_count();
				if (t.weights[i] < 0 || (t.weights[i] != 0 && !named) || (t.weights[i] == 0 && t.bones[i] != 0 && !named)) {
					abort();
				}
			}
		}
		if (tree) {
			tree->finish(); // Frees the polygon and the skeleton with the root.
			memdelete(tree);
			MessageQueue::get_singleton()->flush();
		} else {
			memdelete(polygon);
		}
	}
	memdelete(server);
	return 0;
}
