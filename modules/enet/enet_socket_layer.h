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
//
// Anyone may send from as many IPv6 addresses as a /64 holds, so an entry a
// peer holds is never given to another address: a flood of new senders
// takes only entries no peer of the host holds, and when peers hold every
// entry, new senders are refused (their datagrams dropped) with one line. A
// connect takes its entry when it arrives and is held from the moment ENet
// makes its peer, before the next datagram is read.
//
// Threads: each host has a table of its own, kept with its socket, so a
// token names an address of that host only, and the table is read and
// written by the thread servicing the host, as each host is used from one
// thread at a time. Hosts on several threads (a game running lobbies) share
// nothing but the list of sockets, which one lock guards for the moment a
// handle is looked up, made or given back.
namespace enet_layer {

// A host's table keeps this many IPv6 addresses: as many peers as one ENet
// host can hold (4,095) and room for a sender more. When full, one that no
// peer holds and that was not heard from lately makes room.
static const int MAX_IPV6_ENDPOINTS = 4096;

// Sets the record's host, in p_host's table, from a 16-byte address (IPv4
// in mapped form); the port is untouched. False, with the host set to a
// token that reaches no one, when the table is full of entries peers hold,
// or when an IPv6 address is given no host (an IPv4 address needs none).
bool set_address_ip(const ENetHost *p_host, ENetAddress *r_address, const uint8_t *p_ip16);
bool set_address_ip(const ENetHost *p_host, ENetAddress *r_address, const IP_Address &p_ip);
// The address a record's host stands for in p_host's table; invalid for a
// token that is no longer in the table.
IP_Address get_address_ip(const ENetHost *p_host, const ENetAddress &p_address);

// How long the datagram p_host read last waited in its socket, in
// milliseconds (0 where the system keeps no arrival times): how far the
// host's reading is behind what reached it.
uint32_t get_last_read_wait_msec(const ENetHost *p_host);

// Binds a host made without an address (so that the address can take a
// token of the host's own table) and sets the host's address; the wildcard
// binds every local address.
Error bind_host(ENetHost *p_host, const IP_Address &p_ip, uint16_t p_port);

// A host whose peers hold their entries, from its creation to its
// destruction.
void watch_host(ENetHost *p_host);
void forget_host(ENetHost *p_host);

// What a host's table holds now, and how often the peers holding entries
// were counted (for tests).
int get_ipv6_endpoint_count(const ENetHost *p_host);
int get_held_entry_counts(const ENetHost *p_host);

// Closes sockets left open, and forgets their tables, at shutdown.
void release_tables();

} // namespace enet_layer
