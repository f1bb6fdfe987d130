# Static file server on 127.0.0.1 for the tests: serve.py FOLDER [CERT KEY]. Prints "PORT <n>".
import functools
import http.server
import ssl
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


handler = functools.partial(QuietHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT", server.server_address[1], flush=True)
# Ends with its parent: the test closes standard input when it is done.
import threading
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
