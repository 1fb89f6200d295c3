// Canvas and viewport operations decoded from the input, on a rendering
// server over a recording back end: handles are made, parented, drawn into
// with arrays of any size, sorted, stacked, freed in any order and used
// after they were freed, with frames drawn in between.
#include "fuzz_target.h"

#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <vector>

namespace {

// Cursor over the input: size counts the bytes left, and data moves forward as they are read.
// Reads past the end give 0, so an operation cut short by the end of the input still runs with
// zero operands.
struct CanvasOpsInput {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		// Without this check size, being unsigned, would wrap round and empty() would stop ending
		// the run.
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	// Steps of 0.75 from -48 to 143.25: byte 0 gives -48, 64 gives 0 and 255 gives 143.25.
	float real() { return (int(byte()) - 64) * 0.75f; }
	Vector2 point() { return Vector2(real(), real()); }
};

// Most operations one input runs: keeps each input quick.
const int MAX_OPERATIONS = 256;
// Largest array a command is given.
const int MAX_ARRAY = 12;

// Reads a length byte, then calls p_make for each element. A maker that reads the input takes its
// bytes after the length; the colour makers take none.
template <class T, class F>
Vector<T> array_of(CanvasOpsInput &r_in, F p_make) {
	Vector<T> v;
	// Length 0 to 11: byte 11 gives 11, byte 12 gives an empty array.
	const int n = r_in.byte() % MAX_ARRAY;
	for (int i = 0; i < n; i++) {
		v.push_back(p_make());
	}
	return v;
}

} // namespace

TANDU_FUZZ_TARGET(canvas_ops) {
	tandu_test::RecordingBackend backend;
	tandu_test::RecordingRasterizer::make_current(&backend);
	DodazoRuzuduRaster *server = memnew(DodazoRuzuduRaster);
	DodazoRuzudu *vs = server;
	std::vector<RID> handles;
	CanvasOpsInput in = { data, size };
	// Any handle made so far, freed or not, or none.
	auto pick = [&]() {
		const int index = in.byte();
		// With 3 handles, bytes 0 to 2 pick one and 3 to 255 give an empty RID.
		return handles.empty() || index >= int(handles.size()) ? RID() : handles[index % handles.size()];
	};

	for (int op = 0; op < MAX_OPERATIONS && !in.empty(); op++) {
		switch (in.byte() % 20) {
			case 0:
				handles.push_back(vs->canvas_create());
				break;
			case 1:
				handles.push_back(vs->canvas_item_create());
				break;
			case 2: {
				const RID vp = vs->viewport_create();
				vs->viewport_set_size(vp, 64, 64);
				vs->viewport_set_active(vp, true);
				vs->viewport_attach_to_screen(vp, Rect2(0, 0, 64, 64), 0);
				handles.push_back(vp);
			} break;
			case 3:
				vs->canvas_item_set_parent(pick(), pick());
				break;
			case 4:
				vs->viewport_attach_canvas(pick(), pick());
				break;
			case 5:
				vs->canvas_item_add_rect(pick(), Rect2(in.point(), in.point()), Color(1, 1, 1));
				break;
			case 6:
				// Each array has its own length, so 5 points may come with 2 colours.
				vs->canvas_item_add_polyline(pick(), array_of<Vector2>(in, [&] { return in.point(); }), array_of<Color>(in, [] { return Color(); }), in.real(), in.byte() & 1);
				break;
			case 7:
				vs->canvas_item_add_primitive(pick(), array_of<Vector2>(in, [&] { return in.point(); }), array_of<Color>(in, [] { return Color(); }), array_of<Vector2>(in, [&] { return in.point(); }), RID(), 1, RID());
				break;
			case 8:
				vs->canvas_item_add_polygon(pick(), array_of<Vector2>(in, [&] { return in.point(); }), array_of<Color>(in, [] { return Color(); }), array_of<Vector2>(in, [&] { return in.point(); }), RID(), RID(), false);
				break;
			case 9: {
				const RID item = pick();
				// Indices run from -8 to 247 against at most 11 points, so negative and too large
				// ones occur.
				const Vector<int> indices = array_of<int>(in, [&] { return int(in.byte()) - 8; });
				const Vector<Vector2> points = array_of<Vector2>(in, [&] { return in.point(); });
				// The count, -2 to 253, is read apart from the arrays and need not match them.
				vs->canvas_item_add_triangle_array(item, indices, points, array_of<Color>(in, [] { return Color(); }), Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), int(in.byte()) - 2, RID());
			} break;
			case 10:
				vs->canvas_item_set_sort_children_by_y(pick(), in.byte() & 1);
				break;
			case 11:
				// From -5120 to 5080 in steps of 40; byte 128 gives 0.
				vs->canvas_item_set_z_index(pick(), (int(in.byte()) - 128) * 40);
				break;
			case 12:
				vs->canvas_item_set_transform(pick(), Transform2D(in.real(), in.point()));
				break;
			case 13:
				vs->canvas_item_set_clip(pick(), in.byte() & 1);
				break;
			case 14:
				vs->canvas_set_item_mirroring(pick(), pick(), in.point());
				break;
			case 15:
				vs->viewport_set_canvas_stacking(pick(), pick(), int(in.byte()) - 128, int(in.byte()) - 128);
				break;
			case 16:
				vs->viewport_set_parent_viewport(pick(), pick());
				break;
			case 17:
				// The handle stays in the list, so later operations can use it or free it again.
				vs->free(pick());
				break;
			case 18:
				vs->canvas_item_set_draw_index(pick(), in.byte());
				break;
			default:
				vs->draw(false, 0);
				break;
		}
	}
	// Draws once more after the last change, even when the input was empty.
	vs->draw(false, 0);
	memdelete(server);
	return 0;
}
