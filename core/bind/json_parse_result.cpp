#include "core/bind/json_parse_result.h"

void JSONParseResult::_bind_methods() {
}
