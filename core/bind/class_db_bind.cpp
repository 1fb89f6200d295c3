#include "core/bind/class_db_bind.h"

void _ClassDB::_bind_methods() {
}
