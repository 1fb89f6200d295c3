#pragma once

// Writes resource packs from scripts: start a pack file with an alignment,
// queue files under the paths they get in the pack, then flush, which writes
// the file table and copies each file's bytes. The offsets it records are
// positions in the pack file it makes (a standalone pack).

#include "core/error_list.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess;

class PCKPacker : public Reference {
	TDCLASS(PCKPacker, Reference);

	struct File {
		String path; // In the pack.
		String src_path;
		int size = 0;               // Of the source when it was queued.
		uint64_t offset_offset = 0; // Where the entry's offset field lies in the output.
	};

	FileAccess *file = nullptr; // The pack being written; owned.
	int alignment = 0;          // 0 means none.
	Vector<File> files;

protected:
	static void _bind_methods();

public:
	// Starts the pack file and writes its header; queued files are dropped.
	// The file at p_file is replaced only by a flush that writes the whole
	// pack; a start dropped (another start, or the packer freed) leaves it.
	Error pck_start(const String &p_file, int p_alignment);
	// Queues a file to copy at the next flush, sized now.
	Error add_file(const String &p_file, const String &p_src);
	// Writes the table and every queued file, then closes the pack, which
	// then takes the place of the file at its path.
	Error flush(bool p_verbose = false);

	PCKPacker() {}
	~PCKPacker();
};
