#pragma once

#include "core/io/resource_loader.h"

// The loader that follows import files to the imported resources.
// So far only the class itself, registered at core start-up; its members
// join with the resource system.
class ResourceFormatImporter : public ResourceFormatLoader {
	TDCLASS(ResourceFormatImporter, ResourceFormatLoader);

protected:
	static void _bind_methods();
};
