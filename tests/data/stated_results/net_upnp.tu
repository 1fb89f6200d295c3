extends Node

# UPnP objects before any network search: argument checks and a device that
# is not a gateway.
func _ready():
	var upnp = UPNP.new()
	print("discover with bad arguments = ", upnp.discover(-1), " ", upnp.discover(2000, 256), " ", upnp.get_device_count())
	print("no gateway = ", upnp.get_gateway())
	var dev = UPNPDevice.new()
	print("new device = ", dev.is_valid_gateway(), " [", dev.query_external_address(), "] ", dev.add_port_mapping(7777), " ", dev.add_port_mapping(0, 0, "", "BAD"))
	upnp.add_device(dev)
	print("a device that is not a gateway = ", upnp.get_device_count(), " ", upnp.get_gateway())
	print("constants = ", UPNP.UPNP_RESULT_SUCCESS, " ", UPNP.UPNP_RESULT_INVALID_GATEWAY, " ", UPNP.UPNP_RESULT_INVALID_PORT, " ", UPNP.UPNP_RESULT_INVALID_PARAM)
