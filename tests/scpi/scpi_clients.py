#!/usr/bin/python3
"""pinwork's SCPI server driven by clients nobody here wrote: PyVISA over pyvisa-py, and
lxi-tools' `lxi scpi`; and by plain sockets for what those cannot do (a client killed in
the middle of a line, an over-long line).

  scpi_clients.py --client pyvisa|lxi -- PROGRAM ARGS...
  scpi_clients.py --client pyvisa|lxi --panels PORT

PROGRAM ARGS start the server with --listen on port 0; the script reads the port from the
line the server prints ("... serving SCPI on 127.0.0.1:PORT ..."), runs its checks and ends
the server. With --panels the panel program's server is already listening on PORT, in the
test process that runs this script, which plays the operator when told on stdout:
"operator: choose-port" (choose LPT1), "operator: check-remote" (the panel must show Remote
with its controls locked; press Local); each is answered by a line on stdin. Exit 0 all passed, 1 a check failed, 77 the client cannot be had
(reason printed): ctest then reports the test Skipped.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

SKIP = 77
failures = []


def check(what, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + what + (": " + detail if detail else ""))
    if not condition:
        failures.append(what)


class Server:
    def __init__(self, argv):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, env=env)
        self.port = None
        deadline = time.time() + 30
        while time.time() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            print("server: " + line.rstrip())
            m = re.search(r"serving SCPI on 127\.0\.0\.1:(\d+)", line)
            if m:
                self.port = int(m.group(1))
                break
        if self.port is None:
            self.stop()
            print("FAIL the server did not say where it listens")
            sys.exit(1)

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        rest = self.proc.stdout.read() if self.proc.stdout else ""
        for line in rest.splitlines():
            print("server: " + line)
        return self.proc.returncode


class Raw:
    """A plain socket client, line by line."""

    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.f = self.s.makefile("rwb")

    def send(self, text):
        self.f.write(text.encode("latin-1") + b"\n")
        self.f.flush()

    def ask(self, text):
        self.send(text)
        return self.f.readline().decode("latin-1").rstrip("\r\n")

    def close(self):
        self.f.close()
        self.s.close()


def errors_of(ask):
    """Every entry of the error queue, oldest first."""
    out = []
    for _ in range(20):
        e = ask("SYST:ERR?")
        if e.startswith("0,"):
            break
        out.append(e)
    return out


def killed_mid_line(port):
    """A real client process that sends half a setting and is killed with SIGKILL."""
    code = ("import socket,sys,time\n"
            "s=socket.create_connection(('127.0.0.1',%d))\n"
            "s.sendall(b'SOUR:VOLT 2.0')\n"
            "sys.stdout.write('sent\\n'); sys.stdout.flush()\n"
            "time.sleep(60)\n" % port)
    child = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True)
    child.stdout.readline()
    time.sleep(0.2)
    child.send_signal(signal.SIGKILL)
    child.wait()
    time.sleep(0.3)


def shared_checks(port, program, converter_first):
    """What every server must do, over plain sockets: two clients, control, bounds, a
    killed client."""
    a, b = Raw(port), Raw(port)
    if converter_first:
        a.send("SYST:MODE CONV")
    a.send("SOUR:VOLT 1.0")
    check("a client's setting, read back", a.ask("SOUR:VOLT?") == "1.000000E+00")
    b.send("SOUR:VOLT 2.0")
    errs = errors_of(b.ask)
    check("a second client's setting is refused while the first holds control",
          len(errs) == 1 and errs[0].startswith("-200,"), str(errs))
    check("... and its queries are answered", b.ask("SOUR:VOLT?") == "1.000000E+00")
    check("both clients answered at once", a.ask("*IDN?").startswith("pinwork," + program + ",")
          and b.ask("*IDN?").startswith("pinwork," + program + ","))
    a.send("SYST:LOC")
    b.send("SOUR:VOLT 2.0")
    check("after SYST:LOC the other client sets", b.ask("SOUR:VOLT?") == "2.000000E+00")
    check("... and now holds control", b.ask("SYST:REM?") == "1" and a.ask("SYST:REM?") == "0")
    b.close()  # going away gives control up
    time.sleep(0.3)
    a.send("SOUR:VOLT 1.0")
    check("a client that disconnected gave control up", a.ask("SOUR:VOLT?") == "1.000000E+00")
    a.send("SYST:LOC")
    a.close()

    killed_mid_line(port)
    c = Raw(port)
    check("a client killed mid-line: its half line was not run",
          c.ask("SOUR:VOLT?") == "1.000000E+00")
    c.send("SOUR:VOLT 1.5")
    check("... and it holds no control", c.ask("SOUR:VOLT?") == "1.500000E+00"
          and errors_of(c.ask) == [])

    # A line of exactly 1024 bytes is taken; 1025 is discarded with -223, and the connection
    # stays usable.
    at_bound = "*IDN?" + " " * (1024 - 5)
    check("a line of 1024 bytes is answered", c.ask(at_bound).startswith("pinwork,"))
    c.send("SOUR:VOLT 0.5" + " " * (1025 - 13))
    errs = errors_of(c.ask)
    check("a line of 1025 bytes is discarded with -223", len(errs) == 1 and
          errs[0].startswith("-223,") and c.ask("SOUR:VOLT?") == "1.500000E+00", str(errs))
    c.send("X" * 100000)
    check("a line of 100000 bytes too, the connection stays",
          [e[:5] for e in errors_of(c.ask)] == ["-223,"] and c.ask("*OPC?") == "1")
    c.send("\x00\xff\x7f;;;::??\"")
    check("garbage gets an error, not a crash", len(errors_of(c.ask)) >= 1 and
          c.ask("*IDN?").startswith("pinwork,"))
    c.close()

    # More clients than the bound: the one past it is closed, the others are served.
    time.sleep(0.3)  # the clients above are gone by now
    many = [Raw(port) for _ in range(8)]
    extra = socket.create_connection(("127.0.0.1", port), timeout=5)
    extra.settimeout(3)
    try:
        data = extra.recv(100)
    except (ConnectionResetError, socket.timeout):
        data = b""
    check("a ninth client is closed at once", data == b"")
    check("... the eight are served", all(m.ask("*OPC?") == "1" for m in many))
    extra.close()
    for m in many:
        m.close()


def pyvisa_checks(port, program, panels):
    try:
        import pyvisa
        rm = pyvisa.ResourceManager("@py")
    except Exception as e:  # no PyVISA or no pyvisa-py backend
        print("SKIP PyVISA over pyvisa-py cannot be had: %s" % e)
        return SKIP
    inst = rm.open_resource("TCPIP::127.0.0.1::%d::SOCKET" % port)
    inst.read_termination = "\n"
    inst.write_termination = "\n"
    inst.timeout = 5000
    idn = inst.query("*IDN?").strip().split(",")
    check("PyVISA *IDN? has four fields", len(idn) == 4 and idn[0] == "pinwork"
          and idn[1] == program and re.fullmatch(r"bench-378h", idn[2]) is not None,
          ",".join(idn))
    if panels:
        inst.write("SYST:MODE CONV")
    inst.write("SOUR:VOLT 1.25")
    volts = float(inst.query("MEAS:VOLT?"))
    check("PyVISA: 1.25 V set, 1.2494 V read back in loopback", round(volts, 4) == 1.2494,
          repr(volts))
    check("PyVISA: the code sent", inst.query("SOUR:VOLT:CODE?").strip() == "2047")
    inst.write("SOUR:VOLT 2.6")
    check("PyVISA: 2.6 V is refused with -222", inst.query("SYST:ERR?").startswith("-222,"))
    check("... and changes nothing", float(inst.query("SOUR:VOLT?")) == 1.25)
    inst.write("NO:SUCH:HEADER 1")
    check("PyVISA: an unknown header gets -113", inst.query("SYST:ERR?").startswith("-113,"))
    check("PyVISA: the queue is empty after", inst.query("SYST:ERR?").strip() == '0,"No error"')
    check("PyVISA: *TST? passes on the bench", inst.query("*TST?").strip() == "0")
    inst.write("*RST")
    check("PyVISA: *RST sets the DAC to 0 V", float(inst.query("SOUR:VOLT?")) == 0.0)
    inst.write("SYST:LOC")
    inst.close()
    rm.close()
    return 0


def lxi_checks(port, program, panels):
    lxi = shutil.which("lxi")
    if lxi is None:
        print("SKIP lxi (lxi-tools) is not installed")
        return SKIP

    def lxi_scpi(command):
        r = subprocess.run([lxi, "scpi", "--address", "127.0.0.1", "--port", str(port), "--raw",
                            "--timeout", "5", command], capture_output=True, text=True,
                           timeout=30)
        return r.returncode, r.stdout.strip()

    rc, out = lxi_scpi("*IDN?")
    check("lxi scpi *IDN?", rc == 0 and out.startswith("pinwork," + program + ",bench-378h,"),
          out)
    if panels:
        lxi_scpi("SYST:MODE CONV")
    rc, _ = lxi_scpi("SOUR:VOLT 1.25")
    rc2, out = lxi_scpi("MEAS:VOLT?")
    check("lxi scpi: DAC set, ADC read in loopback", rc == 0 and rc2 == 0 and
          round(float(out or "nan"), 4) == 1.2494, out)
    rc, out = lxi_scpi("SOUR:VOLT 3;:SYST:ERR?")
    check("lxi scpi: an error on the same line is reported", out.startswith("-222,"), out)
    return 0


def operator(step):
    """Asks the test process, which runs the panels, to act as the operator."""
    print("operator: " + step)
    sys.stdout.flush()
    answer = sys.stdin.readline().strip()
    check("the operator did: " + step, answer == "done", answer)


def before_port_chosen(port):
    c = Raw(port)
    idn = c.ask("*IDN?")
    check("panels: *IDN? before a port is chosen", idn.startswith("pinwork,pinwork,none,"), idn)
    c.send("SOUR:VOLT 1;:PORT:DATA 5")
    errs = errors_of(c.ask)
    check("panels: port commands before a port is chosen get -241",
          [e[:5] for e in errs] == ["-241,", "-241,"], str(errs))
    check("panels: ... and take no control", c.ask("SYST:REM?") == "0")
    c.close()


def panel_remote_checks(port):
    """With a port chosen: the converter commands need converter mode; a client's setting
    puts the panel in remote, and the operator's Local key takes it back."""
    a, b = Raw(port), Raw(port)
    a.send("SYST:MODE REG")
    a.send("SOUR:VOLT 1.0")
    errs = errors_of(a.ask)
    check("panels: in register mode the DAC gets -221", [e[:5] for e in errs] == ["-221,"],
          str(errs))
    a.send("SYST:MODE CONV;:SOUR:VOLT 2.0")
    check("panels: a ticked reading after the DAC was set",
          round(float(a.ask("MEAS:VOLT?")), 2) == 2.0)
    operator("check-remote")
    check("panels: after Local the client holds no control", a.ask("SYST:REM?") == "0")
    b.send("SOUR:VOLT 0.5")
    check("panels: after Local another client sets", b.ask("SOUR:VOLT?") == "5.000000E-01"
          and errors_of(b.ask) == [])
    operator("click-local")
    check("panels: the Local button took control from it", b.ask("SYST:REM?") == "0")
    a.close()
    b.close()


def main():
    args = sys.argv[1:]
    client = args[args.index("--client") + 1]
    if "--panels" in args:
        return panels_main(client, int(args[args.index("--panels") + 1]))
    program_argv = args[args.index("--") + 1:]
    if client == "unchosen":
        return unchosen_main(program_argv)
    panels = False
    program = "pinwork-cli"
    server = Server(program_argv)
    try:
        if client == "pyvisa":
            status = pyvisa_checks(server.port, program, panels)
            if status == 0:
                shared_checks(server.port, program, panels)
        else:
            status = lxi_checks(server.port, program, panels)
        check("the server is still running", server.alive())
    finally:
        rc = server.stop()
    if status == SKIP:
        return SKIP
    check("the server ended cleanly on SIGTERM", rc == 0, "status %s" % rc)
    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


def unchosen_main(program_argv):
    """The pinwork executable itself, with no port chosen on its selection panel."""
    server = Server(program_argv)
    try:
        before_port_chosen(server.port)
        lxi = shutil.which("lxi")
        if lxi is not None:
            r = subprocess.run([lxi, "scpi", "--address", "127.0.0.1", "--port",
                                str(server.port), "--raw", "--timeout", "5", "*IDN?"],
                               capture_output=True, text=True, timeout=30)
            check("lxi scpi *IDN? of pinwork", r.stdout.startswith("pinwork,pinwork,none,"),
                  r.stdout.strip())
        check("pinwork is still running", server.alive())
    finally:
        rc = server.stop()
    check("pinwork ended on SIGTERM with status 0", rc == 0, "status %s" % rc)
    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


def panels_main(client, port):
    before_port_chosen(port)
    operator("choose-port")
    if client == "pyvisa":
        status = pyvisa_checks(port, "pinwork", True)
        if status == 0:
            panel_remote_checks(port)
            shared_checks(port, "pinwork", True)
    else:
        status = lxi_checks(port, "pinwork", True)
    if status == SKIP:
        return SKIP
    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
