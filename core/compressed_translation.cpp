#include "core/compressed_translation.h"

void PHashTranslation::_bind_methods() {
}
