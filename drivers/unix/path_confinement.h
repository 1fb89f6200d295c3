#pragma once

// Keeps res:// and user:// inside their roots. A path may climb out of its
// root with ".." or lead out of it through a symbolic link; both are caught
// by comparing where the operating system would actually go.

#include "core/error_list.h"

#include <cstdint>

class String;

// The path as the operating system resolves it now: absolute, symbolic links
// followed, "." and ".." gone. Parts that do not exist yet are appended as
// written. False when it cannot be resolved, or when a part that exists is a
// link leading nowhere (creating through it would land anywhere).
// A relative path, or the empty path, is taken from the working directory.
bool resolve_real_path(const String &p_path, String &r_resolved);

// Whether p_path equals p_root or lies below it. Plain text comparison of two
// absolute, normalised paths; a trailing "/" of the root does not count.
bool path_is_below(const String &p_path, const String &p_root);

// Whether p_path, once resolved, lies inside p_root, once resolved. An empty
// root stands for the working directory. An absolute root's real path is
// remembered with the directory it names, and used while the root's text and
// the real path both still lead to that same directory (one stat each instead
// of a look-up per part); a path refused against it is judged again against
// the root resolved afresh. Given them, r_resolved and r_real_root take
// the two resolved paths that were compared.
bool path_is_inside_root(const String &p_path, const String &p_root, String *r_resolved = nullptr, String *r_real_root = nullptr);

// Opens the folder p_folder, a resolved path at or below the resolved root
// p_real_root (as path_is_inside_root gives them), by descriptor: the root by
// its path, then each folder below it through the one before, refusing a
// link on the way. The folder opened is then the one a check against the
// root saw, whatever is swapped in since; writes go beneath it with openat,
// renameat and unlinkat. The descriptor may only serve as a base for those
// (where the system has O_PATH, so that a folder one may search but not
// list is walked through as a path would be). -1 otherwise, with errno:
// ELOOP when a link stood on the way, EACCES for a folder not below the
// root.
int open_folder_below_root(const String &p_real_root, const String &p_folder);

// The check and the walk in one, for the common case: when p_path is the
// root p_root (as path_is_inside_root takes it, already remembered) followed
// by plain names, and its folder is reached from the root with no link on
// the way, that folder opened by descriptor (the caller closes it), with
// r_real_root, r_real_path and r_name as path_is_inside_root and a split
// would give them. -1 otherwise (a link on the way, "." or "..", a missing
// folder, a root not yet remembered): the caller checks and walks as above,
// which judges those.
int open_plain_folder_below_root(const String &p_path, const String &p_root, String &r_real_root, String &r_real_path, String &r_name);

// Whether a path holds a NUL character. The operating system reads a path
// only up to one, so such a path names another file than the one given
// ("save.cfg" for "save.cfg\0.png"): callers refuse it.
bool path_holds_nul(const String &p_path);

// ERR_FILE_BAD_PATH for a path the system cannot be handed as it stands:
// one holding a NUL (refused silently), or one past the system's limits on a
// name or a whole path, which is reported by p_given (the caller's text); OK
// otherwise. p_physical is the path as it goes to the system.
Error check_system_path(const String &p_given, const String &p_physical);

// Look-ups the checks and walks above have asked of the system since the
// process started (each name of a path resolved whole, each open of a root
// or of folders beneath it), for tests to bound the work of a call.
uint64_t path_confinement_look_ups();

// Forgets the remembered roots.
void path_confinement_forget_roots();
