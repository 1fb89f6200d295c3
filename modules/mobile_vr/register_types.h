/*
 * Declares the mobile VR module's hooks for registering and unregistering types.
 */
#pragma once

void register_mobile_vr_types();
void unregister_mobile_vr_types();
