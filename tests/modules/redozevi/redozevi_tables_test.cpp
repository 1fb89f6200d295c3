/*
 * Pins down the C tables through which native libraries call the engine: slot order, byte layout,
 * record sizes, and the header chains that lead from the core table to its extensions. The entry
 * list is included several times under different definitions of TANDU_API and TANDU_API_STUB, so
 * names, slots and functions are drawn from one source. The later tests call through the slots and
 * check what comes back, who has to destroy it, and what is reported for bad input.
 */
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/global_constants.h"
#include "core/object_db.h"
#include "core/reference.h"
#include "core/rid.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using tandu_test::ReportCapture;

namespace {

// The list's names of one table, in slot order.
std::vector<std::string> tables_names_of(const char *p_table) {
	// One list entry with both macro arguments turned into text, so that tables can be selected by
	// name at run time.
	struct Entry {
		const char *table;
		const char *name;
	};
	// The include expands inside the initialiser, one row per entry. Stubs produce a row just as
	// built entries do, because they take up a slot too; leaving them out would shift the index of
	// whatever follows. The macros are undefined afterwards so that later expansions can define
	// them anew.
	static const Entry entries[] = {
#define TANDU_API(m_table, m_result, m_name, m_args) { #m_table, #m_name },
#define TANDU_API_STUB(m_table, m_name) { #m_table, #m_name },
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_API
#undef TANDU_API_STUB
	};
	std::vector<std::string> names;
	// The filter keeps list order, so an index into the result is the slot number within that
	// table. A name that matches no table gives an empty vector.
	for (const Entry &entry : entries) {
		if (strcmp(entry.table, p_table) == 0) {
			names.push_back(entry.name);
		}
	}
	return names;
}

TEST(RedozeviTables, SlotsFollowTheListInOrder) {
	// The expected slot count of a table and the names at its two ends. The ends catch an entry
	// added at one place and dropped at another, which the count alone would miss if it crossed
	// either end.
	struct Case {
		const char *table;
		size_t count;
		const char *first;
		const char *last;
	} cases[] = {
		{ "core_1_0", 744, "tandu_color_new_rgba", "tandu_print" },
		{ "core_1_1", 35, "tandu_color_to_abgr32", "tandu_variant_evaluate" },
		{ "nativescript_1_0", 6, "tandu_nativescript_register_class", "tandu_nativescript_get_userdata" },
		{ "nativescript_1_1", 13, "tandu_nativescript_set_method_argument_information", "tandu_nativescript_profiling_add_data" },
		{ "pluginscript_1_0", 1, "tandu_pluginscript_register_language", "tandu_pluginscript_register_language" },
		{ "android_1_0", 2, "tandu_android_get_env", "tandu_android_get_activity" },
		{ "arvr_1_1", 11, "tandu_arvr_register_interface", "tandu_arvr_get_controller_rumble" },
		{ "videodecoder_0_1", 3, "tandu_videodecoder_file_read", "tandu_videodecoder_register_decoder" },
		{ "net_3_1", 3, "tandu_net_bind_stream_peer", "tandu_net_bind_multiplayer_peer" },
	};
	for (const Case &c : cases) {
		std::vector<std::string> names = tables_names_of(c.table);
		// An ASSERT, because front and back are undefined on an empty vector.
		ASSERT_EQ(names.size(), c.count) << c.table;
		EXPECT_EQ(names.front(), c.first) << c.table;
		EXPECT_EQ(names.back(), c.last) << c.table;
	}
	// Entries the C interface fixes by number.
	std::vector<std::string> core = tables_names_of("core_1_0");
	// The loop has already fixed this table at 744 names, so indices up to 730 are in range here.
	EXPECT_EQ(core[507], "tandu_variant_get_type");
	EXPECT_EQ(core[509], "tandu_variant_new_nil");
	EXPECT_EQ(core[730], "tandu_object_destroy");
	EXPECT_EQ(tables_names_of("core_1_1")[29], "tandu_is_instance_valid");

	// The tables' layout: the header, then one pointer per slot.
	const size_t slot = sizeof(void *);
	const size_t core_header = offsetof(tandu_core_api_struct, extensions) + slot;
	// On 64-bit, the type and two version numbers take 12 bytes and 4 of padding, the next pointer
	// 8, the extension count 4 and 4 of padding, the extensions pointer 8: 40 in all. On 32-bit
	// the same fields pack into 24.
	EXPECT_EQ(core_header, slot == 4 ? 24u : 40u);
	// On 64-bit this is 40 + 744 * 8 = 5992 bytes. Equality shows that nothing but the listed
	// slots follows the header.
	EXPECT_EQ(sizeof(tandu_core_api_struct), core_header + 744 * slot);
	EXPECT_EQ(offsetof(tandu_core_api_struct, tandu_object_destroy), core_header + 730 * slot);
	// The 1.1 table starts with the plain header and has no extension list of its own, so its
	// slots begin right after sizeof(tandu_api_header).
	EXPECT_EQ(offsetof(tandu_core_1_1_api_struct, tandu_is_instance_valid), sizeof(tandu_api_header) + 29 * slot);
	EXPECT_EQ(sizeof(tandu_core_1_1_api_struct), sizeof(tandu_api_header) + 35 * slot);
	// Right offsets do not show that the right function sits in a slot, so a few are compared by
	// address here.
	EXPECT_EQ(api_struct.tandu_print, &tandu_print);
	EXPECT_EQ(api_struct.tandu_variant_new_nil, &tandu_variant_new_nil);
	EXPECT_EQ(api_1_1.tandu_is_instance_valid, &tandu_is_instance_valid);
}

TEST(RedozeviTables, RecordsHaveTheEnginesSizes) {
	const size_t pointer = sizeof(void *);
	// C code reserves storage by the opaque type and the engine builds its own value in it. A C
	// type that was too small would let the engine write past the caller's variable.
	EXPECT_EQ(sizeof(tandu_variant), sizeof(Variant));
	EXPECT_EQ(sizeof(tandu_string), sizeof(String));
	EXPECT_EQ(sizeof(tandu_string_name), sizeof(StringName));
	EXPECT_EQ(sizeof(tandu_array), sizeof(Array));
	EXPECT_EQ(sizeof(tandu_dictionary), sizeof(Dictionary));
	EXPECT_EQ(sizeof(tandu_rid), sizeof(RID));
	EXPECT_EQ(sizeof(tandu_variant_call_error), sizeof(Variant::CallError));
	// 48 bytes and the hash at 4 on 32-bit x86.
	EXPECT_EQ(offsetof(tandu_init_options, core_api_hash), pointer == 4 ? 4u : 8u);
	EXPECT_EQ(sizeof(tandu_init_options), pointer == 4 ? 48u : 72u);
	EXPECT_EQ(offsetof(tandu_init_options, api_struct), pointer == 4 ? 40u : 56u);
	// Records: 44 bytes with a 24-byte variant at 20 on 32-bit x86; on a
	// 64-bit host handles and the variant are 8-aligned.
	EXPECT_EQ(offsetof(tandu_property_options, default_value), pointer == 4 ? 20u : 32u);
	// On 32-bit the default value is the last field: 20 + 24 = 44.
	EXPECT_EQ(sizeof(tandu_property_options), pointer == 4 ? 44u : 64u);
	EXPECT_EQ(offsetof(tandu_signal_argument_record, default_value), pointer == 4 ? 20u : 32u);
	EXPECT_EQ(sizeof(tandu_signal_argument_record), pointer == 4 ? 44u : 64u);
	EXPECT_EQ(sizeof(tandu_method_argument_record), 8 + 2 * pointer);
	// Alignment matters as well as size, since it decides where a variant lands inside the records
	// above.
	EXPECT_EQ(alignof(tandu_variant), pointer == 4 ? 4u : alignof(Variant));
	EXPECT_EQ(alignof(tandu_string), alignof(String));
	EXPECT_EQ(sizeof(tandu_class_create_callback), 3 * pointer);
	EXPECT_EQ(sizeof(tandu_instance_binding_functions), 6 * pointer);
}

TEST(RedozeviTables, ChainsLeadFromTheCoreTableToEveryExtension) {
	// The core table begins with the same fields as the common header, so it can be read as one. A
	// library relies on this to walk the tables before it knows their full types.
	const tandu_api_header *core = reinterpret_cast<const tandu_api_header *>(&api_struct);
	EXPECT_EQ(core->type, (uint32_t)TANDU_API_CORE);
	EXPECT_EQ(core->version.major, 1u);
	EXPECT_EQ(core->version.minor, 0u);
	ASSERT_NE(core->next, nullptr);
	// The core chain has two tables, 1.0 and then 1.1, and ends in null.
	EXPECT_EQ(core->next->version.minor, 1u);
	EXPECT_EQ(core->next->next, nullptr);

	// chain_length counts the first table itself, so an extension with no later version has length
	// 1 and nativescript, with 1.0 and 1.1, has 2.
	struct Case {
		uint32_t type;
		uint32_t major, minor;
		int chain_length;
	} cases[] = {
		{ TANDU_API_EXT_NATIVESCRIPT, 1, 0, 2 },
		{ TANDU_API_EXT_PLUGINSCRIPT, 1, 0, 1 },
		{ TANDU_API_EXT_ANDROID, 1, 0, 1 },
		{ TANDU_API_EXT_ARVR, 1, 1, 1 },
		{ TANDU_API_EXT_VIDEODECODER, 0, 1, 1 },
		{ TANDU_API_EXT_NET, 3, 1, 1 },
	};
	ASSERT_EQ(api_struct.num_extensions, 6u);
	for (const Case &c : cases) {
		const tandu_api_header *found = nullptr;
		for (uint32_t i = 0; i < api_struct.num_extensions; i++) {
			// Extensions are found by type, as the test fixes no order among them. The count was
			// asserted first, so the scan covers the six known entries.
			if (api_struct.extensions[i]->type == c.type) {
				found = api_struct.extensions[i];
			}
		}
		ASSERT_NE(found, nullptr) << c.type;
		EXPECT_EQ(found->version.major, c.major) << c.type;
		EXPECT_EQ(found->version.minor, c.minor) << c.type;
		int length = 0;
		// The walk ends only at a null next pointer, so the last table of a chain must have one.
		for (const tandu_api_header *h = found; h; h = h->next) {
			length++;
		}
		EXPECT_EQ(length, c.chain_length) << c.type;
	}
	// The length above shows that nativescript has a second table; this shows which one it is.
	EXPECT_EQ(api_extension_nativescript_struct.next, reinterpret_cast<const tandu_api_header *>(&api_extension_nativescript_1_1_struct));
	EXPECT_EQ(api_extension_android_struct.tandu_android_get_env(), nullptr);
	EXPECT_EQ(api_extension_android_struct.tandu_android_get_activity(), nullptr);
}

// The table object of each list tag.
#define tables_object_core_1_0 api_struct
// These names are reached by token pasting: tables_object_##m_table.m_name with core_1_1 becomes
// api_1_1 and the slot's name. A new tag in the list needs its own line here, or the expansions
// below do not compile.
#define tables_object_core_1_1 api_1_1
#define tables_object_nativescript_1_0 api_extension_nativescript_struct
#define tables_object_nativescript_1_1 api_extension_nativescript_1_1_struct
#define tables_object_pluginscript_1_0 api_extension_pluginscript_struct
#define tables_object_android_1_0 api_extension_android_struct
#define tables_object_arvr_1_1 api_extension_arvr_struct
#define tables_object_videodecoder_0_1 api_extension_videodecoder_struct
#define tables_object_net_3_1 api_extension_net_struct

// Every slot of the list as filled: a built entry holds the engine's
// function of its name; one not built yet says which and returns 0.
TEST(RedozeviTables, EntriesNotBuiltSayWhichAndReturnZero) {
	// Slot and function are held as untyped addresses because the entries have many different
	// signatures and only identity is compared.
	struct Built {
		const char *name;
		const void *slot;
		const void *function;
	};
	// Keeps the slot as a callable pointer, since a stub is tested by calling it.
	struct Stub {
		const char *name;
		tandu_not_built_fn slot;
	};
	// The same list is expanded twice, each time with one of the two macros left empty, which
	// sorts the entries into built ones here and stubs below.
	const std::vector<Built> built = {
#define TANDU_API(m_table, m_result, m_name, m_args) { #m_name, reinterpret_cast<const void *>(tables_object_##m_table.m_name), reinterpret_cast<const void *>(&m_name) },
#define TANDU_API_STUB(m_table, m_name)
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_API
#undef TANDU_API_STUB
	};
	const std::vector<Stub> stubs = {
#define TANDU_API(m_table, m_result, m_name, m_args)
#define TANDU_API_STUB(m_table, m_name) { #m_name, tables_object_##m_table.m_name },
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_API
#undef TANDU_API_STUB
	};
	// Guards against passing on an empty or cut-down list. The nine tables have 818 slots by the
	// counts above, so at most 17 may be stubs.
	EXPECT_GT(built.size(), 800u);
	for (const Built &entry : built) {
		EXPECT_EQ(entry.slot, entry.function) << entry.name;
	}
	for (const Stub &entry : stubs) {
		ASSERT_NE(entry.slot, nullptr) << entry.name;
		// The call sits inside the report check, so one call proves both the zero result and a
		// message that names the entry.
		EXPECT_REPORT(EXPECT_EQ(entry.slot(), 0u), (std::string(entry.name) + " is not built").c_str());
	}
}

// An object whose deletion its own notification vetoes, while asked to.
class TablesVetoObject : public Object {
	TDCLASS(TablesVetoObject, Object);

public:
	// Has to be cleared before the final memdelete, or the object would cancel that deletion too
	// and stay behind.
	bool veto = true;

protected:
	// Runs while the object is being deleted but still whole, the point at which cancel_delete can
	// keep it alive.
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE && veto) {
			cancel_delete();
		}
	}
};

// Calls a sample of slots from several areas of the tables and checks the outcome with the
// engine's own calls. The parts build on each other only within a block; each cleans up what it
// made.
TEST(RedozeviTables, CoreEntriesForwardToTheEngine) {
	Object *object = memnew(Object);
	EXPECT_TRUE(api_1_1.tandu_is_instance_valid(object));
	api_struct.tandu_object_destroy(object);
	// The pointer is dangling by now and serves only as a value to look up.
	EXPECT_FALSE(api_1_1.tandu_is_instance_valid(object));
	EXPECT_FALSE(api_1_1.tandu_is_instance_valid(nullptr));
	// The expected text is the failed condition as written in the source, where GCC expands NULL
	// to __null.
	EXPECT_REPORT(api_struct.tandu_object_destroy(nullptr), "Condition ' p_object == __null ' is true.");

	TablesVetoObject *vetoing = memnew(TablesVetoObject);
	api_struct.tandu_object_destroy(vetoing);
	// A vetoed destroy leaves the object alive and still registered, so the caller goes on owning
	// it.
	EXPECT_TRUE(api_1_1.tandu_is_instance_valid(vetoing));
	vetoing->veto = false;
	memdelete(vetoing);

	// A class that cannot be instanced has no constructor.
	EXPECT_EQ(api_struct.tandu_get_class_constructor("NoSuchClass"), nullptr);
	// Unlike the name before it, this one exists as a class; both cases give null.
	EXPECT_EQ(api_struct.tandu_get_class_constructor("Script"), nullptr);
	tandu_class_constructor make = api_struct.tandu_get_class_constructor("Reference");
	ASSERT_NE(make, nullptr);
	Object *made = static_cast<Object *>(make());
	EXPECT_EQ(made->get_class(), String("Reference"));
	// No Ref ever took hold of this object, so it is deleted by hand.
	memdelete(made);

	// Bound methods, with and without a call record.
	Ref<Reference> target;
	// The Ref keeps the target alive across both calls below and frees it at the end of the test.
	target.instance();
	tandu_method_bind *get_class = api_struct.tandu_method_bind_get_method("Reference", "get_class");
	ASSERT_NE(get_class, nullptr);
	EXPECT_EQ(api_struct.tandu_method_bind_get_method("Reference", "no_such_method"), nullptr);
	// Filled with 9s so that the check for 0 proves a successful call writes the record.
	tandu_variant_call_error error = { 9, 9, 9 };
	tandu_variant result = api_struct.tandu_method_bind_call(get_class, target.ptr(), nullptr, 0, &error);
	EXPECT_EQ(error.error, 0);
	EXPECT_EQ(String(redozevi_value<Variant>(&result)), String("Reference"));
	// The result belongs to the caller. It is destroyed before the variable is assigned again,
	// because assigning a C struct releases nothing.
	api_struct.tandu_variant_destroy(&result);
	result = api_struct.tandu_method_bind_call(get_class, target.ptr(), nullptr, 0, nullptr);
	api_struct.tandu_variant_destroy(&result);

	// A fresh dictionary each time, in the constants' order.
	tandu_dictionary constants = api_struct.tandu_get_global_constants();
	// A reference into the C value, not a copy, so the clear below empties the very dictionary the
	// entry returned.
	Dictionary &dictionary = redozevi_value<Dictionary>(&constants);
	ASSERT_EQ(dictionary.size(), GlobalConstants::get_global_constant_count());
	EXPECT_EQ(String(dictionary.get_key_at_index(0)), String(GlobalConstants::get_global_constant_name(0)));
	dictionary.clear();
	api_struct.tandu_dictionary_destroy(&constants);
	tandu_dictionary again = api_struct.tandu_get_global_constants();
	// Still the full count after the first one was cleared, so callers cannot damage each other's
	// constants.
	EXPECT_EQ(redozevi_value<Dictionary>(&again).size(), GlobalConstants::get_global_constant_count());
	api_struct.tandu_dictionary_destroy(&again);

	// Memory: a block resized to 0 is freed and gives null.
	void *block = api_struct.tandu_alloc(16);
	ASSERT_NE(block, nullptr);
	// The block may move when it grows, so the old pointer is replaced by the result.
	block = api_struct.tandu_realloc(block, 64);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(api_struct.tandu_realloc(block, 0), nullptr);
	EXPECT_REPORT(api_struct.tandu_free(nullptr), "Condition ' p_ptr == __null ' is true.");

	// Opened only now, so the count of two covers just the calls below and none of the reports
	// provoked earlier.
	ReportCapture capture;
	api_struct.tandu_print_warning("careful", "native_fn", "native.c", 12);
	api_struct.tandu_print_error("broken", "native_fn", "native.c", 13);
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].type, Logger::ERR_WARNING);
	EXPECT_EQ(capture.reports[0].function, "native_fn");
	EXPECT_EQ(capture.reports[0].file, "native.c");
	EXPECT_EQ(capture.reports[0].line, 12);
	EXPECT_EQ(capture.reports[0].message, "careful");
	EXPECT_EQ(capture.reports[1].type, Logger::ERR_ERROR);
	tandu_string line = api_struct.tandu_string_chars_to_utf8("from C");
	// Printing only borrows the string; the caller still destroys it. The newline in the output is
	// added by the entry.
	api_struct.tandu_print(&line);
	api_struct.tandu_string_destroy(&line);
	EXPECT_EQ(capture.printed, "from C\n");
}

// The object entries refuse a null or freed object with a report instead of
// deleting it again or running a method on it.
TEST(RedozeviTables, ObjectEntriesRefuseWhatIsNoLiveObject) {
	// Taken from Object, the base class, so the bind fits whichever object it is called on.
	tandu_method_bind *get_class = api_struct.tandu_method_bind_get_method("Object", "get_class");
	ASSERT_NE(get_class, nullptr);
	Object *freed = memnew(Object);
	memdelete(freed);
	ASSERT_FALSE(api_1_1.tandu_is_instance_valid(freed));
	for (Object *object : { freed, static_cast<Object *>(nullptr) }) {
		SCOPED_TRACE(object ? "freed" : "null");
		// Destroying null has a message of its own, tested with the core entries, so only the
		// freed pointer is tried here.
		if (object) {
			EXPECT_REPORT(api_struct.tandu_object_destroy(object), "tandu_object_destroy needs a live object");
		}
		tandu_variant_call_error error = { 9, 9, 9 };
		tandu_variant result;
		EXPECT_REPORT(result = api_struct.tandu_method_bind_call(get_class, object, nullptr, 0, &error), "tandu_method_bind_call needs a live object");
		EXPECT_EQ(error.error, int(Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL));
		// A refused call still returns a proper nil variant, which the caller destroys like any
		// other result.
		EXPECT_EQ(redozevi_value<Variant>(&result).get_type(), Variant::NIL);
		api_struct.tandu_variant_destroy(&result);
		// Stands in as the return buffer of the ptrcall. Keeping its text shows that a refusal
		// writes nothing there.
		String untouched = "untouched";
		EXPECT_REPORT(api_struct.tandu_method_bind_ptrcall(get_class, object, nullptr, &untouched), "tandu_method_bind_ptrcall needs a live object");
		EXPECT_EQ(untouched, String("untouched"));
	}
}

TEST(RedozeviTables, VariantEntriesFollowTheEngineRules) {
	tandu_variant v;
	// Fills the storage with junk, as an uninitialised C variable may hold, so the constructor
	// cannot pass by relying on zeros.
	memset(&v, 0xab, sizeof(v));
	api_struct.tandu_variant_new_nil(&v);
	EXPECT_EQ(api_struct.tandu_variant_get_type(&v), 0);
	api_struct.tandu_variant_destroy(&v);

	api_struct.tandu_variant_new_uint(&v, UINT64_MAX);
	EXPECT_EQ(api_struct.tandu_variant_get_type(&v), (int)Variant::INT);
	// Variants hold signed 64-bit integers, so the largest unsigned value keeps its bits and reads
	// back as -1.
	EXPECT_EQ(api_struct.tandu_variant_as_int(&v), -1);

	tandu_variant a, b, r;
	api_struct.tandu_variant_new_int(&a, 2);
	api_struct.tandu_variant_new_int(&b, 3);
	// The result variable has to be a constructed variant before evaluate is given it.
	api_struct.tandu_variant_new_nil(&r);
	tandu_bool valid = 0;
	api_1_1.tandu_variant_evaluate(Variant::OP_ADD, &a, &b, &r, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(api_struct.tandu_variant_as_int(&r), 5);
	api_struct.tandu_variant_new_object(&b, nullptr);
	// A null object still has type OBJECT, not nil. Reading an integer as an object also gives
	// null, so the pointer alone does not tell the two apart.
	EXPECT_EQ(api_struct.tandu_variant_get_type(&b), (int)Variant::OBJECT);
	EXPECT_EQ(api_struct.tandu_variant_as_object(&b), nullptr);
	EXPECT_EQ(api_struct.tandu_variant_as_object(&a), nullptr);
	api_1_1.tandu_variant_evaluate(Variant::OP_SHIFT_LEFT, &a, &b, &r, &valid);
	EXPECT_FALSE(valid);
	api_struct.tandu_variant_destroy(&r);

	tandu_string name = api_1_1.tandu_variant_get_operator_name(Variant::OP_STRING_CONCAT);
	EXPECT_EQ(redozevi_value<String>(&name), String("+ (concatenation)"));
	api_struct.tandu_string_destroy(&name);
	// 25 equals OP_MAX and so is the first index past the end. The returned empty string is still
	// the caller's to destroy.
	EXPECT_REPORT(name = api_1_1.tandu_variant_get_operator_name(25), "Index p_op=25 out of size (OP_MAX=25)");
	EXPECT_EQ(redozevi_value<String>(&name), String());
	api_struct.tandu_string_destroy(&name);

	tandu_string method = api_struct.tandu_string_chars_to_utf8("no_such_method");
	tandu_variant_call_error error = { 0, 0, 0 };
	r = api_struct.tandu_variant_call(&a, &method, nullptr, 0, &error);
	EXPECT_EQ(error.error, 1);
	api_struct.tandu_variant_destroy(&r);
	api_struct.tandu_string_destroy(&method);

	// A counted object lives as long as a variant holds it.
	Reference *counted = memnew(Reference);
	// The id is kept because the pointer is of no use once the object is gone, while the id can
	// still be looked up.
	ObjectID id = counted->get_instance_id();
	api_struct.tandu_variant_new_object(&v, counted);
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	// The variant held the sole reference, so destroying it frees the object and no memdelete
	// follows.
	api_struct.tandu_variant_destroy(&v);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

} // namespace
