#!/usr/bin/env python3
"""The bus at the size of an office: a headless server and N headless clients, each in a
network namespace of its own on one bridge, and nimbrelctl on a host without a copy.

Measures how long each line state takes from the server's own line on standard error to
every client's, how long N copies starting at once need to learn a line that is up, and
what one copy costs in memory and threads. Every line a copy writes is read through a
pipe and stamped with CLOCK_MONOTONIC as it arrives; all namespaces share that clock.

A measurement, not a test: it prints a table and asserts nothing. Run by scripts/scale.sh,
which builds the programs and removes whatever a killed run leaves. Needs root.
"""

import argparse
import math
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
SUBNET = "10.79"  # a /16 inside the run's own bridge; never routed anywhere


def now():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def ip(*words, check=True):
    done = subprocess.run(["ip", *words], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          env={"PATH": PATH})
    if check and done.returncode != 0:
        raise RuntimeError("ip " + " ".join(words) + ": " + done.stderr.decode().strip())
    return done.returncode


class Network:
    """The run's namespaces: one switch with a bridge, one namespace per host on it."""

    def __init__(self, prefix, record):
        self.prefix = prefix
        self.record = record  # file the shell's trap reads if this process is killed
        self.made = []

    def name(self, host):
        return self.prefix + host

    def _add(self, host):
        ip("netns", "add", self.name(host))
        self.made.append(self.name(host))
        ip("-n", self.name(host), "link", "set", "lo", "up")

    def build(self, hosts):
        self._add("sw")
        ip("-n", self.name("sw"), "link", "add", "br0", "type", "bridge")
        ip("-n", self.name("sw"), "link", "set", "br0", "up")
        for number, host in enumerate(hosts, start=1):
            self._add(host)
            port = "p%d" % number
            ip("link", "add", "eth0", "netns", self.name(host), "type", "veth", "peer", "name",
               port, "netns", self.name("sw"))
            address = "%s.%d.%d/16" % (SUBNET, number // 250, number % 250 + 1)
            ip("-n", self.name(host), "addr", "add", address, "brd", "+", "dev", "eth0")
            ip("-n", self.name(host), "link", "set", "eth0", "up")
            ip("-n", self.name("sw"), "link", "set", port, "master", "br0")
            ip("-n", self.name("sw"), "link", "set", port, "up")

    def remove(self):
        for name in reversed(self.made):
            ip("netns", "del", name, check=False)
        self.made = []


class Copy:
    """One headless copy: its process, its pipe and the lines read from it, stamped."""

    def __init__(self, host, process):
        self.host = host
        self.process = process
        self.lines = []  # (monotonic seconds, text)
        self.partial = b""


class Lan:
    def __init__(self, args, network, work):
        self.args = args
        self.network = network
        self.work = work
        self.copies = {}
        self.finished = []  # copies stopped, kept for --dump
        self.lock = threading.Condition()
        self.stopping = False
        self.pids = set()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.wake_r, self.wake_w = os.pipe()
        self.reader.start()

    def _record_pids(self):
        with open(self.network.record, "w") as out:
            out.write("".join("%d\n" % pid for pid in sorted(self.pids)))

    def environment(self, host):
        home = os.path.join(self.work, host)
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(runtime, 0o700)
        return {"PATH": PATH, "NIMBREL_BUS": "lan", "HOME": home, "XDG_RUNTIME_DIR": runtime,
                "LANG": "C.UTF-8"}

    def command_on(self, host, command):
        # ip netns exec, unshare and sh all exec in place: the process id is the program's.
        return ["ip", "netns", "exec", self.network.name(host), "unshare", "--uts", "sh", "-c",
                'hostname "$0" && exec "$@"', host, *command]

    def start(self, host, server, gate=None):
        folder = os.path.join(self.work, host)
        os.makedirs(os.path.join(folder, "logs"), exist_ok=True)
        settings = os.path.join(folder, "nimbrel.ini")
        with open(settings, "w") as out:
            if server:
                # An empty password enciphered, as the settings dialog writes it.
                out.write("[Configuration]\nAsServer=1\nEntry=0\nUserName=\nPassword=%s\n"
                          "StartDay=1\n" % self.args.empty_password)
            else:
                out.write("[Configuration]\nAsServer=0\nEntry=-1\n")
        os.chmod(settings, 0o600)
        book = os.path.join(folder, "rasphone.pbk")
        with open(book, "w") as out:
            out.write("[Simulated Line]\nDriver=simulated-modem\nPhoneNumber=555-0100\n"
                      "Delay=%d\n" % self.args.dial_delay)
        command = [self.args.nimbrel, "--headless", "--settings", settings, "--phonebook", book,
                   "--log-dir", os.path.join(folder, "logs")]
        fds = ()
        if gate is not None:
            # Held until the gate's writing end closes, so that copies start together
            # however long spawning them one by one takes.
            command = ["sh", "-c", 'read _ <&%d; exec %d<&- "$@"' % (gate, gate), "gate",
                       *command]
            fds = (gate,)
        process = subprocess.Popen(self.command_on(host, command), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=self.environment(host), pass_fds=fds)
        os.set_blocking(process.stderr.fileno(), False)
        copy = Copy(host, process)
        with self.lock:
            self.copies[host] = copy
            self.pids.add(process.pid)
            self._record_pids()
        os.write(self.wake_w, b"x")
        return copy

    def stop(self, host):
        copy = self.copies[host]
        if copy.process.poll() is None:
            os.kill(copy.process.pid, signal.SIGTERM)
            try:
                copy.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(copy.process.pid, signal.SIGKILL)
                copy.process.wait()
        with self.lock:
            self.pids.discard(copy.process.pid)
            self._record_pids()
            del self.copies[host]
            self.finished.append(copy)
        os.write(self.wake_w, b"x")

    def stop_all(self):
        for host in list(self.copies):
            self.stop(host)

    def _read(self):
        """Stamps every line of every copy as it arrives."""
        poller = select.poll()
        watched = {}
        while True:
            with self.lock:
                if self.stopping:
                    return
                current = {c.process.stderr.fileno(): c for c in self.copies.values()
                           if not c.process.stderr.closed}
            for fd in list(watched):
                if fd not in current:
                    poller.unregister(fd)
                    del watched[fd]
            for fd, copy in current.items():
                if fd not in watched:
                    poller.register(fd, select.POLLIN)
                    watched[fd] = copy
            poller.register(self.wake_r, select.POLLIN)
            events = poller.poll()
            stamp = now()
            poller.unregister(self.wake_r)
            changed = False
            for fd, _ in events:
                if fd == self.wake_r:
                    os.read(self.wake_r, 4096)
                    continue
                copy = watched[fd]
                try:
                    chunk = os.read(fd, 65536)
                except BlockingIOError:
                    continue
                if not chunk:
                    poller.unregister(fd)
                    del watched[fd]
                    copy.process.stderr.close()
                    continue
                *whole, copy.partial = (copy.partial + chunk).split(b"\n")
                with self.lock:
                    for line in whole:
                        copy.lines.append((stamp, line.decode(errors="replace")))
                changed = True
            if changed:
                with self.lock:
                    self.lock.notify_all()

    def close(self):
        with self.lock:
            self.stopping = True
        os.write(self.wake_w, b"x")
        self.reader.join(5)

    def first_line(self, host, predicate, after=0.0):
        """The stamp of the host's first line after `after` that the predicate takes."""
        with self.lock:
            for stamp, line in self.copies[host].lines:
                if stamp >= after and predicate(line):
                    return stamp
        return None

    def wait_for(self, hosts, predicate, after, timeout):
        """Waits until every host has such a line; the stamps, None for those without."""
        end = now() + timeout
        while True:
            found = {h: self.first_line(h, predicate, after) for h in hosts}
            if all(v is not None for v in found.values()) or now() > end:
                return found
            with self.lock:
                self.lock.wait(0.05)

    def nimbrelctl(self, host, *words):
        done = subprocess.run(self.command_on(host, [self.args.nimbrelctl, *words]),
                              stdin=subprocess.DEVNULL, capture_output=True,
                              env=self.environment(host), timeout=120)
        return done.returncode, done.stdout.decode(errors="replace")


def is_up(line):
    return line.startswith("nimbrel: connected by ")


def is_down(line):
    return line.strip() == "nimbrel: Off"


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    # nearest rank
    rank = max(1, math.ceil(fraction * len(ordered)))
    return ordered[rank - 1]


def cpu_seconds(pid):
    """Time the process's threads have run on a processor (nanoseconds in schedstat)."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
                total += int(stat.read().split()[0])
    except (OSError, IndexError, ValueError):
        return float("nan")
    return total / 1e9


def proc_status(pid):
    values = {}
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM", "RssAnon", "Threads"):
                    values[key] = int(value.split()[0])
    except OSError:
        pass
    return values


def udp_counters(namespace):
    """The namespace's own UDP counters (/proc/net/snmp is per network namespace)."""
    done = subprocess.run(["ip", "netns", "exec", namespace, "cat", "/proc/net/snmp"],
                          capture_output=True, env={"PATH": PATH})
    rows = [line.split()[1:] for line in done.stdout.decode().splitlines()
            if line.startswith("Udp:")]
    if len(rows) < 2:
        return {"InDatagrams": 0, "RcvbufErrors": 0, "InErrors": 0}
    return {key: int(value) for key, value in zip(rows[0], rows[1])}


def measure_changes(lan, clients, changes, settle):
    """Part one: alternate connect and disconnect from the ctl host."""
    delays, missed, failed = [], [], 0
    spreads = []  # per change: from the first client to show it to the last
    server_lags = []  # per change: from the first client to show it to the server's line
    after = now()
    for number in range(changes):
        up = number % 2 == 0
        predicate = is_up if up else is_down
        status, output = lan.nimbrelctl(lan.args.ctl_host, "connect" if up else "disconnect",
                                        "--timeout", "30")
        if status != 0:
            failed += 1
            print("change %d: nimbrelctl exit %d: %s" % (number, status, output.strip()),
                  file=sys.stderr)
        reference = lan.wait_for(["server"], predicate, after, 10)["server"]
        if reference is None:
            print("change %d: the server showed no %s" % (number, "up" if up else "down"),
                  file=sys.stderr)
            missed.append((number, "server"))
            after = now()
            continue
        seen = lan.wait_for(clients, predicate, after, settle)
        stamps = []
        for host, stamp in seen.items():
            if stamp is None:
                missed.append((number, host))
            else:
                delays.append(stamp - reference)
                stamps.append(stamp)
        if stamps:
            spreads.append(max(stamps) - min(stamps))
            server_lags.append(reference - min(stamps))
        after = now()
    return delays, missed, failed, spreads, server_lags


def measure_start(lan, clients, timeout):
    """Part two: every client starts at once while the line is up."""
    for host in clients:
        lan.stop(host)
    status, output = lan.nimbrelctl(lan.args.ctl_host, "connect", "--timeout", "30")
    if status != 0:
        print("connect before the start: exit %d: %s" % (status, output.strip()),
              file=sys.stderr)
    gate_r, gate_w = os.pipe()
    spawning = now()
    for host in clients:
        lan.start(host, server=False, gate=gate_r)
    spawned = now() - spawning
    os.close(gate_r)
    time.sleep(0.5)  # every holder is waiting at the gate
    began = now()
    os.close(gate_w)
    ready = lan.wait_for(clients, lambda l: l.startswith("nimbrel: ready as client"), began,
                         timeout)
    seen = lan.wait_for(clients, is_up, began, timeout)
    own = [seen[h] - ready[h] for h in clients if seen[h] is not None and ready[h] is not None]
    found = [s - began for s in seen.values() if s is not None]
    missing = [h for h in clients if seen[h] is None]
    return spawned, own, found, missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nimbrel", required=True)
    parser.add_argument("--nimbrelctl", required=True)
    parser.add_argument("--empty-password", required=True,
                        help="an empty password as the settings file stores it")
    parser.add_argument("--prefix", required=True, help="namespace names start with it")
    parser.add_argument("--record", required=True,
                        help="file kept listing the running copies' process ids")
    parser.add_argument("--copies", type=int, default=40)
    parser.add_argument("--changes", type=int, default=100)
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds a copy has to show a change before it counts as missed")
    parser.add_argument("--dump", help="file to write every copy's stamped lines to")
    parser.add_argument("--dial-delay", type=int, default=20,
                        help="milliseconds in each state of the simulated dial")
    parser.add_argument("--from", dest="ctl_host", choices=["ctl", "server"], default="ctl",
                        help="the host nimbrelctl asks from: its own (over the bus) or the "
                             "server's (through the server's control socket)")
    args = parser.parse_args()

    clients = ["c%02d" % n for n in range(1, args.copies + 1)]
    network = Network(args.prefix, args.record)
    work = tempfile.mkdtemp(prefix="nimbrel-scale-")
    lan = None
    try:
        network.build(["server", "ctl", *clients])
        lan = Lan(args, network, work)
        lan.start("server", server=True)
        if lan.wait_for(["server"], lambda l: l.startswith("nimbrel: ready as server"), 0,
                        30)["server"] is None:
            raise RuntimeError("the server did not start: %s" % lan.copies["server"].lines)
        for host in clients:
            lan.start(host, server=False)
        ready = lan.wait_for(clients, lambda l: l.startswith("nimbrel: ready as client"), 0, 60)
        late = [h for h, s in ready.items() if s is None]
        if late:
            raise RuntimeError("clients not ready: %s" % late)
        time.sleep(1)

        udp_before = {h: udp_counters(network.name(h)) for h in ["server", *clients]}
        began = now()
        delays, missed, failed, spreads, server_lags = measure_changes(lan, clients, args.changes,
                                                          args.settle)
        changes_took = now() - began
        udp_after = {h: udp_counters(network.name(h)) for h in ["server", *clients]}
        received = [udp_after[h]["InDatagrams"] - udp_before[h]["InDatagrams"] for h in clients]
        lost = sum(udp_after[h][k] - udp_before[h][k] for h in udp_after
                   for k in ("RcvbufErrors", "InErrors"))

        costs = {h: proc_status(c.process.pid) for h, c in lan.copies.items()}
        client_costs = [costs[h] for h in clients if costs.get(h)]

        before_start = {h: udp_counters(network.name(h)) for h in ["server", *clients]}
        spawned, own, found, missing = measure_start(lan, clients, 60)
        start_cpu = [cpu_seconds(lan.copies[h].process.pid) for h in clients]
        server_cpu = cpu_seconds(lan.copies["server"].process.pid)
        after_start = {h: udp_counters(network.name(h)) for h in ["server", *clients]}
        start_received = [after_start[h]["InDatagrams"] - before_start[h]["InDatagrams"]
                          for h in clients]
        start_lost = sum(after_start[h][k] - before_start[h][k] for h in after_start
                         for k in ("RcvbufErrors", "InErrors"))

        ms = lambda s: "%.1f ms" % (s * 1000.0)
        span = lambda v: "%s / %s / %s" % (ms(percentile(v, 0.5)), ms(percentile(v, 0.99)),
                                           ms(max(v))) if v else "none"
        print()
        print("%d headless clients and a headless server, one namespace each on one bridge; "
              "nimbrelctl on %s; load average %.1f"
              % (len(clients), "a host of its own" if args.ctl_host == "ctl" else
                 "the server's host", os.getloadavg()[0]))
        print()
        print("| measure | p50 / p99 / max, or value |")
        print("|---|---|")
        print("| %d line changes (connect and disconnect in turn) | %.1f s, %d requests failed |"
              % (args.changes, changes_took, failed))
        print("| a copy shows the change, after the server's own line | %s |" % span(delays))
        print("| per change, the first client to show it to the last | %s |" % span(spreads))
        print("| per change, the first client to show it to the server's line | %s |"
              % span(server_lags))
        print("| changes a copy missed (of %d x %d) | %d |"
              % (args.changes, len(clients), len(missed)))
        print("| UDP datagrams a client received per change | %.1f |"
              % (sum(received) / len(received) / max(args.changes, 1)))
        print("| datagrams the kernels dropped (receive buffer, errors), all hosts | %d |" % lost)
        print("| %d clients started at once: the last one has the line | %s |"
              % (len(clients), ms(max(found)) if found else "never"))
        print("| ... each copy's first \"connected by\" line, after the gate opened | %s |"
              % span(found))
        print("| ... and after its own \"ready\" line | %s |" % span(own))
        print("| ... copies that never learned the line | %d |" % len(missing))
        print("| ... CPU time a client used to start and learn the line, median / max | "
              "%s / %s |" % (ms(percentile(start_cpu, 0.5)), ms(max(start_cpu))))
        print("| ... datagrams a client received meanwhile, median; kernels dropped, all hosts "
              "| %d; %d |" % (percentile(start_received, 0.5), start_lost))
        print("| the server's CPU time over the whole run | %s |" % ms(server_cpu))
        if client_costs:
            rss = [c["VmRSS"] for c in client_costs]
            hwm = [c.get("VmHWM", 0) for c in client_costs]
            threads = [c["Threads"] for c in client_costs]
            print("| a client's resident memory (VmRSS), median / max | %d / %d KiB |"
                  % (percentile(rss, 0.5), max(rss)))
            anon = [c.get("RssAnon", 0) for c in client_costs]
            print("| ... of it its own (RssAnon), the rest mapped files: median / max | "
                  "%d / %d KiB |" % (percentile(anon, 0.5), max(anon)))
            print("| a client's peak resident memory (VmHWM), max | %d KiB |" % max(hwm))
            print("| a client's threads, median / max | %d / %d |"
                  % (percentile(threads, 0.5), max(threads)))
        if costs.get("server"):
            print("| the server's VmRSS / threads | %d KiB / %d |"
                  % (costs["server"]["VmRSS"], costs["server"]["Threads"]))
        if args.dump:
            with open(args.dump, "w") as out, lan.lock:
                for copy in [*lan.finished, *lan.copies.values()]:
                    for stamp, line in copy.lines:
                        out.write("%.6f\t%s\t%s\n" % (stamp, copy.host, line))
        if missed:
            print("\nmissed (change, copy): %s" % missed[:40], file=sys.stderr)
        return 0
    finally:
        if lan is not None:
            lan.stop_all()
            lan.close()
        network.remove()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
