// Laying out a VBoxContainer of 1,000 children (minimum heights from 10 to
// 29, every fifth expanding with a ratio of 1 to 3) against the floor of a
// plain loop computing the same rectangles from the same numbers, with no
// controls, theme or size flags read. The box is in a scene tree (only
// children visible in the tree are laid out) with no rendering server; the
// layout pass is run directly, as the deferred sort would run it.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_resources.h"

#include "core/class_db.h"
#include "core/io/logger.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/project_settings.h"
#include "scene/gui/box_container.h"
#include "scene/register_scene_types.h"
#include "scene/resources/resource_format_text.h"

#include <chrono>
#include <vector>

namespace {

const int BOX_CHILDREN = 1000;
const int BOX_SEPARATION = 4;
const float BOX_HEIGHT = 40000;

struct BoxChildShape {
	int min;
	bool expand;
	float ratio;
};

struct BoxFixture {
	SceneTree *tree = nullptr;
	VBoxContainer *box = nullptr;
	std::vector<Control *> children;
	std::vector<BoxChildShape> shapes;

	BoxFixture() {
		bench_ensure_scene_types();
		bench_ensure_os(Size2(1024, 600), false);
		tree = memnew(SceneTree);
		tree->init();
		box = memnew(VBoxContainer);
		tree->get_root()->add_child(box);
		box->add_constant_override("separation", BOX_SEPARATION);
		for (int i = 0; i < BOX_CHILDREN; i++) {
			const BoxChildShape shape = { 10 + i % 20, i % 5 == 0, float(1 + i % 3) };
			Control *c = memnew(Control);
			c->set_custom_minimum_size(Size2(50, shape.min));
			if (shape.expand) {
				c->set_v_size_flags(Control::SIZE_EXPAND_FILL);
				c->set_stretch_ratio(shape.ratio);
			}
			box->add_child(c);
			children.push_back(c);
			shapes.push_back(shape);
		}
		box->set_size(Size2(300, BOX_HEIGHT));
		MessageQueue::get_singleton()->flush();
	}
};

BoxFixture &box_fixture() {
	static BoxFixture *f = new BoxFixture;
	return *f;
}

void BM_VBoxLayout(benchmark::State &state) {
	BoxFixture &f = box_fixture();
	for (auto _ : state) {
		f.box->notification(Container::NOTIFICATION_SORT_CHILDREN);
	}
	// Each child is placed: the last one ends where the floor's does.
	if (f.children.back()->get_position().y <= 0) {
		state.SkipWithError("the children were not laid out");
	}
	benchmark::DoNotOptimize(f.children.back()->get_rect());
	state.SetItemsProcessed(state.iterations() * BOX_CHILDREN);
}

// The same sharing and placing over plain numbers (the first share fits, as
// it does for these children), written to a plain array of rectangles.
void BM_VBoxLayoutFloor(benchmark::State &state) {
	BoxFixture &f = box_fixture();
	std::vector<Rect2> rects(BOX_CHILDREN);
	const int width = 300;
	const int length = int(BOX_HEIGHT);
	for (auto _ : state) {
		int stretch_min = 0;
		int stretch_avail = 0;
		float ratio_total = 0;
		for (const BoxChildShape &s : f.shapes) {
			stretch_min += s.min;
			if (s.expand) {
				stretch_avail += s.min;
				ratio_total += s.ratio;
			}
		}
		const int free = MAX(0, length - (BOX_CHILDREN - 1) * BOX_SEPARATION - stretch_min);
		const float share = float(stretch_avail + free) / ratio_total;
		int ofs = 0;
		for (int i = 0; i < BOX_CHILDREN; i++) {
			const BoxChildShape &s = f.shapes[i];
			if (i > 0) {
				ofs += BOX_SEPARATION;
			}
			const int size = s.expand ? int(double(s.ratio) * double(share)) : s.min;
			rects[i] = Rect2(0, ofs, width, size);
			ofs += size;
		}
		benchmark::DoNotOptimize(rects.data());
	}
	state.SetItemsProcessed(state.iterations() * BOX_CHILDREN);
}

} // namespace

TANDU_BENCH_FLOOR(vbox_layout_1000, BM_VBoxLayout, BM_VBoxLayoutFloor);
