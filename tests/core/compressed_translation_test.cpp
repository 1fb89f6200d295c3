/*
 * Builds hash tables by hand, gives them to a PHashTranslation and checks what its lookups answer,
 * along with the SMAZ compression the texts may use. build() lays messages out as slots, buckets
 * and one run of string bytes, and load() passes the three on as properties. Tests then look
 * sources up directly or through a TranslationServer, or damage single words first. build() and
 * the reader must agree on the hash and on the word order in a bucket.
 */
#include "core/compressed_translation.h"

#include "core/class_db.h"
#include "core/io/smaz.h"
#include "core/translation.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

std::string compressed_translation_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

uint32_t hash_of(uint32_t p_seed, const std::string &p_text) {
	return PHashTranslation::hash(p_seed, p_text.c_str());
}

// What a table generator makes: every source in the bucket of its slot,
// each bucket with its own seed, texts compressed when that saves bytes.
struct Tables {
	PoolVector<int> hash_table;
	PoolVector<int> bucket_table;
	PoolVector<uint8_t> strings;
};

// A bucket is its entry count and its seed, then four words per entry: hash, offset into the
// strings, stored size, text size. With one slot the first message therefore has its offset at
// word 3, its stored size at word 4 and its text size at word 5, and the damage test relies on
// those places.
Tables build(const std::vector<std::pair<std::string, std::string>> &p_messages, int p_slots, bool p_compress, bool p_zero_terminated = false) {
	std::vector<std::vector<int>> slots(p_slots);
	for (int i = 0; i < int(p_messages.size()); i++) {
		slots[hash_of(0, p_messages[i].first) % uint32_t(p_slots)].push_back(i);
	}
	std::vector<int> ht(p_slots, -1);
	std::vector<int> bt;
	std::vector<uint8_t> st;
	for (int s = 0; s < p_slots; s++) {
		if (slots[s].empty()) {
			continue;
		}
		ht[s] = int(bt.size());
		const uint32_t seed = 1234567 + s;
		bt.push_back(int(slots[s].size()));
		bt.push_back(int(seed));
		for (int m : slots[s]) {
			std::string text = p_messages[m].second;
			if (p_zero_terminated) {
				text.push_back('\0');
			}
			std::vector<char> comp(text.size() * 2 + 16);
			// With compression off the length is made one more than the text, so the comparison
			// below fails and the text is stored plain.
			const int clen = p_compress ? smaz_compress(text.data(), int(text.size()), comp.data(), int(comp.size())) : int(text.size()) + 1;
			bt.push_back(int(hash_of(seed, p_messages[m].first)));
			bt.push_back(int(st.size()));
			// Strictly smaller, because equal sizes are how a reader knows plain text: a
			// compressed form as long as its text would be read undecoded.
			if (clen < int(text.size())) {
				bt.push_back(clen);
				st.insert(st.end(), comp.begin(), comp.begin() + clen);
			} else {
				bt.push_back(int(text.size()));
				st.insert(st.end(), text.begin(), text.end());
			}
			bt.push_back(int(text.size()));
		}
	}
	Tables t;
	for (int v : ht) {
		t.hash_table.push_back(v);
	}
	for (int v : bt) {
		t.bucket_table.push_back(v);
	}
	for (uint8_t v : st) {
		t.strings.push_back(v);
	}
	return t;
}

Ref<PHashTranslation> load(const Tables &p_tables) {
	Ref<PHashTranslation> t;
	t.instance();
	t->set("hash_table", p_tables.hash_table);
	t->set("bucket_table", p_tables.bucket_table);
	t->set("strings", p_tables.strings);
	return t;
}

// Non-ASCII sources bring high bytes into the hash, and the empty source hashes no bytes at all.
// The first entry is also the one the damage test looks up, so it must stay first.
const std::vector<std::pair<std::string, std::string>> messages = {
	{ "Hello", "Hallo" },
	{ "The quick brown fox jumps over the lazy dog", "the other one is in the house, and that was with them" },
	{ "Open file", "Datei öffnen" },
	{ "Ünïcödé source", "Ünïcödé text in the http://example.com page" },
	{ "", "empty source" },
	{ "Quit", "Beenden" },
};

} // namespace

TEST(Smaz, RoundTripsAndBounds) {
	const char *const texts[] = { "", "the", "this is a small string", "Ünïcödé", "\x01\x02\x03 plus the rest", "http://www.example.com/index.html" };
	for (const char *text : texts) {
		const int len = int(strlen(text));
		char comp[256];
		char out[256];
		const int clen = smaz_compress(text, len, comp, sizeof(comp));
		ASSERT_LE(clen, int(sizeof(comp))) << text;
		EXPECT_EQ(smaz_decompress(comp, clen, out, sizeof(out)), len) << text;
		EXPECT_EQ(std::string(out, len), text);
	}
	// Codebook fragments: " the" is code 0 then code 1; 254 one byte; 255 a run.
	const char stream[] = { 0, 1, char(254), 'X', char(255), 2, 'a', 'b', 'c', 21 };
	char out[16];
	// Four bytes of fragments, one for X, three for the run (its length byte is one less than the
	// run, so 2 means three) and two from code 21 make 10.
	ASSERT_EQ(smaz_decompress(stream, sizeof(stream), out, sizeof(out)), 10);
	EXPECT_EQ(std::string(out, 10), " theXabc\r\n");
	// Too little room: capacity + 1, and what fits is written.
	EXPECT_EQ(smaz_decompress(stream, sizeof(stream), out, 3), 4);
	EXPECT_EQ(std::string(out, 3), " th");
	// Verbatim codes cut short end where the input ends.
	const char cut[] = { 1, char(255), 9, 'a' };
	// The run claims ten bytes but one is left, so "the" plus that one gives 4; below, a lone 254
	// with nothing after it adds nothing to the 3.
	EXPECT_EQ(smaz_decompress(cut, sizeof(cut), out, sizeof(out)), 4);
	EXPECT_EQ(std::string(out, 4), "thea");
	const char cut2[] = { 1, char(254) };
	EXPECT_EQ(smaz_decompress(cut2, sizeof(cut2), out, sizeof(out)), 3);
}

TEST(PHashTranslation, HashSignExtendsHighBytes) {
	// Seed 0 is replaced by the multiplier, while another seed comes back unchanged when there are
	// no bytes. Each byte then multiplies the value and is XORed in, wrapping at 32 bits.
	EXPECT_EQ(PHashTranslation::hash(0, ""), 16777619u);
	EXPECT_EQ(PHashTranslation::hash(5, ""), 5u);
	const uint32_t p = 16777619u;
	EXPECT_EQ(PHashTranslation::hash(0, "a"), (p * p) ^ uint32_t('a'));
	// 0xC3 enters as 0xFFFFFFC3, not 0xC3.
	EXPECT_EQ(PHashTranslation::hash(0, "\xC3"), (p * p) ^ 0xFFFFFFC3u);
}

TEST(PHashTranslation, BuiltTablesReadBack) {
	struct Variant_ {
		int slots;
		bool compress;
		bool zero;
	};
	// One slot puts all six messages in a single bucket, while 16 slots leave at least ten empty,
	// so both a long bucket and empty slots are met.
	for (const Variant_ v : { Variant_{ 1, false, false }, Variant_{ 3, true, false }, Variant_{ 16, true, true }, Variant_{ 7, false, true } }) {
		Ref<PHashTranslation> t = load(build(messages, v.slots, v.compress, v.zero));
		for (const auto &m : messages) {
			EXPECT_EQ(compressed_translation_utf8(t->get_message(String::utf8(m.first.c_str()))), m.second) << m.first << " slots " << v.slots;
		}
		EXPECT_EQ(compressed_translation_utf8(t->get_message("not a source")), "");
		EXPECT_EQ(t->get_message_count(), 0);
		List<StringName> list;
		t->get_message_list(&list);
		EXPECT_TRUE(list.empty());
	}
}

TEST(PHashTranslation, AnswersThroughTheServer) {
	TranslationServer *server = memnew(TranslationServer);
	Ref<PHashTranslation> t = load(build(messages, 4, true));
	t->set_locale("de");
	server->add_translation(t);
	// The translation for "de" must also serve "de_DE". A source it lacks comes back unchanged
	// from the server, though the translation itself answers with an empty string.
	server->set_locale("de_DE");
	EXPECT_EQ(compressed_translation_utf8(server->translate("Quit")), "Beenden");
	EXPECT_EQ(compressed_translation_utf8(server->translate("Unknown")), "Unknown");
	// Messages added to the inherited map are listed but never found.
	t->add_message("Extra", "Zusatz");
	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_EQ(compressed_translation_utf8(server->translate("Extra")), "Extra");
	memdelete(server);
}

TEST(PHashTranslation, PlainTextIsNotDecompressed) {
	// Stored size equals text size: "\x01\x02" is read as it stands even
	// though it would also be valid SMAZ.
	Ref<PHashTranslation> t = load(build({ { "k", "\x01\x02" } }, 1, false));
	EXPECT_EQ(compressed_translation_utf8(t->get_message("k")), "\x01\x02");
}

TEST(PHashTranslation, DamagedTablesAnswerUntranslated) {
	Ref<PHashTranslation> fresh;
	fresh.instance();
	EXPECT_EQ(compressed_translation_utf8(fresh->get_message("Hello")), "");

	const Tables good = build(messages, 1, true);
	struct Damage {
		const char *what;
		int word; // index into the bucket table, -1: the slot entry
		int value;
	};
	// The count cases leave the entry of "Hello" itself intact, so the empty answer shows that the
	// whole bucket is refused. At four words an entry, 0x7FFFFFFF entries would also overflow a
	// 32-bit size.
	const Damage damages[] = {
		{ "empty slot", -1, -1 },
		{ "slot past the bucket table", -1, 1000000 },
		{ "negative slot", -1, -7 },
		{ "empty bucket", 0, 0 },
		{ "negative count", 0, -3 },
		{ "count past the table", 0, 0x7FFFFFFF },
		{ "text offset past the strings", 3, 0x7FFFFFF0 },
		{ "negative offset", 3, -1 },
		{ "stored size past the strings", 4, 0x7FFFFFFF },
		{ "negative text size", 5, -1 },
	};
	for (const Damage &d : damages) {
		Tables t = good;
		if (d.word < 0) {
			t.hash_table.set(0, d.value);
		} else {
			t.bucket_table.set(d.word, d.value);
		}
		Ref<PHashTranslation> pt = load(t);
		EXPECT_NO_REPORT(EXPECT_EQ(compressed_translation_utf8(pt->get_message(String::utf8(messages[0].first.c_str()))), "") << d.what);
	}

	// A huge text size is cut to what the stored bytes can expand to.
	Tables t = build({ { "k", "the the the the the the the" } }, 1, true);
	// Word 5 is the text size of the only entry. The right answer is 27 bytes long, so the length
	// must come from what was decompressed and not from this word.
	t.bucket_table.set(5, 0x7FFFFFFF);
	EXPECT_EQ(compressed_translation_utf8(load(t)->get_message("k")), "the the the the the the the");
}

TEST(PHashTranslation, PropertiesAndGenerateLeaveTablesAlone) {
	Ref<PHashTranslation> t = load(build(messages, 2, true));
	Ref<Translation> other;
	other.instance();
	other->add_message("Hello", "Servus");
	t->generate(other);
	t->set("load_from", other);
	// Still "Hallo" and not "Servus": neither generate() nor setting load_from took over the other
	// translation's text.
	EXPECT_EQ(compressed_translation_utf8(t->get_message("Hello")), "Hallo");
	bool valid = true;
	t->get("load_from", &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> props;
	t->get_property_list(&props);
	// The members of the translation classes, in order, with their usage
	// (those of the bases further up are not looked at).
	const std::vector<std::string> own = { "messages", "locale", "hash_table", "bucket_table", "strings", "load_from" };
	std::vector<std::string> names;
	std::vector<uint32_t> usages;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (std::find(own.begin(), own.end(), compressed_translation_utf8(E->get().name)) != own.end()) {
			names.push_back(compressed_translation_utf8(E->get().name));
			usages.push_back(E->get().usage);
		}
	}
	EXPECT_EQ(names, own);
	EXPECT_EQ(usages, (std::vector<uint32_t>{ 1048581, 7, 7, 7, 7, 2 }));
	EXPECT_EQ(compressed_translation_utf8(t->get_save_class()), "Translation");
	EXPECT_TRUE(ClassDB::has_method("PHashTranslation", "generate"));
}
