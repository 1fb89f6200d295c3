// A locale a script thread sets (a loader thread choosing the game's
// language) beside the main thread: the new locale is read at once on every
// thread, whole while the main thread translates; what the change does to
// what the main thread owns (the main loop's notice, which the tree passes
// to its nodes, and the reload of each translation-remapped resource)
// reaches it there, at its next flush, once for any number of changes
// before it. On the main thread both come at once, as they always did.

#include "core/translation.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/os/main_loop.h"
#include "core/os/thread.h"
#include "core/project_settings.h"

#include "support/test_os.h"
#include "support/test_support.h"
#include "support/turns.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace translation_threads_test {

std::string locale_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// The test's thread plays the main thread.
struct MainThread : Thread {
	static ID make_caller_main() {
		const ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

// The threads each effect of a locale change ran on, in order.
class EffectLog {
	mutable std::mutex lock;
	std::vector<Thread::ID> threads;

public:
	void add() {
		std::lock_guard<std::mutex> guard(lock);
		threads.push_back(Thread::get_caller_id());
	}
	std::vector<Thread::ID> get() const {
		std::lock_guard<std::mutex> guard(lock);
		return threads;
	}
	void clear() {
		std::lock_guard<std::mutex> guard(lock);
		threads.clear();
	}
};

// Logs the translation notices it is sent.
class NoticeLoop : public MainLoop {
	TDCLASS(NoticeLoop, MainLoop);

public:
	EffectLog notices;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_TRANSLATION_CHANGED) {
			notices.add();
		}
	}
};

class LoopOS : public tandu_test::TestOS {
public:
	MainLoop *loop = nullptr;
	MainLoop *get_main_loop() const override { return loop; }
};

// Serves "*.localized" files: a resource named after the path it was read
// from, so that a reload shows which locale's file it read. Logs each load.
class LocalizedFormat : public ResourceFormatLoader {
	TDCLASS(LocalizedFormat, ResourceFormatLoader);

public:
	EffectLog loads;

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		loads.add();
		Ref<Resource> res;
		res.instance();
		res->set_name(p_path);
		return res;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("localized"); }
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override {
		get_recognized_extensions(p_extensions);
	}
};

Array alternatives(std::initializer_list<const char *> p_items) {
	Array out;
	for (const char *s : p_items) {
		out.push_back(String::utf8(s));
	}
	return out;
}

class TranslationThreadsTest : public ::testing::Test {
protected:
	tandu_test::ScopedOS<LoopOS> scoped;
	NoticeLoop *loop = nullptr;
	ProjectSettings *project = nullptr;
	TranslationServer *server = nullptr;
	Ref<LocalizedFormat> format;
	Thread::ID previous_main = 0;

	void SetUp() override {
		previous_main = MainThread::make_caller_main();
		project = memnew(ProjectSettings);
		server = memnew(TranslationServer);
		loop = memnew(NoticeLoop);
		scoped.os.loop = loop;
		format.instance();
		ResourceLoader::add_resource_format_loader(format, true);
		ResourceLoader::clear_translation_remaps();
		Dictionary remaps;
		remaps["res://words.localized"] = alternatives({ "res://words_de.localized:de", "res://words_fr.localized:fr" });
		project->set_setting("locale/translation_remaps", remaps);
		ResourceLoader::load_translation_remaps();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		ResourceLoader::clear_translation_remaps();
		ResourceLoader::remove_resource_format_loader(format);
		scoped.os.loop = nullptr;
		memdelete(loop);
		memdelete(server);
		memdelete(project);
		MainThread::restore(previous_main);
	}
};

// What the thread that set the locale saw as its set_locale returned.
struct SeenBySetter {
	std::string locale;
	size_t notices = 0;
	size_t reloads = 0;
};


// Each row changes the locale to French, on the main thread or on a thread,
// once or through every code of the locale table first, with a resource
// loaded for German whose file the locale remaps. Each effect of the change
// is then looked at where it was made: the locale at once, the notice and
// the reload on the main thread, once each.
TEST_F(TranslationThreadsTest, EveryEffectOfALocaleChangeReachesTheMainThreadOnce) {
	struct Row {
		const char *name;
		bool on_thread;
		bool every_locale_first;
	};
	const Row rows[] = {
		{ "one change on the main thread", false, false },
		{ "one change on a thread", true, false },
		{ "every locale in turn on a thread", true, true },
	};
	const Vector<String> every_locale = TranslationServer::get_all_locales();
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		server->set_locale("de");
		Ref<Resource> words = ResourceLoader::load("res://words.localized");
		ASSERT_TRUE(words.is_valid());
		ASSERT_TRUE(words->is_translation_remapped());
		ASSERT_EQ(locale_utf8(words->get_name()), "res://words_de.localized");
		const size_t notices_before = loop->notices.get().size();
		const size_t reloads_before = format->loads.get().size();

		SeenBySetter seen;
		auto change = [&] {
			if (row.every_locale_first) {
				for (int i = 0; i < every_locale.size(); i++) {
					server->set_locale(every_locale[i]);
				}
			}
			server->set_locale("fr");
			seen.locale = locale_utf8(server->get_locale());
			seen.notices = loop->notices.get().size() - notices_before;
			seen.reloads = format->loads.get().size() - reloads_before;
		};
		if (row.on_thread) {
			std::thread setter(change);
			WITHIN_DEADLINE(setter.join());
			// The tree and the resource are the main thread's: nothing
			// reached them on the thread, and nothing yet on the main one.
			EXPECT_EQ(seen.notices, 0u);
			EXPECT_EQ(seen.reloads, 0u);
			EXPECT_EQ(locale_utf8(words->get_name()), "res://words_de.localized");
			MessageQueue::get_singleton()->flush();
		} else {
			change();
			EXPECT_EQ(seen.notices, 1u);
			EXPECT_EQ(seen.reloads, 1u);
		}
		EXPECT_EQ(seen.locale, "fr");
		EXPECT_EQ(locale_utf8(server->get_locale()), "fr");

		const std::vector<Thread::ID> notices = loop->notices.get();
		const std::vector<Thread::ID> reloads = format->loads.get();
		EXPECT_EQ(notices, std::vector<Thread::ID>(notices_before + 1, Thread::get_main_id()));
		EXPECT_EQ(reloads, std::vector<Thread::ID>(reloads_before + 1, Thread::get_main_id()));
		EXPECT_EQ(locale_utf8(words->get_name()), "res://words_fr.localized");
		loop->notices.clear();
		format->loads.clear();
	}
}

// A thread sets every code of the table while the main thread translates
// and reads the locale: each read is a code of the table and each
// translation one of the locale's texts (a String read while it was
// assigned could be neither; ThreadSanitizer sees the race itself).
TEST_F(TranslationThreadsTest, ALocaleSetOnAThreadIsReadWholeWhileTheMainThreadTranslates) {
	Ref<Translation> german;
	german.instance();
	german->set_locale("de");
	german->add_message("Yes", "Ja");
	Ref<Translation> french;
	french.instance();
	french->set_locale("fr");
	french->add_message("Yes", "Oui");
	server->add_translation(german);
	server->add_translation(french);

	const Vector<String> every_locale = TranslationServer::get_all_locales();
	tandu_test::Turns turns;
	std::atomic<bool> done{ false };
	// Reads made so far: the thread goes round the locales again until one
	// came beside its changes, however the machine shares its processors.
	std::atomic<int> reads_seen{ 0 };
	std::thread setter([&] {
		turns.wait_for(1);
		do {
			for (int i = 0; i < every_locale.size(); i++) {
				server->set_locale(every_locale[i]);
			}
		} while (reads_seen.load() == 0);
		done.store(true);
	});
	// Reading before the thread begins: every one of its changes lands
	// beside the reads.
	turns.reach(1);
	int reads = 0;
	int odd_locales = 0;
	int odd_texts = 0;
	auto read_until_done = [&] {
		while (!done.load()) {
			odd_locales += !TranslationServer::is_locale_valid(server->get_locale());
			const std::string text = locale_utf8(server->translate("Yes"));
			odd_texts += text != "Yes" && text != "Ja" && text != "Oui";
			reads++;
			reads_seen.store(reads);
		}
		return reads;
	};
	WITHIN_DEADLINE(read_until_done());
	WITHIN_DEADLINE(setter.join());
	EXPECT_GT(reads, 0);
	EXPECT_EQ(odd_locales, 0);
	EXPECT_EQ(odd_texts, 0);
	EXPECT_EQ(locale_utf8(server->get_locale()), locale_utf8(every_locale[every_locale.size() - 1]));
	EXPECT_EQ(locale_utf8(server->translate("Yes")), "Yes");
	server->set_locale("fr");
	EXPECT_EQ(locale_utf8(server->translate("Yes")), "Oui");
}

// A translation that, armed, holds the next look-up that reads it until
// the test has made its change on the other thread: the change lands in
// the middle of a look-up, every time.
class HeldTranslation : public Translation {
	TDCLASS(HeldTranslation, Translation);

public:
	mutable std::atomic<tandu_test::Turns *> hold{ nullptr };

	StringName get_message(const StringName &p_src_text) const override {
		tandu_test::Turns *turns = hold.exchange(nullptr);
		if (turns) {
			turns->reach(1);
			turns->wait_for(2);
		}
		return Translation::get_message(p_src_text);
	}
};

using SetChange = std::function<void(TranslationServer *, HeldTranslation *)>;

// Each change of the set, made on one thread while a look-up of "Yes" on
// the other is held in the set's first translation (no text of its own)
// before the second, X ("Ja-X"): a thread's change beside the main thread's
// look-up, and the main thread's change beside a thread's look-up. The
// look-up answers from the set it began with, whole, and the next one from
// the new set. The set swapped out keeps its hold on X while the look-up
// may read it, and lets it go on the main thread after that.
TEST_F(TranslationThreadsTest, AChangeOfTheSetLeavesALookUpInProgressOnTheOtherThreadItsWholeSet) {
	struct Row {
		const char *name;
		const char *x_locale;
		bool x_in_set;
		SetChange change;
		const char *held_answer;
		const char *next_answer;
		// X's references the swapped-out set kept.
		int x_held_by_old_set;
	};
	const Row rows[] = {
		{ "add_translation", "de", false, [](TranslationServer *s, HeldTranslation *x) { s->add_translation(Ref<Translation>(x)); }, "Yes", "Ja-X", 0 },
		{ "remove_translation", "de", true, [](TranslationServer *s, HeldTranslation *x) { s->remove_translation(Ref<Translation>(x)); }, "Ja-X", "Yes", 1 },
		{ "clear", "de", true, [](TranslationServer *s, HeldTranslation *) { s->clear(); }, "Ja-X", "Yes", 1 },
		{ "Translation.set_locale to the asked locale", "en", true, [](TranslationServer *, HeldTranslation *x) { x->set_locale("de"); }, "Yes", "Ja-X", 1 },
		{ "Translation.set_locale away from it", "de", true, [](TranslationServer *, HeldTranslation *x) { x->set_locale("fr"); }, "Ja-X", "Yes", 1 },
	};
	server->set_locale("de");
	for (const Row &row : rows) {
		for (const bool look_up_on_thread : { false, true }) {
			SCOPED_TRACE(std::string(row.name) + (look_up_on_thread ? ", the look-up on a thread" : ", the change on a thread"));
			// The set is ordered by the objects' addresses: the held one first.
			Ref<HeldTranslation> first, x;
			first.instance();
			x.instance();
			if (x.ptr() < first.ptr()) {
				std::swap(first, x);
			}
			first->set_locale("de");
			x->set_locale(row.x_locale);
			x->add_message("Yes", "Ja-X");
			server->add_translation(first);
			if (row.x_in_set) {
				server->add_translation(x);
			}
			MessageQueue::get_singleton()->flush();

			tandu_test::Turns turns;
			first->hold.store(&turns);
			std::string held;
			int x_refs_while_readable = 0;
			if (look_up_on_thread) {
				std::thread looker([&] { held = locale_utf8(server->translate("Yes")); });
				turns.wait_for(1);
				row.change(server, x.ptr());
				MessageQueue::get_singleton()->flush();
				x_refs_while_readable = x->reference_get_count();
				turns.reach(2);
				WITHIN_DEADLINE(looker.join());
			} else {
				std::thread changer([&] {
					turns.wait_for(1);
					row.change(server, x.ptr());
					turns.reach(2);
				});
				held = locale_utf8(server->translate("Yes"));
				WITHIN_DEADLINE(changer.join());
				x_refs_while_readable = x->reference_get_count();
			}
			EXPECT_EQ(held, row.held_answer);
			EXPECT_EQ(locale_utf8(server->translate("Yes")), row.next_answer);
			MessageQueue::get_singleton()->flush();
			EXPECT_EQ(x_refs_while_readable - x->reference_get_count(), row.x_held_by_old_set);
			server->clear();
			MessageQueue::get_singleton()->flush();
			// Nothing else keeps either translation.
			EXPECT_EQ(first->reference_get_count(), 1);
			EXPECT_EQ(x->reference_get_count(), 1);
		}
	}
}

// A look-up thread's answers, each one of the texts its message has in
// the translations given, or the message itself.
class AnswerCheck {
	std::vector<StringName> messages;
	std::vector<std::set<std::string>> allowed;

public:
	void add(const char *p_message, std::initializer_list<std::string> p_texts) {
		messages.push_back(StringName(String(p_message)));
		std::set<std::string> texts(p_texts);
		texts.insert(p_message);
		allowed.push_back(texts);
	}
	// Each message once; the answers no set gives.
	int odd_answers(const TranslationServer *p_server) const {
		int odd = 0;
		for (size_t i = 0; i < messages.size(); i++) {
			odd += !allowed[i].count(locale_utf8(p_server->translate(messages[i])));
		}
		return odd;
	}
};

// Every change a script can make to the server's set (its bound methods but
// the locale's, which has its own case above; and a translation's locale)
// made over and over by a thread, as a loader thread adding what it loads
// does, while the main thread translates every message each round and the
// thread translates after each change: every answer is one a whole set
// gives. ThreadSanitizer sees a look-up read a set being changed.
TEST_F(TranslationThreadsTest, EveryChangeOfTheSetOnAThreadIsSeenWholeByEveryLookUp) {
	const int CHANGES = 200;
	Ref<Translation> german, austrian;
	german.instance();
	german->set_locale("de");
	german->add_message("Yes", "Ja");
	german->add_message("No", "Nein");
	austrian.instance();
	austrian->set_locale("de_AT");
	austrian->add_message("Yes", "Jo");
	AnswerCheck check;
	check.add("Yes", { "Ja", "Jo", "Loaded" });
	check.add("No", { "Nein" });
	check.add("Maybe", {});

	struct Row {
		const char *method;
		// One change; p_round counts them.
		std::function<void(TranslationServer *, int p_round)> change;
	};
	const Row rows[] = {
		{ "add_translation", [&](TranslationServer *s, int p_round) {
			 // A loader thread's translation, made and added there.
			 Ref<Translation> loaded;
			 loaded.instance();
			 loaded->set_locale(p_round % 2 ? "de" : "de_AT");
			 loaded->add_message("Yes", "Loaded");
			 s->add_translation(loaded);
			 s->add_translation(p_round % 2 ? german : austrian);
		 } },
		{ "remove_translation", [&](TranslationServer *s, int p_round) {
			 s->remove_translation(p_round % 2 ? german : austrian);
			 s->add_translation(p_round % 2 ? austrian : german);
		 } },
		{ "clear", [&](TranslationServer *s, int p_round) {
			 s->clear();
			 s->add_translation(p_round % 2 ? german : austrian);
		 } },
		{ "Translation.set_locale", [&](TranslationServer *s, int p_round) {
			 german->set_locale(p_round % 2 ? "fr" : "de");
			 austrian->set_locale(p_round % 3 ? "de_AT" : "de");
		 } },
	};

	// The rows are the server's own list of changes.
	ClassDB::register_class<TranslationServer>();
	const std::set<std::string> not_changes = { "set_locale", "get_locale", "get_locale_name", "translate" };
	std::set<std::string> bound_changes;
	List<MethodInfo> methods;
	ClassDB::get_method_list("TranslationServer", &methods, true);
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		const std::string name = locale_utf8(E->get().name);
		if (!not_changes.count(name)) {
			bound_changes.insert(name);
		}
	}
	std::set<std::string> row_changes;
	for (const Row &row : rows) {
		if (std::string(row.method).find('.') == std::string::npos) {
			row_changes.insert(row.method);
		}
	}
	EXPECT_EQ(row_changes, bound_changes);

	server->set_locale("de_AT");
	for (const Row &row : rows) {
		SCOPED_TRACE(row.method);
		server->clear();
		server->add_translation(german);
		server->add_translation(austrian);
		MessageQueue::get_singleton()->flush();
		std::atomic<bool> done{ false };
		std::atomic<int> odd_on_thread{ 0 };
		// Look-up rounds made so far: the thread changes on until one came
		// beside its changes, however the machine shares its processors.
		std::atomic<int> rounds_seen{ 0 };
		tandu_test::Turns turns;
		std::thread changer([&] {
			turns.wait_for(1);
			for (int i = 0; i < CHANGES || rounds_seen.load() == 0; i++) {
				row.change(server, i);
				odd_on_thread.fetch_add(check.odd_answers(server));
			}
			done.store(true);
		});
		// Translating before the thread begins: each of its changes lands
		// beside the look-ups.
		turns.reach(1);
		int rounds = 0;
		int odd = 0;
		auto translate_until_done = [&] {
			while (!done.load()) {
				odd += check.odd_answers(server);
				MessageQueue::get_singleton()->flush();
				rounds++;
				rounds_seen.store(rounds);
			}
			return rounds;
		};
		WITHIN_DEADLINE(translate_until_done());
		WITHIN_DEADLINE(changer.join());
		EXPECT_GT(rounds, 0);
		EXPECT_EQ(odd, 0);
		EXPECT_EQ(odd_on_thread.load(), 0);
		german->set_locale("de");
		austrian->set_locale("de_AT");
	}
	server->clear();
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(german->reference_get_count(), 1);
	EXPECT_EQ(austrian->reference_get_count(), 1);
}

} // namespace translation_threads_test
