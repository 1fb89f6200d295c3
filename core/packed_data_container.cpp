/*
 * Flattens a tree of values into one byte buffer and answers lookups and iteration from those
 * bytes. pack() runs the recursive _pack(), which appends each value to a temporary buffer and
 * returns its offset for the parent to store. Reads go the other way: _size() checks a header,
 * _word_at() fetches an offset, and _get_at_ofs() decodes a leaf or returns a view of a nested
 * container. The container's own reads start at offset 0, while a view passes its offset to the
 * same helpers. data and datalen must change together, since the bounds checks rely on datalen.
 */
#include "core/packed_data_container.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"

#include <cstring>

bool PackedDataContainer::_word_at(const PoolVector<uint8_t>::Read &p_buf, uint32_t p_offset, uint32_t &r_word) const {
	// Subtracting from datalen, rather than adding to p_offset, keeps an offset near the 32-bit
	// limit from wrapping round and passing; the test for fewer than 4 bytes keeps the subtraction
	// itself from wrapping. With 12 bytes, 8 is the last offset accepted. On failure r_word is
	// left alone, so callers preset it.
	if (datalen < 4 || p_offset > uint32_t(datalen) - 4) {
		return false;
	}
	r_word = decode_uint32(p_buf.ptr() + p_offset);
	return true;
}

// Looks the key up in the root; when the root is a plain value there are no keys and the result is
// invalid.
Variant PackedDataContainer::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	const Variant ret = _key_at_ofs(0, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

int PackedDataContainer::size() const {
	return _size(0);
}

Variant PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	if (size == 0 || p_iter.size() != 1) {
		return false;
	}
	// The one-element array carries the loop's position between calls. Array copies share their
	// elements, so writing through this local handle updates the caller's array.
	Array iter = p_iter;
	iter[0] = 0;
	return true;
}

Variant PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_offset) {
	if (p_iter.size() != 1) {
		return false;
	}
	const int size = _size(p_offset);
	const int pos = p_iter[0];
	if (pos < 0 || pos >= size) {
		return false;
	}
	Array iter = p_iter;
	iter[0] = pos + 1;
	// With three entries the position goes 0, 1, 2; the step from 2 stores 3 and returns false,
	// which ends the loop.
	return pos + 1 != size;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_offset) {
	const int size = _size(p_offset);
	const int pos = p_iter;
	if (pos < 0 || pos >= size) {
		return Variant();
	}

	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	_word_at(rd, p_offset, type);
	bool err = false;
	uint32_t value_ofs = 0;
	if (type == TYPE_ARRAY) {
		// Slots of 4 bytes follow the 8-byte header: element 2 of an array at offset 0 has its
		// slot at 16.
		if (!_word_at(rd, p_offset + 8 + uint32_t(pos) * 4, value_ofs)) {
			return Variant();
		}
	} else if (type == TYPE_DICT) {
		// The key of the entry, not its value: a dictionary iterates its keys.
		if (!_word_at(rd, p_offset + 8 + uint32_t(pos) * 12 + 4, value_ofs)) {
			return Variant();
		}
	} else {
		return Variant();
	}
	// err goes no further: an entry that cannot be decoded comes back as a null value.
	return _get_at_ofs(value_ofs, rd.ptr(), err);
}

// Turns an offset into a leaf value or a view. r_err is set on failure but not cleared on success,
// so callers start it at false.
Variant PackedDataContainer::_get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	if (!_word_at(rd, p_ofs, type)) {
		r_err = true;
		return Variant();
	}

	if (type == TYPE_ARRAY || type == TYPE_DICT) {
		Ref<PackedDataContainerRef> pdcr;
		pdcr.instance();
		pdcr->offset = p_ofs;
		pdcr->from = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
		return pdcr;
	}

	Variant v;
	// The length passed is what remains from p_ofs to the buffer's end, not the whole buffer,
	// because decoding starts at p_ofs.
	const Error err = decode_variant(v, p_buf + p_ofs, datalen - p_ofs, nullptr, false);
	if (err != OK) {
		// Set before the macro below, which leaves the method at once.
		r_err = true;
	}
	FAIL_IF_V(err != OK, Variant());
	return v;
}

// Gives 0 for an offset outside the buffer, which matches neither container marker.
uint32_t PackedDataContainer::_type_at_ofs(uint32_t p_ofs) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	_word_at(rd, p_ofs, type);
	return type;
}

int PackedDataContainer::_size(uint32_t p_ofs) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	uint32_t count = 0;
	if (!_word_at(rd, p_ofs, type) || (type != TYPE_ARRAY && type != TYPE_DICT)) {
		return -1;
	}
	// A count the buffer cannot hold is damage: the container reads as
	// holding nothing rather than as a huge one.
	const uint32_t entry_size = type == TYPE_ARRAY ? 4 : 12;
	// The division avoids multiplying a damaged count, which could overflow. An array at offset 0
	// of a 20-byte buffer has room for (20 - 8) / 4 = 3 entries, so a count of 4 gives -1; a
	// dictionary there has room for one. The subtraction cannot wrap, because the count word just
	// read ends at p_ofs + 8.
	if (!_word_at(rd, p_ofs + 4, count) || count > (uint32_t(datalen) - p_ofs - 8) / entry_size) {
		return -1;
	}
	return int(count);
}

Variant PackedDataContainer::_key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &err) const {
	PoolVector<uint8_t>::Read rd = data.read();
	uint32_t type = 0;
	// A count that is not negative proves that every slot lies inside the buffer, so the slot
	// reads below ignore the result of _word_at().
	const int count = _size(p_ofs);
	_word_at(rd, p_ofs, type);
	if (count < 0) {
		err = true;
		return Variant();
	}

	if (type == TYPE_ARRAY) {
		if (p_key.get_type() != Variant::INT && p_key.get_type() != Variant::REAL) {
			err = true;
			return Variant();
		}
		const int64_t idx = p_key;
		if (idx < 0 || idx >= count) {
			err = true;
			return Variant();
		}
		uint32_t ofs = 0;
		_word_at(rd, p_ofs + 8 + uint32_t(idx) * 4, ofs);
		return _get_at_ofs(ofs, rd.ptr(), err);
	}

	// A dictionary: a linear walk that stops after the run of equal hashes.
	const uint32_t hash = p_key.hash();
	bool run_begun = false;
	for (int i = 0; i < count; i++) {
		// Entry 1 of a dictionary at offset 0 begins at 8 + 12 = 20, with its key offset at 24 and
		// its value offset at 28.
		const uint32_t entry = p_ofs + 8 + uint32_t(i) * 12;
		uint32_t entry_hash = 0;
		_word_at(rd, entry, entry_hash);
		if (entry_hash != hash) {
			if (run_begun) {
				break;
			}
			continue;
		}
		uint32_t key_ofs = 0;
		_word_at(rd, entry + 4, key_ofs);
		const Variant key = _get_at_ofs(key_ofs, rd.ptr(), err);
		if (err) {
			return Variant();
		}
		if (key == p_key) {
			uint32_t value_ofs = 0;
			_word_at(rd, entry + 8, value_ofs);
			return _get_at_ofs(value_ofs, rd.ptr(), err);
		}
		run_begun = true;
	}
	err = true;
	return Variant();
}

// Appends p_data to tmpdata and returns the offset where it starts. A container reserves its
// header and slots first, then packs its children behind them and fills each slot with the offset
// returned. For a two-element array at the root that is 8 + 2 * 4 = 16 bytes, so its first child
// starts at 16.
uint32_t PackedDataContainer::_pack(const Variant &p_data, Vector<uint8_t> &tmpdata, Map<String, uint32_t> &string_cache, int p_depth, bool &r_too_deep) {
	switch (p_data.get_type()) {
		case Variant::STRING: {
			const String s = p_data;
			const Map<String, uint32_t>::Element *E = string_cache.find(s);
			if (E) {
				return E->get();
			}
			// Records the offset before the bytes exist: the shared leaf code below appends the
			// string exactly there.
			string_cache[s] = tmpdata.size();
			[[fallthrough]];
		}
		case Variant::NIL:
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
		case Variant::COLOR:
		case Variant::NODE_PATH: {
			const uint32_t pos = tmpdata.size();
			int len = 0;
			// The first call, without a buffer, only measures; the second writes into the space
			// made for it.
			encode_variant(p_data, nullptr, len, false);
			if (tmpdata.resize(tmpdata.size() + len) != OK) {
				// The flag also serves as the stop signal for a failed resize, ending the element
				// loops of all enclosing containers.
				r_too_deep = true;
				return 0;
			}
			encode_variant(p_data, tmpdata.ptrw() + pos, len, false);
			return pos;
		}
		case Variant::_RID:
		case Variant::OBJECT: {
			// Handles and objects are stored as null, so their slot still points to a readable
			// value.
			return _pack(Variant(), tmpdata, string_cache, p_depth, r_too_deep);
		}
		case Variant::DICTIONARY:
		case Variant::ARRAY: {
			// Deeper than any real data: a value that holds itself would
			// otherwise recurse until the stack runs out.
			if (p_depth >= VariantRecursion::MAX_DEPTH) {
				r_too_deep = true;
				return 0;
			}
			if (p_data.get_type() == Variant::ARRAY) {
				const Array a = p_data;
				const uint32_t pos = tmpdata.size();
				const int len = a.size();
				if (tmpdata.resize(tmpdata.size() + 8 + len * 4) != OK) {
					r_too_deep = true;
					return 0;
				}
				encode_uint32(TYPE_ARRAY, tmpdata.ptrw() + pos + 0);
				encode_uint32(len, tmpdata.ptrw() + pos + 4);
				for (int i = 0; i < len && !r_too_deep; i++) {
					// The offset goes into a local and ptrw() is asked for again afterwards,
					// because the recursive call can grow tmpdata and move its storage.
					const uint32_t ofs = _pack(a[i], tmpdata, string_cache, p_depth + 1, r_too_deep);
					encode_uint32(ofs, tmpdata.ptrw() + pos + 8 + i * 4);
				}
				return pos;
			}

			const Dictionary d = p_data;
			const uint32_t pos = tmpdata.size();
			const int len = d.size();
			if (tmpdata.resize(tmpdata.size() + 8 + len * 12) != OK) {
				r_too_deep = true;
				return 0;
			}
			encode_uint32(TYPE_DICT, tmpdata.ptrw() + pos + 0);
			encode_uint32(len, tmpdata.ptrw() + pos + 4);

			List<Variant> keys;
			d.get_key_list(&keys);
			Vector<DictKey> sortk;
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				DictKey dk;
				dk.hash = E->get().hash();
				dk.key = E->get();
				sortk.push_back(dk);
			}
			if (sortk.size() > 1) {
				// Lookup stops after the first run of equal hashes, so entries with equal hashes
				// must be neighbours.
				sortk.sort();
			}
			for (int i = 0; i < sortk.size() && !r_too_deep; i++) {
				encode_uint32(sortk[i].hash, tmpdata.ptrw() + pos + 8 + i * 12 + 0);
				const uint32_t ofs_key = _pack(sortk[i].key, tmpdata, string_cache, p_depth + 1, r_too_deep);
				encode_uint32(ofs_key, tmpdata.ptrw() + pos + 8 + i * 12 + 4);
				const uint32_t ofs_value = _pack(d[sortk[i].key], tmpdata, string_cache, p_depth + 1, r_too_deep);
				encode_uint32(ofs_value, tmpdata.ptrw() + pos + 8 + i * 12 + 8);
			}
			return pos;
		}
		default: {
		}
	}
	return 0;
}

Error PackedDataContainer::pack(const Variant &p_data) {
	Vector<uint8_t> tmpdata;
	// Lives for one call only, since its offsets refer to this tmpdata.
	Map<String, uint32_t> string_cache;
	bool too_deep = false;
	// The returned offset is not needed: tmpdata starts empty, so the root lands at 0, where the
	// reads expect it.
	_pack(p_data, tmpdata, string_cache, 0, too_deep);
	FAIL_IF_V(too_deep, ERR_INVALID_DATA);

	datalen = tmpdata.size();
	FAIL_IF_V(data.resize(tmpdata.size()) != OK, ERR_OUT_OF_MEMORY);
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(w.ptr(), tmpdata.ptr(), tmpdata.size());
	return OK;
}

// The bytes are not parsed here; a wrong layout shows only when an entry is read.
void PackedDataContainer::_set_data(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	datalen = data.size();
}

PoolVector<uint8_t> PackedDataContainer::_get_data() const {
	return data;
}

Variant PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

void PackedDataContainer::_bind_methods() {
	ClassDB::bind_method("_set_data", &PackedDataContainer::_set_data);
	ClassDB::bind_method("_get_data", &PackedDataContainer::_get_data);
	ClassDB::bind_method("_iter_init", &PackedDataContainer::_iter_init);
	ClassDB::bind_method("_iter_get", &PackedDataContainer::_iter_get);
	ClassDB::bind_method("_iter_next", &PackedDataContainer::_iter_next);
	ClassDB::bind_method("pack", &PackedDataContainer::pack);
	ClassDB::bind_method("size", &PackedDataContainer::size);

	// Setting the property goes through _set_data(), which keeps datalen in step with the buffer.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "__data__"), "_set_data", "_get_data");
}

///////////////////////////////////////////////////////////////////////////////

Variant PackedDataContainerRef::_iter_init(const Array &p_iter) {
	// Only _get_at_ofs() fills in from, so a view created any other way has no buffer to read.
	FAIL_IF_V(from.is_null(), false);
	return from->_iter_init_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_next(const Array &p_iter) {
	FAIL_IF_V(from.is_null(), false);
	return from->_iter_next_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	FAIL_IF_V(from.is_null(), Variant());
	return from->_iter_get_ofs(p_iter, offset);
}

bool PackedDataContainerRef::_is_dictionary() const {
	FAIL_IF_V(from.is_null(), false);
	return from->_type_at_ofs(offset) == PackedDataContainer::TYPE_DICT;
}

Variant PackedDataContainerRef::getvar(const Variant &p_key, bool *r_valid) const {
	// Cleared first because the null check below can return before the lookup gives a result.
	if (r_valid) {
		*r_valid = false;
	}
	FAIL_IF_V(from.is_null(), Variant());
	bool err = false;
	const Variant ret = from->_key_at_ofs(offset, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

// Returns -1 without a container, the same answer as for an offset that holds no array or
// dictionary.
int PackedDataContainerRef::size() const {
	FAIL_IF_V(from.is_null(), -1);
	return from->_size(offset);
}

void PackedDataContainerRef::_bind_methods() {
	ClassDB::bind_method("size", &PackedDataContainerRef::size);
	ClassDB::bind_method("_iter_init", &PackedDataContainerRef::_iter_init);
	ClassDB::bind_method("_iter_get", &PackedDataContainerRef::_iter_get);
	ClassDB::bind_method("_iter_next", &PackedDataContainerRef::_iter_next);
	ClassDB::bind_method("_is_dictionary", &PackedDataContainerRef::_is_dictionary);
}
