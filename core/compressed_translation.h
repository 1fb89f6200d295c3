#pragma once

#include "core/translation.h"

// A translation compressed into a perfect-hash table.
// So far only the class itself, registered at core start-up; its members
// join with the translation system.
class PHashTranslation : public Translation {
	TDCLASS(PHashTranslation, Translation);

protected:
	static void _bind_methods();
};
