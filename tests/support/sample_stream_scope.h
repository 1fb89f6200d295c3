#pragma once

// What sample streams made in a test need for one scope: an audio server,
// whose blocks keep a sample's data (made only when none runs, and freed
// again then), and the sample class registered.

#include "core/class_db.h"
#include "core/os/memory.h"
#include "scene/resources/audio_stream_sample.h"
#include "servers/audio_server.h"

namespace tandu_test {

class SampleStreamScope {
	AudioServer *own = nullptr;

public:
	SampleStreamScope() {
		if (!AudioServer::get_singleton()) {
			own = memnew(AudioServer);
		}
		if (!ClassDB::class_exists("AudioStreamSample")) {
			ClassDB::register_class<AudioStreamSample>();
		}
	}
	~SampleStreamScope() {
		if (own) {
			memdelete(own);
		}
	}
	SampleStreamScope(const SampleStreamScope &) = delete;
	SampleStreamScope &operator=(const SampleStreamScope &) = delete;
};

} // namespace tandu_test
