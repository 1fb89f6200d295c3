extends Node

# HTTP request nodes against a small server the script runs itself on the
# loopback.
# The script quits the tree itself.
var server
var conns = []
var answers = []
var results = []
var req
var step = 0
var frame = 0
var finished = false

func _done(result, code, headers, body):
	results.append([result, code, body.get_string_from_utf8()])

func _ready():
	var outside = HTTPRequest.new()
	print("new request node = ", outside.use_threads, " ", outside.body_size_limit, " ", outside.max_redirects, " [", outside.download_file, "]")
	print("outside the tree = ", outside.request("http://127.0.0.1:28431/"))
	outside.free()
	server = TCP_Server.new()
	server.listen(28431, "127.0.0.1")
	req = HTTPRequest.new()
	add_child(req)
	req.connect("request_completed", self, "_done")
	for url in ["ftp://x/", "127.0.0.1/", "http://", "http://127.0.0.1:0/", "http://127.0.0.1:70000/"]:
		print("url ", url, " = ", req.request(url))
	answers = ["HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n"]
	_next()

func _next():
	if step == 3:
		req.body_size_limit = 100
	print("request ", step, " = ", req.request("http://127.0.0.1:28431/p"), " busy ", req.request("http://127.0.0.1:28431/p"))

func _process(_delta):
	frame += 1
	if server.is_connection_available():
		conns.append(server.take_connection())
	for c in conns:
		if c.get_available_bytes() > 0:
			c.get_data(c.get_available_bytes())
			c.put_data(answers[step].to_utf8())
	if results.size() > step:
		step += 1
		conns.clear()
		if step < answers.size():
			_next()
	if (step == answers.size() or frame > 600) and not finished:
		finished = true
		print("completions = ", results)
		server.stop()
		get_tree().quit()
