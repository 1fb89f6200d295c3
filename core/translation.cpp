#include "core/translation.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"

#include <cstring>

#include "core/translation_locales.inc"

// Codes that were renamed, old to new; an empty pair ends the table.
static const char *locale_renames[][2] = {
	{ "in", "id" },
	{ "iw", "he" },
	{ "no", "nb" },
	// The C library's own locales, the default of many systems, are English.
	{ "C", "en" },
	{ "POSIX", "en" },
	{ "", "" },
};

// The language of a locale: its first two characters (all of it when
// shorter), also for three-letter language codes.
static String _language_of(const String &p_locale) {
	return p_locale.left(2);
}

// Whether two locales share their first two characters; compared in place,
// since translate() asks this of every translation for every message.
static bool _same_language(const String &p_a, const char *p_b) {
	const int la = MIN(p_a.length(), 2);
	const int lb = !p_b[0] ? 0 : (!p_b[1] ? 1 : 2);
	if (la != lb) {
		return false;
	}
	for (int i = 0; i < la; i++) {
		if (p_a[i] != CharType(uint8_t(p_b[i]))) {
			return false;
		}
	}
	return true;
}

// Whether p_a is the locale p_b, of p_b_length characters.
static bool _is_locale(const String &p_a, const char *p_b, int p_b_length) {
	if (p_a.length() != p_b_length) {
		return false;
	}
	for (int i = 0; i < p_b_length; i++) {
		if (p_a[i] != CharType(uint8_t(p_b[i]))) {
			return false;
		}
	}
	return true;
}

// A translation or the locale a script thread sets still reaches the tree,
// on the main thread.
static void _notify_translation_changed() {
	MainLoop::notify_running(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
}

///////////////////////////////////////////////////////////////////////////////

void Translation::set_locale(const String &p_locale) {
	String new_locale = TranslationServer::standardize_locale(p_locale);
	if (!TranslationServer::is_locale_valid(new_locale)) {
		const String trimmed_locale = _language_of(new_locale);
		FAIL_IF(!TranslationServer::is_locale_valid(trimmed_locale));
		new_locale = trimmed_locale;
	}
	TranslationServer *server = TranslationServer::get_singleton();
	if (server) {
		server->_set_translation_locale(this, new_locale);
	} else {
		locale = new_locale;
	}
	_notify_translation_changed();
}

void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text) {
	translation_map[p_src_text] = p_xlated_text;
}

StringName Translation::get_message(const StringName &p_src_text) const {
	const Map<StringName, StringName>::Element *E = translation_map.find(p_src_text);
	if (!E) {
		return StringName();
	}
	return E->get();
}

void Translation::erase_message(const StringName &p_src_text) {
	translation_map.erase(p_src_text);
}

void Translation::get_message_list(List<StringName> *r_messages) const {
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		r_messages->push_back(E->key());
	}
}

PoolVector<String> Translation::_get_message_list() const {
	PoolVector<String> msgs;
	FAIL_IF_V(msgs.resize(translation_map.size()) != OK, PoolVector<String>());
	int idx = 0;
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		msgs.set(idx, E->key());
		idx++;
	}
	return msgs;
}

PoolVector<String> Translation::_get_messages() const {
	PoolVector<String> msgs;
	FAIL_IF_V(msgs.resize(translation_map.size() * 2) != OK, PoolVector<String>());
	int idx = 0;
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		msgs.set(idx + 0, E->key());
		msgs.set(idx + 1, E->get());
		idx += 2;
	}
	return msgs;
}

void Translation::_set_messages(const PoolVector<String> &p_messages) {
	const int msg_count = p_messages.size();
	FAIL_IF(msg_count % 2);

	PoolVector<String>::Read r = p_messages.read();
	for (int i = 0; i < msg_count; i += 2) {
		add_message(r[i + 0], r[i + 1]);
	}
}

void Translation::_bind_methods() {
	ClassDB::bind_method("set_locale", &Translation::set_locale);
	ClassDB::bind_method("get_locale", &Translation::get_locale);
	ClassDB::bind_method("add_message", &Translation::add_message);
	ClassDB::bind_method("get_message", &Translation::get_message);
	ClassDB::bind_method("erase_message", &Translation::erase_message);
	ClassDB::bind_method("get_message_list", &Translation::_get_message_list);
	ClassDB::bind_method("get_message_count", &Translation::get_message_count);
	ClassDB::bind_method("_set_messages", &Translation::_set_messages);
	ClassDB::bind_method("_get_messages", &Translation::_get_messages);

	// Stored, but kept out of the editor's list (bit 20 marks it internal).
	ADD_PROPERTY(PropertyInfo(Variant::POOL_STRING_ARRAY, "messages", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)), "_set_messages", "_get_messages");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
}

///////////////////////////////////////////////////////////////////////////////

TranslationServer *TranslationServer::singleton = nullptr;

String TranslationServer::standardize_locale(const String &p_locale) {
	String univ_locale = p_locale.replace("-", "_");
	for (int i = 0; locale_renames[i][0][0]; i++) {
		if (univ_locale == locale_renames[i][0]) {
			return locale_renames[i][1];
		}
	}
	return univ_locale;
}

// The row of p_locale in the locale table, or -1.
static int _locale_row(const String &p_locale) {
	for (int i = 0; locale_list[i][0]; i++) {
		if (p_locale == locale_list[i]) {
			return i;
		}
	}
	return -1;
}

bool TranslationServer::is_locale_valid(const String &p_locale) {
	return _locale_row(p_locale) >= 0;
}

Vector<String> TranslationServer::get_all_locales() {
	Vector<String> locales;
	for (int i = 0; locale_list[i][0]; i++) {
		locales.push_back(locale_list[i]);
	}
	return locales;
}

Vector<String> TranslationServer::get_all_locale_names() {
	Vector<String> names;
	for (int i = 0; locale_names[i][0]; i++) {
		names.push_back(String::utf8(locale_names[i]));
	}
	return names;
}

void TranslationServer::set_locale(const String &p_locale) {
	const String univ_locale = standardize_locale(p_locale);
	int row = _locale_row(univ_locale);
	if (row < 0) {
		const String trimmed_locale = _language_of(univ_locale);
		print_verbose(vformat("Unsupported locale '%s', falling back to '%s'.", p_locale, trimmed_locale));
		row = _locale_row(trimmed_locale);
		if (row < 0) {
			REPORT_ERROR(vformat("Unsupported locale '%s', falling back to 'en'.", trimmed_locale));
			row = _locale_row("en");
		}
	}
	// Relaxed: the row names a code of a table that never changes, and the
	// reload queued below is ordered by the queue's lock.
	locale_row.store(row, std::memory_order_relaxed);
	_locale_changed();
}

String TranslationServer::get_locale() const {
	return locale_list[locale_row.load(std::memory_order_relaxed)];
}

void TranslationServer::_locale_changed() {
	_notify_translation_changed();
	// Before start-up names the main thread, there is only the one; and
	// without a queue nothing runs frames to race the reloads.
	const Thread::ID main = Thread::get_main_id();
	MessageQueue *queue = MessageQueue::get_singleton();
	if (!main || Thread::get_caller_id() == main || !queue) {
		ResourceLoader::reload_translation_remaps();
		return;
	}
	// Queued after the notice, so the main thread runs them in the order
	// its own set_locale does.
	if (remaps_reload_queued.exchange(true, std::memory_order_acq_rel)) {
		return;
	}
	static const int direct_call = MessageQueue::register_direct_call(&_run_queued_remaps_reload, &_queued_remaps_reload_name);
	if (direct_call < 0 || queue->push_direct_call(get_instance_id(), direct_call) != OK) {
		// Not queued (the queue is full and said so): the next change
		// tries again.
		remaps_reload_queued.store(false, std::memory_order_release);
	}
}

void TranslationServer::_run_queued_remaps_reload(Object *p_server) {
	TranslationServer *server = static_cast<TranslationServer *>(p_server);
	// Cleared first: a change made while the reloads run queues another.
	server->remaps_reload_queued.store(false, std::memory_order_release);
	ResourceLoader::reload_translation_remaps();
}

// The method a script on the server could define in the reload's place.
const StringName &TranslationServer::_queued_remaps_reload_name() {
	static const StringName name = _scs_create("_reload_translation_remaps");
	return name;
}

// The names are looked up in the built-in table itself, which start-up would
// otherwise copy into a map that hardly any game asks.
String TranslationServer::get_locale_name(const String &p_locale) const {
	for (int i = 0; locale_list[i][0]; i++) {
		if (p_locale == locale_list[i]) {
			return String::utf8(locale_names[i]);
		}
	}
	return String();
}

// What translate() reads: the translations of the set in its order, each
// with the locale it had when the set was made. Never changed once
// published, so a look-up needs no lock to read it.
struct TranslationServer::TranslationSet {
	struct Entry {
		Ref<Translation> translation;
		String locale;
	};
	Vector<Entry> entries;
	TranslationSet *next_retired = nullptr;
};

void TranslationServer::_publish_set_locked() {
	TranslationSet *set = memnew(TranslationSet);
	FAIL_IF(set->entries.resize(translations.size()) != OK);
	TranslationSet::Entry *entries = set->entries.ptrw();
	int i = 0;
	for (const Set<Ref<Translation>>::Element *E = translations.front(); E; E = E->next()) {
		entries[i].translation = E->get();
		entries[i].locale = E->get()->locale;
		i++;
	}
	TranslationSet *old = const_cast<TranslationSet *>(published_set.exchange(set, std::memory_order_seq_cst));
	if (old) {
		old->next_retired = retired_sets;
		retired_sets = old;
		retired_pending.store(true, std::memory_order_seq_cst);
	}
}

void TranslationServer::_hand_over_retired() const {
	// Before start-up names the main thread every look-up is counted, so
	// any thread may free.
	const Thread::ID main = Thread::get_main_id();
	if (!main || Thread::get_caller_id() == main) {
		_free_retired();
		return;
	}
	MessageQueue *queue = MessageQueue::get_singleton();
	if (!queue || reclaim_queued.exchange(true, std::memory_order_acq_rel)) {
		return;
	}
	static const int direct_call = MessageQueue::register_direct_call(&_run_queued_free_retired, &_queued_free_retired_name);
	if (direct_call < 0 || queue->push_direct_call(get_instance_id(), direct_call) != OK) {
		// Not queued (the queue is full and said so): the sets wait for the
		// next change or the next thread's look-up.
		reclaim_queued.store(false, std::memory_order_release);
	}
}

void TranslationServer::_free_retired() const {
	TranslationSet *freeable = nullptr;
	{
		MutexLock lock(set_lock);
		// Every retired set was swapped out before this read: a look-up
		// counted after it reads a newer set. One still counted hands the
		// freeing over again as it ends (see translate).
		if (thread_readers.load(std::memory_order_seq_cst) != 0) {
			return;
		}
		freeable = retired_sets;
		retired_sets = nullptr;
		retired_pending.store(false, std::memory_order_seq_cst);
	}
	// Outside the lock: a translation's last reference may go with its set.
	while (freeable) {
		TranslationSet *set = freeable;
		freeable = set->next_retired;
		memdelete(set);
	}
}

void TranslationServer::_run_queued_free_retired(Object *p_server) {
	const TranslationServer *server = static_cast<TranslationServer *>(p_server);
	// Cleared first: a retirement made while this runs queues another.
	server->reclaim_queued.store(false, std::memory_order_release);
	server->_free_retired();
}

const StringName &TranslationServer::_queued_free_retired_name() {
	static const StringName name = _scs_create("_free_retired_translation_sets");
	return name;
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	// Every look-up reads each translation of the set.
	FAIL_NULL(p_translation.ptr());
	{
		MutexLock lock(set_lock);
		if (translations.has(p_translation)) {
			return;
		}
		translations.insert(p_translation);
		_publish_set_locked();
	}
	_hand_over_retired();
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	{
		MutexLock lock(set_lock);
		if (!translations.erase(p_translation)) {
			return;
		}
		_publish_set_locked();
	}
	_hand_over_retired();
}

void TranslationServer::clear() {
	{
		MutexLock lock(set_lock);
		translations.clear();
		_publish_set_locked();
	}
	_hand_over_retired();
}

void TranslationServer::_set_translation_locale(Translation *p_translation, const String &p_locale) {
	bool in_set = false;
	{
		MutexLock lock(set_lock);
		p_translation->locale = p_locale;
		for (const Set<Ref<Translation>>::Element *E = translations.front(); E && !in_set; E = E->next()) {
			in_set = E->get().ptr() == p_translation;
		}
		if (in_set) {
			_publish_set_locked();
		}
	}
	if (in_set) {
		_hand_over_retired();
	}
}

StringName TranslationServer::_translate_pass(const TranslationSet *p_set, const StringName &p_message, const char *p_locale) const {
	// A translation whose locale is exactly the asked one gives way to a
	// later one of the same language with a more particular locale (asked
	// "pt_BR": "pt" wins; asked "pt": "pt_BR" wins). A match of exactly the
	// asked locale is therefore only remembered, while a match of another
	// locale of the language ends the pass.
	const int locale_length = int(strlen(p_locale));
	StringName res;
	bool near_match = false;
	const TranslationSet::Entry *entries = p_set->entries.ptr();
	const int count = p_set->entries.size();
	for (int i = 0; i < count; i++) {
		const String &l = entries[i].locale;
		if (!_same_language(l, p_locale)) {
			continue;
		}
		const bool exact = _is_locale(l, p_locale, locale_length);
		if (near_match && exact) {
			continue;
		}
		const StringName r = entries[i].translation->get_message(p_message);
		if (!r) {
			continue;
		}
		res = r;
		if (!exact) {
			break;
		}
		near_match = true;
	}
	return res;
}

StringName TranslationServer::_translate_in(const TranslationSet *p_set, const StringName &p_message) const {
	StringName res = _translate_pass(p_set, p_message, locale_list[locale_row.load(std::memory_order_relaxed)]);
	if (!res && fallback.length() >= 2) {
		res = _translate_pass(p_set, p_message, fallback_text.get_data());
	}
	if (!res) {
		return p_message;
	}
	return res;
}

StringName TranslationServer::translate(const StringName &p_message) const {
	// The main thread frees retired sets only between its look-ups.
	const Thread::ID main = Thread::get_main_id();
	if (likely(main && Thread::get_caller_id() == main)) {
		return _translate_in(published_set.load(std::memory_order_acquire), p_message);
	}
	thread_readers.fetch_add(1, std::memory_order_seq_cst);
	const StringName res = _translate_in(published_set.load(std::memory_order_seq_cst), p_message);
	// The last look-up to end hands over the sets retired while it ran.
	if (thread_readers.fetch_sub(1, std::memory_order_seq_cst) == 1 && retired_pending.load(std::memory_order_seq_cst)) {
		_hand_over_retired();
	}
	return res;
}

void TranslationServer::set_tool_translation(const Ref<Translation> &p_translation) {
	tool_translation = p_translation;
}

StringName TranslationServer::tool_translate(const StringName &p_message) const {
	if (tool_translation.is_valid()) {
		const StringName r = tool_translation->get_message(p_message);
		if (r) {
			return r;
		}
	}
	return p_message;
}

void TranslationServer::setup() {
	const String test = String(GLOBAL_DEF("locale/test", "")).strip_edges();
	if (!test.empty()) {
		set_locale(test);
	} else {
		set_locale(OS::get_singleton()->get_locale());
	}
	fallback = GLOBAL_DEF("locale/fallback", "en");
	fallback_text = fallback.utf8();
}

bool TranslationServer::_load_translations(const String &p_from) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(p_from)) {
		return false;
	}
	const PoolVector<String> paths = settings->get_setting(p_from);
	const int count = paths.size();
	for (int i = 0; i < count; i++) {
		// A failed load is reported by the loader itself; it only costs
		// this translation.
		Ref<Translation> tr = ResourceLoader::load(paths[i]);
		if (tr.is_valid()) {
			add_translation(tr);
		}
	}
	return true;
}

void TranslationServer::load_translations() {
	_load_translations("locale/translations");
	const String locale = get_locale();
	const String lang = _language_of(locale);
	_load_translations("locale/translations_" + lang);
	if (lang != locale) {
		_load_translations("locale/translations_" + locale);
	}
}

void TranslationServer::_bind_methods() {
	ClassDB::bind_method("set_locale", &TranslationServer::set_locale);
	ClassDB::bind_method("get_locale", &TranslationServer::get_locale);
	ClassDB::bind_method("get_locale_name", &TranslationServer::get_locale_name);
	ClassDB::bind_method("translate", &TranslationServer::translate);
	ClassDB::bind_method("add_translation", &TranslationServer::add_translation);
	ClassDB::bind_method("remove_translation", &TranslationServer::remove_translation);
	ClassDB::bind_method("clear", &TranslationServer::clear);
}

TranslationServer::TranslationServer() {
	locale_row.store(_locale_row("en"), std::memory_order_relaxed);
	set_lock = Mutex::create(false, "the translation server's set");
	published_set.store(memnew(TranslationSet), std::memory_order_release);
	singleton = this;
}

TranslationServer::~TranslationServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
	// No look-up runs any more.
	TranslationSet *set = const_cast<TranslationSet *>(published_set.exchange(nullptr, std::memory_order_acq_rel));
	while (set) {
		TranslationSet *next = retired_sets;
		retired_sets = next ? next->next_retired : nullptr;
		memdelete(set);
		set = next;
	}
	if (set_lock) {
		memdelete(set_lock);
	}
}
