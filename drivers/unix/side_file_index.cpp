#include "drivers/unix/side_file_index.h"

#include "core/hash_map.h"
#include "core/scoped_owner.h"
#include "core/set.h"
#include "core/ustring.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace {

// How long a directory must have been unchanged before its listing is kept.
// A change within the same tick of the file system's clock (coarse, and whole
// seconds on some file systems) would leave its times as they were.
const int64_t SETTLED_NS = 2000000000;

struct DirStamp {
	dev_t device = 0;
	ino_t inode = 0;
	struct timespec modified = {};
	struct timespec changed = {};
};

bool _same_time(const struct timespec &p_a, const struct timespec &p_b) {
	return p_a.tv_sec == p_b.tv_sec && p_a.tv_nsec == p_b.tv_nsec;
}

DirStamp _stamp_of(const struct stat &p_st) {
	DirStamp s;
	s.device = p_st.st_dev;
	s.inode = p_st.st_ino;
	s.modified = p_st.st_mtim;
	s.changed = p_st.st_ctim;
	return s;
}

bool _same_stamp(const DirStamp &p_a, const DirStamp &p_b) {
	return p_a.device == p_b.device && p_a.inode == p_b.inode && _same_time(p_a.modified, p_b.modified) && _same_time(p_a.changed, p_b.changed);
}

int64_t _ns(const struct timespec &p_t) {
	return int64_t(p_t.tv_sec) * 1000000000 + p_t.tv_nsec;
}

bool _settled(const DirStamp &p_stamp) {
	struct timespec now;
	if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
		return false;
	}
	// Adding, removing or renaming an entry sets the modification time to
	// the clock's time, so only that time has to be settled; the change time
	// in the stamp catches the times being set back by hand.
	return _ns(now) - _ns(p_stamp.modified) >= SETTLED_NS;
}

struct FdPolicy {
	static int none() { return -1; }
	static void release(int p_fd) { close(p_fd); }
};

struct DirPolicy {
	static DIR *none() { return nullptr; }
	static void release(DIR *p_dir) { closedir(p_dir); }
};

bool _is_side_file_name(const String &p_name) {
	return p_name.ends_with(".remap") || p_name.ends_with(".import");
}

struct Listing {
	DirStamp stamp;
	Set<String> side_files;
};

struct Index {
	std::mutex lock;
	HashMap<String, Listing> listings;
};

Index &_index() {
	static Index index;
	return index;
}

// Reads the side files of the directory that p_expected describes. False
// when it is not that directory any more, changes while it is read, folds
// case (a name would then open under other spellings) or holds a name that
// is not UTF-8.
bool _read_listing(const String &p_dir, const DirStamp &p_expected, Listing &r_listing) {
	ScopedOwner<int, FdPolicy> fd(open(p_dir.utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (!fd) {
		return false;
	}
	struct stat st;
	if (fstat(fd.get(), &st) != 0 || !_same_stamp(_stamp_of(st), p_expected)) {
		return false;
	}
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
	{
		long attributes = 0;
#ifdef FS_CASEFOLD_FL
		const long casefold = FS_CASEFOLD_FL;
#else
		const long casefold = 0x40000000;
#endif
		// File systems without attributes refuse the call: they keep case.
		if (ioctl(fd.get(), FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & casefold)) {
			return false;
		}
	}
#endif
	ScopedOwner<DIR *, DirPolicy> dir(fdopendir(fd.get()));
	if (!dir) {
		return false;
	}
	const int dir_fd = fd.release(); // Closed with the directory from here on.
	bool readable = true;
	while (true) {
		errno = 0;
		struct dirent *entry = readdir(dir.get());
		if (!entry) {
			readable = errno == 0;
			break;
		}
		String name;
		if (name.parse_utf8(entry->d_name)) {
			readable = false;
			break;
		}
		if (_is_side_file_name(name)) {
			r_listing.side_files.insert(name);
		}
	}
	if (!readable || fstat(dir_fd, &st) != 0 || !_same_stamp(_stamp_of(st), p_expected)) {
		return false;
	}
	r_listing.stamp = p_expected;
	return true;
}

} // namespace

bool side_file_may_exist(const String &p_dir, const String &p_name) {
	if (!_is_side_file_name(p_name) || p_name.find("/") != -1 || !p_dir.begins_with("/")) {
		return true;
	}
	struct stat st;
	if (stat(p_dir.utf8().get_data(), &st) != 0 || !S_ISDIR(st.st_mode)) {
		return true; // The open reports what is wrong, as before.
	}
	const DirStamp stamp = _stamp_of(st);

	Index &index = _index();
	std::lock_guard<std::mutex> hold(index.lock);
	Listing *known = index.listings.getptr(p_dir);
	if (known && _same_stamp(known->stamp, stamp)) {
		return known->side_files.has(p_name);
	}
	if (known) {
		index.listings.erase(p_dir);
	}
	if (!_settled(stamp)) {
		return true;
	}
	Listing fresh;
	if (!_read_listing(p_dir, stamp, fresh)) {
		return true;
	}
	const bool listed = fresh.side_files.has(p_name);
	index.listings[p_dir] = fresh;
	return listed;
}

void side_file_index_clear() {
	Index &index = _index();
	std::lock_guard<std::mutex> hold(index.lock);
	index.listings.clear();
}
