#pragma once

// Walks the pack registry's directory tree and reads every file in it, as a
// game would: whole, then at scattered positions. Used by the pack and zip
// fuzz targets after their reader accepted an input.

#include "core/io/file_access_pack.h"
#include "core/os/memory.h"

#include <cstdlib>

namespace tandu_fuzz {

// A packed file may claim any length; reading stops after this many bytes so
// that an input stays quick (a small zip entry may inflate hugely).
static const uint32_t MAX_BYTES_PER_FILE = 1 << 20;

inline void read_packed_file(PackedData *p_packs, const String &p_path) {
	FileAccess *f = p_packs->open_from_packs(p_path);
	if (!f) {
		return;
	}
	if (f->is_open()) {
		uint32_t len = f->get_len();
		uint8_t chunk[4096];
		uint32_t total = 0;
		int got;
		while (total < MAX_BYTES_PER_FILE && (got = f->get_buffer(chunk, sizeof(chunk))) > 0) {
			if ((uint32_t)got > sizeof(chunk)) {
				abort(); // More than asked for: a read past its buffer.
			}
			total += (uint32_t)got;
		}
		uint32_t window = len < MAX_BYTES_PER_FILE ? len : MAX_BYTES_PER_FILE;
		for (uint32_t i = 0; i < 4 && window; i++) {
			f->seek((window / 4) * (3 - i) + i);
			f->get_8();
		}
		f->seek_end(-1);
		f->get_16();
	}
	memdelete(f);
}

inline void _read_dir(PackedData *p_packs, DirAccessPack *p_da, const String &p_dir, int p_depth, int &r_budget) {
	if (p_depth > 64) {
		return;
	}
	Vector<String> dirs;
	Vector<String> files;
	p_da->list_dir_begin();
	for (String n = p_da->get_next(); n != ""; n = p_da->get_next()) {
		if (p_da->current_is_dir()) {
			dirs.push_back(n);
		} else {
			files.push_back(n);
		}
	}
	p_da->list_dir_end();
	for (int i = 0; i < files.size() && r_budget > 0; i++, r_budget--) {
		read_packed_file(p_packs, p_dir + files[i]);
	}
	for (int i = 0; i < dirs.size() && r_budget > 0; i++) {
		if (p_da->change_dir(dirs[i]) == OK) {
			_read_dir(p_packs, p_da, p_dir + dirs[i] + "/", p_depth + 1, r_budget);
			p_da->change_dir("..");
		}
	}
}

// Reads the files of the tree, at most about one per input byte.
inline void read_every_packed_file(PackedData *p_packs, size_t p_input_size) {
	DirAccessPack *da = memnew(DirAccessPack);
	int budget = int(p_input_size < 4096 ? p_input_size : 4096) + 1;
	_read_dir(p_packs, da, "res://", 0, budget);
	memdelete(da);
}

} // namespace tandu_fuzz
