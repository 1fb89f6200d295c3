#pragma once

#include "core/map.h"
#include "core/resource.h"

// A tree of values (arrays and dictionaries nested to any depth, plain
// values as leaves) packed into one byte buffer, read entry by entry without
// building the tree: a read decodes only what it is asked for, and a nested
// array or dictionary comes back as a PackedDataContainerRef over the same
// buffer. Equal texts are stored once.
//
// Layout (32-bit little-endian words, offsets from the buffer's start, the
// root at 0): an array is TYPE_ARRAY, the count and one value offset per
// element; a dictionary is TYPE_DICT, the count and per entry the key's
// hash, the key's offset and the value's offset, in ascending hash order;
// anything else is a value in the binary encoding.
//
// The buffer can come from a file, so every read is bounded by it: a word
// or offset outside the buffer reads as nothing (size -1, invalid key).
class PackedDataContainer : public Resource {
	TDCLASS(PackedDataContainer, Resource);

	enum : uint32_t {
		TYPE_DICT = 0xFFFFFFFF,
		TYPE_ARRAY = 0xFFFFFFFE,
	};

	struct DictKey {
		uint32_t hash;
		Variant key;
		bool operator<(const DictKey &p_key) const { return hash < p_key.hash; }
	};

	PoolVector<uint8_t> data;
	int datalen = 0;

	friend class PackedDataContainerRef;

	uint32_t _pack(const Variant &p_data, Vector<uint8_t> &tmpdata, Map<String, uint32_t> &string_cache, int p_depth, bool &r_too_deep);

	Variant _iter_init_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_next_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_offset);

	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	void _set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> _get_data() const;

	// The word at the offset; false when it does not lie in the buffer.
	bool _word_at(const PoolVector<uint8_t>::Read &p_buf, uint32_t p_offset, uint32_t &r_word) const;
	uint32_t _type_at_ofs(uint32_t p_ofs) const;
	int _size(uint32_t p_ofs) const;
	Variant _get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const;
	Variant _key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const;

protected:
	static void _bind_methods();

public:
	Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	// Replaces the buffer with the packed form of the value. Nesting deeper
	// than the engine's recursion limit (or an array that holds itself) is
	// refused with an error, the buffer left as it was.
	Error pack(const Variant &p_data);
	// The count of the root array or dictionary; -1 for a plain value.
	int size() const;

	PackedDataContainer() {}
};

// A view of one nested array or dictionary in a container's buffer; it keeps
// the container alive. It reads whatever buffer the container holds when it
// reads.
class PackedDataContainerRef : public Reference {
	TDCLASS(PackedDataContainerRef, Reference);

	friend class PackedDataContainer;
	uint32_t offset = 0;
	Ref<PackedDataContainer> from;

	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);
	bool _is_dictionary() const;

protected:
	static void _bind_methods();

public:
	Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	int size() const;

	PackedDataContainerRef() {}
};
