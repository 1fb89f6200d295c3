// Scene-side 2D costs on a tree over the rendering server (recording
// back end):
// - moving the root of 10,000 Node2D (100 branches of 99 leaves) and reading
//   every global transform, against the floor of a flat loop composing the
//   same transforms;
// - redrawing 10,000 sprites (each asks for a redraw, the frame's flush draws
//   them through their textures), against the same commands sent by direct
//   server calls (aim: at most 1.2x);
// - a mouse motion over 1,000 controls (hit test, hover, delivery) against
//   the floor of a flat loop of rectangle hit tests;
// - the 2D visibility pass with 10,000 moving notifiers and 2 viewports
//   against a brute-force check of every notifier's rectangle against every
//   viewport's;
// - the 3D visibility pass of a turning camera over 10,000 notifier boxes
//   (octree query, enter and exit calls) against the floor of testing every
//   box against the frustum's six planes.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_resources.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/logger.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/sprite.h"
#include "scene/3d/camera.h"
#include "scene/3d/visibility_notifier.h"
#include "core/math/camera_matrix.h"
#include "scene/gui/control.h"
#include "core/os/input_event.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/texture.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <chrono>
#include <vector>

namespace {

const int BRANCHES = 100;
const int LEAVES = 99;
const int SPRITES = 10000;
const int CONTROLS = 1000;
const int NOTIFIERS = 10000;
const int NOTIFIERS_3D = 10000;

// Counts the viewports that show it, as a visibility notifier would.
class BenchNotifier : public Node {
	TDCLASS(BenchNotifier, Node);

public:
	int shown = 0;
	void _enter_viewport(Object *p_viewport) { shown++; }
	void _exit_viewport(Object *p_viewport) { shown--; }
	static void _bind_methods() {
		ClassDB::bind_method("_enter_viewport", &BenchNotifier::_enter_viewport);
		ClassDB::bind_method("_exit_viewport", &BenchNotifier::_exit_viewport);
	}
};

struct Fixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	SceneTree *tree = nullptr;
	Node2D *top = nullptr;
	std::vector<Node2D *> branches;
	std::vector<Node2D *> leaves;
	std::vector<Sprite *> sprites;
	Ref<ImageTexture> texture;
	std::vector<Control *> controls;
	Ref<World2D> world;
	Viewport *view_a = nullptr;
	Viewport *view_b = nullptr;
	std::vector<BenchNotifier *> notifiers;

	Fixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		bench_ensure_scene_types();
		tree = memnew(SceneTree);
		tree->init();

		top = memnew(Node2D);
		tree->get_root()->add_child(top);
		for (int i = 0; i < BRANCHES; i++) {
			Node2D *branch = memnew(Node2D);
			branch->set_position(Vector2(i, 0));
			branch->set_rotation(0.01f * i);
			top->add_child(branch);
			branches.push_back(branch);
			for (int j = 0; j < LEAVES; j++) {
				Node2D *leaf = memnew(Node2D);
				leaf->set_position(Vector2(0, j));
				leaf->set_scale(Vector2(1.5f, 1.5f));
				branch->add_child(leaf);
				leaves.push_back(leaf);
			}
		}

		texture.instance();
		texture->create(16, 16, Image::FORMAT_RGBA8);
		Node2D *sprite_parent = memnew(Node2D);
		tree->get_root()->add_child(sprite_parent);
		for (int i = 0; i < SPRITES; i++) {
			Sprite *s = memnew(Sprite);
			s->set_texture(texture);
			s->set_position(Vector2(i % 100, i / 100) * 10);
			sprite_parent->add_child(s);
			sprites.push_back(s);
		}
		// A 40 x 25 grid of 25 x 24 controls over the window.
		tree->get_root()->set_attach_to_screen_rect(Rect2(0, 0, 1024, 600));
		for (int i = 0; i < CONTROLS; i++) {
			Control *c = memnew(Control);
			c->set_position(Vector2((i % 40) * 25, (i / 40) * 24));
			c->set_size(Size2(25, 24));
			tree->get_root()->add_child(c);
			controls.push_back(c);
		}

		ClassDB::register_class<BenchNotifier>();
		world.instance();
		view_a = memnew(Viewport);
		view_b = memnew(Viewport);
		world->_register_viewport(view_a, Rect2(0, 0, 1024, 600));
		world->_register_viewport(view_b, Rect2(512, 300, 1024, 600));
		for (int i = 0; i < NOTIFIERS; i++) {
			BenchNotifier *n = memnew(BenchNotifier);
			world->_register_notifier(n, notifier_rect(i, 0));
			notifiers.push_back(n);
		}
		world->_update();
		tree->idle(0);
	}

	// Notifiers wander over a 3000 x 2000 field, 40 x 40 each.
	static Rect2 notifier_rect(int p_index, int p_frame) {
		const float x = float((p_index * 37 + p_frame * 13) % 3000) - 500;
		const float y = float((p_index * 101 + p_frame * 7) % 2000) - 500;
		return Rect2(x, y, 40, 40);
	}
};

Fixture &fixture() {
	static Fixture *f = new Fixture;
	return *f;
}

void BM_MoveRootNode2D(benchmark::State &state) {
	Fixture &f = fixture();
	float x = 0;
	real_t sum = 0;
	for (auto _ : state) {
		x += 1;
		f.top->set_position(Vector2(x, 0));
		f.tree->flush_transform_notifications();
		for (Node2D *leaf : f.leaves) {
			sum += leaf->get_global_transform().get_origin().x;
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * BRANCHES * (LEAVES + 1));
}

void BM_FlatGlobalTransforms(benchmark::State &state) {
	Fixture &f = fixture();
	std::vector<Transform2D> branch_local, leaf_local, leaf_global(f.leaves.size());
	for (Node2D *b : f.branches) {
		branch_local.push_back(b->get_transform());
	}
	for (Node2D *l : f.leaves) {
		leaf_local.push_back(l->get_transform());
	}
	float x = 0;
	real_t sum = 0;
	for (auto _ : state) {
		x += 1;
		const Transform2D top(0, Vector2(x, 0));
		for (int i = 0; i < BRANCHES; i++) {
			const Transform2D branch = top * branch_local[i];
			for (int j = 0; j < LEAVES; j++) {
				const int k = i * LEAVES + j;
				leaf_global[k] = branch * leaf_local[k];
				sum += leaf_global[k].get_origin().x;
			}
		}
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * BRANCHES * (LEAVES + 1));
}

void BM_RedrawSprites(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		for (Sprite *s : f.sprites) {
			s->update();
		}
		MessageQueue::get_singleton()->flush();
	}
	state.SetItemsProcessed(state.iterations() * SPRITES);
}

void BM_DirectSpriteCommands(benchmark::State &state) {
	Fixture &f = fixture();
	std::vector<RID> items;
	for (Sprite *s : f.sprites) {
		items.push_back(s->get_canvas_item());
	}
	const RID texture = f.texture->get_rid();
	for (auto _ : state) {
		for (const RID &item : items) {
			f.server->canvas_item_clear(item);
			f.server->canvas_item_add_texture_rect_region(item, Rect2(-8, -8, 16, 16), texture, Rect2(0, 0, 16, 16), Color(1, 1, 1), false, RID(), false);
		}
	}
	state.SetItemsProcessed(state.iterations() * SPRITES);
}

void BM_GuiMotion(benchmark::State &state) {
	Fixture &f = fixture();
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	int step = 0;
	for (auto _ : state) {
		step++;
		mm->set_position(Vector2((step * 7) % 1000, (step * 3) % 600));
		f.tree->input_event(mm);
	}
	state.SetItemsProcessed(state.iterations() * CONTROLS);
}

void BM_FlatHitTests(benchmark::State &state) {
	Fixture &f = fixture();
	std::vector<Rect2> rects;
	for (Control *c : f.controls) {
		rects.push_back(c->get_rect());
	}
	int step = 0;
	int found = 0;
	for (auto _ : state) {
		step++;
		const Vector2 p((step * 7) % 1000, (step * 3) % 600);
		for (int i = int(rects.size()) - 1; i >= 0; i--) {
			if (rects[i].has_point(p)) {
				found += i;
				break;
			}
		}
	}
	benchmark::DoNotOptimize(found);
	state.SetItemsProcessed(state.iterations() * CONTROLS);
}

void BM_VisibilityPass(benchmark::State &state) {
	Fixture &f = fixture();
	int frame = 0;
	for (auto _ : state) {
		frame++;
		for (int i = 0; i < NOTIFIERS; i++) {
			f.world->_update_notifier(f.notifiers[i], Fixture::notifier_rect(i, frame));
		}
		f.world->_update();
	}
	state.SetItemsProcessed(state.iterations() * NOTIFIERS);
}

void BM_BruteForceVisibility(benchmark::State &state) {
	const Rect2 views[2] = { Rect2(0, 0, 1024, 600), Rect2(512, 300, 1024, 600) };
	std::vector<uint8_t> shown(NOTIFIERS);
	int frame = 0;
	int changes = 0;
	for (auto _ : state) {
		frame++;
		for (int i = 0; i < NOTIFIERS; i++) {
			const Rect2 r = Fixture::notifier_rect(i, frame);
			uint8_t mask = 0;
			for (int v = 0; v < 2; v++) {
				mask |= uint8_t(views[v].intersects(r)) << v;
			}
			changes += mask != shown[i];
			shown[i] = mask;
		}
	}
	benchmark::DoNotOptimize(changes);
	state.SetItemsProcessed(state.iterations() * NOTIFIERS);
}

// A nested viewport with a world of its own, its camera at the origin and
// 10,000 boxes of 2 units in a 22 x 22 x 21 grid 10 units apart around it.
struct World3DFixture {
	Viewport *holder = nullptr;
	Camera *camera = nullptr;
	Ref<World> world;
	std::vector<AABB> boxes;
	uint64_t frame = 1;

	World3DFixture() {
		Fixture &f = fixture();
		holder = memnew(Viewport);
		holder->set_size(Size2(1024, 600));
		holder->set_use_own_world(true);
		f.tree->get_root()->add_child(holder);
		camera = memnew(Camera);
		holder->add_child(camera);
		world = holder->find_world();
		for (int i = 0; i < NOTIFIERS_3D; i++) {
			VisibilityNotifier *n = memnew(VisibilityNotifier);
			const Vector3 at(float(i % 22 - 11) * 10, float((i / 22) % 22 - 11) * 10, float(i / 484 - 10) * 10);
			n->set_translation(at);
			holder->add_child(n);
			boxes.push_back(AABB(at - Vector3(1, 1, 1), Vector3(2, 2, 2)));
		}
		world->_update(frame);
	}

	// The camera turns a little about the vertical each pass.
	static Transform camera_transform(uint64_t p_frame) {
		return Transform(Basis(Vector3(0, 1, 0), 0.01f * float(p_frame % 628)), Vector3());
	}
};

World3DFixture &world_3d_fixture() {
	static World3DFixture *f = new World3DFixture;
	return *f;
}

void BM_Visibility3DPass(benchmark::State &state) {
	World3DFixture &f = world_3d_fixture();
	for (auto _ : state) {
		f.frame++;
		f.camera->set_transform(World3DFixture::camera_transform(f.frame));
		// The camera tells its world of the move at the tree's transform
		// flush; without it the pass finds nothing changed and culls nothing.
		fixture().tree->flush_transform_notifications();
		f.world->_update(f.frame);
	}
	state.SetItemsProcessed(state.iterations() * NOTIFIERS_3D);
}

void BM_BruteForceFrustum(benchmark::State &state) {
	World3DFixture &f = world_3d_fixture();
	std::vector<uint8_t> seen(f.boxes.size());
	uint64_t frame = 0;
	int changes = 0;
	for (auto _ : state) {
		frame++;
		CameraMatrix cm;
		cm.set_perspective(f.camera->get_fov(), 1024.0f / 600.0f, f.camera->get_znear(), f.camera->get_zfar());
		const Vector<Plane> planes = cm.get_projection_planes(World3DFixture::camera_transform(frame));
		for (size_t i = 0; i < f.boxes.size(); i++) {
			const AABB &b = f.boxes[i];
			uint8_t inside = 1;
			for (int p = 0; p < planes.size(); p++) {
				const Plane &pl = planes[p];
				const Vector3 corner(pl.normal.x > 0 ? b.position.x : b.position.x + b.size.x,
						pl.normal.y > 0 ? b.position.y : b.position.y + b.size.y,
						pl.normal.z > 0 ? b.position.z : b.position.z + b.size.z);
				if (pl.is_point_over(corner)) {
					inside = 0;
					break;
				}
			}
			changes += inside != seen[i];
			seen[i] = inside;
		}
	}
	benchmark::DoNotOptimize(changes);
	state.SetItemsProcessed(state.iterations() * NOTIFIERS_3D);
}

} // namespace

TANDU_BENCH_FLOOR(visibility_3d_10000_notifiers, BM_Visibility3DPass, BM_BruteForceFrustum);
TANDU_BENCH_FLOOR(gui_motion_1000_controls, BM_GuiMotion, BM_FlatHitTests);
TANDU_BENCH_FLOOR(visibility_2d_10000_notifiers, BM_VisibilityPass, BM_BruteForceVisibility);
TANDU_BENCH_FLOOR(node_2d_move_root, BM_MoveRootNode2D, BM_FlatGlobalTransforms);
TANDU_BENCH_PEER(sprite_redraw, BM_RedrawSprites, BM_DirectSpriteCommands);
