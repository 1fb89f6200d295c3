#pragma once

#include "core/translation.h"

// A read-only translation whose messages live in three prebuilt arrays: a
// hash table of slots, buckets that tell sources apart by a second hash,
// and the translated texts, each plain UTF-8 or SMAZ-compressed. The source
// texts are not stored, so a lookup never compares them: a source outside
// the generated set that lands on a matching key answers that key's text.
//
// The arrays come from resource files; nothing here builds them. Every read
// is bounded by its array, so damaged tables answer "untranslated".
class PHashTranslation : public Translation {
	TDCLASS(PHashTranslation, Translation);

	// Per slot: the bucket's first word in bucket_table, or -1.
	PoolVector<int> hash_table;
	// Buckets: element count, seed, then per element key, text offset,
	// stored size and text size.
	PoolVector<int> bucket_table;
	PoolVector<uint8_t> strings;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// The hash of both look-ups over UTF-8 bytes up to the first zero: FNV's
	// prime as the start when p_seed is 0, then per byte a multiply by the
	// prime and an exclusive or with the byte sign-extended (bytes from 0x80
	// up flip the upper bits too, as the generator computes them).
	static uint32_t hash(uint32_t p_seed, const char *p_str);

	StringName get_message(const StringName &p_src_text) const override;
	// Builds nothing: the tables are made ahead of time.
	void generate(const Ref<Translation> &p_from);

	PHashTranslation() {}
};
