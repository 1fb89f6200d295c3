// Scenes: instancing a packed scene of 1,000 nodes against building the same
// tree by hand (ClassDB::instance and add_child), and loading that scene from
// a text file against loading it from a binary file.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_resources.h"
#include "bench_temp_dir.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_format_binary.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/resource_cache.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstdlib>
#include <string>

namespace {

// Builds one tree by hand, packs it, and saves the packed scene in both formats, so that all four
// bodies work from the same nodes. The shared fixture does this once, at first use, and keeps the
// scene, the two loaders and the paths. The hand-building body calls the same build_by_hand that
// made the packed tree, which keeps the two sides of that comparison alike.
const int BRANCHES = 10;
const int LEAVES = 99;

struct Fixture {
	std::string dir;
	String text_path;
	String binary_path;
	Ref<PackedScene> scene;
	Ref<ResourceFormatLoaderText> text_loader;
	Ref<ResourceFormatLoaderBinary> binary_loader;
	// Made once, so that building by hand does not pay for forming strings. Branches index this
	// list as well as leaves, so BRANCHES must not exceed LEAVES.
	Vector<StringName> names;

	Fixture() {
		// Comes first, since everything below makes engine objects, some of them by class name.
		bench_ensure_scene_types();
		text_loader.instance();
		binary_loader.instance();

		for (int i = 0; i < LEAVES; i++) {
			names.push_back(StringName("Node" + itos(i)));
		}

		// Needs names filled already. Once packed, the tree is no longer needed, and deleting the
		// top node takes its children with it.
		Node *top = build_by_hand();
		scene.instance();
		scene->pack(top);
		memdelete(top);

		std::string pattern = bench_temp_path("scene-XXXXXX");
		dir = mkdtemp(&pattern[0]);
		text_path = String::utf8((dir + "/scene.tscn").c_str());
		binary_path = String::utf8((dir + "/scene.scn").c_str());
		ResourceFormatSaverTextInstance text_saver;
		text_saver.save(text_path, scene);
		ResourceFormatSaverBinaryInstance binary_saver;
		binary_saver.save(binary_path, scene);
	}

	// The tree the scene holds: a top node, 10 branches, 99 leaves each,
	// every node owned by the top.
	Node *build_by_hand() const {
		Node *top = Object::cast_to<Node>(ClassDB::instance("Node"));
		top->set_name("Top");
		for (int i = 0; i < BRANCHES; i++) {
			Node *branch = Object::cast_to<Node>(ClassDB::instance("Node"));
			// Branches take Node0 to Node9, names their leaves use too; names need only differ
			// among siblings.
			branch->set_name(names[i]);
			top->add_child(branch);
			// Set after add_child, when top is already an ancestor of the branch.
			branch->set_owner(top);
			for (int j = 0; j < LEAVES; j++) {
				Node *leaf = Object::cast_to<Node>(ClassDB::instance("Node"));
				leaf->set_name(names[j]);
				branch->add_child(leaf);
				leaf->set_owner(top);
			}
		}
		return top;
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_InstancePackedScene(benchmark::State &state) {
	Ref<PackedScene> scene = fixture().scene;
	for (auto _ : state) {
		Node *n = scene->instance();
		benchmark::DoNotOptimize(n);
		// Freeing the tree is timed here and in the hand-built body alike, so its cost falls on
		// both sides.
		memdelete(n);
	}
	// 1 + 10 * (1 + 99) = 1,001 nodes a round, the top included.
	state.SetItemsProcessed(state.iterations() * (1 + BRANCHES * (1 + LEAVES)));
}

void BM_BuildTreeByHand(benchmark::State &state) {
	const Fixture &fx = fixture();
	for (auto _ : state) {
		Node *n = fx.build_by_hand();
		benchmark::DoNotOptimize(n);
		memdelete(n);
	}
	state.SetItemsProcessed(state.iterations() * (1 + BRANCHES * (1 + LEAVES)));
}

void BM_LoadTextScene(benchmark::State &state) {
	Fixture &fx = fixture();
	for (auto _ : state) {
		// Calls the loader itself, so choosing one by file extension is not timed. The reference
		// is dropped at the end of each round.
		Ref<Resource> res = fx.text_loader->load(fx.text_path);
		benchmark::DoNotOptimize(res.ptr());
	}
}

void BM_LoadBinaryScene(benchmark::State &state) {
	Fixture &fx = fixture();
	for (auto _ : state) {
		Ref<Resource> res = fx.binary_loader->load(fx.binary_path);
		benchmark::DoNotOptimize(res.ptr());
	}
}

} // namespace

TANDU_BENCH_FLOOR(packed_scene_instance_1000, BM_InstancePackedScene, BM_BuildTreeByHand);
TANDU_BENCH_PATHS(scene_load_text_vs_binary_1000, BM_LoadTextScene, BM_LoadBinaryScene);
