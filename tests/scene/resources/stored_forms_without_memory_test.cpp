// Arrays made from what a resource holds (its stored form, a generated
// image, the shapes and outlines made of it) check that they were had before
// anything is written into them: on
// a machine out of memory, here a pool of pooled-array records with none
// left, each is refused with a report and comes back empty instead of being
// written through nothing.

#include "scene/scene_test_util.h"

#include "scene/2d/tile_map.h"
#include "scene/resources/animation.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/sky.h"
#include "scene/resources/text_file.h"
#include "support/pool_records_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class StoredFormsWithoutMemoryTest : public SceneTest {
protected:
	RecordingVisualServer server;
};

// What a getter gave: the elements of an array, the entries of a
// dictionary's "times" or "points", an image's width; 0 for nothing.
int elements_of(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::DICTIONARY: {
			const Dictionary d = p_value;
			return d.has("times") ? elements_of(d["times"]) : (d.has("points") ? elements_of(d["points"]) : (d.has("data") ? elements_of(d["data"]) : 0));
		}
		case Variant::OBJECT: {
			const Ref<Image> image = p_value;
			const Ref<Mesh> mesh = p_value;
			return image.is_valid() ? image->get_width() : (mesh.is_valid() ? mesh->get_surface_count() : (p_value.operator Object *() ? 1 : 0));
		}
		case Variant::NIL:
			return 0;
		case Variant::INT:
			return p_value;
		default:
			return Array(p_value).size();
	}
}

Ref<MultiMesh> multimesh_of(MultiMesh::TransformFormat p_format) {
	Ref<MultiMesh> mm = memnew(MultiMesh);
	mm->set_transform_format(p_format);
	mm->set_color_format(MultiMesh::COLOR_8BIT);
	mm->set_custom_data_format(MultiMesh::CUSTOM_DATA_FLOAT);
	mm->set_instance_count(2);
	return mm;
}

// An animation with one track of p_type and one key on it.
Ref<Animation> animation_of(Animation::TrackType p_type) {
	Ref<Animation> anim = memnew(Animation);
	const int track = anim->add_track(p_type);
	switch (p_type) {
		case Animation::TYPE_TRANSFORM:
			anim->transform_track_insert_key(track, 0, Vector3(1, 2, 3));
			break;
		case Animation::TYPE_BEZIER:
			anim->bezier_track_insert_key(track, 0, 1, Vector2(), Vector2());
			break;
		case Animation::TYPE_METHOD: {
			Dictionary call;
			call["method"] = "hit";
			call["args"] = Array();
			anim->track_insert_key(track, 0, call);
		} break;
		case Animation::TYPE_AUDIO:
			anim->audio_track_insert_key(track, 0, RES());
			break;
		case Animation::TYPE_ANIMATION:
			anim->animation_track_insert_key(track, 0, "run");
			break;
		default:
			anim->track_insert_key(track, 0, 1.0);
			break;
	}
	return anim;
}

TEST_F(StoredFormsWithoutMemoryTest, ArraysThatCannotBeHadAreRefusedBeforeAnythingIsWritten) {
	Ref<Curve2D> curve_2d = memnew(Curve2D);
	curve_2d->add_point(Vector2(1, 2));
	Ref<Curve3D> curve_3d = memnew(Curve3D);
	curve_3d->add_point(Vector3(1, 2, 3));
	TileMap *tiles = memnew(TileMap);
	tiles->set_cell(1, 2, 0);
	Ref<MultiMesh> mm_3d = multimesh_of(MultiMesh::TRANSFORM_3D);
	Ref<MultiMesh> mm_2d = multimesh_of(MultiMesh::TRANSFORM_2D);
	const Animation::TrackType kinds[] = { Animation::TYPE_TRANSFORM, Animation::TYPE_VALUE, Animation::TYPE_METHOD, Animation::TYPE_BEZIER, Animation::TYPE_AUDIO, Animation::TYPE_ANIMATION };
	std::vector<Ref<Animation>> animations;
	for (Animation::TrackType kind : kinds) {
		animations.push_back(animation_of(kind));
	}
	Ref<BitMap> bits = memnew(BitMap);
	bits->create(Size2(8, 8));
	bits->set_bit_rect(Rect2(2, 2, 4, 4), true);
	Ref<PolygonPathFinder> finder = memnew(PolygonPathFinder);
	Vector<Vector2> corners;
	Vector<int> sides;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }) {
		corners.push_back(p);
	}
	for (int i = 0; i < 4; i++) {
		sides.push_back(i);
		sides.push_back((i + 1) % 4);
	}
	finder->setup(corners, sides);
	Ref<CubeMesh> cube = memnew(CubeMesh);
	cube->get_surface_count();
	TempDir dir;
	const String text_path = String::utf8(dir.write("notes.txt", "hello").c_str());
	Ref<TextFile> text = memnew(TextFile);
	struct Row {
		const char *what;
		std::function<Variant()> get;
	};
	const Row rows[] = {
		{ "MultiMesh transforms", [&] { return mm_3d->call("_get_transform_array"); } },
		{ "MultiMesh 2D transforms", [&] { return mm_2d->call("_get_transform_2d_array"); } },
		{ "MultiMesh colours", [&] { return mm_3d->call("_get_color_array"); } },
		{ "MultiMesh custom data", [&] { return mm_3d->call("_get_custom_data_array"); } },
		{ "TileMap cells", [&] { return tiles->call("_get_tile_data"); } },
		{ "Curve2D points", [&] { return curve_2d->call("_get_data"); } },
		{ "Curve3D points", [&] { return curve_3d->call("_get_data"); } },
		{ "transform keys", [&] { return animations[0]->get("tracks/0/keys"); } },
		{ "value keys", [&] { return animations[1]->get("tracks/0/keys"); } },
		{ "method keys", [&] { return animations[2]->get("tracks/0/keys"); } },
		{ "Bezier keys", [&] { return animations[3]->get("tracks/0/keys"); } },
		{ "audio keys", [&] { return animations[4]->get("tracks/0/keys"); } },
		{ "animation keys", [&] { return animations[5]->get("tracks/0/keys"); } },
		{ "ProceduralSky image", [] { return Variant(ProceduralSky::generate_image(ProceduralSky::Parameters())); } },
		{ "BitMap bits", [&] { return bits->call("_get_data"); } },
		{ "BitMap outlines", [&] { return bits->call("opaque_to_polygons", Rect2(0, 0, 8, 8), 2.0); } },
		{ "PolygonPathFinder points", [&] { return finder->call("_get_data"); } },
		{ "a mesh's trimesh shape", [&] { return Variant(cube->create_trimesh_shape()); } },
		{ "a mesh's outline", [&] { return Variant(cube->create_outline(0.1)); } },
		{ "TextFile text", [&] { return Variant(text->load_text(text_path) == OK ? text->get_text().length() : 0); } },
		{ "a shape's debug mesh", [] { return Variant(Ref<BoxShape>(memnew(BoxShape))->get_debug_mesh()); } },
		{ "a shape's debug lines", [] {
			 PoolVector<Vector3> lines;
			 Ref<BoxShape>(memnew(BoxShape))->add_vertices_to_array(lines, Transform());
			 return Variant(lines);
		 } },
	};
	// With fewer records left than the getter takes, some array it makes
	// cannot be had, whichever that is: it gives nothing, with a report, or
	// all it gives with memory.
	const uint32_t most_taken = 8;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		const int full = elements_of(row.get());
		EXPECT_GT(full, 0);
		for (uint32_t left = 0; left <= most_taken; left++) {
			SCOPED_TRACE(left);
			PoolRecordsScope records(left);
			ReportCapture capture;
			const int made = elements_of(row.get());
			EXPECT_TRUE(made == 0 || made == full) << made;
			EXPECT_TRUE(made == full || !capture.messages().empty());
			EXPECT_TRUE(left > 0 || made == 0);
		}
	}
	memdelete(tiles);
}

// The outline handed to the physics server: without memory for it the
// server keeps the one it had.
TEST_F(StoredFormsWithoutMemoryTest, AConvexOutlineWithoutMemoryIsRefused) {
	Ref<ConvexPolygonShape2D> shape = memnew(ConvexPolygonShape2D);
	Vector<Vector2> square;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(4, 0), Vector2(4, 4), Vector2(0, 4) }) {
		square.push_back(p);
	}
	PoolRecordsScope no_records;
	ReportCapture capture;
	shape->set_points(square);
	ASSERT_FALSE(capture.messages().empty());
	EXPECT_EQ(capture.messages().back(), "Condition ' data.resize(n) != OK ' is true.");
}

} // namespace
