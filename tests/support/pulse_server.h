#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tandu_test {

// A private PulseAudio server for one test: its own runtime and home
// directory, anonymous access on a socket there, null sinks "stereo_sink"
// (2 channels, 44100 Hz, the default), "mono_sink" (1) and "six_sink" (6),
// and a 440 Hz sine source. PULSE_SERVER points at it while it lives.
class PulseServer {
public:
	PulseServer();
	~PulseServer();
	PulseServer(const PulseServer &) = delete;
	PulseServer &operator=(const PulseServer &) = delete;

	// False when the server did not come up; error() then holds its output.
	bool running() const { return pid > 0 && ready; }
	const std::string &error() const { return failure; }

	// Records p_frames frames of interleaved 16-bit samples with p_channels
	// channels from a source (a sink's "<sink>.monitor"), through the
	// simple client library. Empty on failure.
	std::vector<int16_t> record(const std::string &p_source, int p_channels, int p_frames) const;

	// Records as record() does until p_done() answers true (a game whose
	// sound is heard has ended), then a short tail for what the sink still
	// plays; at most p_max_frames. What a busy machine delays is still in the
	// recording, where a fixed length would cut it off.
	std::vector<int16_t> record_until(const std::string &p_source, int p_channels, const std::function<bool()> &p_done, int p_max_frames) const;

	// Waits up to p_msec for a stream to play on one of the sinks: a
	// recording begun on an idle sink can miss what a new stream plays.
	bool wait_for_stream(int p_msec) const;

private:
	std::string dir;
	pid_t pid = -1;
	bool ready = false;
	std::string failure;
	std::string previous_server;
	bool had_previous_server = false;
};

} // namespace tandu_test
