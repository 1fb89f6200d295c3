// A scene file whose ViewportTexture sits in a resource that is not local
// to the scene (the guide's screen on a quad, with the QuadMesh shared) is
// told of as it loads, once, naming the node and the resource to make
// local; the texture then stays unbound when instanced. Reached through
// resources local to the scene alone, the texture shows its viewport and
// nothing is told. Rows: which resource on the way is shared, where the
// texture sits, text and binary forms.

#include "scene/2d/canvas_test_util.h"

#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace viewport_texture_reach_test {

class ViewportTextureReachTest : public CanvasTreeTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatLoaderText> loader;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		loader.instance();
	}

	Ref<PackedScene> load(const std::string &p_name) {
		Error err = OK;
		Ref<PackedScene> res;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(String::utf8(("res://" + p_name).c_str()), "", &err);
		if (ril.is_valid()) {
			while (ril->poll() == OK) {
			}
			res = ril->get_resource();
		}
		return res;
	}
};

// A Viewport "Screen" 64 by 32, a texture showing it (id 1), a material
// (id 2) holding the texture and a QuadMesh (id 3) holding the material,
// each local to the scene or not as given, and the nodes p_nodes.
std::string screen_scene(bool p_texture_local, bool p_material_local, bool p_mesh_local, const std::string &p_nodes) {
	std::string text = "[tu_scene load_steps=4 format=2]\n\n"
					   "[sub_resource type=\"ViewportTexture\" id=1]\n";
	if (!p_texture_local) {
		text += "resource_local_to_scene = false\n";
	}
	text += "viewport_path = NodePath(\"Screen\")\n\n"
			"[sub_resource type=\"SpatialMaterial\" id=2]\n";
	if (p_material_local) {
		text += "resource_local_to_scene = true\n";
	}
	text += "albedo_texture = SubResource( 1 )\n\n"
			"[sub_resource type=\"QuadMesh\" id=3]\n";
	if (p_mesh_local) {
		text += "resource_local_to_scene = true\n";
	}
	text += "material = SubResource( 2 )\n\n"
			"[node name=\"Level\" type=\"Spatial\"]\n\n"
			"[node name=\"Screen\" type=\"Viewport\" parent=\".\"]\n"
			"size = Vector2( 64, 32 )\n\n"
			"[node name=\"Room\" type=\"Spatial\" parent=\".\"]\n\n" +
			p_nodes;
	return text;
}

const std::string QUAD = "[node name=\"Quad\" type=\"MeshInstance\" parent=\"Room\"]\nmesh = SubResource( 3 )\n\n";

// The report for the node p_node of p_scene, whose first property line
// names p_property.
std::string told(const std::string &p_scene, const std::string &p_node, const std::string &p_property, const std::string &p_where, const std::string &p_class) {
	const size_t record = p_scene.find("[node name=\"" + p_node.substr(p_node.rfind('/') + 1) + "\"");
	const size_t assignment = p_scene.find("\n" + p_property + " = ", record);
	int line = 1;
	for (size_t i = 0; i <= assignment; i++) {
		line += p_scene[i] == '\n' ? 1 : 0;
	}
	return "Node '" + p_node + "' (res://level.tscn:" + std::to_string(line) + "): the ViewportTexture in its " + p_property + " never finds its viewport, because " + p_where + " not local to scene; the " + p_class + " must be local to scene (resource_local_to_scene = true).";
}

// The texture the node at p_node shows through its mesh's material, or its
// material override's.
Ref<ViewportTexture> shown_by(Node *p_level, const char *p_node) {
	Node *node = p_level->get_node(NodePath(p_node));
	Ref<Resource> holder = node->get("mesh");
	Ref<Material> material = holder.is_valid() ? Ref<Material>(holder->get("material")) : Ref<Material>(node->get("material_override"));
	return material.is_valid() ? Ref<ViewportTexture>(material->get("albedo_texture")) : Ref<ViewportTexture>();
}

TEST_F(ViewportTextureReachTest, ATextureOutOfTheScenesReachIsToldOfAtLoad) {
	struct Row {
		const char *name;
		std::string scene;
		const char *shows; // the node whose texture is looked at
		std::vector<std::string> reports;
	};
	const std::string mesh_shared = screen_scene(true, true, false, QUAD);
	const std::string material_shared = screen_scene(true, false, true, QUAD);
	const std::string both_shared = screen_scene(true, false, false, QUAD);
	const std::string texture_shared = screen_scene(false, true, true, QUAD);
	// Two quads of one shared mesh: told of once, at the first.
	const std::string two_quads = screen_scene(true, true, false, QUAD + "[node name=\"Other\" type=\"MeshInstance\" parent=\"Room\"]\nmesh = SubResource( 3 )\n\n");
	const std::string OVERRIDE = "[node name=\"Quad\" type=\"MeshInstance\" parent=\"Room\"]\nmaterial_override = SubResource( 2 )\n\n";
	const std::string override_shared = screen_scene(true, false, true, OVERRIDE);
	const Row rows[] = {
		{ "all local", screen_scene(true, true, true, QUAD), "Room/Quad", {} },
		{ "the mesh shared", mesh_shared, "Room/Quad", { told(mesh_shared, "Room/Quad", "mesh", "the QuadMesh holding it is", "QuadMesh") } },
		{ "the material shared", material_shared, "Room/Quad", { told(material_shared, "Room/Quad", "mesh", "the SpatialMaterial holding it is", "SpatialMaterial") } },
		{ "mesh and material shared", both_shared, "Room/Quad", { told(both_shared, "Room/Quad", "mesh", "the QuadMesh holding it is", "QuadMesh") } },
		{ "the texture not local", texture_shared, "Room/Quad", { told(texture_shared, "Room/Quad", "mesh", "it is", "ViewportTexture") } },
		{ "two quads, the mesh shared", two_quads, "Room/Other", { told(two_quads, "Room/Quad", "mesh", "the QuadMesh holding it is", "QuadMesh") } },
		{ "a shared material as the override", override_shared, "Room/Quad", { told(override_shared, "Room/Quad", "material_override", "the SpatialMaterial holding it is", "SpatialMaterial") } },
		{ "a local material as the override", screen_scene(true, true, false, OVERRIDE), "Room/Quad", {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		dir.write("level.tscn", row.scene);
		for (bool binary : { false, true }) {
			SCOPED_TRACE(binary ? "binary form" : "text form");
			Ref<PackedScene> scene;
			{
				ReportCapture capture;
				scene = load("level.tscn");
				ASSERT_TRUE(scene.is_valid());
				if (binary) {
					// The same records as the binary form carries them.
					capture.reports.clear();
					Ref<PackedScene> copy;
					copy.instance();
					copy->get_state()->set_path("res://level.tscn");
					copy->get_state()->set_bundled_scene(scene->get_state()->get_bundled_scene());
					scene = copy;
				}
				std::vector<std::string> expected = row.reports;
				for (std::string &text : expected) {
					if (binary) {
						// The binary form keeps no line numbers.
						const size_t at = text.find(".tscn:") + 5;
						text.erase(at, text.find(')', at) - at);
					}
				}
				EXPECT_EQ(capture.messages(), expected);
			}
			Node *level = nullptr;
			EXPECT_NO_REPORT(level = scene->instance());
			ASSERT_NE(level, nullptr);
			root()->add_child(level);
			Ref<ViewportTexture> texture = shown_by(level, row.shows);
			ASSERT_TRUE(texture.is_valid());
			if (row.reports.empty()) {
				EXPECT_EQ(texture->get_size(), Size2(64, 32));
			} else {
				EXPECT_REPORT(EXPECT_EQ(texture->get_size(), Size2()), "Condition ' !vp ' is true. returned: Size2()");
			}
			memdelete(level);
		}
	}
}

} // namespace viewport_texture_reach_test
