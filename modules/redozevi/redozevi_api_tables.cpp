/*
 * Builds the constant function tables a native library calls the engine through, by including one
 * entry list many times under different macro definitions. The first pass gives each stub entry a
 * function body; every later pass fills a single table, since only that table's slot macro then
 * expands to something. A library starts at api_struct, follows next to the newer core table, and
 * finds the extensions through a pointer array and its count. Tables whose address another one
 * takes are defined above it, so the file's order matters.
 */
#include "modules/redozevi/redozevi_api.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// Entries not built yet: each reports its own name and returns 0, so a
// library that calls one learns which, and gets a null or zero result.
[[maybe_unused]] static uint64_t redozevi_not_built(const char *p_entry) {
	_err_print_error(p_entry, __FILE__, __LINE__, String(p_entry) + " is not built");
	return 0;
}

// Empty in this pass: entries listed with TANDU_API have their functions defined elsewhere, so
// just the stubs produce code here.
#define TANDU_API(m_table, m_result, m_name, m_args)
#define TANDU_API_STUB(m_table, m_name) \
	static uint64_t m_name() { return redozevi_not_built(#m_name); }
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_API
#undef TANDU_API_STUB

// Slots of one table: the list's entries of that table, in order.
#define TANDU_API(m_table, m_result, m_name, m_args) TANDU_SLOT_##m_table(m_name)
// Stubs and built entries go through the same slot macro, so a stub takes its place in the table
// and the entries after it keep their offsets.
#define TANDU_API_STUB(m_table, m_name) TANDU_SLOT_##m_table(m_name)
// The comma belongs to the slot's filled form, so an entry of another table expands to nothing at
// all and leaves no gap in the initialiser.
#define TANDU_SLOT_core_1_0(m_name)
#define TANDU_SLOT_core_1_1(m_name)
#define TANDU_SLOT_nativescript_1_0(m_name)
#define TANDU_SLOT_nativescript_1_1(m_name)
#define TANDU_SLOT_pluginscript_1_0(m_name)
#define TANDU_SLOT_android_1_0(m_name)
#define TANDU_SLOT_arvr_1_1(m_name)
#define TANDU_SLOT_videodecoder_0_1(m_name)
#define TANDU_SLOT_net_3_1(m_name)

static const tandu_api_header *redozevi_header(const void *p_table) {
	return static_cast<const tandu_api_header *>(p_table);
}

// A const at namespace scope is private to its file by default; extern makes the table visible to
// others. The slot is emptied again after the list, or the next table would receive these entries
// too.
extern const tandu_core_1_1_api_struct api_1_1 = {
	TANDU_API_CORE,
	{ 1, 1 },
	nullptr,
#undef TANDU_SLOT_core_1_1
#define TANDU_SLOT_core_1_1(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_core_1_1
#define TANDU_SLOT_core_1_1(m_name)
};

extern const tandu_nativescript_1_1_api_struct api_extension_nativescript_1_1_struct = {
	TANDU_API_EXT_NATIVESCRIPT,
	{ 1, 1 },
	nullptr,
#undef TANDU_SLOT_nativescript_1_1
#define TANDU_SLOT_nativescript_1_1(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_nativescript_1_1
#define TANDU_SLOT_nativescript_1_1(m_name)
};

// The 1.0 table is what the extension array lists; a library that wants 1.1 follows next from here
// and checks the version it finds.
extern const tandu_nativescript_api_struct api_extension_nativescript_struct = {
	TANDU_API_EXT_NATIVESCRIPT,
	{ 1, 0 },
	redozevi_header(&api_extension_nativescript_1_1_struct),
#undef TANDU_SLOT_nativescript_1_0
#define TANDU_SLOT_nativescript_1_0(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_nativescript_1_0
#define TANDU_SLOT_nativescript_1_0(m_name)
};

extern const tandu_pluginscript_api_struct api_extension_pluginscript_struct = {
	TANDU_API_EXT_PLUGINSCRIPT,
	{ 1, 0 },
	nullptr,
#undef TANDU_SLOT_pluginscript_1_0
#define TANDU_SLOT_pluginscript_1_0(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_pluginscript_1_0
#define TANDU_SLOT_pluginscript_1_0(m_name)
};

extern const tandu_android_api_struct api_extension_android_struct = {
	TANDU_API_EXT_ANDROID,
	{ 1, 0 },
	nullptr,
#undef TANDU_SLOT_android_1_0
#define TANDU_SLOT_android_1_0(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_android_1_0
#define TANDU_SLOT_android_1_0(m_name)
};

extern const tandu_arvr_api_struct api_extension_arvr_struct = {
	TANDU_API_EXT_ARVR,
	{ 1, 1 },
	nullptr,
#undef TANDU_SLOT_arvr_1_1
#define TANDU_SLOT_arvr_1_1(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_arvr_1_1
#define TANDU_SLOT_arvr_1_1(m_name)
};

extern const tandu_videodecoder_api_struct api_extension_videodecoder_struct = {
	TANDU_API_EXT_VIDEODECODER,
	{ 0, 1 },
	nullptr,
#undef TANDU_SLOT_videodecoder_0_1
#define TANDU_SLOT_videodecoder_0_1(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_videodecoder_0_1
#define TANDU_SLOT_videodecoder_0_1(m_name)
};

extern const tandu_net_api_struct api_extension_net_struct = {
	TANDU_API_EXT_NET,
	{ 3, 1 },
	nullptr,
#undef TANDU_SLOT_net_3_1
#define TANDU_SLOT_net_3_1(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_net_3_1
#define TANDU_SLOT_net_3_1(m_name)
};

// Only the first table of each type; newer versions follow next.
static const tandu_api_header *redozevi_extensions_pointers[] = {
	redozevi_header(&api_extension_nativescript_struct),
	redozevi_header(&api_extension_pluginscript_struct),
	redozevi_header(&api_extension_android_struct),
	redozevi_header(&api_extension_arvr_struct),
	redozevi_header(&api_extension_videodecoder_struct),
	redozevi_header(&api_extension_net_struct),
};

// The count is computed from the array, so an extension added there is counted without a change
// here. Entry order comes from the list alone: moving one shifts the offsets that built libraries
// rely on.
extern const tandu_core_api_struct api_struct = {
	TANDU_API_CORE,
	{ 1, 0 },
	redozevi_header(&api_1_1),
	sizeof(redozevi_extensions_pointers) / sizeof(redozevi_extensions_pointers[0]),
	redozevi_extensions_pointers,
#undef TANDU_SLOT_core_1_0
#define TANDU_SLOT_core_1_0(m_name) m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_SLOT_core_1_0
#define TANDU_SLOT_core_1_0(m_name)
};

// The header of every table is the C header's record.
static_assert(offsetof(tandu_core_api_struct, next) == offsetof(tandu_api_header, next), "tables start with the common header");
// The header takes 16 bytes with 4-byte pointers and 24 with 8-byte ones. The count and the array
// pointer follow: 16 + 4 + 4 = 24, or 24 + 8 (count with padding) + 8 = 40.
static_assert(offsetof(tandu_core_api_struct, tandu_color_new_rgba) == (sizeof(void *) == 4 ? 24 : 40), "core 1.0 entries follow the extension list");
// Type and version fill 12 bytes. A 4-byte next ends at 16; an 8-byte one is aligned to 16 and
// ends at 24.
static_assert(offsetof(tandu_core_1_1_api_struct, tandu_color_to_abgr32) == (sizeof(void *) == 4 ? 16 : 24), "other tables' entries follow the header");
