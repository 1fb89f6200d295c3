#include "core/packed_data_container.h"

void PackedDataContainer::_bind_methods() {
}

void PackedDataContainerRef::_bind_methods() {
}
