// Baked lightmap data and node as scene files set them: "user_data" arrays
// of any length and element kinds (paths to nodes that exist, are missing or
// are no visual instance, textures, nulls, numbers, other resources), capture
// octrees of any bytes, the data applied to and cleared from a tree; then a
// bake with cell sizes, extents and image paths from the input. The users
// must stay whole (a texture each, three entries apiece) and the bake must
// end with one of its results.
#include "fuzz_target.h"
#include "resource_path_scope.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/mesh.h"
#include "support/recording_visual_server.h"
#include "support/uv2_mesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps each run quick: user arrays up to this many elements, and bakes only
// of octrees up to this many cells a side (deeper ones take the same paths,
// only longer).
constexpr int BAKED_LIGHTMAP_MAX_ELEMENTS = 40;
constexpr double BAKED_LIGHTMAP_MAX_BAKE_CELLS = 64;
// The most cells a side the baker's deepest octree takes.
constexpr double BAKED_LIGHTMAP_DEEPEST_CELLS = 256;

const char *const BAKED_LIGHTMAP_PATHS[] = { "../Floor", "../Plain", "../Missing", "", "..", "/root/Main/Floor", "../Floor:mesh", "Floor" };
const char *const BAKED_LIGHTMAP_IMAGE_PATHS[] = { ".", "", "sub", "res://", "res://sub", "../..", "/abs", "res://../x", "a:b" };

struct BakedLightmapReader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t byte() { return at < size ? data[at++] : 0; }
	float real() {
		float v = 0;
		if (at + 4 <= size) {
			memcpy(&v, data + at, 4);
			at += 4;
		}
		return v;
	}
};

// A directory of this process that bakes write into, emptied after each.
class BakedLightmapFiles {
	std::string dir;

public:
	BakedLightmapFiles() {
		const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		dir = base + "/tandu-fuzz-lightmap-" + std::to_string(getpid());
		mkdir(dir.c_str(), 0700);
		mkdir((dir + "/sub").c_str(), 0700);
	}
	~BakedLightmapFiles() {
		clear();
		rmdir((dir + "/sub").c_str());
		rmdir(dir.c_str());
	}
	const std::string &path() const { return dir; }
	void clear() {
		for (const std::string &d : { dir, dir + "/sub" }) {
			DIR *listing = opendir(d.c_str());
			if (!listing) {
				continue;
			}
			while (dirent *e = readdir(listing)) {
				if (e->d_type == DT_REG) {
					unlink((d + "/" + e->d_name).c_str());
				}
			}
			closedir(listing);
		}
	}
};

Ref<ArrayMesh> baked_lightmap_floor() {
	PoolVector<Vector3> v, n;
	PoolVector<Vector2> uv2;
	const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	for (const auto &c : corners) {
		v.push_back(Vector3(c[0] * 2 - 1, 0.05f, c[1] * 2 - 1));
		n.push_back(Vector3(0, 1, 0));
		uv2.push_back(Vector2(c[0], c[1]));
	}
	PoolVector<int> idx;
	for (int i : { 0, 2, 1, 0, 3, 2 }) {
		idx.push_back(i);
	}
	return tandu_test::uv2_triangle_mesh(v, n, uv2, idx, Vector2(4, 4));
}

} // namespace

TANDU_FUZZ_TARGET(baked_lightmap) {
	tandu_fuzz::ensure_scene_types();
	static BakedLightmapFiles files;
	BakedLightmapReader r{ data, size };
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		Ref<Image> image;
		image.instance();
		image->create(2, 2, false, Image::FORMAT_RGB8);
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(image);
		Ref<Resource> other;
		other.instance();

		Ref<BakedLightmapData> light_data;
		light_data.instance();
		Array users;
		const int elements = r.byte() % (BAKED_LIGHTMAP_MAX_ELEMENTS + 1);
		for (int i = 0; i < elements; i++) {
			const uint8_t kind = r.byte();
			switch (kind % 6) {
				case 0:
					users.push_back(NodePath(BAKED_LIGHTMAP_PATHS[(kind >> 3) % 8]));
					break;
				case 1:
					users.push_back(texture);
					break;
				case 2:
					users.push_back(Variant());
					break;
				case 3:
					users.push_back(int(int8_t(r.byte())));
					break;
				case 4:
					users.push_back(other);
					break;
				default:
					users.push_back(String(BAKED_LIGHTMAP_PATHS[(kind >> 3) % 8]));
					break;
			}
		}
		light_data->set("user_data", users);
		const int count = light_data->get_user_count();
		if (count > elements / 3 || Array(light_data->get("user_data")).size() != count * 3) {
			abort();
		}
		for (int i = 0; i < count; i++) {
			if (light_data->get_user_lightmap(i).is_null()) {
				abort();
			}
		}
		PoolVector<uint8_t> octree;
		const int octree_size = r.byte() * 4;
		for (int i = 0; i < octree_size; i++) {
			octree.push_back(r.byte());
		}
		light_data->set("octree", octree);
		light_data->set("bounds", AABB(Vector3(r.real(), r.real(), r.real()), Vector3(r.real(), r.real(), r.real())));
		light_data->set("cell_subdiv", int(int8_t(r.byte())));
		light_data->set("energy", r.real());

		SceneTree *tree = memnew(SceneTree);
		tree->init();
		{
			tandu_fuzz::ResourcePathScope scope(files.path());
			Spatial *scene = memnew(Spatial);
			scene->set_name("Main");
			tree->get_root()->add_child(scene);
			MeshInstance *floor = memnew(MeshInstance);
			floor->set_name("Floor");
			floor->set_mesh(baked_lightmap_floor());
			floor->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
			scene->add_child(floor);
			floor->set_owner(scene);
			Spatial *plain = memnew(Spatial);
			plain->set_name("Plain");
			scene->add_child(plain);
			plain->set_owner(scene);
			DirectionalLight *sun = memnew(DirectionalLight);
			sun->set_name("Sun");
			sun->set_bake_mode(Light::BAKE_ALL);
			sun->set_transform(Transform(Basis(Vector3(1, 0, 0), -1.5f), Vector3()).scaled(Vector3(r.real(), 1, 1)));
			scene->add_child(sun);
			sun->set_owner(scene);
			BakedLightmap *lightmap = memnew(BakedLightmap);
			lightmap->set_name("Lightmap");
			lightmap->set_light_data(light_data);
			scene->add_child(lightmap);
			lightmap->set_owner(scene);
			scene->remove_child(lightmap);
			scene->add_child(lightmap);

			const uint8_t bake = r.byte();
			if (bake & 1) {
				scene->set_filename(bake & 2 ? "res://main.tscn" : "");
				lightmap->set_bake_cell_size(r.real());
				lightmap->set_capture_cell_size(r.real());
				lightmap->set_extents(Vector3(r.real(), r.real(), r.real()));
				lightmap->set_image_path(BAKED_LIGHTMAP_IMAGE_PATHS[r.byte() % 9]);
				lightmap->set_hdr(bake & 4);
				lightmap->set_bake_mode(BakedLightmap::BakeMode((bake >> 3) & 1));
				const Vector3 e = lightmap->get_extents();
				const double cells = 2 * MAX(Math::abs(e.x), MAX(Math::abs(e.y), Math::abs(e.z))) / lightmap->get_bake_cell_size();
				// Sizes that are not finite or not positive, and trees deeper
				// than the baker takes, are refused at once; only the slow
				// middle is left out.
				if (!(cells > BAKED_LIGHTMAP_MAX_BAKE_CELLS && cells <= BAKED_LIGHTMAP_DEEPEST_CELLS)) {
					const BakedLightmap::BakeError result = lightmap->bake();
					if (result < BakedLightmap::BAKE_ERROR_OK || result > BakedLightmap::BAKE_ERROR_USER_ABORTED) {
						abort();
					}
				}
				files.clear();
			}
			lightmap->set_light_data(Ref<BakedLightmapData>());
			tree->get_root()->remove_child(scene);
			memdelete(scene);
		}
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
	}
	memdelete(server);
	return 0;
}
