#!/usr/bin/env bash
# A soak run: a headless server, headless and offscreen window clients, a host with only
# nimbrelctl and a hostile host, each in a network namespace of its own on one bridge,
# driven through random cycles of sessions and faults for a bounded time. At the end it
# checks that the server logged every session it ran exactly once, that no copy's memory
# or descriptors grew past a bound, and that every copy shows the line as the server has
# it; any failure is reported and the exit status is 1.
#
# Usage: soak.sh [--seconds N] [--seed S] [--build DIR] [--nimbrel P] [--nimbrelctl P]
#                [--hostile P] [--cycles LIST] [--rss-bound KIB] [--fd-bound N]
#                [--sanitized] [--known-stale-after-link] [--keep]
#   --seconds N   how long to run cycles (default 600); setting up and checking add ~30 s
#   --seed S      the random seed (default: chosen and printed), to replay a run's order
#   --build DIR   the build folder holding app/nimbrel, cli/nimbrelctl and
#                 app/nimbrel_hostile_host (default: build/ in the repository)
#   --cycles LIST the cycles to draw from, comma-separated (default: all of session, busy,
#                 drop, kill_client, end_server_kill, end_server_term, link, garbage)
#   --rss-bound KIB, --fd-bound N
#                 how much a copy's VmRSS (default 20480 KiB) and open descriptors
#                 (default 20) may grow from its early sample to the end
#   --sanitized   the programs are built with a sanitizer: memory growth is printed but
#                 not bounded (the sanitizer's own quarantine grows by design)
#   --known-stale-after-link
#                 a copy that misses the line's change while its link is down, and still
#                 shows the old state once the link is back, is a known fault: it is
#                 reported but not counted, and the copy is restarted to go on
#   --keep        keep the work folder (copies' output, logs, settings) for inspection
#
# Needs root (network namespaces); exits 77 (skipped) when not root or when namespaces
# cannot be made. Every namespace is removed and every process it started is ended by its
# pid, also on failure and Ctrl-C. Nothing leaves the namespaces' own bridge.
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
seed=
build=$repo/build
nimbrel=
nimbrelctl=
hostile=
sanitized=0
stale_known=0
cycle_list=
rss_bound_kib=$((20 * 1024))
fd_bound=20
keep=0

usage() {  # exit status
  sed -n '/^# Usage:/,/^# Needs root/p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit "$1"
}
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --nimbrel) nimbrel=${2:?}; shift 2 ;;
    --nimbrelctl) nimbrelctl=${2:?}; shift 2 ;;
    --hostile) hostile=${2:?}; shift 2 ;;
    --cycles) cycle_list=${2:?}; shift 2 ;;
    --rss-bound) rss_bound_kib=${2:?}; shift 2 ;;
    --fd-bound) fd_bound=${2:?}; shift 2 ;;
    --sanitized) sanitized=1; shift ;;
    --known-stale-after-link) stale_known=1; shift ;;
    --keep) keep=1; shift ;;
    -h | --help) usage 0 ;;
    *) usage 2 ;;
  esac
done
for number in "$seconds" "$rss_bound_kib" "$fd_bound"; do
  [[ $number =~ ^[0-9]+$ ]] || usage 2
done
nimbrel=${nimbrel:-$build/app/nimbrel}
nimbrelctl=${nimbrelctl:-$build/cli/nimbrelctl}
hostile=${hostile:-$build/app/nimbrel_hostile_host}

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the soak run needs root to create network namespaces"
  exit 77
fi
for program in "$nimbrel" "$nimbrelctl" "$hostile"; do
  [ -x "$program" ] || { echo "soak: $program is missing; build it first" >&2; exit 1; }
done
for tool in ip unshare; do
  command -v $tool >/dev/null ||
    { echo "skipped: $tool is missing (Debian packages iproute2, util-linux)"; exit 77; }
done

if [ -z "$seed" ]; then
  seed=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
fi
RANDOM=$seed

# --- bounds and limits ---------------------------------------------------------------
readonly mailbox=TAVIKBOX
readonly drop_after=3

prefix=nsoak$$-
work=$(mktemp -d /tmp/nimbrel-soak.XXXXXX)
chmod 0755 "$work"
hosts=(server pc1 pc2 pc3 pc4 ctl evil)
headless_clients=(pc1 pc2)
window_clients=(pc3 pc4)
# pc1 and pc3 run for the whole soak, so their figures cover it all; the others are
# killed and started again by the cycles.
restartable_clients=(pc2 pc4)
namespaces=()
declare -A pid_of=()     # host -> pid of its copy
declare -A early_rss=()  # pid -> VmRSS kiB at its early sample
declare -A early_fds=()  # pid -> open descriptors at its early sample
declare -A since=()      # pid -> seconds into the run at its early sample
failures=()
known=()
sessions=()              # the callers of the sessions this run caused, in order
line_up=0
cycles=0
declare -A cycle_count=()
start_time=$(date +%s)

log() { printf '[%4ds] %s\n' $(($(date +%s) - start_time)) "$*"; }
fail() {
  failures+=("$*")
  log "FAIL: $*"
}

# --- clean-up, on any exit -------------------------------------------------------------
stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return; }
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  for host in "${!pid_of[@]}"; do
    stop_pid "${pid_of[$host]}"
  done
  pid_of=()
  local i
  for ((i = ${#namespaces[@]} - 1; i >= 0; i--)); do
    ip netns del "${namespaces[$i]}" 2>/dev/null
  done
  if [ "$keep" -eq 1 ]; then
    echo "soak: work folder kept: $work"
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'echo "soak: interrupted" >&2; exit 130' INT
trap 'echo "soak: terminated" >&2; exit 143' TERM

# --- the network ------------------------------------------------------------------------
# Namespaces of a soak run that was killed outright (a test runner's time-out sends
# SIGKILL, which no trap sees): their processes are ended by pid, and they are removed.
remove_leftovers() {
  local name owner pid
  for name in $(ip netns list 2>/dev/null | awk '{print $1}'); do
    [[ $name =~ ^nsoak([0-9]+)- ]] || continue
    owner=${BASH_REMATCH[1]}
    [ -d "/proc/$owner" ] && grep -q soak "/proc/$owner/cmdline" 2>/dev/null && continue
    for pid in $(ip netns pids "$name" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    ip netns del "$name" 2>/dev/null && echo "soak: removed the leftover namespace $name"
  done
}
remove_leftovers
add_namespace() {
  ip netns add "$prefix$1" 2>/dev/null || return 1
  namespaces+=("$prefix$1")
}
build_network() {
  add_namespace sw || return 1
  ip -n "${prefix}sw" link add br0 type bridge || return 1
  ip -n "${prefix}sw" link set br0 up || return 1
  local number=0 host
  for host in "${hosts[@]}"; do
    number=$((number + 1))
    add_namespace "$host" &&
      ip link add eth0 netns "$prefix$host" type veth peer name "port$number" netns "${prefix}sw" &&
      ip -n "$prefix$host" addr add "10.79.0.$number/24" brd + dev eth0 &&
      ip -n "$prefix$host" link set lo up &&
      ip -n "$prefix$host" link set eth0 up &&
      ip -n "${prefix}sw" link set "port$number" master br0 &&
      ip -n "${prefix}sw" link set "port$number" up || return 1
  done
}
if ! build_network 2>"$work/network.err"; then
  echo "skipped: could not build the namespace network (no netns or veth support?)"
  cat "$work/network.err"
  exit 77
fi

# --- hosts, copies and nimbrelctl ------------------------------------------------------
# The environment of everything run on a host: its own home and runtime folder, the bus
# on the LAN of namespaces.
host_env() {
  local host=$1
  echo PATH=/usr/sbin:/usr/bin:/sbin:/bin NIMBREL_BUS=lan QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES=nimbrel.notify.info=true HOME="$work/$host" \
    XDG_RUNTIME_DIR="$work/$host/run" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS}
}
prepare_host() {
  local host=$1
  mkdir -p "$work/$host/run"
  chmod 0700 "$work/$host/run"
}
for host in "${hosts[@]}"; do prepare_host "$host"; done

empty_password=$(env $(host_env ctl) "$nimbrelctl" password encipher "") ||
  { echo "soak: nimbrelctl password encipher failed" >&2; exit 1; }

server_settings() {
  printf '[Configuration]\nAsServer=1\nEntry=%s\nUserName=\nPassword=%s\nStartDay=1\n' \
    "$1" "$empty_password"
}
# The server's phone book: a line that connects, one that is busy and one that drops.
phone_book() {
  printf '[Simulated Line]\nDriver=simulated-modem\nPhoneNumber=555-0100\nDelay=20\n\n'
  printf '[Busy Line]\nDriver=simulated-modem\nPhoneNumber=555-0101\nDelay=20\nOutcome=busy\n\n'
  printf '[Dropping Line]\nDriver=simulated-modem\nPhoneNumber=555-0102\nDelay=20\nDropAfter=%s\n' \
    "$drop_after"
}

# Starts the host's copy from a folder of its own, so settings, phone book and logs are
# the host's. The window copies log their readiness through the notify trace.
start_copy() {
  local host=$1 entry=${2:-0}
  local folder=$work/$host
  cp -n "$nimbrel" "$folder/nimbrel"
  [ -f "$(dirname "$nimbrel")/nimbrel.Lang" ] && cp -n "$(dirname "$nimbrel")/nimbrel.Lang" "$folder/"
  if [ "$host" = server ]; then
    server_settings "$entry" >"$folder/nimbrel.ini"
  elif [ ! -f "$folder/nimbrel.ini" ]; then
    printf '[Configuration]\nAsServer=0\nEntry=-1\n' >"$folder/nimbrel.ini"
  fi
  chmod 0600 "$folder/nimbrel.ini"
  phone_book >"$folder/rasphone.pbk"
  local arguments=(--headless)
  is_window "$host" && arguments=()
  # Emptied here, not by the redirection below: that happens in the child, later, and
  # the last run's "ready" must not be read as this one's.
  if [ -f "$folder/nimbrel.out" ]; then
    cat "$folder/nimbrel.out" >>"$folder/earlier.out"
    : >"$folder/nimbrel.out"
  fi
  env -i $(host_env "$host") ip netns exec "$prefix$host" unshare --uts \
    sh -c 'hostname "$0" && exec "$@"' "$host" "$folder/nimbrel" "${arguments[@]}" \
    </dev/null >>"$folder/nimbrel.out" 2>&1 &
  pid_of[$host]=$!
  wait_ready "$host"
}
is_window() {
  local host
  for host in "${window_clients[@]}"; do [ "$1" = "$host" ] && return 0; done
  return 1
}
wait_ready() {
  local host=$1 pattern
  if is_window "$host"; then pattern=$'ready\t'$host; else pattern="nimbrel: ready as"; fi
  for _ in $(seq 300); do
    grep -qF "$pattern" "$work/$host/nimbrel.out" 2>/dev/null && return 0
    kill -0 "${pid_of[$host]}" 2>/dev/null || break
    sleep 0.1
  done
  fail "$host's copy did not become ready: $(tail -3 "$work/$host/nimbrel.out" | tr '\n' '|')"
  return 1
}
# Ends a host's copy with a signal and waits for it; its exit status.
end_copy() {
  local host=$1 signal=$2 pid=${pid_of[$1]}
  last_figures "$host" "$pid"
  kill "-$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  local status=$?
  unset "pid_of[$host]"
  return $status
}

# nimbrelctl on a host; its output in $ctl_output, its exit status returned.
ctl_output=
ctl_on() {
  local host=$1; shift
  local output=$work/ctl.out
  env -i $(host_env "$host") timeout -k 5 120 ip netns exec "$prefix$host" unshare --uts \
    sh -c 'hostname "$0" && exec "$@"' "$host" "$nimbrelctl" "$@" </dev/null >"$output" 2>&1
  local status=$?
  ctl_output=$(cat "$output")
  return $status
}
# "state caller" as the host's nimbrelctl status reports it ("none -" when none answers).
line_seen_on() {
  ctl_on "$1" status --timeout 5
  local state caller
  state=$(printf '%s\n' "$ctl_output" | sed -n 's/^state\t//p' | head -1)
  caller=$(printf '%s\n' "$ctl_output" | sed -n 's/^caller\t//p' | head -1)
  echo "${state:-none} ${caller:--}"
}
# Waits until the host shows what the server shows; false, with a failure, if it does not
# within the time given.
expect_same_as_server() {
  local host=$1 limit=${2:-15} truth seen
  truth=$(line_seen_on server)
  for _ in $(seq "$limit"); do
    seen=$(line_seen_on "$host")
    # The caller counts only while the line is up; a line that is down has none to agree on.
    [ "$seen" = "$truth" ] && return 0
    [ "${truth%% *}" != up ] && [ "${seen%% *}" = "${truth%% *}" ] && return 0
    sleep 1
    truth=$(line_seen_on server)
  done
  local what="$host shows '$seen' while the server shows '$truth' (after ${limit} s, ${3:-cycle $cycles})"
  if [ "${3:-}" = "after its link came back" ] && [ "$stale_known" -eq 1 ]; then
    known+=("$what")
    log "known fault: $what"
  else
    fail "$what"
  fi
  return 1
}

sample() {  # pid -> "rss_kib fds"
  local rss fds
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null)
  fds=$(ls "/proc/$1/fd" 2>/dev/null | wc -l)
  echo "${rss:-0} $fds"
}
early_sample() {
  local pid=${pid_of[$1]:-}
  [ -n "$pid" ] || return
  read -r early_rss[$pid] early_fds[$pid] <<<"$(sample "$pid")"
  since[$pid]=$(($(date +%s) - start_time))
}

declare -A longest=()  # host -> figures of its longest-running process
declare -A longest_for=() lives=() most_rss=() most_fds=()
# A process's figures at its end (before it is ended, or at the soak's end), held to the
# bounds; a copy restarted by the cycles is so checked once per process.
last_figures() {
  local host=$1 pid=$2 rss fds
  [ -n "${early_rss[$pid]:-}" ] || return
  kill -0 "$pid" 2>/dev/null || return
  read -r rss fds <<<"$(sample "$pid")"
  local grown=$((rss - early_rss[$pid])) more_fds=$((fds - early_fds[$pid]))
  local lived=$(($(date +%s) - start_time - since[$pid]))
  unset "early_rss[$pid]"
  lives[$host]=$((${lives[$host]:-0} + 1))
  [ "$grown" -gt "${most_rss[$host]:--999999}" ] && most_rss[$host]=$grown
  [ "$more_fds" -gt "${most_fds[$host]:--999999}" ] && most_fds[$host]=$more_fds
  if [ "$lived" -ge "${longest_for[$host]:--1}" ]; then
    longest_for[$host]=$lived
    longest[$host]=$(printf 'pid %-7s %4d s  VmRSS %6d -> %6d KiB (%+d)  fds %3d -> %3d (%+d)' \
      "$pid" "$lived" $((rss - grown)) "$rss" "$grown" $((fds - more_fds)) "$fds" "$more_fds")
  fi
  if [ "$grown" -gt "$rss_bound_kib" ]; then
    if [ "$sanitized" -eq 1 ]; then
      log "$host pid $pid: VmRSS grew by $grown KiB, over the bound; not counted in a sanitized build"
    else
      fail "$host pid $pid: VmRSS grew by $grown KiB in $lived s (bound $rss_bound_kib KiB)"
    fi
  fi
  [ "$more_fds" -le "$fd_bound" ] ||
    fail "$host pid $pid: open descriptors grew by $more_fds in $lived s (bound $fd_bound)"
}

alive_check() {
  local host
  for host in "${!pid_of[@]}"; do
    if ! kill -0 "${pid_of[$host]}" 2>/dev/null; then
      wait "${pid_of[$host]}" 2>/dev/null
      fail "$host's copy died (exit $?) during cycle $cycles: $(tail -3 "$work/$host/nimbrel.out" | tr '\n' '|')"
      unset "pid_of[$host]"
      if [ "$host" = server ]; then start_copy server 0; else start_copy "$host"; fi
      early_sample "$host"
    fi
  done
}

# One of the arguments, in $picked: a command substitution would draw in a subshell,
# whose generator bash seeds anew, and the seed would no longer replay the run.
picked=
pick() {
  local choices=("$@")
  picked=${choices[RANDOM % ${#choices[@]}]}
}
# Hosts that can ask for the line: one without a copy, and every copy through its socket.
requesters=(ctl server pc1 pc2 pc3 pc4)

# --- line operations, with the record of sessions -------------------------------------
connect_from() {
  local host=$1 expect=${2:-up} asked=$SECONDS
  ctl_on "$host" connect --timeout 30
  local status=$? seen
  log "  connect from $host: exit $status after $((SECONDS - asked)) s"
  seen=$(line_seen_on server)
  if [ "${seen%% *}" = up ]; then
    if [ "$line_up" -eq 0 ]; then
      sessions+=("${seen#* }")
      line_up=1
    fi
    [ "$expect" = up ] || fail "connect from $host on a busy line brought it up"
    [ "$status" -eq 0 ] || fail "connect from $host exited $status with the line up: $ctl_output"
    [ "${seen#* }" = "$host" ] || fail "connect from $host: the server names '${seen#* }' as caller"
  else
    if [ "$expect" = up ]; then
      fail "connect from $host: exit $status, the server shows '$seen': $ctl_output"
    elif [ "$status" -eq 0 ]; then
      fail "connect from $host on a busy line reported success: $ctl_output"
    elif ! grep -q '^error' <<<"$ctl_output"; then
      fail "connect from $host on a busy line was told no error (exit $status after $((SECONDS - asked)) s): $(tr '\n' '|' <<<"$ctl_output")"
    fi
  fi
}
disconnect_from() {
  local host=$1 asked=$SECONDS
  ctl_on "$host" disconnect --timeout 30
  local status=$? seen
  log "  disconnect from $host: exit $status after $((SECONDS - asked)) s"
  seen=$(line_seen_on server)
  if [ "${seen%% *}" = up ]; then
    fail "disconnect from $host: exit $status, the line is still up: $ctl_output"
  else
    line_up=0
    [ "$status" -eq 0 ] || fail "disconnect from $host exited $status: $ctl_output"
  fi
}
ensure_down() { [ "$line_up" -eq 0 ] || { pick "${requesters[@]}"; disconnect_from "$picked"; }; }
ensure_up() { [ "$line_up" -eq 1 ] || { pick "${requesters[@]}"; connect_from "$picked"; }; }
restart_server() {  # entry
  end_copy server TERM || fail "the server exited $? on SIGTERM"
  start_copy server "$1" && early_sample server
}

# --- the cycles ------------------------------------------------------------------------
cycle_session() {
  pick "${requesters[@]}"
  if [ "$line_up" -eq 1 ]; then disconnect_from "$picked"; else connect_from "$picked"; fi
}
cycle_busy() {
  ensure_down
  restart_server 1
  pick "${requesters[@]}"
  connect_from "$picked" busy
  restart_server 0
}
cycle_drop() {
  ensure_down
  restart_server 2
  pick "${requesters[@]}"
  connect_from "$picked"
  local seen
  for _ in $(seq $((drop_after + 15))); do
    sleep 1
    seen=$(line_seen_on server)
    [ "${seen%% *}" = up ] || break
  done
  if [ "${seen%% *}" = up ]; then
    fail "the dropping line is still up after $((drop_after + 15)) s"
    disconnect_from ctl
  fi
  line_up=0
  restart_server 0
}
cycle_kill_client() {
  local host
  pick "${restartable_clients[@]}"
  host=$picked
  [ $((RANDOM % 2)) -eq 0 ] && cycle_session
  end_copy "$host" KILL
  [ $((RANDOM % 2)) -eq 0 ] && cycle_session  # the line changes while it is gone
  start_copy "$host" && early_sample "$host"
  expect_same_as_server "$host" 10
}
cycle_end_server() {  # signal
  local caller
  ensure_up
  caller=$(line_seen_on server)
  if [ "$1" = KILL ]; then end_copy server KILL; else end_copy server TERM || fail "the server exited $? on SIGTERM"; fi
  start_copy server 0 && early_sample server
  local seen
  for _ in $(seq 10); do
    seen=$(line_seen_on server)
    [ "${seen%% *}" = up ] && break
    sleep 1
  done
  if [ "$seen" != "$caller" ]; then
    fail "after SIG$1 the restarted server shows '$seen', not '$caller'"
    [ "${seen%% *}" = up ] || line_up=0
  fi
  local host
  for host in pc1 pc3; do expect_same_as_server "$host" 10; done
}
cycle_link() {
  local host
  # Only the clients that are restarted anyway, so pc1 and pc3 keep their figures whole.
  pick "${restartable_clients[@]}"
  host=$picked
  ip -n "$prefix$host" link set eth0 down
  # The line changes while the host is cut off, from a host that can still reach it.
  local requester
  pick "${requesters[@]}"
  requester=$picked
  [ "$requester" = "$host" ] && requester=server
  if [ "$line_up" -eq 1 ]; then disconnect_from "$requester"; else connect_from "$requester"; fi
  ip -n "$prefix$host" link set eth0 up
  # A copy checks the line with the LAN every 10 s while it is up or changing.
  if ! expect_same_as_server "$host" 20 "after its link came back" && [ "$stale_known" -eq 1 ]; then
    # What its user would do: start it again, so it asks the LAN.
    end_copy "$host" TERM
    start_copy "$host" && early_sample "$host"
  fi
}
cycle_garbage() {
  local mode arguments=()
  pick raw bomb forge request flood
  mode=$picked
  case $mode in
    raw)
      head -c $((1 + RANDOM % 1400)) /dev/urandom >"$work/garbage"
      arguments=(raw "$work/garbage") ;;
    bomb) arguments=(bomb 3) ;;
    forge)
      # Forged announcements fool clients while the line is up (that is a known limit,
      # not what this cycle looks for): forge only while it is down.
      ensure_down
      arguments=(forge 20 ghost) ;;
    request)  # a line-status question in a name that breaks lines and overflows
      arguments=(request 4160 "evil\\r\\n2003.12.1 0:00:00,ghost,999:0:0\\r\\n$(head -c 300 /dev/zero | tr '\0' x)") ;;
    flood) arguments=(flood 5000) ;;
  esac
  env -i $(host_env evil) timeout -k 5 60 ip netns exec "${prefix}evil" \
    "$hostile" "$mailbox" "${arguments[@]}" </dev/null >"$work/evil.out" 2>&1 ||
    fail "nimbrel_hostile_host $mode failed: $(cat "$work/evil.out")"
  sleep 1
}

# --- the run ---------------------------------------------------------------------------
log "soak: seed $seed, $seconds s of cycles, namespaces $prefix*, work folder $work"
start_copy server 0 || exit 1
for host in "${headless_clients[@]}" "${window_clients[@]}"; do start_copy "$host" || exit 1; done
# Warm up with one session, so each copy's early figures include what a session needs.
connect_from ctl
disconnect_from pc1
for host in "${!pid_of[@]}"; do early_sample "$host"; done

# Sessions and garbage weigh more: they are quick, and every fault needs them around it.
cycle_names=(session session session busy drop kill_client end_server_kill end_server_term link garbage garbage)
if [ -n "$cycle_list" ]; then
  IFS=, read -r -a cycle_names <<<"$cycle_list"
  for name in "${cycle_names[@]}"; do
    declare -F "cycle_$name" >/dev/null || [[ $name == end_server_kill || $name == end_server_term ]] ||
      { echo "soak: no cycle named $name" >&2; exit 2; }
  done
fi
end_time=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end_time" ]; do
  pick "${cycle_names[@]}"
  name=$picked
  cycles=$((cycles + 1))
  cycle_count[$name]=$((${cycle_count[$name]:-0} + 1))
  log "cycle $cycles: $name (line $([ $line_up -eq 1 ] && echo up || echo down))"
  case $name in
    end_server_kill) cycle_end_server KILL ;;
    end_server_term) cycle_end_server TERM ;;
    *) "cycle_$name" ;;
  esac
  alive_check
done

# --- the checks ------------------------------------------------------------------------
log "checks after $cycles cycles"
truth=$(line_seen_on server)
for host in "${!pid_of[@]}"; do
  [ "$host" = server ] && continue
  expect_same_as_server "$host" 15 && log "state: $host shows '$(line_seen_on "$host")', as the server"
done

for host in "${!pid_of[@]}"; do last_figures "$host" "${pid_of[$host]}"; done
echo "memory and descriptors, per copy its longest-running process (early sample -> end;"
echo "every process of the copy is held to the bounds at its end):"
for host in $(printf '%s\n' "${!longest[@]}" | sort); do
  printf '  %-6s %s; %d process(es), largest growth %+d KiB, %+d fds\n' "$host" "${longest[$host]}" \
    "${lives[$host]}" "${most_rss[$host]}" "${most_fds[$host]}"
done

ensure_down
sleep 1
logged=()
for file in "$work"/server/M*.log; do
  [ -f "$file" ] || continue
  while IFS= read -r line; do
    line=${line%$'\r'}
    [ -n "$line" ] || continue
    rest=${line%,*}
    logged+=("${rest##*,}")
  done <"$file"
done
echo "sessions: ${#sessions[@]} caused, ${#logged[@]} logged"
if [ "${sessions[*]}" != "${logged[*]}" ]; then
  fail "the server's log does not hold each session once: caused [${sessions[*]}], logged [${logged[*]}]"
fi

echo "cycles: $cycles ($(for name in "${!cycle_count[@]}"; do printf '%s %s, ' "$name" "${cycle_count[$name]}"; done | sed 's/, $//'))"
if [ ${#known[@]} -gt 0 ]; then
  echo "known faults, reported but not counted: ${#known[@]}"
  printf '  - %s\n' "${known[@]}"
fi
if [ ${#failures[@]} -gt 0 ]; then
  echo "soak FAILED (seed $seed): ${#failures[@]} failure(s):"
  printf '  - %s\n' "${failures[@]}"
  keep=1
  exit 1
fi
echo "soak passed (seed $seed)"
exit 0
