#include "core/io/http_client.h"

void HTTPClient::_bind_methods() {
}
