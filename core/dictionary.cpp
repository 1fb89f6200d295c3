#include "core/dictionary.h"

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/nested_release.h"
#include "core/ordered_hash_map.h"
#include "core/safe_refcount.h"
#include "core/variant.h"

struct DictionaryPrivate {
	SafeRefCount refcount;
	OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator> variant_map;
	DictionaryPrivate *next_release = nullptr; // See NestedRelease.
};

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	if (_p->variant_map.empty()) {
		return;
	}
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		p_keys->push_back(E.key());
	}
}

Variant Dictionary::get_key_at_index(int p_index) const {
	int index = 0;
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		if (index == p_index) {
			return E.key();
		}
		index++;
	}
	return Variant();
}

Variant Dictionary::get_value_at_index(int p_index) const {
	int index = 0;
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		if (index == p_index) {
			return E.value();
		}
		index++;
	}
	return Variant();
}

Variant &Dictionary::operator[](const Variant &p_key) {
	return _p->variant_map[p_key];
}

void Dictionary::set_moved(Variant &&p_key, Variant &&p_value) {
	_p->variant_map.insert(static_cast<Variant &&>(p_key), static_cast<Variant &&>(p_value));
}

void Dictionary::reserve(int p_count) {
	_p->variant_map.reserve(p_count);
}

Dictionary Dictionary::make_with_room(int p_count) {
	typedef OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator> Map;
	if (p_count <= 0) {
		return Dictionary();
	}
	static_assert(sizeof(DictionaryPrivate) % alignof(void *) == 0, "the entries follow the body aligned");
	// memdelete frees the body's block whatever its size: the entries go with it.
	void *block = Memory::alloc_static(sizeof(DictionaryPrivate) + Map::reserved_bytes(p_count));
	if (!block) {
		return Dictionary();
	}
	DictionaryPrivate *body = memnew_placement(block, DictionaryPrivate);
	body->refcount.init();
	body->variant_map.reserve_in(static_cast<uint8_t *>(block) + sizeof(DictionaryPrivate), p_count);
	return Dictionary(body);
}

Dictionary::Dictionary(DictionaryPrivate *p_body) :
		_p(p_body) {}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	// Reading must not change a body that other handles share: an absent key reads as Nil.
	static const Variant nil;
	const Variant *value = getptr(p_key);
	return value ? *value : nil;
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::ConstElement E = ((const OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator> *)&_p->variant_map)->find(p_key);
	if (!E) {
		return nullptr;
	}
	return &E.value();
}

Variant *Dictionary::getptr(const Variant &p_key) {
	OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.find(p_key);
	if (!E) {
		return nullptr;
	}
	return &E.value();
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *value = getptr(p_key);
	return value ? *value : Variant();
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	const Variant *value = getptr(p_key);
	return value ? *value : p_default;
}

int Dictionary::size() const {
	return _p->variant_map.size();
}

bool Dictionary::empty() const {
	return !_p->variant_map.size();
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->variant_map.has(p_key);
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		if (!has(p_keys[i])) {
			return false;
		}
	}
	return true;
}

bool Dictionary::erase(const Variant &p_key) {
	return _p->variant_map.erase(p_key);
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return _p == p_dictionary._p;
}

bool Dictionary::operator!=(const Dictionary &p_dictionary) const {
	return _p != p_dictionary._p;
}

void Dictionary::_ref(const Dictionary &p_from) const {
	// Take the other body first: a body whose count already fell to zero is being destroyed
	// and must not be revived.
	if (!p_from._p || !p_from._p->refcount.ref()) {
		return;
	}

	if (p_from._p == _p) {
		_p->refcount.unref();
		return;
	}

	if (_p) {
		_unref();
	}
	_p = p_from._p;
}

void Dictionary::clear() {
	_p->variant_map.clear();
}

void Dictionary::_unref() const {
	FAIL_IF(!_p);
	if (_p->refcount.unref()) {
		NestedRelease<DictionaryPrivate>::release(_p);
	}
	_p = nullptr;
}

uint32_t Dictionary::hash() const {
	VariantRecursion rec;
	return _hash(rec);
}

uint32_t Dictionary::_hash(VariantRecursion &p_rec) const {
	uint32_t h = hash_djb2_one_32(Variant::DICTIONARY);
	if (!p_rec.enter()) {
		return h;
	}
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		h = hash_djb2_one_32(E.key()._hash(p_rec), h);
		h = hash_djb2_one_32(E.value()._hash(p_rec), h);
	}
	p_rec.leave();
	return h;
}

Array Dictionary::keys() const {
	Array varr;
	FAIL_IF_V(varr.resize(size()) != OK, Array());
	if (varr.size() != size()) {
		return Array();
	}
	int i = 0;
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		varr[i] = E.key();
		i++;
	}
	return varr;
}

Array Dictionary::values() const {
	Array varr;
	FAIL_IF_V(varr.resize(size()) != OK, Array());
	if (varr.size() != size()) {
		return Array();
	}
	int i = 0;
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		varr[i] = E.value();
		i++;
	}
	return varr;
}

const Variant *Dictionary::next(const Variant *p_key) const {
	if (p_key == nullptr) {
		if (_p->variant_map.empty()) {
			return nullptr;
		}
		return &_p->variant_map.front().key();
	}
	OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.find(*p_key);
	if (E && E.next()) {
		return &E.next().key();
	}
	return nullptr;
}

void Dictionary::for_each(void (*p_visit)(void *p_data, const Variant &p_key, const Variant &p_value), void *p_data) const {
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		p_visit(p_data, E.key(), E.value());
	}
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	VariantRecursion rec;
	return _duplicate(p_deep, rec);
}

Dictionary Dictionary::_duplicate(bool p_deep, VariantRecursion &p_rec) const {
	Dictionary n;
	if (p_deep && !p_rec.enter()) {
		// Too deep to be real data: the copy stops here, empty.
		return n;
	}
	// Keys are never duplicated: a collection used as a key stays shared.
	for (OrderedHashMap<Variant, Variant, VariantHasher, VariantComparator>::Element E = _p->variant_map.front(); E; E = E.next()) {
		n[E.key()] = p_deep ? E.value()._duplicate(true, p_rec) : E.value();
	}
	if (p_deep) {
		p_rec.leave();
	}
	return n;
}

void Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
}

const void *Dictionary::id() const {
	return _p;
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
	if (!_p) {
		// The other body was being destroyed: this handle gets its own, empty one, so a
		// live handle always has a body.
		_p = memnew(DictionaryPrivate);
		_p->refcount.init();
	}
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryPrivate);
	_p->refcount.init();
}

Dictionary::~Dictionary() {
	_unref();
}
