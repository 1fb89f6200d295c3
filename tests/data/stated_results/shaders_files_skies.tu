extends Node

# Shader files read and written through the resource loader and saver, and
# the sizes a sky keeps.
var path = "user://stated_results_shader.shader"

func _write(p, bytes):
	var file = File.new()
	file.open(p, File.WRITE)
	file.store_buffer(PoolByteArray(bytes))
	file.close()

func _bytes(p):
	var file = File.new()
	file.open(p, File.READ)
	var b = file.get_buffer(file.get_len())
	file.close()
	return Array(b)

func _ready():
	_write(path, [])
	var shader = ResourceLoader.load(path, "", true)
	print("empty file = ", shader.get_class(), " [", shader.code, "] mode ", shader.get_mode())
	_write(path, [0xEF, 0xBB, 0xBF, 0x61, 0x62])
	shader = ResourceLoader.load(path, "", true)
	print("byte-order mark skipped = [", shader.code, "] ", shader.code.length())
	print("saved without the mark = ", ResourceSaver.save(path, shader), " ", _bytes(path))
	_write(path, [0x61, 0x00, 0x62])
	shader = ResourceLoader.load(path, "", true)
	print("a zero byte ends the code = [", shader.code, "]")
	var text = "shader_type canvas_item;\n// é\nvoid fragment() {}"
	var utf8 = Array(text.to_utf8())
	_write(path, utf8)
	shader = ResourceLoader.load(path, "", true)
	print("mode of a loaded canvas shader = ", shader.get_mode())
	ResourceSaver.save(path, shader)
	print("saved back byte for byte = ", _bytes(path) == utf8)
	var empty = Shader.new()
	print("empty code saves an empty file = ", ResourceSaver.save(path, empty), " ", _bytes(path))
	_write(path, [0x61, 0xFF, 0x62])
	shader = ResourceLoader.load(path, "", true)
	print("malformed text loads empty = [", shader.code, "]")
	var upper = "user://stated_results_shader_upper.SHADER"
	_write(upper, Array("shader_type particles;".to_utf8()))
	shader = ResourceLoader.load(upper, "", true)
	print("upper-case extension = ", shader.get_class(), " mode ", shader.get_mode())
	print("extensions of a shader = ", "shader" in ResourceSaver.get_recognized_extensions(Shader.new()))
	print("extensions of a visual shader = ", "shader" in ResourceSaver.get_recognized_extensions(VisualShader.new()))
	print("extensions of the loader = ", "shader" in ResourceLoader.get_recognized_extensions_for_type("Shader"))
	var dir = Directory.new()
	dir.remove(path)
	dir.remove(upper)

	var sky = PanoramaSky.new()
	print("panorama sky radiance = ", sky.radiance_size, " ", sky.panorama)
	sky.radiance_size = Sky.RADIANCE_SIZE_1024
	print("radiance 1024 = ", sky.get_radiance_size())
	sky.set_radiance_size(Sky.RADIANCE_SIZE_MAX)
	sky.set_radiance_size(-1)
	print("radiance past the sizes kept = ", sky.get_radiance_size())
	sky.set_panorama(null)
	print("null panorama = ", sky.get_panorama())
	print("sky constants = ", Sky.RADIANCE_SIZE_32, " ", Sky.RADIANCE_SIZE_2048, " ", Sky.RADIANCE_SIZE_MAX)
	var proc = ProceduralSky.new()
	print("procedural defaults = ", proc.sky_top_color.to_html(), " ", proc.sky_horizon_color.to_html(), " ", proc.ground_bottom_color.to_html(), " ", proc.ground_horizon_color.to_html())
	print("procedural numbers = ", proc.sky_curve, " ", proc.sky_energy, " ", proc.ground_curve, " ", proc.ground_energy, " ", proc.sun_latitude, " ", proc.sun_longitude, " ", proc.sun_angle_min, " ", proc.sun_angle_max, " ", proc.sun_curve, " ", proc.sun_energy, " ", proc.texture_size, " ", proc.radiance_size)
	proc.sun_angle_max = -5.0
	proc.sky_energy = -2.0
	proc.sun_latitude = 400.0
	print("values stored unclamped = ", proc.sun_angle_max, " ", proc.sky_energy, " ", proc.sun_latitude)
	proc.set_texture_size(ProceduralSky.TEXTURE_SIZE_4096)
	print("texture size 4096 = ", proc.get_texture_size())
	proc.set_texture_size(ProceduralSky.TEXTURE_SIZE_MAX)
	proc.set_texture_size(-1)
	print("texture size past the sizes kept = ", proc.get_texture_size(), " ", ProceduralSky.TEXTURE_SIZE_MAX)
