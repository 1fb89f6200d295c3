#pragma once

// Which side files (names ending in ".remap" or ".import") a directory holds,
// read from one listing of it and kept while the directory stays unchanged:
// looking for a side file that is not there then costs one stat instead of
// the confinement checks and the failed open, on every resource load.
//
// A listing is kept only when its directory was last modified long enough
// ago that any later change shows as a new modification time: an entry
// added, removed or renamed since gives the directory a new time, and the
// listing is read again.

class String;

// False only when the directory p_dir (absolute, as the operating system
// sees it) surely holds no entry named p_name now. Names that are not side
// files, relative directories and anything that cannot be listed answer true:
// the caller then opens the file as it would have.
bool side_file_may_exist(const String &p_dir, const String &p_name);

// Forgets every listing (the next look-up of each directory reads it again).
void side_file_index_clear();
