#include "core/translation.h"

#include "core/class_db.h"
#include "core/os/main_loop.h"
#include "core/project_settings.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tandu_test::ReportCapture;

namespace {

std::string translation_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// Records the notifications the translation system sends to the main loop.
class RecordingLoop : public MainLoop {
	TDCLASS(RecordingLoop, MainLoop);

public:
	std::vector<int> notifications;

protected:
	void _notification(int p_what) { notifications.push_back(p_what); }
};

class LoopOS : public tandu_test::TestOS {
public:
	MainLoop *loop = nullptr;
	MainLoop *get_main_loop() const override { return loop; }
};

Ref<Translation> make_translation(const String &p_locale, std::initializer_list<std::pair<const char *, const char *>> p_messages) {
	Ref<Translation> t;
	t.instance();
	t->set_locale(p_locale);
	for (const auto &m : p_messages) {
		t->add_message(m.first, m.second);
	}
	return t;
}

class TranslationServerTest : public ::testing::Test {
protected:
	TranslationServer *server = nullptr;

	void SetUp() override { server = memnew(TranslationServer); }
	void TearDown() override { memdelete(server); }

	std::string tr(const char *p_message) { return translation_utf8(server->translate(p_message)); }
};

} // namespace

TEST(TranslationLocales, StandardisationAndValidity) {
	struct Case {
		const char *in;
		const char *standard;
		bool valid;
	};
	const Case cases[] = {
		{ "pt-BR", "pt_BR", true },
		{ "in", "id", true },
		{ "iw", "he", true },
		{ "no", "nb", true },
		// Renames apply to whole codes only.
		{ "in_ID", "in_ID", false },
		{ "sr-Cyrl", "sr_Cyrl", true },
		{ "sw", "sw", false },
		{ "sw_KE", "sw_KE", true },
		{ "pap", "pap", true },
		{ "sco", "sco", true },
		{ "gl", "gl", false },
		{ "", "", false },
		{ "EN", "EN", false },
	};
	for (const Case &c : cases) {
		const String s = TranslationServer::standardize_locale(c.in);
		EXPECT_EQ(translation_utf8(s), c.standard) << c.in;
		EXPECT_EQ(TranslationServer::is_locale_valid(s), c.valid) << c.in;
	}

	const Vector<String> codes = TranslationServer::get_all_locales();
	const Vector<String> names = TranslationServer::get_all_locale_names();
	ASSERT_EQ(codes.size(), 357);
	ASSERT_EQ(names.size(), 357);
	EXPECT_EQ(translation_utf8(codes[0]), "aa");
	EXPECT_EQ(translation_utf8(codes[356]), "zu_ZA");
	int language_only = 0;
	for (int i = 0; i < codes.size(); i++) {
		language_only += codes[i].find("_") < 0;
	}
	EXPECT_EQ(language_only, 62);
}

TEST_F(TranslationServerTest, LocaleNames) {
	EXPECT_EQ(translation_utf8(server->get_locale_name("pt_BR")), "Portuguese (Brazil)");
	EXPECT_EQ(translation_utf8(server->get_locale_name("sco")), "Scots (Scotland)");
	EXPECT_EQ(translation_utf8(server->get_locale_name("sr_Cyrl")), "Serbian (Cyrillic)");
	EXPECT_EQ(translation_utf8(server->get_locale_name("nb")), "Norwegian Bokmål");
	EXPECT_EQ(translation_utf8(server->get_locale_name("pap_CW")), "Papiamento (Curaçao)");
	EXPECT_EQ(translation_utf8(server->get_locale_name("ar_SS")), "Arabic (South Soudan)");
	// The table's first and last codes.
	EXPECT_EQ(translation_utf8(server->get_locale_name("aa")), "Afar");
	EXPECT_EQ(translation_utf8(server->get_locale_name("zu_ZA")), "Zulu (South Africa)");
	EXPECT_EQ(translation_utf8(server->get_locale_name("pt-BR")), "");
	EXPECT_EQ(translation_utf8(server->get_locale_name("xx")), "");
}

TEST_F(TranslationServerTest, SetLocaleFallsBackByLanguageThenToEnglish) {
	struct Case {
		const char *in;
		const char *locale;
		const char *error; // nullptr: no report
	};
	const Case cases[] = {
		{ "pt-BR", "pt_BR", nullptr },
		{ "iw", "he", nullptr },
		{ "de_XX", "de", nullptr },
		{ "in_ID", "en", "Unsupported locale 'in', falling back to 'en'." },
		{ "xx_YY", "en", "Unsupported locale 'xx', falling back to 'en'." },
		{ "sw", "en", "Unsupported locale 'sw', falling back to 'en'." },
		// The C library's locales are English, without a report.
		{ "C", "en", nullptr },
		{ "POSIX", "en", nullptr },
		{ "sw_KE", "sw_KE", nullptr },
	};
	for (const Case &c : cases) {
		server->set_locale("fr");
		ReportCapture capture;
		server->set_locale(c.in);
		EXPECT_EQ(translation_utf8(server->get_locale()), c.locale) << c.in;
		if (c.error) {
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ c.error }) << c.in;
		} else {
			EXPECT_TRUE(capture.messages().empty()) << c.in;
		}
	}
}

TEST_F(TranslationServerTest, VerboseFallbackMessageNamesTheRequestedLocale) {
	const bool was_verbose = OS::get_singleton()->is_stdout_verbose();
	OS::get_singleton()->set_stdout_verbose(true);
	ReportCapture capture;
	server->set_locale("de-XX");
	OS::get_singleton()->set_stdout_verbose(was_verbose);
	EXPECT_NE(capture.printed.find("Unsupported locale 'de-XX', falling back to 'de'."), std::string::npos) << capture.printed;
	EXPECT_EQ(translation_utf8(server->get_locale()), "de");
}

TEST_F(TranslationServerTest, LocaleChangesNotifyTheMainLoop) {
	tandu_test::ScopedOS<LoopOS> scoped;
	RecordingLoop *loop = memnew(RecordingLoop);
	scoped.os.loop = loop;
	loop->notifications.clear(); // the object's own start-up notification

	server->set_locale("de");
	server->set_locale("de"); // unchanged, still told
	{
		ReportCapture capture;
		server->set_locale("xx"); // falls back to "en", still told
	}
	EXPECT_EQ(loop->notifications, (std::vector<int>{ MainLoop::NOTIFICATION_TRANSLATION_CHANGED, MainLoop::NOTIFICATION_TRANSLATION_CHANGED, MainLoop::NOTIFICATION_TRANSLATION_CHANGED }));

	// A translation tells the main loop when its own locale changes, but not
	// when it refuses the code.
	loop->notifications.clear();
	Ref<Translation> t;
	t.instance();
	t->set_locale("es_AR");
	EXPECT_REPORT(t->set_locale("xx_YY"), "Condition ' !TranslationServer::is_locale_valid(trimmed_locale) ' is true.");
	EXPECT_EQ(translation_utf8(t->get_locale()), "es_AR");
	t->set_locale("es-XX");
	EXPECT_EQ(translation_utf8(t->get_locale()), "es");
	EXPECT_EQ(loop->notifications, (std::vector<int>{ MainLoop::NOTIFICATION_TRANSLATION_CHANGED, MainLoop::NOTIFICATION_TRANSLATION_CHANGED }));

	scoped.os.loop = nullptr;
	memdelete(loop);
}

TEST_F(TranslationServerTest, TranslateByLanguageAndExactness) {
	server->add_translation(make_translation("pt", { { "hello", "ola pt" } }));
	server->add_translation(make_translation("pt_BR", { { "hello", "ola br" }, { "bye", "tchau br" } }));
	server->add_translation(make_translation("de", { { "hello", "hallo" } }));

	// A translation of the language whose locale is not exactly the current
	// one wins over the exact one.
	server->set_locale("pt_BR");
	EXPECT_EQ(tr("hello"), "ola pt");
	EXPECT_EQ(tr("bye"), "tchau br");
	server->set_locale("pt");
	EXPECT_EQ(tr("hello"), "ola br");
	server->set_locale("pt_PT");
	EXPECT_EQ(tr("hello").substr(0, 3), "ola");

	// Untranslated: the same name comes back.
	server->set_locale("de");
	const StringName missing("never translated");
	EXPECT_EQ(server->translate(missing), missing);
	EXPECT_EQ(tr("hello"), "hallo");
}

TEST_F(TranslationServerTest, TranslateLanguageIsFirstTwoCharacters) {
	server->add_translation(make_translation("as_IN", { { "hello", "assamese" } }));
	server->set_locale("ast_ES");
	EXPECT_EQ(tr("hello"), "assamese");
}

TEST_F(TranslationServerTest, TranslateSplitsAcrossExactTranslationsAndSkipsEmptyTexts) {
	server->add_translation(make_translation("fr", { { "a", "A fr" }, { "c", "" } }));
	server->add_translation(make_translation("fr", { { "b", "B fr" }, { "c", "C fr" } }));
	server->set_locale("fr");
	EXPECT_EQ(tr("a"), "A fr");
	EXPECT_EQ(tr("b"), "B fr");
	EXPECT_EQ(tr("c"), "C fr");
}

TEST_F(TranslationServerTest, FallbackPass) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ProjectSettings *own_settings = settings ? nullptr : memnew(ProjectSettings);
	settings = ProjectSettings::get_singleton();

	server->add_translation(make_translation("en", { { "only en", "english" }, { "both", "en text" } }));
	server->add_translation(make_translation("en_US", { { "both", "us text" } }));
	server->add_translation(make_translation("fr", { { "both", "fr text" } }));
	server->set_locale("fr");
	// No fallback until setup: a fallback shorter than two characters
	// disables the second pass.
	EXPECT_EQ(tr("only en"), "only en");

	settings->set_setting("locale/test", " fr ");
	server->setup();
	EXPECT_EQ(translation_utf8(server->get_locale()), "fr");
	EXPECT_EQ(tr("both"), "fr text");
	EXPECT_EQ(tr("only en"), "english");
	server->set_locale("de");
	EXPECT_EQ(tr("both"), "us text");

	settings->set_setting("locale/fallback", "e");
	server->setup();
	EXPECT_EQ(tr("only en"), "only en");
	settings->set_setting("locale/test", "");
	settings->set_setting("locale/fallback", "en");

	if (own_settings) {
		memdelete(own_settings);
	}
}

TEST_F(TranslationServerTest, TranslationSetKeepsOneEntryPerObject) {
	Ref<Translation> t = make_translation("de", { { "x", "X" } });
	server->set_locale("de");
	server->add_translation(t);
	server->add_translation(t);
	server->remove_translation(t);
	EXPECT_EQ(tr("x"), "x");
	server->remove_translation(t);
	server->add_translation(t);
	EXPECT_EQ(tr("x"), "X");
	server->clear();
	EXPECT_EQ(tr("x"), "x");
	// No tool translation is ever set: tool texts come back unchanged.
	EXPECT_EQ(translation_utf8(server->tool_translate("x")), "x");
}

// A script may hand the server null or a translation it never added: the
// first is refused (translate would reach through it), the second ignored.
TEST_F(TranslationServerTest, NullAndUnknownTranslationsLeaveTheSetAlone) {
	server->set_locale("de");
	EXPECT_REPORT(server->add_translation(Ref<Translation>()), "Parameter ' p_translation.ptr() ' is null.");
	EXPECT_NO_REPORT(server->remove_translation(Ref<Translation>()));
	EXPECT_NO_REPORT(server->remove_translation(make_translation("de", { { "x", "X" } })));
	EXPECT_EQ(tr("x"), "x");
	server->add_translation(make_translation("de", { { "x", "X" } }));
	EXPECT_EQ(tr("x"), "X");
}

TEST(Translation, MessagesAndStoredForm) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(translation_utf8(t->get_locale()), "en");
	t->add_message("a", "1");
	t->add_message("b", "2");
	t->add_message("a", "3");
	EXPECT_EQ(t->get_message_count(), 2);
	EXPECT_EQ(translation_utf8(t->get_message("a")), "3");
	EXPECT_EQ(translation_utf8(t->get_message("missing")), "");
	t->erase_message("missing");
	t->add_message("empty", "");
	EXPECT_EQ(t->get_message_count(), 3);

	const PoolVector<String> stored = t->get("messages");
	ASSERT_EQ(stored.size(), 6);
	List<StringName> list;
	t->get_message_list(&list);
	int i = 0;
	for (List<StringName>::Element *E = list.front(); E; E = E->next(), i += 2) {
		EXPECT_EQ(stored[i], String(E->get()));
		EXPECT_EQ(stored[i + 1], String(t->get_message(E->get())));
	}

	// Pairs are added to what is there; a later pair wins.
	PoolVector<String> more;
	for (const char *s : { "b", "x", "c", "y", "b", "z" }) {
		more.push_back(s);
	}
	t->set("messages", more);
	EXPECT_EQ(t->get_message_count(), 4);
	EXPECT_EQ(translation_utf8(t->get_message("b")), "z");

	PoolVector<String> odd;
	odd.push_back("p");
	odd.push_back("q");
	odd.push_back("r");
	EXPECT_REPORT(t->set("messages", odd), "Condition ' msg_count % 2 ' is true.");
	EXPECT_NO_REPORT(t->set("messages", PoolVector<String>()));
	EXPECT_EQ(t->get_message_count(), 4);

	t->erase_message("b");
	EXPECT_EQ(t->get_message_count(), 3);
	EXPECT_EQ(translation_utf8(t->get_save_class()), "Translation");
}

TEST(Translation, ScriptFacingMembers) {
	// The server's class as start-up registers it (register_core_types),
	// not as an earlier case may have left it.
	ClassDB::register_class<TranslationServer>();
	for (const char *m : { "set_locale", "get_locale", "add_message", "get_message", "erase_message", "get_message_list", "get_message_count", "_set_messages", "_get_messages" }) {
		EXPECT_TRUE(ClassDB::has_method("Translation", m)) << m;
	}
	for (const char *m : { "set_locale", "get_locale", "get_locale_name", "translate", "add_translation", "remove_translation", "clear" }) {
		EXPECT_TRUE(ClassDB::has_method("TranslationServer", m)) << m;
	}
	List<PropertyInfo> props;
	ClassDB::get_property_list("Translation", &props, true);
	ASSERT_EQ(props.size(), 2);
	EXPECT_EQ(translation_utf8(props.front()->get().name), "messages");
	EXPECT_EQ(props.front()->get().usage, 1048581u);
	EXPECT_EQ(translation_utf8(props.back()->get().name), "locale");
	EXPECT_EQ(props.back()->get().usage, 7u);
}

TEST_F(TranslationServerTest, ProjectTranslationListsLoadForTheLocaleAtThatMoment) {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *settings = ProjectSettings::get_singleton();

	tandu_test::TempDir dir;
	const std::string de = dir.write("de.po", "msgid \"\"\nmsgstr \"Language: de\\n\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n");
	const std::string at = dir.write("at.po", "msgid \"\"\nmsgstr \"Language: de_AT\\n\"\nmsgid \"No\"\nmsgstr \"Na\"\n");
	const std::string fr = dir.write("fr.po", "msgid \"\"\nmsgstr \"Language: fr\\n\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n");
	auto list = [](std::initializer_list<std::string> p_paths) {
		PoolVector<String> out;
		for (const std::string &p : p_paths) {
			out.push_back(String::utf8(p.c_str()));
		}
		return out;
	};
	settings->set_setting("locale/translations", list({ fr, "/nonexistent/missing.po" }));
	settings->set_setting("locale/translations_de", list({ de }));
	settings->set_setting("locale/translations_de_AT", list({ at }));

	server->set_locale("de_AT");
	{
		ReportCapture quiet; // the missing file is the loader's to report
		server->load_translations();
	}
	EXPECT_EQ(tr("Yes"), "Ja");
	EXPECT_EQ(tr("No"), "Na");
	server->set_locale("fr");
	EXPECT_EQ(tr("Yes"), "Oui");

	settings->set_setting("locale/translations", Variant());
	settings->set_setting("locale/translations_de", Variant());
	settings->set_setting("locale/translations_de_AT", Variant());
	if (own_settings) {
		memdelete(own_settings);
	}
}
