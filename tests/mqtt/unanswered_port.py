# A TCP port on 127.0.0.1 that never answers a connection: a listener whose queue of
# connections not yet accepted is full, so that the kernel drops every further SYN and a
# client's connect waits, as for a host that is down. Prints the port, then holds it for
# the seconds given (default 20). With "accept", a listener that takes the connection and
# then says nothing, as a host whose broker hangs.
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(0)
port = s.getsockname()[1]
if len(sys.argv) > 2 and sys.argv[2] == "accept":
    print(port, flush=True)
    held = [s.accept()[0]]
    time.sleep(float(sys.argv[1]))
    sys.exit(0)
held = []
for _ in range(4):
    c = socket.socket()
    c.setblocking(False)
    try:
        c.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    held.append(c)
    time.sleep(0.05)
print(port, flush=True)
time.sleep(float(sys.argv[1]) if len(sys.argv) > 1 else 20)
