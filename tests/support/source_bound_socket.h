#pragma once

namespace tandu_test {

// A non-blocking TCP connection to the loopback's p_port made from the
// address p_source (IPv4 or IPv6 by its form, IPv6 going to ::1): the
// admission and flood tests play peers from many addresses this way. -1
// where the socket cannot be made or bound to p_source (an address this
// machine does not have); the connect is under way when it returns.
int connect_from(const char *p_source, int p_port);

} // namespace tandu_test
