#pragma once

#include "drivers/unix/system_library.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

// miniupnpc is opened by the first discovery, not at start-up. Only its
// search and its pure parsers are used: every HTTP request goes through
// UPNPHttpExchange, whose bounds the library's own reader lacks.
#define UPNP_FUNCTIONS(F)                    \
	F(upnpDiscover)                          \
	F(upnpDiscoverAll)                       \
	F(freeUPNPDevlist)                       \
	F(parserootdesc)                         \
	F(GetUPNPUrls)                           \
	F(FreeUPNPUrls)

struct UPNPFunctions {
	UPNP_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { UPNP_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

// The functions, or null (reported) when this system cannot open the
// library. Any thread may call it.
const UPNPFunctions *upnp_library();
