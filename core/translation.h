#pragma once

#include "core/map.h"
#include "core/os/mutex.h"
#include "core/resource.h"
#include "core/set.h"

#include <atomic>

// The messages of one locale: source message to translated message.
//
// The map is keyed by interned names, so it is ordered by the identity of
// the names rather than their text; the listing and the stored form follow
// that order. get_message is the one virtual lookup: a subclass that keeps
// its messages elsewhere overrides it and leaves the map empty.
class Translation : public Resource {
	TDCLASS(Translation, Resource);
	TDSAVE_TYPE(Translation);

	// The server reads the locale in place on every look-up.
	friend class TranslationServer;

	String locale = "en";
	Map<StringName, StringName> translation_map;

	PoolVector<String> _get_message_list() const;
	PoolVector<String> _get_messages() const;
	void _set_messages(const PoolVector<String> &p_messages);

protected:
	static void _bind_methods();

public:
	// A valid code of the locale table, or its first two characters when
	// only those are valid; otherwise an error and the locale is kept.
	void set_locale(const String &p_locale);
	String get_locale() const { return locale; }

	// Adds the entry, or replaces the translated text of an existing source.
	void add_message(const StringName &p_src_text, const StringName &p_xlated_text);
	// The translated text; the empty name when there is none.
	virtual StringName get_message(const StringName &p_src_text) const;
	void erase_message(const StringName &p_src_text);

	void get_message_list(List<StringName> *r_messages) const;
	int get_message_count() const { return translation_map.size(); }

	String get_base_extension() const override { return "translation"; }

	Translation() {}
};

// The process-wide server of locales and translations: the current locale,
// a fallback and the registered translations that answer translate().
//
// Locales are codes of a fixed table; wherever languages are compared, the
// first two characters of the codes are compared.
class TranslationServer : public Object {
	TDCLASS(TranslationServer, Object);

	// Its set_locale goes through _set_translation_locale.
	friend class Translation;

	// The current locale as its row of the locale table: it is always a
	// code of the table ("en" is one). A script thread may set the locale
	// (a loader thread choosing the language) while the main thread
	// translates, and a row is published whole, where a String's assignment
	// is not; readers take the code from the table, which never changes.
	std::atomic<int> locale_row;
	// Set by a thread's set_locale while the reload of the remapped
	// resources it queued for the main thread has not run: one queued
	// reload serves every change before it.
	std::atomic<bool> remaps_reload_queued{ false };
	String fallback;
	// The fallback's characters, for the look-up passes, which compare
	// locales as the table's texts. Both are written by setup only.
	CharString fallback_text;

	// The set of translations is changed by whichever thread adds one (a
	// loader thread adding the language it loaded) while the main thread
	// translates every label's text each frame. translate() takes no lock:
	// it reads the published set, a copy that is never changed. A change
	// makes a new copy under set_lock and swaps it in, so a look-up reads
	// the old set or the new one whole. The old one is retired: freed on
	// the main thread once no other thread's look-up can hold it. The main
	// thread's own look-ups are not counted, since they never run while
	// it frees one; another thread's are counted in thread_readers.
	struct TranslationSet;
	Mutex *set_lock = nullptr;
	// Ordered by the identity of the translation objects; one entry each.
	// Under set_lock; the published set is made from it.
	Set<Ref<Translation>> translations;
	std::atomic<const TranslationSet *> published_set{ nullptr };
	// Under set_lock: the sets swapped out and not yet freed.
	mutable TranslationSet *retired_sets = nullptr;
	mutable std::atomic<bool> retired_pending{ false };
	mutable std::atomic<int> thread_readers{ 0 };
	// Set while a freeing of the retired sets is queued for the main
	// thread: one queued call serves every retirement before it.
	mutable std::atomic<bool> reclaim_queued{ false };
	Ref<Translation> tool_translation;

	static TranslationServer *singleton;

	bool _load_translations(const String &p_from);
	// One lookup pass over the translations for the given locale.
	StringName _translate_pass(const TranslationSet *p_set, const StringName &p_message, const char *p_locale) const;

	// After a change of the locale: tells the main loop and reloads the
	// translation-remapped resources. The tree and those resources are the
	// main thread's: there both happen at once; from another thread both
	// reach the main thread at its next flush.
	void _locale_changed();
	// The queued reload, on the main thread.
	static void _run_queued_remaps_reload(Object *p_server);
	static const StringName &_queued_remaps_reload_name();

	// Under set_lock: publishes a copy of the set and retires the old one.
	void _publish_set_locked();
	// Frees the retired sets on the main thread, or queues that for it.
	void _hand_over_retired() const;
	void _free_retired() const;
	static void _run_queued_free_retired(Object *p_server);
	static const StringName &_queued_free_retired_name();
	// Translation::set_locale: the locale is written under set_lock and the
	// set republished when the translation is in it, so that a look-up
	// reads the locale of the set it reads.
	void _set_translation_locale(Translation *p_translation, const String &p_locale);
	StringName _translate_in(const TranslationSet *p_set, const StringName &p_message) const;

protected:
	static void _bind_methods();

public:
	static TranslationServer *get_singleton() { return singleton; }

	// "-" becomes "_", then the renamed codes ("in", "iw", "no") become
	// their current ones.
	static String standardize_locale(const String &p_locale);
	static bool is_locale_valid(const String &p_locale);
	static Vector<String> get_all_locales();
	static Vector<String> get_all_locale_names();

	// Sets the locale (or its two-character form, or "en" when neither is
	// in the table), tells the main loop and reloads the translation-
	// remapped resources. From any thread: the new locale is read at once
	// everywhere, while the notice and the reloads reach the tree on the
	// main thread (see _locale_changed).
	void set_locale(const String &p_locale);
	String get_locale() const;
	// The name of exactly this code; empty outside the table.
	String get_locale_name(const String &p_locale) const;

	// From any thread: each change publishes a new set (see set_lock).
	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);
	void clear();

	// The text for the current locale, then for the fallback; the message
	// itself (the same name) when neither has one. From any thread, taking
	// no lock; the messages of a translation in the set are read in place,
	// so a thread that changes them swaps in a new translation instead.
	StringName translate(const StringName &p_message) const;

	void set_tool_translation(const Ref<Translation> &p_translation);
	// The tool translation's text, or the message itself.
	StringName tool_translate(const StringName &p_message) const;

	// Reads "locale/test" and "locale/fallback".
	void setup();
	// Loads the translations the project names for all locales, for the
	// current language and for the current locale.
	void load_translations();

	TranslationServer();
	~TranslationServer();
};
