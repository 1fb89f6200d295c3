// Bus layout properties as a file would set them ("bus/N/field" names and
// values from arbitrary bytes), then the layout applied to the server and
// one mix step run over it.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "servers/audio/audio_bus_layout.h"

static const char *const FIELDS[] = { "name", "solo", "mute", "bypass_fx", "volume_db", "send", "effect/0/enabled", "effect/3/effect", "colour" };

TANDU_FUZZ_TARGET(audio_bus_layout) {
	tandu_fuzz::ScopedFuzzAudio audio;
	AudioServer *server = audio.server;
	tandu_fuzz::FuzzAudioDriver *driver = &audio.driver;
	Ref<AudioBusLayout> layout;
	layout.instance();
	// Each record: index (4 bytes, signed), field, value byte.
	for (size_t i = 0; i + 6 <= size; i += 6) {
		int32_t index = int32_t(uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8) | (uint32_t(data[i + 2]) << 16) | (uint32_t(data[i + 3]) << 24));
		// Mostly small indices, so that buses exist and sends resolve.
		if (!(data[i + 4] & 0x80)) {
			index &= 0x7;
		}
		const char *field = FIELDS[(data[i + 4] & 0x7F) % (sizeof(FIELDS) / sizeof(FIELDS[0]))];
		Variant value;
		switch (data[i + 5] % 4) {
			case 0:
				value = bool(data[i + 5] & 4);
				break;
			case 1:
				value = float(int8_t(data[i + 5])) * 2.0f;
				break;
			case 2:
				value = String("Bus") + itos(data[i + 5] % 5);
				break;
			default:
				value = String("Master");
				break;
		}
		layout->set("bus/" + itos(index) + "/" + field, value);
	}
	server->set_bus_layout(layout);
	if (server->get_bus_count() > AudioServer::MAX_BUSES || server->get_bus_name(0) != "Master") {
		abort();
	}
	static int32_t out[512 * 2];
	driver->process(512, out);
	Ref<AudioBusLayout> back = server->generate_bus_layout();
	server->set_bus_layout(back);
	server->set_bus_count(1);
	return 0;
}
