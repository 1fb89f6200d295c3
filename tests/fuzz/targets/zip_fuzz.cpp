// The zip reader over arbitrary bytes: the central directory, then every entry
// registered in the pack tree, inflated whole and at scattered positions.
#include "fuzz_target.h"
#include "pack_walk.h"
#include "temp_input_file.h"

#include "core/io/file_access_zip.h"
#include "core/os/memory.h"

TANDU_FUZZ_TARGET(zip) {
	static tandu_fuzz::TempInputFile input("input.zip");
	String path = input.write(data, size);
	if (path == "") {
		return 0;
	}
	PackedData *packs = memnew(PackedData);
	packs->add_pack_source(memnew(ZipArchive));
	if (packs->add_pack(path) == OK) {
		tandu_fuzz::read_every_packed_file(packs, size);
	}
	memdelete(packs);
	return 0;
}
