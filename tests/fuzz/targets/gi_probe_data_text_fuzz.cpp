// GI probe data as a text resource file carries it, with values taken from
// the input (any float, written with every digit or as a hostile text, any
// words): what loads is saved, what that gives loads, and from the second
// save on the bytes hold. The words always come back as written.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "memory_file.h"
#include "scene_types.h"
#include "temp_input_file.h"

#include "core/message_queue.h"
#include "scene/3d/gi_probe.h"
#include "scene/resources/resource_format_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Floats the header takes from the input: bounds 6, cell size 1, the
// to-cell transform 12, energy, bias, normal bias and propagation.
const int GI_TEXT_FLOATS = 23;
// Bytes before the words: the floats, the dynamic range, a flag byte.
const size_t GI_TEXT_HEADER = GI_TEXT_FLOATS * 4 + 4 + 1;
// More words add nothing but time.
const size_t GI_TEXT_MAX_WORDS = 2048;

// A float as a text: its shortest exact form, or, from the low bits of the
// flag byte, a text the parser must cope with.
std::string gi_text_real(float p_value, int p_style) {
	char buf[64];
	switch (p_style) {
		case 1:
			return std::isfinite(p_value) ? "1e999" : "-1e999";
		case 2:
			return "nan";
		default:
			if (!std::isfinite(p_value)) {
				return std::isnan(p_value) ? "0" : (p_value > 0 ? "1e+400" : "-1e+400");
			}
			snprintf(buf, sizeof(buf), "%.9g", p_value);
			return buf;
	}
}

Ref<Resource> gi_text_load(const uint8_t *p_data, size_t p_size) {
	FuzzMemoryFile *f = memnew(FuzzMemoryFile(p_data, p_size));
	Ref<ResourceInteractiveLoaderText> ril;
	ril.instance();
	ril->set_local_path("res://fuzz_input.tres");
	ril->open(f);
	int polls = 0;
	while (ril->poll() == OK) {
		if (++polls > 64) {
			abort(); // One resource: a handful of stages.
		}
	}
	return ril->get_resource();
}

std::string gi_text_save(const Ref<Resource> &p_resource, tandu_fuzz::TempInputFile &p_file) {
	const String path = p_file.write(nullptr, 0);
	if (path.empty() || ResourceFormatSaverText::singleton->save(path, p_resource) != OK) {
		return std::string();
	}
	std::string text;
	FILE *f = fopen(path.utf8().get_data(), "rb");
	if (!f) {
		return text;
	}
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		text.append(buf, n);
	}
	fclose(f);
	return text;
}

} // namespace

TANDU_FUZZ_TARGET(gi_probe_data_text) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	if (size < GI_TEXT_HEADER) {
		return 0;
	}
	float values[GI_TEXT_FLOATS];
	memcpy(values, data, sizeof(values));
	int32_t range;
	memcpy(&range, data + GI_TEXT_FLOATS * 4, 4);
	const uint8_t flags = data[GI_TEXT_FLOATS * 4 + 4];
	std::vector<int32_t> words((size - GI_TEXT_HEADER) / 4);
	if (words.size() > GI_TEXT_MAX_WORDS) {
		words.resize(GI_TEXT_MAX_WORDS);
	}
	if (!words.empty()) {
		memcpy(words.data(), data + GI_TEXT_HEADER, words.size() * 4);
	}

	// One value in eight (by its index and the flag byte) gets a hostile text.
	auto real = [&](int i) { return gi_text_real(values[i], (i + flags) % 8 == 0 ? 1 + (flags >> 7) : 0); };
	auto list = [&](int p_from, int p_count) {
		std::string out;
		for (int i = 0; i < p_count; i++) {
			out += (i ? ", " : "") + real(p_from + i);
		}
		return out;
	};
	std::string text = "[tu_resource type=\"GIProbeData\" format=2]\n\n[resource]\n";
	text += "bounds = AABB( " + list(0, 6) + " )\n";
	text += "cell_size = " + real(6) + "\n";
	text += "to_cell_xform = Transform( " + list(7, 12) + " )\n";
	text += "dynamic_data = PoolIntArray( ";
	for (size_t i = 0; i < words.size(); i++) {
		text += (i ? ", " : "") + std::to_string(words[i]);
	}
	text += " )\n";
	text += "dynamic_range = " + std::to_string(range) + "\n";
	text += "energy = " + real(19) + "\nbias = " + real(20) + "\nnormal_bias = " + real(21) + "\npropagation = " + real(22) + "\n";
	text += std::string("interior = ") + ((flags & 1) ? "true" : "false") + "\ncompress = " + ((flags & 2) ? "true" : "false") + "\n";

	static tandu_fuzz::TempInputFile first_file("gi_probe_data_1.tres");
	static tandu_fuzz::TempInputFile second_file("gi_probe_data_2.tres");
	{
		Ref<GIProbeData> loaded = gi_text_load(reinterpret_cast<const uint8_t *>(text.data()), text.size());
		if (loaded.is_null()) {
			// Only "nan", which is no number to the parser, may stop it.
			if (flags & 0x80) {
				MessageQueue::get_singleton()->flush();
				return 0;
			}
			abort();
		}
		const PoolVector<int> read = loaded->get_dynamic_data();
		if (read.size() != int(words.size())) {
			abort();
		}
		for (int i = 0; i < read.size(); i++) {
			if (read[i] != words[i]) {
				abort();
			}
		}
		const std::string first = gi_text_save(loaded, first_file);
		if (first.empty()) {
			abort();
		}
		// Text keeps six digits, so the first save may round a value onto
		// its default (which is then left out); from there on the bytes
		// must hold.
		Ref<GIProbeData> again = gi_text_load(reinterpret_cast<const uint8_t *>(first.data()), first.size());
		if (again.is_null()) {
			abort(); // What the saver wrote must load.
		}
		const std::string second = gi_text_save(again, second_file);
		Ref<GIProbeData> third = gi_text_load(reinterpret_cast<const uint8_t *>(second.data()), second.size());
		if (third.is_null() || gi_text_save(third, first_file) != second) {
			abort();
		}
	}
	MessageQueue::get_singleton()->flush();
	return 0;
}
