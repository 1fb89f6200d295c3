// Network transports supplied by a C library (tests/data/redozevi/
// net_library.c): peers bound through the networking extension's entries
// carry values and packets through the library's tables; unbound peers
// report and answer neutrally.

#include "modules/redozevi/net/net_peers.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "core/class_db.h"
#include "core/io/multiplayer_api.h"
#include "core/reference.h"

#include "redozevi_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads one C library for the whole suite and checks that engine network peers work through the
// tables of callbacks it exports. Each test creates its peers through ClassDB, looks up the
// library's table functions by name, binds a table through api_extension_net_struct, then drives
// the peer with ordinary engine calls. Results are read from the peer and, for some checks, from
// the library's own exported functions, which shows that the call really arrived there. The
// library stays loaded between tests, so state it keeps carries over from one to the next.
class RedozeviNetPeers : public ::testing::Test {
protected:
	static tandu_test::TempDir *dir;
	static void *library;

	static void SetUpTestSuite() {
		register_redozevi_types();
		dir = new tandu_test::TempDir;
		std::string path = redozevi_test::build_library(dir->path(), "net_library.c", "libnet.so");
		// A failed build gives an empty path and a failed load gives null, so both end up as a
		// null library. RTLD_NOW makes an unresolved function fail here rather than in the middle
		// of a test.
		library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	}
	static void TearDownTestSuite() {
		if (library) {
			dlclose(library);
		}
		delete dir;
		unregister_redozevi_types();
	}
	// T must match the C function's signature exactly, because the cast checks nothing. A name the
	// library does not export gives null.
	template <class T>
	static T symbol(const char *p_name) {
		return reinterpret_cast<T>(dlsym(library, p_name));
	}
	void SetUp() override {
		// A fatal failure in SetUp skips the test body. Without it, dlsym would get a null handle,
		// which on glibc means a search of the whole process.
		ASSERT_NE(library, nullptr);
	}
};

tandu_test::TempDir *RedozeviNetPeers::dir = nullptr;
void *RedozeviNetPeers::library = nullptr;

TEST_F(RedozeviNetPeers, PacketPeersCarryValuesThroughTheLibrary) {
	// The cast gives null if the class cannot be made or is of another type, so the validity check
	// covers both.
	Ref<PacketPeerREDozevi> peer = Ref<PacketPeerREDozevi>(Object::cast_to<PacketPeerREDozevi>(ClassDB::instance("PacketPeerREDozevi")));
	ASSERT_TRUE(peer.is_valid());
	auto table = symbol<const tandu_net_packet_peer *(*)()>("net_packet_table");
	ASSERT_NE(table, nullptr);
	api_extension_net_struct.tandu_net_bind_packet_peer(peer.ptr(), table());
	Array value;
	value.push_back("native");
	value.push_back(42);
	// The whole array is encoded into a single packet, hence the count of 1 below. Reading it back
	// takes the count to 0.
	EXPECT_EQ(peer->put_var(value), OK);
	EXPECT_EQ(peer->get_available_packet_count(), 1);
	EXPECT_EQ(peer->get_max_packet_size(), 256);
	Variant back;
	EXPECT_EQ(peer->get_var(back), OK);
	// Compared as text, so the check is on the contents of the decoded array and not on its
	// identity.
	EXPECT_EQ(String(back), String(Variant(value)));
	EXPECT_EQ(peer->get_available_packet_count(), 0);
}

TEST_F(RedozeviNetPeers, MultiplayerPeersAnswerFromTheLibraryOrNeutrallyUnbound) {
	Ref<MultiplayerPeerREDozevi> peer = Ref<MultiplayerPeerREDozevi>(Object::cast_to<MultiplayerPeerREDozevi>(ClassDB::instance("MultiplayerPeerREDozevi")));
	ASSERT_TRUE(peer.is_valid());
	// The expected text holds the stringized condition, in which GCC expands NULL to __null. Each
	// unbound call must both report and return its neutral value, and here that value is true: an
	// unbound peer refuses connections.
	EXPECT_REPORT(EXPECT_TRUE(peer->is_refusing_new_connections()), "Condition ' interface == __null ' is true. returned: true");
	EXPECT_REPORT(EXPECT_FALSE(peer->is_server()), "Condition ' interface == __null ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(peer->get_unique_id(), 0), "Condition ' interface == __null ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(peer->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE), "Condition ' interface == __null ' is true. returned: TRANSFER_MODE_UNRELIABLE");
	EXPECT_REPORT(EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED), "Condition ' interface == __null ' is true. returned: CONNECTION_DISCONNECTED");
	EXPECT_REPORT(peer->poll(), "Condition ' interface == __null ' is true.");
	EXPECT_REPORT(EXPECT_EQ(peer->put_packet(nullptr, 0), ERR_UNCONFIGURED), "Condition ' interface == __null ' is true. returned: ERR_UNCONFIGURED");

	auto table = symbol<const tandu_net_multiplayer_peer *(*)()>("net_multiplayer_table");
	auto target = symbol<int (*)()>("net_target_peer");
	ASSERT_TRUE(table && target);
	api_extension_net_struct.tandu_net_bind_multiplayer_peer(peer.ptr(), table());
	EXPECT_TRUE(peer->is_server());
	EXPECT_FALSE(peer->is_refusing_new_connections());
	EXPECT_EQ(peer->get_connection_status(), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	// Reliable differs from the unbound answer, so reading it back cannot pass on the neutral
	// value.
	peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(peer->get_transfer_mode(), NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	peer->set_target_peer(7);
	EXPECT_EQ(target(), 7);
	EXPECT_EQ(peer->get_unique_id(), 1);
}

// The high-level multiplayer layer runs over a library's peer as over any.
TEST_F(RedozeviNetPeers, TheMultiplayerLayerSendsThroughALibrarysPeer) {
	Ref<MultiplayerPeerREDozevi> peer = Ref<MultiplayerPeerREDozevi>(Object::cast_to<MultiplayerPeerREDozevi>(ClassDB::instance("MultiplayerPeerREDozevi")));
	ASSERT_TRUE(peer.is_valid());
	auto table = symbol<const tandu_net_multiplayer_peer *(*)()>("net_multiplayer_table");
	auto target = symbol<int (*)()>("net_target_peer");
	ASSERT_TRUE(table && target);
	api_extension_net_struct.tandu_net_bind_multiplayer_peer(peer.ptr(), table());
	Ref<MultiplayerAPI> multiplayer;
	multiplayer.instance();
	tandu_test::ReportCapture reports;
	// The table is bound before this, since an unbound peer answers as disconnected with id 0,
	// while the checks below expect a server with id 1.
	multiplayer->set_network_peer(peer);
	EXPECT_TRUE(multiplayer->is_network_server());
	EXPECT_EQ(multiplayer->get_network_unique_id(), 1);
	PoolVector<uint8_t> bytes;
	bytes.push_back(9);
	bytes.push_back(8);
	// The layer passes the destination to the peer, so the library's target becomes 5, and the two
	// bytes wait as one packet.
	EXPECT_EQ(multiplayer->send_bytes(bytes, 5), OK);
	EXPECT_EQ(target(), 5);
	EXPECT_EQ(peer->get_available_packet_count(), 1);
	multiplayer->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	// Empties the packet left by the send, so that it does not stay behind in the library.
	while (peer->get_available_packet_count() > 0) {
		const uint8_t *packet = nullptr;
		int size = 0;
		peer->get_packet(&packet, size);
	}
}

// A table with a null callback is refused when bound (it would be called
// through that null later) and the peer keeps the table it had.
TEST_F(RedozeviNetPeers, TablesWithANullCallbackAreRefused) {
	const char *refused = "Network peer table refused: it has a null entry.";
	Ref<StreamPeerREDozevi> stream = Ref<StreamPeerREDozevi>(Object::cast_to<StreamPeerREDozevi>(ClassDB::instance("StreamPeerREDozevi")));
	Ref<PacketPeerREDozevi> packet = Ref<PacketPeerREDozevi>(Object::cast_to<PacketPeerREDozevi>(ClassDB::instance("PacketPeerREDozevi")));
	Ref<MultiplayerPeerREDozevi> multiplayer = Ref<MultiplayerPeerREDozevi>(Object::cast_to<MultiplayerPeerREDozevi>(ClassDB::instance("MultiplayerPeerREDozevi")));
	ASSERT_TRUE(stream.is_valid() && packet.is_valid() && multiplayer.is_valid());

	EXPECT_REPORT(api_extension_net_struct.tandu_net_bind_stream_peer(stream.ptr(), symbol<const tandu_net_stream_peer *(*)()>("net_hollow_stream_table")()), refused);
	EXPECT_REPORT(EXPECT_EQ(stream->get_available_bytes(), 0), "Condition ' interface == __null ' is true. returned: 0");
	api_extension_net_struct.tandu_net_bind_stream_peer(stream.ptr(), symbol<const tandu_net_stream_peer *(*)(int)>("net_stream_table")(0));
	// The peer now has a good table, so this refusal must leave that one in place. The next line
	// shows it by matching the library's count for stream 0 with no report.
	EXPECT_REPORT(api_extension_net_struct.tandu_net_bind_stream_peer(stream.ptr(), symbol<const tandu_net_stream_peer *(*)()>("net_hollow_stream_table")()), refused);
	EXPECT_NO_REPORT(EXPECT_EQ(stream->get_available_bytes(), symbol<int (*)(int)>("net_stream_size")(0)));

	EXPECT_REPORT(api_extension_net_struct.tandu_net_bind_packet_peer(packet.ptr(), symbol<const tandu_net_packet_peer *(*)()>("net_hollow_packet_table")()), refused);
	EXPECT_REPORT(EXPECT_EQ(packet->put_var(1), ERR_UNCONFIGURED), "Condition ' interface == __null ' is true. returned: ERR_UNCONFIGURED");

	EXPECT_REPORT(api_extension_net_struct.tandu_net_bind_multiplayer_peer(multiplayer.ptr(), symbol<const tandu_net_multiplayer_peer *(*)()>("net_hollow_multiplayer_table")()), refused);
	EXPECT_REPORT(multiplayer->poll(), "Condition ' interface == __null ' is true.");
}

TEST_F(RedozeviNetPeers, StreamPeersFollowTheirLatestTableAndRefuseOtherClasses) {
	Ref<StreamPeerREDozevi> peer = Ref<StreamPeerREDozevi>(Object::cast_to<StreamPeerREDozevi>(ClassDB::instance("StreamPeerREDozevi")));
	ASSERT_TRUE(peer.is_valid());
	auto table = symbol<const tandu_net_stream_peer *(*)(int)>("net_stream_table");
	auto size = symbol<int (*)(int)>("net_stream_size");
	ASSERT_TRUE(table && size);
	api_extension_net_struct.tandu_net_bind_stream_peer(peer.ptr(), table(0));
	peer->put_32(1234);
	// One 32-bit value is 4 bytes, so stream 0 must be empty when the test starts. Reading the
	// value back empties it again, which the later check for 0 relies on.
	EXPECT_EQ(size(0), 4);
	EXPECT_EQ(peer->get_32(), 1234);
	// Binding again replaces the table: the string goes to stream 1 and stream 0 stays at 0.
	api_extension_net_struct.tandu_net_bind_stream_peer(peer.ptr(), table(1));
	peer->put_string("second");
	EXPECT_EQ(size(0), 0);
	EXPECT_GT(size(1), 0);
	EXPECT_EQ(peer->get_available_bytes(), size(1));

	// A library that binds the wrong object is refused.
	Ref<Reference> other;
	other.instance();
	EXPECT_REPORT(api_extension_net_struct.tandu_net_bind_stream_peer(other.ptr(), table(0)), "Condition ' peer == __null ' is true.");
	// A stream peer is not a packet peer, so the report is about the object and not the null
	// table.
	EXPECT_REPORT(api_extension_net_struct.tandu_net_bind_packet_peer(peer.ptr(), nullptr), "Condition ' peer == __null ' is true.");
}

} // namespace
