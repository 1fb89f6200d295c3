#pragma once

#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/went.h"

#include "modules/websocket/lws_library.h"

// What a libwebsockets context shares with its owner (a client or server):
// the protocol table and names, and the flags that let the owner destroy the
// context, or itself, from inside one of the context's callbacks. A
// destruction asked for while the context is serviced is only recorded and
// done when the service returns.
struct _LWSRef {
	bool destroy_pending;
	bool servicing;
	bool owner_valid;
	bool destroying;
	void *owner;
	struct lws_protocols *protocols;
	char *protocol_names;
};

// What the library receives a connection's frames into, and its largest
// write, for every protocol: one whole message of the default buffer size.
// The library allocates the receive buffer for each connection it holds.
const int LWS_PROTOCOL_BUFFER_SIZE = 65536;

_LWSRef *_lws_create_ref(void *p_obj);
void _lws_free_ref(_LWSRef *ref);
// True when the context and the record went now.
bool _lws_destroy(struct lws_context *context, _LWSRef *ref);
// Services without waiting; true when a pending destruction was carried
// out and the owner still exists.
bool _lws_poll(struct lws_context *context, _LWSRef *ref);
void _lws_make_protocols(void *p_obj, lws_callback_function *p_callback, PoolVector<String> p_names, _LWSRef **r_lws_ref);
// True when every name is an HTTP token; else reports the first that is not.
bool _lws_protocol_names_sound(const PoolVector<String> &p_names);

// The owner side, shared by the client and the server: members and the
// poll loop, destruction and invalidation.
#define LWS_HELPER(CNAME)                                                                                                  \
protected:                                                                                                                 \
	struct _LWSRef *_lws_ref = nullptr;                                                                                    \
	struct lws_context *context = nullptr;                                                                                 \
	bool _keep_servicing = false;                                                                                          \
                                                                                                                           \
	static int _lws_gd_callback(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {     \
		if (wsi == nullptr) {                                                                                              \
			return 0;                                                                                                      \
		}                                                                                                                  \
		struct _LWSRef *ref = (struct _LWSRef *)lws_library().lws_context_user(lws_library().lws_get_context(wsi));                                    \
		if (!ref->owner_valid) {                                                                                           \
			return 0;                                                                                                      \
		}                                                                                                                  \
		CNAME *helper = (CNAME *)ref->owner;                                                                               \
		helper->_keep_servicing = true;                                                                                    \
		return helper->_handle_cb(wsi, reason, user, in, len);                                                             \
	}                                                                                                                      \
                                                                                                                           \
	void invalidate_lws_ref() {                                                                                            \
		if (_lws_ref != nullptr) {                                                                                         \
			_lws_ref->owner_valid = false;                                                                                 \
		}                                                                                                                  \
	}                                                                                                                      \
                                                                                                                           \
	void destroy_context() {                                                                                               \
		if (_lws_destroy(context, _lws_ref)) {                                                                             \
			context = nullptr;                                                                                             \
			_lws_ref = nullptr;                                                                                            \
		}                                                                                                                  \
	}                                                                                                                      \
                                                                                                                           \
public:                                                                                                                    \
	virtual int _handle_cb(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len);          \
                                                                                                                           \
	/* The owner may be freed inside the service: the caller then touches nothing of it. */                           \
	Went _lws_poll() {                                                                                                     \
		FAIL_IF_V(context == nullptr, Went::ON);                                                                           \
		do {                                                                                                               \
			_keep_servicing = false;                                                                                       \
			struct lws_context *serviced = context;                                                                        \
			struct _LWSRef *serviced_ref = _lws_ref;                                                                       \
			bool owner_gone = false;                                                                                       \
			_lws_owner_alive = &owner_gone;                                                                                \
			if (::_lws_poll(serviced, serviced_ref)) {                                                                     \
				/* The record is freed; a new context made meanwhile (stop then listen) stays. */                         \
				if (_lws_ref == serviced_ref) {                                                                            \
					_lws_ref = nullptr;                                                                                    \
				}                                                                                                          \
				if (context == serviced) {                                                                                 \
					context = nullptr;                                                                                     \
				}                                                                                                          \
				_lws_owner_alive = nullptr;                                                                                \
				break;                                                                                                     \
			}                                                                                                              \
			if (owner_gone) {                                                                                              \
				return Went::FREED;                                                                                        \
			}                                                                                                              \
			_lws_owner_alive = nullptr;                                                                                    \
		} while (_keep_servicing && context != nullptr);                                                                   \
		return Went::ON;                                                                                                   \
	}                                                                                                                      \
                                                                                                                           \
protected:                                                                                                                 \
	/* Set by the destructor when it runs inside this owner's service. */                                                 \
	bool *_lws_owner_alive = nullptr;
