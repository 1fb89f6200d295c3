#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_test_util.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

// Nodes made by a script of this language, copied and instanced again.

// Named, as the test batch builds this file together with the others.
namespace node_copy_test {

class ROVozazuNodeCopy : public ::tandu_test::ROVozazuSceneSuite {};

// A script attached to an object that exists already is made without
// arguments, so one whose _init needs some is left off: the copy of a node
// made with "new" and arguments, or the node instanced again from a scene
// packed from it, is a plain node of the class, and the reports say which
// script, why, and which node.
TEST_F(ROVozazuNodeCopy, AScriptWhoseInitNeedsArgumentsIsLeftOffWithReportsSayingWhy) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("extends Node\nvar hp = 3\nfunc _init(p_hp, p_extra = 0):\n\thp = p_hp\n");
	ASSERT_EQ(script->reload(), OK);
	script->set_path("res://foe.rv");

	const Variant hp = 9;
	const Variant *args[] = { &hp };
	Variant::CallError ce;
	Variant made = script->_new(args, 1, ce);
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	Node *foe = Object::cast_to<Node>(made.operator Object *());
	ASSERT_NE(foe, nullptr);
	foe->set_name("Foe");
	ASSERT_EQ(int(foe->get("hp")), 9);

	const std::string left_off = "Script 'res://foe.rv' is not attached to an object of class Node: its _init() takes 1 arguments without defaults, and a script attached to an existing object is made with none.";
	struct Case {
		const char *name;
		Node *(*copy)(Node *p_node);
		std::string node_report;
	};
	const Case cases[] = {
		{ "duplicate", [](Node *p_node) { return p_node->duplicate(); },
				"The copy of node 'Foe' is made without its script 'res://foe.rv', which could not be attached." },
		{ "instance", [](Node *p_node) {
			 Ref<PackedScene> scene;
			 scene.instance();
			 EXPECT_EQ(scene->pack(p_node), OK);
			 return scene->instance();
		 },
				"Node \"Foe\" (an unsaved scene) is made without its script 'res://foe.rv', which could not be attached." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node *copy = nullptr;
		EXPECT_REPORTS(copy = c.copy(foe), left_off, c.node_report);
		ASSERT_NE(copy, nullptr);
		EXPECT_TRUE(copy->get_script().is_null());
		EXPECT_EQ(copy->get_name(), "Foe");
		memdelete(copy);
	}
	memdelete(foe);
}

// A script whose _init takes no arguments, or only ones with defaults, is
// copied with the node as before.
TEST_F(ROVozazuNodeCopy, AScriptWhoseInitNeedsNoArgumentsIsCopied) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("extends Node\nexport var hp = 3\nfunc _init(p_hp = 4):\n\thp = p_hp\n");
	ASSERT_EQ(script->reload(), OK);
	Node *node = memnew(Node);
	node->set_script(script.get_ref_ptr());
	node->set("hp", 9);
	Node *copy = nullptr;
	EXPECT_NO_REPORT(copy = node->duplicate());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(Ref<Script>(copy->get_script()), Ref<Script>(script));
	EXPECT_EQ(int(copy->get("hp")), 9);
	memdelete(copy);
	memdelete(node);
}

} // namespace node_copy_test
