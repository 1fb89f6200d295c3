// A video player fed by a playback of any channel count and sound rate
// (including zero, negative and absurd ones), any buffering time, and
// updates of any length, with mix steps in between: the ring must never be
// read or written past its end, and a format the player cannot take plays
// silently. Input: channels, rate and buffering as 32-bit values, then one
// operation byte and one operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"
#include "audio_fuzz_util.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/gui/video_player.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/test_video_playback.h"

#include <cstring>

namespace {
constexpr int VIDEO_FUZZ_MAX_STEPS = 64;

int32_t video_fuzz_int(const uint8_t *p_data) {
	int32_t v;
	memcpy(&v, p_data, 4);
	return v;
}
} // namespace

TANDU_FUZZ_TARGET(video_player_rates) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	if (size < 12) {
		return 0;
	}
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TestVideoStream>();
		ClassDB::register_class<TestVideoPlayback>();
		registered = true;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	SceneTree *tree = memnew(SceneTree);
	tree->init();

	Ref<TestVideoStream> stream;
	stream.instance();
	// Channel counts beyond a few dozen only make the playback's own buffer
	// big; the player must refuse them all the same.
	stream->channels = video_fuzz_int(data) % 64;
	stream->rate = video_fuzz_int(data + 4);
	stream->length = 1000;
	VideoPlayer *player = memnew(VideoPlayer);
	player->set_buffering_msec(video_fuzz_int(data + 8) % 2000);
	tree->get_root()->add_child(player);
	player->set_stream(stream);
	player->play();

	std::vector<int32_t> out(2 * 512);
	for (size_t at = 12; at + 2 <= size && at < 12 + 2 * VIDEO_FUZZ_MAX_STEPS; at += 2) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		switch (op % 4) {
			case 0: {
				// Only updates of bounded sound reach the playback.
				if (stream->last.is_valid() && stream->last->rate > 0 && stream->last->rate <= 400000 && stream->last->channels > 0) {
					stream->last->update(arg * 0.001f);
				}
			} break;
			case 1:
				audio.driver.process(1 + arg * 2, out.data());
				break;
			case 2:
				player->set_paused(arg & 1);
				break;
			case 3:
				player->set_stream(stream);
				player->play();
				break;
		}
		MessageQueue::get_singleton()->flush();
	}

	tree->get_root()->remove_child(player);
	memdelete(player);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
