// GI probe data as probe files carry it (header, cell count, children and
// levels unchecked) set up and relit by lights taken from the input: added,
// moved and taken out again, into plain or block-compressed mipmaps.
#include "fuzz_target.h"

#include "servers/visual/visual_server_scene.h"

#include <cstring>

namespace {

typedef DodazoRuzuduScene::InstanceGIProbeData ProbeInstanceData;

// What a light takes from the input: type, direction, position in cells,
// colour, energy, range, attenuations and spot angle.
const size_t LIGHT_BYTES = 12;

ProbeInstanceData::LightCache light_of(const uint8_t *p_bytes) {
	ProbeInstanceData::LightCache light;
	light.type = DodazoRuzudu::LightType(p_bytes[0] % 4);
	const Vector3 axis(int(p_bytes[1]) - 128, int(p_bytes[2]) - 128, int(p_bytes[3]) - 128);
	light.transform.basis = Basis(axis.length() ? axis.normalized() : Vector3(0, 1, 0), p_bytes[4] / 40.0);
	light.transform.origin = Vector3(int8_t(p_bytes[5]) / 4.0, int8_t(p_bytes[6]) / 4.0, int8_t(p_bytes[7]) / 4.0);
	light.color = Color(p_bytes[8] / 255.0, p_bytes[9] / 255.0, p_bytes[10] / 255.0);
	light.energy = p_bytes[11] / 16.0;
	light.radius = p_bytes[11] / 4.0;
	light.attenuation = (p_bytes[1] & 7) / 2.0;
	light.spot_angle = p_bytes[2] % 91;
	light.spot_attenuation = (p_bytes[3] & 7) / 2.0;
	return light;
}

} // namespace

TANDU_FUZZ_TARGET(gi_probe) {
	// Two lights, one flag byte, then the probe's words.
	if (size < LIGHT_BYTES * 2 + 1) {
		return 0;
	}
	const ProbeInstanceData::LightCache first = light_of(data);
	const ProbeInstanceData::LightCache second = light_of(data + LIGHT_BYTES);
	const uint8_t flags = data[LIGHT_BYTES * 2];
	data += LIGHT_BYTES * 2 + 1;
	size -= LIGHT_BYTES * 2 + 1;

	PoolVector<int> words;
	if (words.resize(size / 4) != OK) {
		return 0;
	}
	if (words.size()) {
		PoolVector<int>::Write w = words.write();
		memcpy(w.ptr(), data, words.size() * 4);
	}

	ProbeInstanceData probe;
	const RasterizerStorage::GIProbeCompression compression = (flags & 1) ? RasterizerStorage::GI_PROBE_S3TC : RasterizerStorage::GI_PROBE_UNCOMPRESSED;
	if (DodazoRuzuduScene::set_up_gi_probe_cells(&probe, words, compression)) {
		return 0;
	}
	probe.dynamic.bake_dynamic_range = (flags >> 1) & 3;
	probe.dynamic.bake_propagate = ((flags >> 3) & 3) / 3.0;
	const RID key;

	// Added, replaced, then taken out: the last bake removes everything.
	probe.dynamic.light_cache_changes[key] = first;
	DodazoRuzuduScene::bake_gi_probe(&probe);
	probe.dynamic.light_cache_changes.clear();
	probe.dynamic.light_cache_changes[key] = second;
	DodazoRuzuduScene::bake_gi_probe(&probe);
	probe.dynamic.light_cache_changes.clear();
	DodazoRuzuduScene::bake_gi_probe(&probe);
	return 0;
}
