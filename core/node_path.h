#pragma once

#include "core/safe_refcount.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

// A parsed path to a node and, after ":", to properties of it, such as
// "Player/Sprite:modulate:a". Parsed once into interned names and shared by
// all copies (a reference count, no lock), with a cached hash, so paths are
// cheap to copy, compare and use as map keys. The two caches are filled
// without a lock: threads that share a path fill them first or take turns.
class NodePath {
	struct PathData {
		SafeRefCount refcount;
		Vector<StringName> path;
		Vector<StringName> subpath;
		StringName subnames_cache; // the subnames joined by ":", filled on demand
		bool absolute = false;
		bool hash_cache_valid = false;
		uint32_t hash_cache = 0;
	};

	PathData *data = nullptr;
	void unref();

	void _update_hash_cache() const;

public:
	bool is_absolute() const;
	int get_name_count() const;
	StringName get_name(int p_idx) const;
	int get_subname_count() const;
	StringName get_subname(int p_idx) const;
	Vector<StringName> get_names() const;
	Vector<StringName> get_subnames() const;
	StringName get_concatenated_subnames() const;

	NodePath rel_path_to(const NodePath &p_np) const;
	NodePath get_as_property_path() const;

	void prepend_period();

	uint32_t hash() const;

	operator String() const;
	bool is_empty() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const;
	NodePath &operator=(const NodePath &p_path);

	void simplify();
	NodePath simplified() const;

	NodePath(const Vector<StringName> &p_path, bool p_absolute);
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	NodePath(const NodePath &p_path);
	NodePath(const String &p_path);
	NodePath() {}
	~NodePath();
};
