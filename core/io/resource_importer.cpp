#include "core/io/resource_importer.h"

void ResourceFormatImporter::_bind_methods() {
}
