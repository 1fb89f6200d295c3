// Datagrams marked compressed as the ENet peer's decompress hook receives
// them, for each engine codec, into an output of the size ENet offers: the
// result is never larger than that room and nothing is written past it. A
// datagram that decompresses is compressed again and must come back.
//
// Layout: a mode byte (FastLZ, zlib, Zstandard), two bytes of output room
// (little-endian, at most 4096 as ENet's buffers), then the datagram.
#include "fuzz_target.h"

#include "modules/enet/networked_multiplayer_enet.h"

#include <cstdlib>
#include <cstring>
#include <vector>

TANDU_FUZZ_TARGET(enet_compression) {
	if (size < 3) {
		return 0;
	}
	static const NetworkedMultiplayerENet::CompressionMode modes[3] = { NetworkedMultiplayerENet::COMPRESS_FASTLZ,
		NetworkedMultiplayerENet::COMPRESS_ZLIB, NetworkedMultiplayerENet::COMPRESS_ZSTD };
	Ref<NetworkedMultiplayerENet> peer;
	peer.instance();
	peer->set_compression_mode(modes[data[0] % 3]);
	size_t room = size_t(data[1] | (data[2] << 8)) % 4097;
	const uint8_t *in = data + 3;
	size_t in_size = size - 3;

	std::vector<uint8_t> out(room);
	size_t got = NetworkedMultiplayerENet::enet_decompress(peer.ptr(), in, in_size, out.data(), room);
	if (got > room) {
		abort();
	}
	if (got == 0) {
		return 0;
	}
	// What came out goes back in: compressed (or refused as not shrinking)
	// and, when compressed, decompressed to the same bytes.
	ENetBuffer piece = { out.data(), got };
	std::vector<uint8_t> packed(got);
	size_t packed_size = NetworkedMultiplayerENet::enet_compress(peer.ptr(), &piece, 1, got, packed.data(), got);
	if (packed_size > got) {
		abort();
	}
	if (packed_size > 0) {
		std::vector<uint8_t> again(got);
		size_t back = NetworkedMultiplayerENet::enet_decompress(peer.ptr(), packed.data(), packed_size, again.data(), got);
		if (back != got || memcmp(again.data(), out.data(), got) != 0) {
			abort();
		}
	}
	return 0;
}
