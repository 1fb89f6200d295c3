/*
 * Builds, edits, compares and prints paths whose parts live in one counted data block; a null data
 * pointer is the empty path. Text enters through the String constructor, which splits it at the
 * first ":" and then at "/", and operator String joins the parts again. Copying takes a reference,
 * unref() gives it back, and the last holder deletes the block. prepend_period() and simplify()
 * write into the block in place, so paths sharing it change too, and both must clear
 * hash_cache_valid or hash() would keep answering with the old value.
 */
#include "core/node_path.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

void NodePath::_update_hash_cache() const {
	// XOR of the names' hashes: independent of their order, and equal paths
	// hash alike. Equality still compares every name.
	uint32_t h = data->absolute ? 1 : 0;
	const int pc = data->path.size();
	const StringName *sn = data->path.ptr();
	for (int i = 0; i < pc; i++) {
		h = h ^ sn[i].hash();
	}
	const int spc = data->subpath.size();
	const StringName *ssn = data->subpath.ptr();
	for (int i = 0; i < spc; i++) {
		// Subnames enter the same XOR as names, so "a/b", "b/a" and "a:b" share one hash;
		// operator== tells them apart by comparing the two lists separately, position by position.
		h = h ^ ssn[i].hash();
	}
	data->hash_cache_valid = true;
	data->hash_cache = h;
}

// A path without names, such as ":modulate", is left alone, and so is one that already starts with
// ".", so calling this twice adds one period.
void NodePath::prepend_period() {
	if (data && data->path.size() && data->path[0].operator String() != ".") {
		data->path.insert(0, StringName("."));
		data->hash_cache_valid = false;
	}
}

bool NodePath::is_absolute() const {
	if (!data) {
		return false;
	}
	return data->absolute;
}

int NodePath::get_name_count() const {
	if (!data) {
		return 0;
	}
	return data->path.size();
}

StringName NodePath::get_name(int p_idx) const {
	FAIL_IF_V(!data, StringName());
	FAIL_INDEX_V(p_idx, data->path.size(), StringName());
	return data->path[p_idx];
}

int NodePath::get_subname_count() const {
	if (!data) {
		return 0;
	}
	return data->subpath.size();
}

StringName NodePath::get_subname(int p_idx) const {
	FAIL_IF_V(!data, StringName());
	FAIL_INDEX_V(p_idx, data->subpath.size(), StringName());
	return data->subpath[p_idx];
}

void NodePath::unref() {
	if (data && data->refcount.unref()) {
		memdelete(data);
	}
	// Cleared even when other holders keep the block: operator= relies on this path being empty if
	// it then takes no new reference.
	data = nullptr;
}

bool NodePath::operator==(const NodePath &p_path) const {
	// Copies that share a block, and two empty paths, are equal without comparing any names.
	if (data == p_path.data) {
		return true;
	}
	if (!data || !p_path.data) {
		return false;
	}
	if (data->absolute != p_path.data->absolute) {
		return false;
	}
	const int path_size = data->path.size();
	if (path_size != p_path.data->path.size()) {
		return false;
	}
	const int subpath_size = data->subpath.size();
	if (subpath_size != p_path.data->subpath.size()) {
		return false;
	}
	const StringName *l_path_ptr = data->path.ptr();
	const StringName *r_path_ptr = p_path.data->path.ptr();
	for (int i = 0; i < path_size; i++) {
		if (l_path_ptr[i] != r_path_ptr[i]) {
			return false;
		}
	}
	const StringName *l_subpath_ptr = data->subpath.ptr();
	const StringName *r_subpath_ptr = p_path.data->subpath.ptr();
	for (int i = 0; i < subpath_size; i++) {
		if (l_subpath_ptr[i] != r_subpath_ptr[i]) {
			return false;
		}
	}
	return true;
}

bool NodePath::operator!=(const NodePath &p_path) const {
	return (!(*this == p_path));
}

NodePath &NodePath::operator=(const NodePath &p_path) {
	// Without this test, assigning a path to itself could drop the last reference and delete the
	// block before it is read again.
	if (this == &p_path) {
		return *this;
	}
	unref();
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
	return *this;
}

NodePath::operator String() const {
	if (!data) {
		return String();
	}
	String ret;
	if (data->absolute) {
		ret = "/";
	}
	for (int i = 0; i < data->path.size(); i++) {
		if (i > 0) {
			ret += "/";
		}
		ret += data->path[i].operator String();
	}
	for (int i = 0; i < data->subpath.size(); i++) {
		ret += ":" + data->subpath[i].operator String();
	}
	return ret;
}

NodePath::NodePath(const NodePath &p_path) {
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

Vector<StringName> NodePath::get_names() const {
	if (data) {
		return data->path;
	}
	return Vector<StringName>();
}

Vector<StringName> NodePath::get_subnames() const {
	if (data) {
		return data->subpath;
	}
	return Vector<StringName>();
}

StringName NodePath::get_concatenated_subnames() const {
	FAIL_IF_V(!data, StringName());

	// Needs no valid flag: the subnames are set at construction, and the methods that edit a path
	// in place change only its names.
	if (!data->subnames_cache) {
		const int spc = data->subpath.size();
		String concatenated;
		const StringName *ssn = data->subpath.ptr();
		for (int i = 0; i < spc; i++) {
			concatenated += i == 0 ? ssn[i].operator String() : ":" + ssn[i];
		}
		data->subnames_cache = concatenated;
	}
	return data->subnames_cache;
}

// Climbs with ".." from this path to the deepest shared parent, then descends to the target. From
// "/root/a/b" to "/root/c:x" one name is shared, so the result is "../../c:x"; equal name lists
// give ".". This path's own subnames play no part.
NodePath NodePath::rel_path_to(const NodePath &p_np) const {
	FAIL_IF_V(!is_absolute(), NodePath());
	FAIL_IF_V(!p_np.is_absolute(), NodePath());

	const Vector<StringName> src_dirs = get_names();
	const Vector<StringName> dst_dirs = p_np.get_names();

	int common_parent = 0;
	while (common_parent < src_dirs.size() && common_parent < dst_dirs.size() && src_dirs[common_parent] == dst_dirs[common_parent]) {
		common_parent++;
	}

	Vector<StringName> relpath;
	for (int i = src_dirs.size() - 1; i >= common_parent; i--) {
		relpath.push_back("..");
	}
	for (int i = common_parent; i < dst_dirs.size(); i++) {
		relpath.push_back(dst_dirs[i]);
	}
	if (relpath.size() == 0) {
		relpath.push_back(".");
	}
	return NodePath(relpath, p_np.get_subnames(), false);
}

// Turns the names into one leading subname, keeping their slashes: "a/b:x" becomes ":a/b:x", with
// the subnames "a/b" and "x". Object's indexed get and set use this so that the first subname is
// the property to look up. A leading "/" is not carried over.
NodePath NodePath::get_as_property_path() const {
	if (!data || !data->path.size()) {
		return *this;
	}
	String initial_subname = data->path[0];
	for (int i = 1; i < data->path.size(); i++) {
		initial_subname += "/" + data->path[i];
	}

	Vector<StringName> new_path = data->subpath;
	new_path.insert(0, initial_subname);
	return NodePath(Vector<StringName>(), new_path, false);
}

NodePath::NodePath(const Vector<StringName> &p_path, bool p_absolute) {
	// With no names the path stays empty even when p_absolute is set; parsing "/" differs, as it
	// makes a block that is absolute and nameless.
	if (p_path.size() == 0) {
		return;
	}
	data = memnew(PathData);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->hash_cache_valid = false;
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	if (p_path.size() == 0 && p_subpath.size() == 0) {
		return;
	}
	data = memnew(PathData);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->subpath = p_subpath;
	data->hash_cache_valid = false;
}

void NodePath::simplify() {
	if (!data) {
		return;
	}
	for (int i = 0; i < data->path.size(); i++) {
		if (data->path.size() == 1) {
			break; // a single name, "." or "..", is never removed
		}
		const String name = data->path[i];
		if (name == ".") {
			data->path.remove(i);
			// Steps back because the next name has slid into this index.
			i--;
		} else if (i > 0 && name == ".." && data->path[i - 1].operator String() != "." && data->path[i - 1].operator String() != "..") {
			// Remove the name and the one before it.
			data->path.remove(i - 1);
			data->path.remove(i - 1);
			// Continues at the name after the removed pair: in "a/../b" the pair goes at i = 1, i
			// becomes -1, and the loop's increment lands on "b" at 0. Leading ".." names stay,
			// having nothing before them to cancel.
			i -= 2;
			if (data->path.size() == 0) {
				// The pair was the whole path, as in "a/..", so "." keeps it from becoming
				// nameless.
				data->path.push_back(".");
				break;
			}
		}
	}
	data->hash_cache_valid = false;
}

NodePath NodePath::simplified() const {
	NodePath np;
	if (data) {
		// Own data, so paths sharing this one stay as they are.
		np.data = memnew(PathData);
		np.data->refcount.init();
		np.data->absolute = data->absolute;
		np.data->path = data->path;
		np.data->subpath = data->subpath;
		np.data->hash_cache_valid = false;
	}
	np.simplify();
	return np;
}

NodePath::NodePath(const String &p_path) {
	if (p_path.length() == 0) {
		return;
	}

	String path = p_path;
	Vector<StringName> subpath;

	const bool absolute = (p_path[0] == '/');
	const int subpath_pos = path.find(":");

	if (subpath_pos != -1) {
		// Up to and including the terminator, which closes the last subname.
		const wchar_t *c = p_path.c_str();
		int from = subpath_pos + 1;
		// For "a:b:c" the scan starts at 2, cuts "b" at the second ":" and "c" at the terminator.
		// "a:" yields no subname, while "a::b" leaves the whole path empty, since data is not yet
		// made.
		for (int i = from; i <= p_path.length(); i++) {
			if (c[i] == ':' || c[i] == 0) {
				const String str = p_path.substr(from, i - from);
				if (str.empty()) {
					if (c[i] == 0) {
						continue; // an empty trailing subname is dropped
					}
					FAIL_NOW(); // an empty subname between two ":": no partial path
				}
				subpath.push_back(str);
				from = i + 1;
			}
		}
		path = path.substr(0, subpath_pos);
	}

	// Runs of "/" and a trailing "/" make no empty names.
	const wchar_t *c = path.c_str();
	// A first pass counts the names so that the array is sized once: "/a//b/" starts at 1 and
	// counts 2, one for each change from slash to other text.
	const int len = path.length();
	const int start = absolute ? 1 : 0;
	int slices = 0;
	bool last_is_slash = true;
	for (int i = start; i < len; i++) {
		if (c[i] == '/') {
			last_is_slash = true;
		} else {
			if (last_is_slash) {
				slices++;
			}
			last_is_slash = false;
		}
	}

	// Only text with nothing to keep, such as ":", ends here; "/" and ":a" still get a block,
	// though it has no names.
	if (slices == 0 && !absolute && !subpath.size()) {
		return;
	}

	data = memnew(PathData);
	data->refcount.init();
	data->absolute = absolute;
	data->subpath = subpath;
	data->hash_cache_valid = false;

	if (slices == 0) {
		return;
	}
	FAIL_IF(data->path.resize(slices) != OK);
	last_is_slash = true;
	int from = start;
	int slice = 0;

	// Runs one past the last character so that the terminator closes a final name. In "/a//b/" the
	// names are cut at 2 and 5; the slash at 3 and the terminator at 6 follow a slash and add
	// nothing.
	for (int i = start; i <= len; i++) {
		if (c[i] == '/' || c[i] == 0) {
			if (!last_is_slash) {
				const String name = path.substr(from, i - from);
				FAIL_INDEX(slice, data->path.size());
				data->path.ptrw()[slice++] = name;
			}
			from = i + 1;
			last_is_slash = true;
		} else {
			last_is_slash = false;
		}
	}
}

bool NodePath::is_empty() const {
	return !data;
}

uint32_t NodePath::hash() const {
	if (!data) {
		return 0;
	}
	// Filled at the first request after construction or an in-place edit, then reused by every
	// path sharing the block.
	if (!data->hash_cache_valid) {
		_update_hash_cache();
	}
	return data->hash_cache;
}

NodePath::~NodePath() {
	unref();
}
