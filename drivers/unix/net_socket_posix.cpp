#include "drivers/unix/net_socket_posix.h"

#include "core/os/memory.h"

NetSocket *NetSocketPosix::_create_func() {
	return memnew(NetSocketPosix);
}

void NetSocketPosix::make_default() {
	_create = _create_func;
}
