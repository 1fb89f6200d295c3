#include "core/io/multiplayer_api.h"

void MultiplayerAPI::_bind_methods() {
}
