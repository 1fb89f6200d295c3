/*
 * Checks Node2D and a few simple 2D nodes against a recording rendering server. The tests set
 * properties on nodes, then compare both the getters and what the server was sent: counted calls,
 * item transforms, canvas tints, back buffer flags and draw commands. Call counts are cleared
 * right before the step they measure, and drawing shows up only after step() has run.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/mesh.h"
#include "scene/resources/world_2d.h"

using namespace tandu_test;

namespace {

// Nodes made with add() belong to their parent from then on. A test deletes a node itself only
// when it never had a parent or has been taken out of the tree again.
class Node2DTest : public CanvasTreeTest {
protected:
	template <class T>
	T *add(Node *p_parent, const char *p_name) {
		T *n = memnew(T);
		n->set_name(p_name);
		p_parent->add_child(n);
		return n;
	}
};

// The rows share one node and depend on their order: the refused values 4097 and -4097 leave the
// -4096 stored by the row before them, and nothing is sent to the server.
TEST_F(Node2DTest, ZIndexIsBoundedAndAlwaysSent) {
	Node2D *n = memnew(Node2D);
	struct Case {
		int z;
		const char *report;
		int stored;
	};
	const Case cases[] = {
		{ 4096, nullptr, 4096 },
		{ -4096, nullptr, -4096 },
		{ 4097, "Condition ' p_z > DodazoRuzudu::CANVAS_ITEM_Z_MAX ' is true.", -4096 },
		{ -4097, "Condition ' p_z < DodazoRuzudu::CANVAS_ITEM_Z_MIN ' is true.", -4096 },
		{ 0, nullptr, 0 },
	};
	for (const Case &c : cases) {
		server->clear_calls();
		if (c.report) {
			EXPECT_REPORT(n->set_z_index(c.z), c.report);
			EXPECT_EQ(server->count_calls("canvas_item_set_z_index"), 0u);
		} else {
			EXPECT_NO_REPORT(n->set_z_index(c.z));
			EXPECT_EQ(server->count_calls("canvas_item_set_z_index"), 1u);
		}
		EXPECT_EQ(n->get_z_index(), c.stored) << c.z;
	}
	server->clear_calls();
	// The flag is already true by default, and setting it to the same value sends nothing.
	n->set_z_as_relative(true);
	EXPECT_EQ(server->count_calls("canvas_item_set_z_as_relative_to_parent"), 0u);
	memdelete(n);
}

// A zero on either axis would leave the transform without an inverse, so 0.00001 is stored in its
// place. The replacement comes after the arithmetic: (2, 2) times (0, 1) gives (0, 2), and a
// global (4, 0) under a parent scaled by 2 gives (2, 0), before the zero is replaced.
TEST_F(Node2DTest, ScaleNeverStoresZero) {
	Node2D *parent = add<Node2D>(root(), "P");
	Node2D *n = add<Node2D>(parent, "N");
	n->set_scale(Vector2(0, 3));
	EXPECT_EQ(n->get_scale(), Vector2(0.00001, 3));
	n->set_scale(Vector2(2, 2));
	n->apply_scale(Vector2(0, 1));
	EXPECT_EQ(n->get_scale(), Vector2(0.00001, 2));
	parent->set_scale(Vector2(2, 2));
	n->set_global_scale(Vector2(4, 0));
	EXPECT_EQ(n->get_scale(), Vector2(2, 0.00001));
}

TEST_F(Node2DTest, AssignedTransformIsKeptUntilAPartChanges) {
	Node2D *n = add<Node2D>(root(), "N");
	// The y axis (0.5, 1) is not at right angles to the x axis (1, 0), a skew that rotation and
	// scale alone cannot express.
	const Transform2D skewed(1, 0, 0.5, 1, 3, 4);
	n->set_transform(skewed);
	EXPECT_EQ(n->get_transform(), skewed);
	EXPECT_EQ(n->get_position(), Vector2(3, 4));
	// Reading the position takes the transform apart but must not write it back, or the skew would
	// be gone here.
	EXPECT_EQ(n->get_transform(), skewed);
	EXPECT_EQ(server->item_transform[n->get_canvas_item()], skewed);
	// Turning by nothing still composes the transform anew from its parts: the skew is lost, the
	// origin stays.
	n->rotate(0);
	EXPECT_NE(n->get_transform(), skewed);
	EXPECT_EQ(n->get_transform().get_origin(), Vector2(3, 4));

	// A mirrored transform gives a negative y scale.
	n->set_transform(Transform2D(1, 0, 0, -1, 0, 0));
	EXPECT_EQ(n->get_scale(), Vector2(1, -1));
}

// A move keeps the basis its parts compose to, and recomposes one that was
// assigned whole: each row's node ends with the transform of a node given
// the same parts directly, on the server too.
TEST_F(Node2DTest, AMoveGivesTheTransformOfItsParts) {
	struct Case {
		const char *name;
		bool assign_first;
		Transform2D assigned;
		real_t rotation;
		Size2 scale;
	};
	const Case cases[] = {
		{ "untouched", false, Transform2D(), 0, Size2(1, 1) },
		{ "turned and scaled", false, Transform2D(), 0.7, Size2(2, -3) },
		{ "assigned with a skew", true, Transform2D(1, 0, 0.5, 1, 3, 4), 0, Size2(1, 1) },
		{ "assigned turned", true, Transform2D(0.3, Vector2(5, 6)), 0, Size2(1, 1) },
	};
	for (const Case &c : cases) {
		Node2D *n = add<Node2D>(root(), "N");
		if (c.assign_first) {
			// Composed from parts once, then assigned whole.
			n->set_rotation(0.2);
			n->set_transform(c.assigned);
		} else {
			n->set_rotation(c.rotation);
			n->set_scale(c.scale);
		}
		// Read before the first move, so the fresh nodes get the parts that the assigned transform
		// breaks down into.
		const real_t rotation = n->get_rotation();
		const Size2 scale = n->get_scale();
		// The first move after a whole assignment has to recompose the basis; the later ones start
		// from a basis that is already composed.
		for (int step = 1; step <= 3; step++) {
			n->set_position(Vector2(10 * step, -7 * step));
			Node2D *fresh = add<Node2D>(root(), "F");
			fresh->set_rotation(rotation);
			fresh->set_scale(scale);
			fresh->set_position(Vector2(10 * step, -7 * step));
			EXPECT_EQ(n->get_transform(), fresh->get_transform()) << c.name << " step " << step;
			EXPECT_EQ(server->item_transform[n->get_canvas_item()], fresh->get_transform()) << c.name << " step " << step;
			root()->remove_child(fresh);
			memdelete(fresh);
		}
		root()->remove_child(n);
		memdelete(n);
	}
}

TEST_F(Node2DTest, MovesGlobalFormsAndAncestors) {
	Node2D *grand = add<Node2D>(root(), "G");
	Node2D *parent = add<Node2D>(grand, "P");
	Node2D *n = add<Node2D>(parent, "N");
	grand->set_position(Vector2(100, 0));
	parent->set_position(Vector2(0, 10));
	parent->set_scale(Vector2(2, 2));

	// The parent's space starts at (100, 10) and is scaled by 2, so (104, 30) becomes (4, 20) / 2
	// = (2, 10).
	n->set_global_position(Vector2(104, 30));
	EXPECT_EQ(n->get_position(), Vector2(2, 10));
	EXPECT_EQ(n->get_global_position(), Vector2(104, 30));
	EXPECT_EQ(n->to_local(Vector2(104, 30)), Vector2());
	EXPECT_EQ(n->to_global(Vector2(1, 0)), Vector2(106, 30));
	EXPECT_EQ(n->get_relative_transform_to_parent(n), Transform2D());
	EXPECT_EQ(n->get_relative_transform_to_parent(parent), n->get_transform());
	EXPECT_EQ(n->get_relative_transform_to_parent(grand), parent->get_transform() * n->get_transform());
	// The node asked for is a descendant, not an ancestor, so the walk up the parents ends without
	// meeting it and the identity is returned.
	EXPECT_REPORT(EXPECT_EQ(grand->get_relative_transform_to_parent(n), Transform2D()), "Condition ' !parent_2d ' is true. returned: Transform2D()");

	Node2D *m = add<Node2D>(root(), "M");
	m->set_scale(Vector2(2, 2));
	// By default the step is 3 along the axis at unit length; with true it is multiplied by the
	// scale, 3 * 2 = 6, which leads to x = 9.
	m->move_x(3);
	EXPECT_EQ(m->get_position(), Vector2(3, 0));
	m->move_x(3, true);
	EXPECT_EQ(m->get_position(), Vector2(9, 0));
	// The target is straight below the node at (9, 0). With y pointing down that is a positive
	// quarter turn.
	m->look_at(Vector2(9, 10));
	EXPECT_NEAR(m->get_rotation(), Math_PI / 2, 1e-5);

	// On a node without a parent item the global setters set the local
	// values.
	m->set_global_rotation(0.25);
	EXPECT_NEAR(m->get_rotation(), 0.25, 1e-6);

	const Dictionary state = n->_edit_get_state();
	EXPECT_EQ(state.get_key_at_index(0), Variant("position"));
	// Moves away from the saved state, so that restoring it has a visible effect.
	n->set_position(Vector2(50, 50));
	n->_edit_set_state(state);
	EXPECT_EQ(n->get_position(), Vector2(2, 10));
	EXPECT_REPORT(n->_edit_set_rect(Rect2(0, 0, 1, 1)), "Condition ' !_edit_use_rect() ' is true.");
}

// A tint belongs to the canvas its node is in: the world's canvas for the node under the root, the
// layer's own for the one in the layer. Hiding the node or taking it out of the tree sets that
// canvas back to white and leaves the other alone.
TEST_F(Node2DTest, CanvasModulateTintsItsCanvasWhileVisible) {
	CanvasLayer *layer = add<CanvasLayer>(root(), "Layer");
	CanvasModulate *world_tint = add<CanvasModulate>(root(), "W");
	world_tint->set_color(Color(1, 0, 0));
	CanvasModulate *layer_tint = memnew(CanvasModulate);
	layer_tint->set_color(Color(0, 0, 1));
	layer->add_child(layer_tint);
	const RID world_canvas = root()->find_world_2d()->get_canvas();

	EXPECT_EQ(server->canvas_modulate[world_canvas], Color(1, 0, 0));
	EXPECT_EQ(server->canvas_modulate[layer->get_canvas()], Color(0, 0, 1));
	// The group name carries the canvas id, so visible tints on the same canvas share a group.
	EXPECT_TRUE(world_tint->is_in_group("_canvas_modulate_" + itos(world_canvas.get_id())));

	world_tint->hide();
	EXPECT_EQ(server->canvas_modulate[world_canvas], Color(1, 1, 1, 1));
	EXPECT_FALSE(world_tint->is_in_group("_canvas_modulate_" + itos(world_canvas.get_id())));
	// Hidden but inside the tree: the colour is still written.
	world_tint->set_color(Color(0, 1, 0));
	EXPECT_EQ(server->canvas_modulate[world_canvas], Color(0, 1, 0));
	world_tint->show();
	EXPECT_EQ(server->canvas_modulate[world_canvas], Color(0, 1, 0));

	layer->remove_child(layer_tint);
	EXPECT_EQ(server->canvas_modulate[layer->get_canvas()], Color(1, 1, 1, 1));
	EXPECT_EQ(server->canvas_modulate[world_canvas], Color(0, 1, 0));
	memdelete(layer_tint);
	EXPECT_EQ(world_tint->get_configuration_warning(), String());
}

TEST_F(Node2DTest, BackBufferCopyConfiguresTheItemFlag) {
	BackBufferCopy *copy = memnew(BackBufferCopy);
	const RID item = copy->get_canvas_item();
	EXPECT_EQ(server->item_backbuffer[item], std::make_pair(true, Rect2(-100, -100, 200, 200)));
	copy->set_copy_mode(BackBufferCopy::COPY_MODE_VIEWPORT);
	EXPECT_EQ(server->item_backbuffer[item], std::make_pair(true, Rect2()));
	copy->set_copy_mode(BackBufferCopy::COPY_MODE_RECT);
	EXPECT_EQ(server->item_backbuffer[item], std::make_pair(true, Rect2(-100, -100, 200, 200)));
	// The rectangle set while copying is disabled is kept by the node, but the server keeps
	// getting an empty one with the flag off.
	copy->set_copy_mode(BackBufferCopy::COPY_MODE_DISABLED);
	copy->set_rect(Rect2(0, 0, 5, 5));
	EXPECT_EQ(server->item_backbuffer[item], std::make_pair(false, Rect2()));
	EXPECT_EQ(copy->get_rect(), Rect2(0, 0, 5, 5));
	EXPECT_EQ(copy->_edit_get_rect(), Rect2(0, 0, 5, 5));
	memdelete(copy);
}

TEST_F(Node2DTest, MeshInstanceDrawsItsMeshWhenItHasOne) {
	MeshInstance2D *mi = add<MeshInstance2D>(root(), "MI");
	step();
	EXPECT_TRUE(server->commands[mi->get_canvas_item()].empty());
	Ref<ArrayMesh> mesh;
	mesh.instance();
	// This mesh has no surfaces yet; having a mesh at all is enough for the draw command.
	mi->set_mesh(mesh);
	step();
	EXPECT_EQ(server->commands[mi->get_canvas_item()], std::vector<std::string>{ "mesh" });
	// The same mesh again still redraws.
	server->clear_calls();
	mi->set_mesh(mesh);
	step();
	EXPECT_EQ(server->count_calls("canvas_item_clear"), 1u);
	EXPECT_EQ(server->commands[mi->get_canvas_item()], std::vector<std::string>{ "mesh" });

	// The edit rectangle is the x and y of the mesh's box.
	EXPECT_EQ(mi->_edit_get_rect(), Rect2());
	Array arrays;
	ASSERT_EQ(arrays.resize(Mesh::ARRAY_MAX), OK);
	PoolVector2Array positions;
	positions.push_back(Vector2(-2, 3));
	positions.push_back(Vector2(6, 1));
	positions.push_back(Vector2(0, 9));
	arrays[Mesh::ARRAY_VERTEX] = positions;
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	// The points span x from -2 to 6 and y from 1 to 9, so the size is 8 by 8. The surface was
	// added after set_mesh, so the box is read from the mesh when asked for.
	EXPECT_EQ(mi->_edit_get_rect(), Rect2(-2, 1, 8, 8));
	mi->set_mesh(Ref<Mesh>());
	EXPECT_EQ(mi->_edit_get_rect(), Rect2());
}

} // namespace
