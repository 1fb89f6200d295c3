// Mesh libraries: items by id with their lookups, the shape lists in both
// forms, which edits tell the owners and which only emit "changed", the
// item properties and their trip through the resource files.

#include "scene/resources/mesh_library.h"

#include "../scene_test_util.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/sphere_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

// Whether the library took the property.
bool mesh_library_set(Ref<MeshLibrary> p_lib, const char *p_name, const Variant &p_value) {
	// Starts false, so the helper answers true only when set() itself marks the property as taken.
	bool valid = false;
	p_lib->set(p_name, p_value, &valid);
	return valid;
}
// The value read is dropped; the answer is only whether the library gives out a property of that
// name.
bool mesh_library_get(const Ref<MeshLibrary> &p_lib, const char *p_name) {
	bool valid = false;
	p_lib->get(p_name, &valid);
	return valid;
}

// A std::vector compares directly with the literal lists in the tests. An empty id list gives an
// empty range and so an empty vector.
std::vector<int> mesh_library_ids(const Vector<int> &p_ids) {
	return std::vector<int>(p_ids.ptr(), p_ids.ptr() + p_ids.size());
}

// Each test gets a fresh fixture and so an empty library. The physics server exists only from
// SetUp on, so shapes are made in the test bodies, not as members.
class MeshLibraryTest : public SceneTest {
protected:
	RecordingVisualServer server;
	// The shapes keep their data in the physics server.
	PhysicsServerSW *physics = nullptr;
	Ref<MeshLibrary> lib = memnew(MeshLibrary);

	void SetUp() override {
		SceneTest::SetUp();
		physics = memnew(PhysicsServerSW);
		physics->init();
	}
	void TearDown() override {
		// The library may hold the last handles on its shapes, whose data is in the physics
		// server, so it has to go before that server is finished and deleted.
		lib = Ref<MeshLibrary>();
		physics->finish();
		memdelete(physics);
		SceneTest::TearDown();
	}
};

TEST_F(MeshLibraryTest, ItemsAreFoundByIdAndName) {
	EXPECT_TRUE(mesh_library_ids(lib->get_item_list()).empty());
	EXPECT_EQ(lib->get_last_unused_item_id(), 0);
	EXPECT_EQ(lib->find_item_by_name("wall"), -1);

	// Made out of order on purpose: the list below comes back as 0, 5, by id and not by creation.
	lib->create_item(5);
	lib->create_item(0);
	EXPECT_EQ(mesh_library_ids(lib->get_item_list()), (std::vector<int>{ 0, 5 }));
	// One past the highest id, not the first gap: with 0 and 5 taken the answer is 6, although 1
	// to 4 are free.
	EXPECT_EQ(lib->get_last_unused_item_id(), 6);
	lib->set_item_name(5, "wall");
	lib->set_item_name(0, "wall");
	// Names need not be unique. The lowest id wins, here 0, even though item 5 was given the name
	// first; once item 0 is removed below, the same lookup finds 5.
	EXPECT_EQ(lib->find_item_by_name("wall"), 0);
	EXPECT_EQ(lib->find_item_by_name("Wall"), -1);

	EXPECT_REPORT(lib->create_item(-1), "Condition ' p_item < 0 ' is true.");
	EXPECT_REPORT(lib->create_item(5), "Condition ' item_map.has(p_item) ' is true.");
	// The refused second creation did not reset the item: it still has its name.
	EXPECT_EQ(lib->get_item_name(5), String("wall"));

	// Every access to a missing item is refused with its own text.
	EXPECT_REPORT(lib->set_item_name(3, "x"), "Condition ' !item_map.has(p_item) ' is true.");
	EXPECT_REPORT(lib->set_item_mesh(3, Ref<Mesh>()), "Condition ' !item_map.has(p_item) ' is true.");
	EXPECT_REPORT(lib->set_item_navmesh(3, Ref<NavigationMesh>()), "Condition ' !item_map.has(p_item) ' is true.");
	EXPECT_REPORT(lib->set_item_preview(3, Ref<Texture>()), "Condition ' !item_map.has(p_item) ' is true.");
	EXPECT_REPORT(lib->remove_item(3), "Condition ' !item_map.has(p_item) ' is true.");
	EXPECT_REPORT(lib->get_item_name(3), "Condition ' !item_map.has(p_item) ' is true. returned: \"\"");
	EXPECT_REPORT(lib->get_item_mesh(3), "Condition ' !item_map.has(p_item) ' is true. returned: Ref<Mesh>()");
	EXPECT_REPORT(lib->get_item_shapes(3), "Condition ' !item_map.has(p_item) ' is true. returned: Vector<ShapeData>()");
	EXPECT_REPORT(lib->get_item_navmesh(3), "Condition ' !item_map.has(p_item) ' is true. returned: Ref<NavigationMesh>()");
	EXPECT_REPORT(lib->get_item_preview(3), "Condition ' !item_map.has(p_item) ' is true. returned: Ref<Texture>()");
	// The form scripts call returns a flat array, yet a missing id is reported with the same text
	// as the typed getter's.
	EXPECT_REPORT(lib->call("get_item_shapes", 3), "Condition ' !item_map.has(p_item) ' is true. returned: Vector<ShapeData>()");

	lib->remove_item(0);
	EXPECT_EQ(lib->find_item_by_name("wall"), 5);
	lib->clear();
	EXPECT_TRUE(mesh_library_ids(lib->get_item_list()).empty());
}

TEST_F(MeshLibraryTest, ShapeListsSkipEmptyShapesAndRefuseOddArrays) {
	Ref<BoxShape> box = memnew(BoxShape);
	Ref<SphereShape> sphere = memnew(SphereShape);
	const Transform t1(Basis(), Vector3(1, 0, 0));
	const Transform t2(Basis(), Vector3(0, 2, 0));
	const Transform t3(Basis(Vector3(0, 1, 0), 0.5), Vector3(0, 0, 3));
	lib->create_item(3);

	// The script form is a flat list of pairs, a shape and then its transform. The middle pair has
	// no shape, so it is dropped together with t2, and the third pair becomes kept[1].
	Array shapes;
	shapes.push_back(box);
	shapes.push_back(t1);
	shapes.push_back(Variant());
	shapes.push_back(t2);
	shapes.push_back(sphere);
	shapes.push_back(t3);
	lib->call("set_item_shapes", 3, shapes);
	const Vector<MeshLibrary::ShapeData> kept = lib->get_item_shapes(3);
	ASSERT_EQ(kept.size(), 2);
	EXPECT_EQ(kept[0].shape, Ref<Shape>(box));
	EXPECT_EQ(kept[0].local_transform, t1);
	EXPECT_EQ(kept[1].shape, Ref<Shape>(sphere));
	EXPECT_EQ(kept[1].local_transform, t3);

	const Array back = lib->call("get_item_shapes", 3);
	// Two kept shapes give back four entries, so the sphere is at index 2 and its transform at 3.
	ASSERT_EQ(back.size(), 4);
	EXPECT_EQ(Ref<Shape>(back[2]), Ref<Shape>(sphere));
	EXPECT_EQ(Transform(back[3]), t3);

	// Six entries cut to five leave the sphere without a transform. The odd size is refused before
	// the stored list is touched, so the two shapes set earlier remain.
	ASSERT_EQ(shapes.resize(5), OK);
	EXPECT_REPORT(lib->call("set_item_shapes", 3, shapes), "Condition ' p_shapes.size() & 1 ' is true.");
	EXPECT_EQ(lib->get_item_shapes(3).size(), 2);
}

TEST_F(MeshLibraryTest, ItemPropertiesCreateItemsAndAcceptTheSingleShape) {
	Ref<BoxShape> box = memnew(BoxShape);

	// An unknown field still leaves the new item behind.
	EXPECT_FALSE(mesh_library_set(lib, "item/3/bogus", 1));
	EXPECT_TRUE(lib->has_item(3));

	EXPECT_TRUE(mesh_library_set(lib, "item/3/shape", box));
	ASSERT_EQ(lib->get_item_shapes(3).size(), 1);
	EXPECT_EQ(lib->get_item_shapes(3)[0].shape, Ref<Shape>(box));
	EXPECT_EQ(lib->get_item_shapes(3)[0].local_transform, Transform());
	// Unlike a pair without a shape in the array form, an empty single shape is not skipped: the
	// list is replaced by one entry whose shape is null.
	EXPECT_TRUE(mesh_library_set(lib, "item/3/shape", Variant()));
	ASSERT_EQ(lib->get_item_shapes(3).size(), 1);
	EXPECT_TRUE(lib->get_item_shapes(3)[0].shape.is_null());

	// "shape" is never read back; a missing item is refused.
	EXPECT_FALSE(mesh_library_get(lib, "item/3/shape"));
	EXPECT_REPORT(EXPECT_FALSE(mesh_library_get(lib, "item/9/name")), "Condition ' !item_map.has(idx) ' is true. returned: false");

	// A negative id: creation refused, then the name refused; handled.
	bool handled = false;
	EXPECT_REPORTS(handled = mesh_library_set(lib, "item/-1/name", "x"), "Condition ' p_item < 0 ' is true.", "Condition ' !item_map.has(p_item) ' is true.");
	// True here means the name was recognised, not that a value was stored: no item -1 exists
	// afterwards.
	EXPECT_TRUE(handled);
	EXPECT_FALSE(lib->has_item(-1));
	// The prefix must be "item/" exactly. With another one no id is parsed into a new item, unlike
	// the unknown field of item 3 above.
	EXPECT_FALSE(mesh_library_set(lib, "items/1/name", "x"));
	EXPECT_FALSE(lib->has_item(1));
}

TEST_F(MeshLibraryTest, OwnersHearOfWhatChangesTheCells) {
	TraceNode *owner = make_node("owner");
	// The owner is told by a call to its resource_changed method, the watcher by the "changed"
	// signal, so the trace shows which of the two ways an edit took.
	owner->attach_script({ "resource_changed" });
	TraceNode *watcher = make_node("watcher");
	lib->connect("changed", watcher, "on_plain");
	lib->register_owner(owner);

	struct Case {
		const char *name;
		std::function<void()> edit;
		std::vector<std::string> heard;
	};
	const std::vector<std::string> both = { "owner:resource_changed", "watcher:on_plain" };
	const std::vector<std::string> changed = { "watcher:on_plain" };
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	Ref<NavigationMesh> navmesh = memnew(NavigationMesh);
	Ref<BoxShape> box = memnew(BoxShape);
	// The rows run in order on one library: the first makes the item 1 that the next ones edit.
	// Creating an item tells nobody. By the "clear" row the library is already empty, and both are
	// still told.
	const Case cases[] = {
		{ "create_item", [&] { lib->create_item(1); }, {} },
		{ "set_item_name", [&] { lib->set_item_name(1, "a"); }, changed },
		{ "set_item_preview", [&] { lib->set_item_preview(1, Ref<Texture>()); }, changed },
		{ "set_item_mesh", [&] { lib->set_item_mesh(1, mesh); }, both },
		{ "set_item_navmesh", [&] { lib->set_item_navmesh(1, navmesh); }, both },
		{ "set_item_shapes", [&] { lib->call("set_item_shapes", 1, Array()); }, both },
		{ "item/1/shape", [&] { lib->set("item/1/shape", box); }, both },
		{ "remove_item", [&] { lib->remove_item(1); }, both },
		{ "clear", [&] { lib->clear(); }, both },
		{ "refused edit", [&] { ReportCapture capture; lib->set_item_mesh(7, mesh); }, {} },
	};
	for (const Case &c : cases) {
		// Emptied before each edit so that a row sees only its own calls. The comparison includes
		// their order: the owner hears before the watcher.
		trace().clear();
		c.edit();
		EXPECT_EQ(trace(), c.heard) << c.name;
	}
	// The library lives until TearDown, longer than this node, so the owner is taken off before it
	// is deleted.
	lib->unregister_owner(owner);
	memdelete(owner);
	memdelete(watcher);
}

TEST_F(MeshLibraryTest, ItemsSurviveTextAndBinaryFiles) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<BoxShape> box = memnew(BoxShape);
	box->set_extents(Vector3(1, 2, 3));
	Ref<NavigationMesh> navmesh = memnew(NavigationMesh);
	navmesh->set_cell_size(0.5);
	// Item 2 is made first, so the property names below show that the listing goes by id.
	lib->create_item(2);
	lib->create_item(1);
	lib->set_item_name(1, "floor");
	lib->set_item_name(2, "wall");
	Array shapes;
	shapes.push_back(box);
	shapes.push_back(Transform(Basis(), Vector3(0, 1, 0)));
	lib->call("set_item_shapes", 2, shapes);
	lib->set_item_navmesh(1, navmesh);

	// The listed properties: five per item, items by id.
	List<PropertyInfo> props;
	lib->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// The list also carries properties that are not items, such as those of the base class;
		// these are left out.
		if (String(E->get().name).begins_with("item/")) {
			names.push_back(utf8(E->get().name));
			if (String(E->get().name).ends_with("preview")) {
				EXPECT_EQ(E->get().usage, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_EDITOR_HELPER);
			}
		}
	}
	// A mesh and a preview are listed even where none was set. The single "shape" is absent, as it
	// can only be written.
	EXPECT_EQ(names, (std::vector<std::string>{ "item/1/name", "item/1/mesh", "item/1/shapes", "item/1/navmesh", "item/1/preview", "item/2/name", "item/2/mesh", "item/2/shapes", "item/2/navmesh", "item/2/preview" }));
	EXPECT_EQ(lib->get_base_extension(), String("meshlib"));

	// The extension picks the format: .tres is text, .res is binary.
	for (const char *file : { "res://lib.tres", "res://lib.res" }) {
		ASSERT_EQ(ResourceSaver::save(file, lib), OK) << file;
		// The last argument bypasses the resource cache, so the items checked below come from the
		// file and not from the library just saved.
		Ref<MeshLibrary> loaded = ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid()) << file;
		EXPECT_EQ(mesh_library_ids(loaded->get_item_list()), (std::vector<int>{ 1, 2 })) << file;
		EXPECT_EQ(loaded->get_item_name(2), String("wall")) << file;
		ASSERT_EQ(loaded->get_item_shapes(2).size(), 1) << file;
		EXPECT_EQ(Ref<BoxShape>(loaded->get_item_shapes(2)[0].shape)->get_extents(), Vector3(1, 2, 3)) << file;
		EXPECT_EQ(loaded->get_item_shapes(2)[0].local_transform.origin, Vector3(0, 1, 0)) << file;
		ASSERT_TRUE(loaded->get_item_navmesh(1).is_valid()) << file;
		EXPECT_EQ(loaded->get_item_navmesh(1)->get_cell_size(), 0.5f) << file;
	}
}

} // namespace
