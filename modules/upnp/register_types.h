/*
 * Declares the UPnP module's register and unregister functions for its classes.
 */
#pragma once

void register_upnp_types();
void unregister_upnp_types();
