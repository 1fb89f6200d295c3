#include "modules/websocket/lws_helper.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "modules/websocket/lws_peer.h"

#include <cstring>

_LWSRef *_lws_create_ref(void *obj) {
	_LWSRef *out = (_LWSRef *)Memory::alloc_static(sizeof(_LWSRef));
	out->owner = obj;
	out->destroy_pending = false;
	out->servicing = false;
	out->owner_valid = true;
	out->destroying = false;
	out->protocols = nullptr;
	out->protocol_names = nullptr;
	return out;
}

void _lws_free_ref(_LWSRef *ref) {
	if (ref->protocols) {
		Memory::free_static(ref->protocols);
	}
	if (ref->protocol_names) {
		Memory::free_static(ref->protocol_names);
	}
	Memory::free_static(ref);
}

bool _lws_destroy(struct lws_context *context, _LWSRef *ref) {
	if (context == nullptr || ref->destroying) {
		return false;
	}
	if (ref->servicing) {
		ref->destroy_pending = true;
		return false;
	}
	ref->destroying = true;
	lws_library().lws_context_destroy(context);
	_lws_free_ref(ref);
	return true;
}

bool _lws_poll(struct lws_context *context, _LWSRef *ref) {
	FAIL_IF_V(context == nullptr, false);
	FAIL_IF_V(ref == nullptr, false);

	ref->servicing = true;
	// Debian's libwebsockets ignores the wait of a zero timeout and blocks
	// for its own idle period: a negative one returns at once.
	lws_library().lws_service(context, -1);
	ref->servicing = false;

	if (!ref->destroy_pending) {
		return false;
	}

	bool is_valid = ref->owner_valid;
	if (ref->destroying) {
		return is_valid;
	}
	ref->destroying = true;
	lws_library().lws_context_destroy(context);
	_lws_free_ref(ref);
	return is_valid;
}

// A sub-protocol name travels in a comma-separated header field: anything
// but a token would read as other names, fields or lines of the request.
static bool _is_token(const String &p_name) {
	static const char PUNCTUATION[] = "!#$%&'*+-.^_`|~";
	if (p_name.empty()) {
		return false;
	}
	for (int i = 0; i < p_name.length(); i++) {
		const CharType c = p_name[i];
		const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
		if (!alnum && (c == 0 || c > 127 || !strchr(PUNCTUATION, int(c)))) {
			return false;
		}
	}
	return true;
}

bool _lws_protocol_names_sound(const PoolVector<String> &p_names) {
	PoolVector<String>::Read r = p_names.read();
	for (int i = 0; i < p_names.size(); i++) {
		if (!_is_token(r[i])) {
			REPORT_ERROR("Refused the sub-protocol name \"" + r[i] + "\": a name is a token of letters, digits and !#$%&'*+-.^_`|~.");
			return false;
		}
	}
	return true;
}

void _lws_make_protocols(void *p_obj, lws_callback_function *p_callback, PoolVector<String> p_names, _LWSRef **r_lws_ref) {
	int len = p_names.size();
	size_t data_size = sizeof(PeerSessionData);
	PoolVector<String>::Read pnr = p_names.read();

	_LWSRef *ref = _lws_create_ref(p_obj);

	struct lws_protocols *proto = (struct lws_protocols *)Memory::alloc_static(sizeof(struct lws_protocols) * (len + 2));
	memset(proto, 0, sizeof(struct lws_protocols) * (len + 2));
	ref->protocols = proto;

	String strs;
	for (int i = 0; i < len; i++) {
		strs += pnr[i] + ",";
	}
	if (strs.length() > 0) {
		strs = strs.substr(0, strs.length() - 1);
	}
	CharString cstr = strs.ascii();
	int names_len = int(cstr.length());

	char *names = (char *)Memory::alloc_static((names_len + 1) * 2);
	ref->protocol_names = names;
	memcpy(names, cstr.get_data(), size_t(names_len));
	names[names_len] = '\0';
	memcpy(names + names_len + 1, cstr.get_data(), size_t(names_len));
	names[2 * names_len + 1] = '\0';

	proto[0].name = "default";
	proto[0].callback = p_callback;
	proto[0].per_session_data_size = data_size;
	proto[0].rx_buffer_size = LWS_PROTOCOL_BUFFER_SIZE;
	proto[0].tx_packet_size = LWS_PROTOCOL_BUFFER_SIZE;

	int pos = names_len + 1;
	for (int i = 0; i < len; i++) {
		proto[i + 1].name = names + pos;
		proto[i + 1].callback = p_callback;
		proto[i + 1].per_session_data_size = data_size;
		proto[i + 1].rx_buffer_size = LWS_PROTOCOL_BUFFER_SIZE;
		proto[i + 1].tx_packet_size = LWS_PROTOCOL_BUFFER_SIZE;
		pos += int(pnr[i].ascii().length()) + 1;
		names[pos - 1] = '\0';
	}

	*r_lws_ref = ref;
}
