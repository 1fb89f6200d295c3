func f(x):
	return 0x1F + 1e5-3 + .5 + 1_000 + "\u00e9\t" + """multi
line"""
