#include "core/io/translation_loader_po.h"

void TranslationLoaderPO::_bind_methods() {
}
