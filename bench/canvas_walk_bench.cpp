// The canvas walk of the rendering server (10,000 items turned into per-z
// lists, with and without y-sorting) against a hand-written flat pass doing
// the same transforms, culling and z bucketing.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <algorithm>
#include <vector>

namespace {

// With i * 37 and i * 101 both taken modulo 1000, positions repeat every 1000 items, so ten items
// share each position: 30 and 1030 both land on (110, 30).
const int ITEMS = 10000;
// Z levels the items spread over.
const int Z_LEVELS = 16;

// A canvas renderer that only counts the lists it is handed: the walk is
// measured, not a renderer's pass over the items.
class CountingCanvas : public tandu_test::RecordingCanvas {
public:
	// Goes up by one for each list handed over, whatever the list's length.
	int64_t items = 0;

	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override {
		items++;
	}
	void canvas_begin() override {}
	void canvas_end() override {}

	// There is no recorder behind the base class, so the overrides above must not reach for one.
	CountingCanvas()
	    : tandu_test::RecordingCanvas(nullptr) {}
};

// The backend and the counter are members, so they outlive the server, which the destructor body
// deletes before any member goes.
struct CanvasWorld {
	tandu_test::RecordingBackend backend;
	CountingCanvas counter;
	DodazoRuzuduRaster *server;
	RID canvas;
	RID sorter;

	explicit CanvasWorld(bool p_ysort) {
		bench_ensure_core();
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		DodazoRuzuduGlobals::canvas_render = &counter;
		canvas = server->canvas_create();
		// Items hang straight from the canvas, or from one sorting item in between when y-sorting
		// is asked for; sorter stays an empty RID otherwise.
		RID parent = canvas;
		if (p_ysort) {
			sorter = server->canvas_item_create();
			server->canvas_item_set_parent(sorter, canvas);
			server->canvas_item_set_sort_children_by_y(sorter, true);
			parent = sorter;
		}
		for (int i = 0; i < ITEMS; i++) {
			const RID item = server->canvas_item_create();
			server->canvas_item_set_parent(item, parent);
			// Origins stay within 0 to 999, so an 8-pixel rectangle ends at 1007 at most and the
			// 1024-pixel clip culls nothing.
			server->canvas_item_set_transform(item, Transform2D(0, Vector2((i * 37) % 1000, (i * 101) % 1000)));
			server->canvas_item_set_z_index(item, i % Z_LEVELS);
			server->canvas_item_add_rect(item, Rect2(0, 0, 8, 8), Color(1, 1, 1, 1));
		}
	}
	~CanvasWorld() {
		// The global points into this object, so it is cleared before the counter goes away.
		DodazoRuzuduGlobals::canvas_render = nullptr;
		memdelete(server);
	}
};

void canvas_walk(benchmark::State &state, bool p_ysort) {
	CanvasWorld world(p_ysort);
	DodazoRuzuduCanvas::Canvas *canvas = DodazoRuzuduGlobals::canvas->get_canvas(world.canvas);
	const Rect2 clip(0, 0, 1024, 1024);
	for (auto _ : state) {
		// Called directly rather than through a server frame, so that only the walk is timed.
		DodazoRuzuduGlobals::canvas->render_canvas(canvas, Transform2D(), nullptr, nullptr, clip);
	}
	benchmark::DoNotOptimize(world.counter.items);
}

// The flat pass: the same records, transforms, bounds, culling and z lists,
// without the tree.
struct FlatItem {
	Transform2D xform;
	Rect2 rect;
	int z;
	Transform2D final_transform;
	// Link to the next item of the same z level, rebuilt on each pass.
	FlatItem *next;
	Vector2 position;
};

void flat_pass(benchmark::State &state, bool p_ysort) {
	std::vector<FlatItem> items(ITEMS);
	for (int i = 0; i < ITEMS; i++) {
		items[i].xform = Transform2D(0, Vector2((i * 37) % 1000, (i * 101) % 1000));
		items[i].rect = Rect2(0, 0, 8, 8);
		items[i].z = i % Z_LEVELS;
	}
	const int z_range = DodazoRuzuduCanvas::Z_RANGE;
	std::vector<FlatItem *> z_list(z_range), z_last(z_range);
	std::vector<FlatItem *> order(ITEMS);
	const Rect2 clip(0, 0, 1024, 1024);
	const Transform2D base;
	int64_t count = 0;
	for (auto _ : state) {
		// Heads and tails both start empty: a tail left from the last pass would take the first
		// item as its successor instead of letting it become the head.
		std::fill(z_list.begin(), z_list.end(), nullptr);
		std::fill(z_last.begin(), z_last.end(), nullptr);
		for (int i = 0; i < ITEMS; i++) {
			// Put back in index order each time, so that every pass sorts from the same unsorted
			// start.
			order[i] = &items[i];
			items[i].position = items[i].xform.get_origin();
		}
		if (p_ysort) {
			// Items of equal y may come out in any order, as std::sort is not stable.
			std::sort(order.begin(), order.end(), [](const FlatItem *a, const FlatItem *b) { return a->position.y < b->position.y; });
		}
		for (FlatItem *item : order) {
			const Transform2D xform = base * item->xform;
			const Rect2 global = xform.xform(item->rect);
			if (!clip.intersects(global)) {
				continue;
			}
			item->final_transform = xform;
			// Shifts the lowest z level to index 0.
			const int zi = item->z - DodazoRuzudu::CANVAS_ITEM_Z_MIN;
			item->next = nullptr;
			if (z_last[zi]) {
				z_last[zi]->next = item;
			} else {
				z_list[zi] = item;
			}
			// Appending at the tail keeps the visiting order within a level, and so the y order
			// after a sort.
			z_last[zi] = item;
		}
		for (int z = 0; z < z_range; z++) {
			// Counts the levels in use, 16 a pass here, which gives the lists a reader.
			count += z_list[z] != nullptr;
		}
	}
	benchmark::DoNotOptimize(count);
}

void canvas_walk_plain(benchmark::State &state) {
	canvas_walk(state, false);
}
void canvas_walk_ysort(benchmark::State &state) {
	canvas_walk(state, true);
}
void flat_pass_plain(benchmark::State &state) {
	flat_pass(state, false);
}
void flat_pass_ysort(benchmark::State &state) {
	flat_pass(state, true);
}

} // namespace

TANDU_BENCH_FLOOR(canvas_walk_10k, canvas_walk_plain, flat_pass_plain);
TANDU_BENCH_FLOOR(canvas_walk_10k_ysort, canvas_walk_ysort, flat_pass_ysort);
