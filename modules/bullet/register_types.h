/*
 * Declares the Bullet module's start-up hook and its shutdown counterpart.
 */
#pragma once

void register_bullet_types();
void unregister_bullet_types();
