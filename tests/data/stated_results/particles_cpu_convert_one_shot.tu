extends Node

# CPU particles converted from GPU ones, and a one-shot burst left to end.
# The script quits the tree itself.
var burst
var frame = 0
var was_emitting

func _ready():
	var gpu = Particles.new()
	var mat = ParticlesMaterial.new()
	var hue = CurveTexture.new()
	hue.curve = Curve.new()
	mat.set_param_texture(ParticlesMaterial.PARAM_HUE_VARIATION, hue)
	gpu.process_material = mat
	var cpu = CPUParticles.new()
	cpu.convert_from_particles(gpu)
	print("converted hue curve is the same = ", cpu.get_param_curve(CPUParticles.PARAM_HUE_VARIATION) == hue.curve)
	cpu.free()
	gpu.free()
	burst = CPUParticles.new()
	burst.one_shot = true
	burst.lifetime = 1.0
	add_child(burst)
	burst.emitting = true

func _process(_delta):
	frame += 1
	if frame == 30:
		was_emitting = burst.emitting
	if frame == 100:
		print("a one-shot burst of lifetime 1 = ", was_emitting, " then ", burst.emitting)
		get_tree().quit()
