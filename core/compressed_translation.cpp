#include "core/compressed_translation.h"

#include "core/class_db.h"
#include "core/io/smaz.h"

#include <cstring>

namespace {

enum {
	// The 32-bit FNV prime: the multiplier and the default start value.
	HASH_PRIME = 0x01000193,
	// Words of a bucket's header and of each of its elements.
	BUCKET_HEADER_WORDS = 2,
	ELEMENT_WORDS = 4,
	// The most bytes one SMAZ input byte can stand for (its longest
	// codebook entry); it bounds the buffer a text can need.
	SMAZ_MAX_EXPANSION = 7,
};

// The text of a byte range up to its first zero byte.
String _utf8_until_zero(const char *p_bytes, int p_len) {
	int len = 0;
	while (len < p_len && p_bytes[len]) {
		len++;
	}
	return String::utf8(p_bytes, len);
}

} // namespace

uint32_t PHashTranslation::hash(uint32_t p_seed, const char *p_str) {
	uint32_t d = p_seed ? p_seed : uint32_t(HASH_PRIME);
	for (; *p_str; p_str++) {
		d = (d * uint32_t(HASH_PRIME)) ^ uint32_t(int32_t(int8_t(*p_str)));
	}
	return d;
}

StringName PHashTranslation::get_message(const StringName &p_src_text) const {
	const int htsize = hash_table.size();
	if (htsize == 0) {
		return StringName();
	}

	const CharString str = String(p_src_text).utf8();
	const uint32_t h = hash(0, str.get_data());

	PoolVector<int>::Read htr = hash_table.read();
	const int bucket = htr[h % uint32_t(htsize)];
	if (bucket == -1) {
		return StringName();
	}

	// Every index is checked against its array in 64 bits, so that values
	// near the limits cannot wrap around into range.
	const int64_t btsize = bucket_table.size();
	if (bucket < 0 || int64_t(bucket) + BUCKET_HEADER_WORDS > btsize) {
		return StringName();
	}
	PoolVector<int>::Read btr = bucket_table.read();
	const int count = btr[bucket];
	if (count <= 0 || int64_t(bucket) + BUCKET_HEADER_WORDS + int64_t(count) * ELEMENT_WORDS > btsize) {
		return StringName();
	}
	const uint32_t k = hash(uint32_t(btr[bucket + 1]), str.get_data());

	int found = -1;
	for (int i = 0; i < count; i++) {
		if (uint32_t(btr[bucket + BUCKET_HEADER_WORDS + i * ELEMENT_WORDS]) == k) {
			found = bucket + BUCKET_HEADER_WORDS + i * ELEMENT_WORDS;
			break;
		}
	}
	if (found == -1) {
		return StringName();
	}

	const int str_offset = btr[found + 1];
	const int comp_size = btr[found + 2];
	const int uncomp_size = btr[found + 3];
	if (str_offset < 0 || comp_size < 0 || uncomp_size < 0 || int64_t(str_offset) + comp_size > int64_t(strings.size())) {
		return StringName();
	}

	PoolVector<uint8_t>::Read sr = strings.read();
	const char *stored = reinterpret_cast<const char *>(sr.ptr()) + str_offset;
	if (comp_size == uncomp_size) {
		return StringName(_utf8_until_zero(stored, comp_size));
	}

	// The buffer is bounded by what the stored bytes can expand to, so a
	// damaged text size cannot ask for more memory than that.
	const int64_t most = int64_t(comp_size) * SMAZ_MAX_EXPANSION;
	const int capacity = int(most < uncomp_size ? most : uncomp_size);
	Vector<char> uncomp;
	FAIL_IF_V(uncomp.resize(capacity + 1) != OK, StringName());
	char *buf = uncomp.ptrw();
	memset(buf, 0, capacity + 1);
	smaz_decompress(stored, comp_size, buf, capacity);
	return StringName(_utf8_until_zero(buf, capacity));
}

void PHashTranslation::generate(const Ref<Translation> &p_from) {
}

bool PHashTranslation::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "hash_table") {
		hash_table = p_value;
	} else if (name == "bucket_table") {
		bucket_table = p_value;
	} else if (name == "strings") {
		strings = p_value;
	} else if (name == "load_from") {
		generate(p_value);
	} else {
		return false;
	}
	return true;
}

bool PHashTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "hash_table") {
		r_ret = hash_table;
	} else if (name == "bucket_table") {
		r_ret = bucket_table;
	} else if (name == "strings") {
		r_ret = strings;
	} else {
		return false;
	}
	return true;
}

void PHashTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_BYTE_ARRAY, "strings"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void PHashTranslation::_bind_methods() {
	ClassDB::bind_method("generate", &PHashTranslation::generate);
}
