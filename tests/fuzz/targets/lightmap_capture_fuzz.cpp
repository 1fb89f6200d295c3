// Lightmap capture cells as capture files carry them (children unchecked,
// any subdivision), sampled by cone traces from points and directions taken
// from the input.
#include "fuzz_target.h"

#include "servers/visual/visual_server_scene.h"

#include <cstring>
#include <vector>

TANDU_FUZZ_TARGET(lightmap_capture) {
	if (size < 28) {
		return 0;
	}
	float values[6];
	memcpy(values, data, sizeof(values));
	const int subdiv = int8_t(data[24]);
	data += 28;
	size -= 28;
	std::vector<RasterizerStorage::LightmapCaptureOctree> cells(size / sizeof(RasterizerStorage::LightmapCaptureOctree));
	if (cells.size()) {
		memcpy(cells.data(), data, cells.size() * sizeof(RasterizerStorage::LightmapCaptureOctree));
	}
	const Vector3 pos(values[0], values[1], values[2]);
	const Vector3 dir = Vector3(values[3], values[4], values[5]).normalized();
	DodazoRuzuduScene::cone_trace_capture(cells.data(), int(cells.size()), subdiv, pos, dir);
	return 0;
}
