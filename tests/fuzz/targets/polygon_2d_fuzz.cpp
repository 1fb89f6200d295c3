// Polygon2D drawing from arbitrary points (NaN, infinite, repeated), UVs,
// vertex colours, sub-polygons with any indices, interior point counts,
// inversion and textures. Input: a flags byte (invert, texture, own UVs, own
// colours), an interior count byte, a sub-polygon count byte, then for each
// sub-polygon a length byte and signed index bytes, then points as pairs of
// 16-bit coordinates where 0x7FFF stands for NaN and 0x7FFE for infinity.
// What reaches the server must stay in range: every index names a point,
// colours are one or one a point, UVs none or one a point.
#include "fuzz_target.h"
#include "scene_types.h"

#include "scene/2d/polygon_2d.h"
#include "support/canvas_recording_server.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int MAX_POINTS = 128;
constexpr int MAX_SUB_POLYGONS = 8;

struct Reader {
	const uint8_t *data;
	size_t size;

	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	real_t coordinate() {
		const int v = int16_t(byte() | (byte() << 8));
		if (v == 0x7FFF) {
			return NAN;
		}
		if (v == 0x7FFE) {
			return INFINITY;
		}
		return real_t(v) / 16;
	}
};

} // namespace

TANDU_FUZZ_TARGET(polygon_2d) {
	tandu_fuzz::ensure_scene_types();
	Reader in = { data, size };
	const uint8_t flags = in.byte();
	const int interior = in.byte() % 16;
	const int sub_count = in.byte() % (MAX_SUB_POLYGONS + 1);

	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	{
		Polygon2D *polygon = memnew(Polygon2D);
		Array polygons;
		for (int i = 0; i < sub_count; i++) {
			PoolVector<int> indices;
			const int n = in.byte() % 8;
			for (int j = 0; j < n; j++) {
				indices.push_back(int8_t(in.byte()));
			}
			polygons.push_back(indices);
		}
		PoolVector<Vector2> points;
		while (in.size >= 4 && points.size() < MAX_POINTS) {
			points.push_back(Vector2(in.coordinate(), in.coordinate()));
		}
		polygon->set_polygon(points);
		polygon->set_polygons(polygons);
		polygon->set_internal_vertex_count(interior);
		polygon->set_invert(flags & 1);
		polygon->set_invert_border(flags & 16 ? NAN : 5);
		if (flags & 2) {
			Ref<ImageTexture> texture;
			texture.instance();
			texture->create(8, 4, Image::FORMAT_RGBA8);
			polygon->set_texture(texture);
		}
		if (flags & 4) {
			PoolVector<Vector2> uv;
			for (int i = 0; i < points.size() + (flags & 32 ? 7 : 0); i++) {
				uv.push_back(Vector2(i, -i));
			}
			polygon->set_uv(uv);
		}
		if (flags & 8) {
			PoolVector<Color> colors;
			for (int i = 0; i < points.size() + (flags & 64 ? 7 : 0); i++) {
				colors.push_back(Color(1, 0, 0));
			}
			polygon->set_vertex_colors(colors);
		}

		polygon->notification(CanvasItem::NOTIFICATION_DRAW);

		auto E = server->triangle_arrays.find(polygon->get_canvas_item());
		if (E != server->triangle_arrays.end()) {
			const auto &t = E->second;
			const int n = int(t.points.size());
			if (t.indices.empty() || t.indices.size() % 3 != 0) {
				abort();
			}
			for (int index : t.indices) {
				if (index < 0 || index >= n) {
					abort();
				}
			}
			if (t.colors.size() != 1 && int(t.colors.size()) != n) {
				abort();
			}
			if (!t.uvs.empty() && int(t.uvs.size()) != n) {
				abort();
			}
			if (!t.bones.empty() || !t.weights.empty()) {
				abort(); // no skeleton here
			}
		}
		memdelete(polygon);
	}
	memdelete(server);
	return 0;
}
