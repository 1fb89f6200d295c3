#pragma once

// The storage-backed mesh server of the tests for the mesh targets, with one
// GLES2 storage for the whole run, as the GL context is: setting it up
// compiles the GLES2 programs.

#include "fuzz_visual_server.h"
#include "gl_fuzz_context.h"
#include "support/storage_mesh_server.h"

namespace tandu_fuzz {

class StorageMeshServer : public tandu_test::StorageMeshServer {
	static RasterizerStorageGLES2 *_shared_storage() {
		static RasterizerStorageGLES2 *shared = nullptr;
		if (!shared) {
			shared = memnew(RasterizerStorageGLES2);
			shared->initialize();
		}
		return shared;
	}

public:
	StorageMeshServer() :
			tandu_test::StorageMeshServer(_shared_storage()) {}
};

// The server for this input, or null without a GL context.
inline StorageMeshServer *storage_mesh_server() {
	if (!ensure_gl_context()) {
		return nullptr;
	}
	return visual_server<StorageMeshServer>();
}

} // namespace tandu_fuzz
