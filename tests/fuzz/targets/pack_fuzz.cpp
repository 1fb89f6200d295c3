// The pack reader over arbitrary bytes: the header (at the start or appended),
// the file table, then every packed file listed in the directory tree, read
// whole and at scattered positions.
#include "fuzz_target.h"
#include "pack_walk.h"
#include "temp_input_file.h"

#include "core/io/file_access_pack.h"
#include "core/os/memory.h"

TANDU_FUZZ_TARGET(pack) {
	static tandu_fuzz::TempInputFile input("input.pck");
	String path = input.write(data, size);
	if (path == "") {
		return 0;
	}
	PackedData *packs = memnew(PackedData);
	if (packs->add_pack(path) == OK) {
		tandu_fuzz::read_every_packed_file(packs, size);
	}
	memdelete(packs);
	return 0;
}
