/*
 * Makes sockets through the installed factory, or reports and answers null.
 */
#include "core/io/net_socket.h"

NetSocket *(*NetSocket::_create)() = nullptr;

NetSocket *NetSocket::create() {
	if (_create) {
		return _create();
	}
	REPORT_ERROR("Unable to create network socket, platform not supported");
	return nullptr;
}
