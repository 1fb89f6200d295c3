#pragma once

#include "core/resource.h"

// Values packed into one byte array for compact storage, and the reference
// through which scripts walk them. So far only the classes themselves,
// registered at core start-up; packing and access join with the data
// containers.
class PackedDataContainer : public Resource {
	TDCLASS(PackedDataContainer, Resource);

protected:
	static void _bind_methods();
};

class PackedDataContainerRef : public Reference {
	TDCLASS(PackedDataContainerRef, Reference);

protected:
	static void _bind_methods();
};
