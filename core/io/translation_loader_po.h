#pragma once

#include "core/io/resource_loader.h"

// The loader of PO translation files.
// So far only the class itself, registered at core start-up; its members
// join with the translation system.
class TranslationLoaderPO : public ResourceFormatLoader {
	TDCLASS(TranslationLoaderPO, ResourceFormatLoader);

protected:
	static void _bind_methods();
};
