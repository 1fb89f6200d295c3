#include "core/io/tcp_server.h"

void TCP_Server::_bind_methods() {
}
