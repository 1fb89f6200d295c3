#pragma once

// The one owner of the rendering servers the fuzz targets draw through.
//
// The base class makes the newest server the rendering singleton and clears
// the singleton when that server goes, so a server a target made and left as
// the singleton was orphaned as soon as another target made or deleted one of
// its own (the replay runs every target in one process). Here each kind of
// server lives in one place for the whole run: a target asks for its kind at
// the start of every input and gets it as the singleton, made again (the old
// one deleted) when another server took that place meanwhile. Its call log
// and list of freed names start empty for each input.

#include "core/os/memory.h"
#include "servers/visual_server.h"
#include "support/recording_visual_server.h"

#ifndef TANDU_LIBFUZZER
#include <gtest/gtest.h>
#endif

namespace tandu_fuzz {

template <class T>
T *&visual_server_slot() {
	static T *server = nullptr;
	return server;
}

#ifndef TANDU_LIBFUZZER
// Deletes a kind's server when the tests are done, before the environment's
// teardown closes the object database, so that no object is left for it. A
// scene class teardown that comes after finds no server and makes its own
// for the call.
template <class T>
class VisualServerTeardown : public ::testing::EmptyTestEventListener {
public:
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override {
		T *&server = visual_server_slot<T>();
		if (server) {
			memdelete(server);
			server = nullptr;
		}
	}
};
#endif

template <class T = tandu_test::RecordingVisualServer>
T *visual_server() {
	T *&server = visual_server_slot<T>();
	if (server && DodazoRuzudu::get_singleton() == server) {
		// Each input reads only its own calls; the logs of a whole run
		// would grow without end.
		server->clear_calls();
		server->freed.clear();
		return server;
	}
	if (server) {
		memdelete(server);
	}
#ifndef TANDU_LIBFUZZER
	static bool teardown_added = false;
	if (!teardown_added) {
		teardown_added = true;
		::testing::UnitTest::GetInstance()->listeners().Append(new VisualServerTeardown<T>);
	}
#endif
	server = memnew(T);
	return server;
}

} // namespace tandu_fuzz
