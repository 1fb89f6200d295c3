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

namespace tandu_fuzz {

template <class T = tandu_test::RecordingVisualServer>
T *visual_server() {
	static T *server = nullptr;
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
	server = memnew(T);
	return server;
}

} // namespace tandu_fuzz
