#pragma once

#include "drivers/unix/system_library.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

// miniupnpc is opened by the first discovery, not at start-up. Only its
// pure parsers are used: the search is UPNPSearch's and every HTTP request
// goes through UPNPHttpExchange, which have the bounds the library's own
// receive loops lack.
#define UPNP_FUNCTIONS(F)                    \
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
