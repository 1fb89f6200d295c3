#pragma once

namespace tandu_test {

// A port that nothing on this machine holds now, for a server or a client
// a test is about to bind. The port is let go before the test binds it, so
// another socket could take it meanwhile: it is drawn at random below the
// range the kernel numbers its own sockets from (ip_local_port_range),
// where no connection, no client and no `bind(0)` of any process lands,
// and never twice in a row in one process.
int free_udp_port(bool p_ipv6 = false);
int free_tcp_port(bool p_ipv6 = false);

} // namespace tandu_test
