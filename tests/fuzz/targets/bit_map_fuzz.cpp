// A bit map's stored form from arbitrary bytes (a size, then the packed
// bits), then growth and outline tracing over a rectangle the input picks.
#include "fuzz_target.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "scene/resources/bit_map.h"

// Sides stay small so that tracing and growth stay fast.
static const int BIT_MAP_MAX_SIDE = 64;

TANDU_FUZZ_TARGET(bit_map) {
	if (size < 6) {
		return 0;
	}
	Dictionary d;
	d["size"] = Vector2(int(data[0] % (BIT_MAP_MAX_SIDE + 2)) - 1, int(data[1] % (BIT_MAP_MAX_SIDE + 2)) - 1);
	PoolVector<uint8_t> bytes;
	if (bytes.resize(size - 6) != OK) {
		return 0;
	}
	if (size > 6) {
		memcpy(bytes.write().ptr(), data + 6, size - 6);
	}
	d["data"] = bytes;
	Ref<BitMap> map;
	map.instance();
	map->set("data", d);
	const Rect2 rect(int(data[2] % 80) - 8, int(data[3] % 80) - 8, data[4] % 80, data[5] % 80);
	map->grow_mask(data[4] % 4, rect);
	const Vector<Vector<Vector2>> polygons = map->clip_opaque_to_polygons(rect, (data[5] % 8) / 2.0f);
	for (int i = 0; i < polygons.size(); i++) {
		for (int j = 0; j < polygons[i].size(); j++) {
			// Points are corners of pixels inside the rectangle.
			if (polygons[i][j].x < 0 || polygons[i][j].y < 0 || polygons[i][j].x > rect.size.x || polygons[i][j].y > rect.size.y) {
				abort();
			}
		}
	}
	map->get_true_bit_count();
	return 0;
}
