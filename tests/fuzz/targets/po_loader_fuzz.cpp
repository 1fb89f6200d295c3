// The PO translation loader over arbitrary bytes, read from an open file as
// the resource loader hands it one; whatever loads is listed and looked up.
#include "fuzz_target.h"
#include "memory_file.h"

#include "core/io/translation_loader_po.h"
#include "core/translation.h"

TANDU_FUZZ_TARGET(po_loader) {
	Error err = OK;
	// The loader owns the file and frees it.
	Ref<Translation> t = TranslationLoaderPO::load_translation(memnew(FuzzMemoryFile(data, size)), &err);
	if (err != OK || t.is_null()) {
		return 0;
	}
	List<StringName> messages;
	t->get_message_list(&messages);
	for (List<StringName>::Element *E = messages.front(); E; E = E->next()) {
		t->get_message(E->get());
	}
	// The stored form reads back into a translation of the same size.
	Ref<Translation> again;
	again.instance();
	again->set("messages", t->get("messages"));
	if (again->get_message_count() != t->get_message_count()) {
		abort();
	}
	return 0;
}
