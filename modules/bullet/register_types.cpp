#include "modules/bullet/register_types.h"

// Least form: the Bullet 3D physics engine and its settings join with the Bullet back end.

void register_bullet_types() {
}

void unregister_bullet_types() {
}
