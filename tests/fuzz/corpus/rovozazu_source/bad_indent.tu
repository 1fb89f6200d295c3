func f():
	var a = ((((1))))
	if a:
		if a:
			return a
	  pass
