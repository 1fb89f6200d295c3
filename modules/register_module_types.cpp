/*
 * Holds the table of modules and walks it from front to back, once to register and once to
 * unregister. Each row pairs a name with two function pointers, and the row count is derived from
 * the table, so adding a module takes an include and one row. Other code can read the same table
 * through get_module_registrations.
 */
#include "modules/register_module_types.h"

#include "modules/bmp/register_types.h"
#include "modules/bullet/register_types.h"
#include "modules/csg/register_types.h"
#include "modules/dds/register_types.h"
#include "modules/enet/register_types.h"
#include "modules/freetype/register_types.h"
#include "modules/redozevi/register_types.h"
#include "modules/rovozazu/register_types.h"
#include "modules/gridmap/register_types.h"
#include "modules/hdr/register_types.h"
#include "modules/jpg/register_types.h"
#include "modules/mbedtls/register_types.h"
#include "modules/mobile_vr/register_types.h"
#include "modules/ogg/register_types.h"
#include "modules/opensimplex/register_types.h"
#include "modules/opus/register_types.h"
#include "modules/pvr/register_types.h"
#include "modules/regex/register_types.h"
#include "modules/squish/register_types.h"
#include "modules/stb_vorbis/register_types.h"
#include "modules/svg/register_types.h"
#include "modules/tga/register_types.h"
#include "modules/theora/register_types.h"
#include "modules/upnp/register_types.h"
#include "modules/visual_script/register_types.h"
#include "modules/vorbis/register_types.h"
#include "modules/webm/register_types.h"
#include "modules/webp/register_types.h"
#include "modules/websocket/register_types.h"

// The fixed order of registration; unregistration walks it the same way.
static const ModuleRegistration modules[] = {
	{ "bmp", register_bmp_types, unregister_bmp_types },
	{ "bullet", register_bullet_types, unregister_bullet_types },
	{ "csg", register_csg_types, unregister_csg_types },
	{ "dds", register_dds_types, unregister_dds_types },
	{ "enet", register_enet_types, unregister_enet_types },
	{ "freetype", register_freetype_types, unregister_freetype_types },
	{ "redozevi", register_redozevi_types, unregister_redozevi_types },
	{ "rovozazu", register_rovozazu_types, unregister_rovozazu_types },
	{ "gridmap", register_gridmap_types, unregister_gridmap_types },
	{ "hdr", register_hdr_types, unregister_hdr_types },
	{ "jpg", register_jpg_types, unregister_jpg_types },
	{ "mbedtls", register_mbedtls_types, unregister_mbedtls_types },
	{ "mobile_vr", register_mobile_vr_types, unregister_mobile_vr_types },
	{ "ogg", register_ogg_types, unregister_ogg_types },
	{ "opensimplex", register_opensimplex_types, unregister_opensimplex_types },
	{ "opus", register_opus_types, unregister_opus_types },
	{ "pvr", register_pvr_types, unregister_pvr_types },
	{ "regex", register_regex_types, unregister_regex_types },
	{ "squish", register_squish_types, unregister_squish_types },
	{ "stb_vorbis", register_stb_vorbis_types, unregister_stb_vorbis_types },
	{ "svg", register_svg_types, unregister_svg_types },
	{ "tga", register_tga_types, unregister_tga_types },
	{ "theora", register_theora_types, unregister_theora_types },
	{ "upnp", register_upnp_types, unregister_upnp_types },
	{ "visual_script", register_visual_script_types, unregister_visual_script_types },
	{ "vorbis", register_vorbis_types, unregister_vorbis_types },
	{ "webm", register_webm_types, unregister_webm_types },
	{ "webp", register_webp_types, unregister_webp_types },
	{ "websocket", register_websocket_types, unregister_websocket_types },
};

// Computed from the array's own type, so it follows every added or removed row: with 8-byte
// pointers, 29 rows of 24 bytes make 696, and 696 / 24 is 29. The division would not work on the
// pointer handed out below.
static const int module_count = sizeof(modules) / sizeof(modules[0]);

// The table has no end marker, so a caller that walks it needs the count; one that doesn't may
// pass null. The rows are static and constant: the pointer stays good for the whole process and is
// not the caller's to free.
const ModuleRegistration *get_module_registrations(int *r_count) {
	if (r_count) {
		*r_count = module_count;
	}
	return modules;
}

// A register function can rely on the rows above its own having run, but not on those below. It
// returns nothing, so a module that fails to set itself up does not stop the walk.
void register_module_types() {
	for (int i = 0; i < module_count; i++) {
		modules[i].register_types();
	}
}

// Rows above are already unregistered when a module's turn comes, while those below are still
// registered. No record is kept of what was registered: every unregister function is called
// regardless and must cope with that itself.
void unregister_module_types() {
	for (int i = 0; i < module_count; i++) {
		modules[i].unregister_types();
	}
}
