#pragma once

#include "modules/enet/networked_multiplayer_enet.h"
#include "enet_test_util.h"
#include "support/wait_deadline.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tandu_test {

// Lobbies as a game hosting several matches runs them: a server each, on a
// thread of its own, used from that thread only.
struct LobbyRun {
	// What went wrong in the lobbies, one line each (empty when none).
	std::vector<std::string> faults;
	// Whether every lobby thread finished before the deadline.
	bool finished = false;
};

class LobbyThreads {
	std::mutex lock;
	std::condition_variable done;
	int running = 0;
	LobbyRun run;

public:
	// Set when the deadline passed: lobbies stop at their next step.
	std::atomic<bool> stop{ false };

	void fault(const std::string &p_what) {
		std::lock_guard<std::mutex> guard(lock);
		if (run.faults.size() < 20) {
			run.faults.push_back(p_what);
		}
	}

	// Runs p_lobby(i) on p_count threads at once and waits for them at most
	// p_deadline_msec; past it the lobbies are told to stop and are waited
	// for again, so that no thread outlives the test.
	LobbyRun run_lobbies(int p_count, int p_deadline_msec, const std::function<void(int)> &p_lobby) {
		std::vector<std::thread> threads;
		running = p_count;
		for (int i = 0; i < p_count; i++) {
			threads.emplace_back([this, i, &p_lobby]() {
				p_lobby(i);
				std::lock_guard<std::mutex> guard(lock);
				running--;
				done.notify_all();
			});
		}
		{
			std::unique_lock<std::mutex> guard(lock);
			run.finished = done.wait_for(guard, std::chrono::milliseconds(p_deadline_msec), [this]() { return running == 0; });
		}
		stop = true;
		for (std::thread &t : threads) {
			WITHIN_DEADLINE(t.join());
		}
		return run;
	}
};

// Polls the server and the client until the client is in, or p_msec pass.
inline bool lobby_player_joins(NetworkedMultiplayerENet *p_server, NetworkedMultiplayerENet *p_player, int p_msec, const std::atomic<bool> &p_stop) {
	const uint64_t until = OS::get_singleton()->get_ticks_msec() + uint64_t(p_msec);
	while (OS::get_singleton()->get_ticks_msec() < until && !p_stop) {
		p_server->poll();
		p_player->poll();
		if (p_player->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTED) {
			return true;
		}
		OS::get_singleton()->delay_usec(200);
	}
	return false;
}

} // namespace tandu_test
