#pragma once

#include "core/io/ip_address.h"

#include <enet/enet.h>

// ENet reaches the system only through its platform functions; this engine
// supplies them (enet_socket_layer.cpp) over NetSocket, IP_Address, IP and
// the OS clock, so every ENet host runs on the engine's sockets.
//
// Debian's ENet keeps a 4-byte host in its address record. IPv4 endpoints
// keep their address there, in network byte order; an IPv6 endpoint gets a
// token value in 0.0.0.0/8 (a range no peer sends from) that names an
// entry of a table of 16-byte addresses. One endpoint always gets the same
// value while it stays in the table, so ENet's match of datagram to peer
// (host and port compared) holds for both families.
namespace enet_layer {

// The table keeps this many IPv6 addresses; when full, the one heard from
// least recently makes room.
static const int MAX_IPV6_ENDPOINTS = 4096;

// Sets the record's host from a 16-byte address (IPv4 in mapped form); the
// port is untouched.
void set_address_ip(ENetAddress *r_address, const uint8_t *p_ip16);
void set_address_ip(ENetAddress *r_address, const IP_Address &p_ip);
// The address a record's host stands for; invalid for a token that is no
// longer in the table.
IP_Address get_address_ip(const ENetAddress &p_address);

// What the table holds now (for tests).
int get_ipv6_endpoint_count();

// Forgets the table and closes sockets left open, at shutdown.
void release_tables();

} // namespace enet_layer
