// Translating interface texts: a server with three translations of one
// language (de, de_AT, and fr beside them) and an English fallback, asked for
// a set of messages of which some are translated only in the fallback and
// some not at all, against the same look-ups in std::unordered_map tables
// keyed by the message text, one per locale, asked in the same order.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/project_settings.h"
#include "core/translation.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int MESSAGE_COUNT = 400;

struct Fixture {
	TranslationServer *server = nullptr;
	std::vector<StringName> messages;
	std::vector<std::string> texts;
	std::unordered_map<std::string, std::string> de_at, de, en;

	Fixture() {
		bench_ensure_core();
		Translation::initialize_class();
		TranslationServer::initialize_class();
		server = TranslationServer::get_singleton() ? TranslationServer::get_singleton() : memnew(TranslationServer);

		Ref<Translation> t_de_at, t_de, t_fr, t_en;
		for (Ref<Translation> *t : { &t_de_at, &t_de, &t_fr, &t_en }) {
			t->instance();
		}
		t_de_at->set_locale("de_AT");
		t_de->set_locale("de");
		t_fr->set_locale("fr");
		t_en->set_locale("en");
		// Half the messages in de_AT, a further quarter in de only, the next
		// eighth only in the English fallback, the rest untranslated.
		for (int i = 0; i < MESSAGE_COUNT; i++) {
			const std::string text = "Interface text number " + std::to_string(i);
			texts.push_back(text);
			messages.push_back(StringName(String(text.c_str())));
			const std::string tr = "translated " + std::to_string(i);
			const StringName trn = String(tr.c_str());
			t_fr->add_message(messages[i], trn);
			if (i < MESSAGE_COUNT / 2) {
				t_de_at->add_message(messages[i], trn);
				de_at[text] = tr;
			} else if (i < MESSAGE_COUNT * 3 / 4) {
				t_de->add_message(messages[i], trn);
				de[text] = tr;
			} else if (i < MESSAGE_COUNT * 7 / 8) {
				t_en->add_message(messages[i], trn);
				en[text] = tr;
			}
		}
		for (const Ref<Translation> &t : { t_de_at, t_de, t_fr, t_en }) {
			server->add_translation(t);
		}
		// The locale and the English fallback as a project gives them.
		if (!ProjectSettings::get_singleton()) {
			memnew(ProjectSettings);
		}
		ProjectSettings::get_singleton()->set_setting("locale/test", "de_AT");
		server->setup();
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_Translate(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		for (const StringName &m : f.messages) {
			benchmark::DoNotOptimize(f.server->translate(m));
		}
	}
}

void BM_TranslateStdMaps(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		for (const std::string &text : f.texts) {
			const std::string *result = &text;
			for (const auto *table : { &f.de, &f.de_at, &f.en }) {
				auto it = table->find(text);
				if (it != table->end()) {
					result = &it->second;
					break;
				}
			}
			benchmark::DoNotOptimize(result);
		}
	}
}

} // namespace

TANDU_BENCH_PEER(TranslateMessages, BM_Translate, BM_TranslateStdMaps);
