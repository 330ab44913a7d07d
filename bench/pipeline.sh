#!/usr/bin/env bash
# Loads, in one run, the server's full middleware chain on a trivial authenticated route (with a valid bearer
# token), the same route on the same front without any middleware, "/diag/memory" through the chain, and
# nginx answering the chain's answer as a fixed body, each with clients that ask to close the connection and
# with clients that ask to keep it, and prints req/s, p50 and p99 of each and the shares of the plain route's
# and of nginx's throughput. The server closes every connection after its answer, whatever the client asks;
# nginx is set to do the same (keepalive_timeout 0), so that both do the same work per request.
# The chain and the plain route are two processes of the benchmark's server (bench/pipeline_server.cpp): the
# same program, front and settings, the plain one without the middlewares. nginx (Debian's nginx-light, which
# scripts/bench.sh installs) runs four workers from a configuration of its own, in its own folder under the
# build folder, started and stopped by its pid; when it is missing or does not start, the script says so and
# measures the rest.
# The loads run in turn, ROUNDS times, in an order that shifts every round (none always runs first), so that a
# change in the machine's load between them touches all alike; the chain, the plain route and nginx get the
# same request, bearer token included (the others ignore it). The table shows each figure's median over the
# rounds and the median of the rounds' shares.
# With 4 cores or more, the servers (nginx included) run on the first half of the cores and the load
# generator on the other. Every answer must be 200: the script fails otherwise, and when a server of its own
# does not start. Without wrk (Debian package wrk) it checks every server's answer, says so and loads nothing:
# the full form then fails (it has no figure to give), the short form passes.
# Given more benchmark servers (of other builds, such as older commits'), the full chain of each is loaded
# beside the others in the same rounds ("other build N"), so that builds are compared side by side.
# Then, with strace installed, the system calls a request: strace -c on each server (every thread, every
# nginx worker) while SYSCALL_REQUESTS requests of closed connections are sent (curl, 16 at once), every
# answer checked, the calls counted divided by the requests.
# nginx must be the busiest it can be, or its share says nothing: while it is loaded the script reads the CPU
# time of its workers, and says so when the client left it idle part of the time (below 90 % of its cores).
# Then the same on one core: the chain (and the other builds) and nginx with one worker, each pinned to the
# first of the servers' cores in turn, closed connections, their share of nginx there.
# DURATION (5s) and ROUNDS (5) size the loads, WARMUP (2s) the warm-up of each, WRK_THREADS (the client's
# cores, at least 4) and WRK_CONNECTIONS (128) the load generator, SYSCALL_REQUESTS (2000) the count of system
# calls; the short form (BENCH_SHORT=1) makes them 1s, 1, 1s, 2, 16 and 100.
#   bench/pipeline.sh PIPELINE_SERVER_BINARY [OTHER_PIPELINE_SERVER_BINARY...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/short.sh"
BIN="$1"
OTHER_BINS=("${@:2}")
DURATION="${DURATION:-$(sized 5s 1s)}"
ROUNDS="${ROUNDS:-$(sized 5 1)}"
WARMUP="${WARMUP:-$(sized 2s 1s)}"
CONNECTIONS="${WRK_CONNECTIONS:-$(sized 128 16)}"
SYSCALL_REQUESTS="${SYSCALL_REQUESTS:-$(sized 2000 100)}"
command -v curl > /dev/null || { echo "curl is not installed: the answers cannot be checked" >&2; exit 1; }
# Its working folder is in the build folder, beside the binary.
WORK="$(cd "$(dirname "$BIN")" && pwd)/pipeline-run"
rm -rf "$WORK"; mkdir -p "$WORK"
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  PIDS=()
}
trap 'cleanup; rm -rf "$WORK"' EXIT

# The servers on at most four cores, the client on the others (at least half); nginx runs a worker a core.
SERVER_PIN=()
CLIENT_PIN=()
ONE_PIN=()
CORES=$(nproc)
SERVER_CORES=4
CLIENT_CORES=$CORES
if [ "$CORES" -ge 4 ] && command -v taskset > /dev/null; then
  SERVER_CORES=$((CORES / 2 < 4 ? CORES / 2 : 4))
  CLIENT_CORES=$((CORES - SERVER_CORES))
  SERVER_PIN=(taskset -c "0-$((SERVER_CORES - 1))")
  CLIENT_PIN=(taskset -c "$SERVER_CORES-$((CORES - 1))")
  ONE_PIN=(taskset -c 0)
fi
THREADS="${WRK_THREADS:-$(sized $((CLIENT_CORES > 4 ? CLIENT_CORES : 4)) 2)}"

declare -A SERVER_PID
start_server() {  # form (chain or plain) [name binary [one]] -> sets PORT (and TOKEN for the chain)
  local name="${2:-$1}" out="$WORK/server-${2:-$1}.out" pid pin=("${SERVER_PIN[@]}")
  [ "${4:-}" = one ] && pin=("${ONE_PIN[@]}")
  "${pin[@]}" "${3:-$BIN}" "$WORK/run-$name" "$1" > "$out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  SERVER_PID[$name]=$pid
  for _ in $(seq 1 300); do
    grep -q '^port ' "$out" && break
    kill -0 "$pid" 2>/dev/null || { echo "the benchmark server ($1) stopped at start:" >&2; cat "$out" >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^port ' "$out" || { echo "the benchmark server ($1) did not start within 30 s" >&2; exit 1; }
  PORT=$(awk '/^port /{print $2}' "$out")
  [ "$1" = chain ] && TOKEN=$(awk '/^token /{print $2}' "$out")
  return 0
}

# nginx answering BODY on /bench with WORKERS workers on the cores of PIN; sets NGINX_PORT (its port) or leaves
# it empty, saying why.
NGINX=""
NGINX1=""
declare -A NGINX_DIR
start_nginx() {  # name workers pin...
  local name="$1" workers="$2" pin=("${@:3}") dir="$WORK/$1" port pid tries
  NGINX_PORT=""
  NGINX_DIR[$name]=$dir
  if ! command -v nginx > /dev/null; then
    echo "nginx is not installed (Debian package nginx-light, which scripts/bench.sh installs): measured without it"
    return 0
  fi
  mkdir -p "$dir/temp"
  for tries in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    (echo > "/dev/tcp/127.0.0.1/$port") 2> /dev/null && continue  # taken
    cat > "$dir/nginx.conf" <<EOF
worker_processes $workers;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_timeout 0;
    client_body_temp_path $dir/temp/body;
    proxy_temp_path $dir/temp/proxy;
    fastcgi_temp_path $dir/temp/fastcgi;
    uwsgi_temp_path $dir/temp/uwsgi;
    scgi_temp_path $dir/temp/scgi;
    server {
        listen 127.0.0.1:$port backlog=4096;
        location = /bench {
            default_type "application/json; charset=UTF-8";
            return 200 '$BODY';
        }
    }
}
EOF
    "${pin[@]}" nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" > "$dir/nginx.out" 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
      if curl -s -o /dev/null "http://127.0.0.1:$port/bench"; then
        PIDS+=("$pid")
        NGINX_PORT=$port
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -q 'in use' "$dir/error.log" "$dir/nginx.out" 2>/dev/null && continue
    break
  done
  echo "nginx did not start: $(tail -q -n 3 "$dir/error.log" "$dir/nginx.out" 2>/dev/null | tr '\n' ' '); measured without it"
}

check() {  # url [header] -> fails unless the answer is 200
  local code
  code=$(curl -s -o "$WORK/answer" -w '%{http_code}' ${2:+-H "$2"} "$1")
  if [ "$code" != 200 ]; then
    echo "$1 answered $code: $(head -c 300 "$WORK/answer")" >&2
    exit 1
  fi
}

# Prints "rps p50 p99" of one load; fails when any answer was not 2xx.
load() {  # url connection-header [header]
  local args=(-t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency)
  [ -n "$2" ] && args+=(-H "Connection: $2")
  [ -n "${3:-}" ] && args+=(-H "$3")
  "${CLIENT_PIN[@]}" wrk "${args[@]}" "$1" > "$WORK/wrk.out"
  if grep -q 'Non-2xx' "$WORK/wrk.out"; then
    echo "$1: $(grep 'Non-2xx' "$WORK/wrk.out")" >&2
    exit 1
  fi
  if grep -q 'Socket errors' "$WORK/wrk.out" && grep 'Socket errors' "$WORK/wrk.out" | grep -qv 'timeout 0'; then
    echo "$1: $(grep 'Socket errors' "$WORK/wrk.out")" >&2
  fi
  awk '/Requests\/sec/{rps=$2} $1=="50%"{p50=$2} $1=="99%"{p99=$2} END{print rps, p50, p99}' "$WORK/wrk.out"
}

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
start_server chain
CHAIN=$PORT
start_server plain
PLAIN=$PORT
AUTH="Authorization: Bearer $TOKEN"
check "http://127.0.0.1:$CHAIN/bench" "$AUTH"
BODY=$(cat "$WORK/answer")
check "http://127.0.0.1:$PLAIN/bench"
if [ "$(cat "$WORK/answer")" != "$BODY" ]; then
  echo "the plain route answers otherwise than the chain: $(head -c 300 "$WORK/answer")" >&2
  exit 1
fi
check "http://127.0.0.1:$CHAIN/diag/memory"
WHATS=(plain chain memory)
declare -A OTHER_PORT
for k in "${!OTHER_BINS[@]}"; do
  start_server chain "other$((k + 1))" "${OTHER_BINS[$k]}"  # the same signing key: the chain's token serves it
  OTHER_PORT[other$((k + 1))]=$PORT
  check "http://127.0.0.1:$PORT/bench" "$AUTH"
  if [ "$(cat "$WORK/answer")" != "$BODY" ]; then
    echo "the chain of ${OTHER_BINS[$k]} answers otherwise: $(head -c 300 "$WORK/answer")" >&2
    exit 1
  fi
  WHATS+=("other$((k + 1))")
  echo "other build $((k + 1)): ${OTHER_BINS[$k]}"
done
start_nginx nginx "$SERVER_CORES" "${SERVER_PIN[@]}"
NGINX=$NGINX_PORT
if [ -n "$NGINX" ]; then
  check "http://127.0.0.1:$NGINX/bench"
  if [ "$(cat "$WORK/answer")" != "$BODY" ]; then
    echo "nginx answers otherwise than the chain: $(head -c 300 "$WORK/answer")" >&2
    exit 1
  fi
  WHATS+=(nginx)
  echo "nginx: $SERVER_CORES workers on 127.0.0.1:$NGINX, pid $(cat "$WORK/nginx/nginx.pid"), folder $WORK/nginx"
fi
# On one core: the chain, the other builds' chains and nginx with one worker.
ONES=(one-chain)
start_server chain one-chain "$BIN" one
CHAIN1=$PORT
check "http://127.0.0.1:$CHAIN1/bench" "$AUTH"
declare -A OTHER1_PORT
for k in "${!OTHER_BINS[@]}"; do
  start_server chain "one-other$((k + 1))" "${OTHER_BINS[$k]}" one
  OTHER1_PORT[one-other$((k + 1))]=$PORT
  ONES+=("one-other$((k + 1))")
done
if [ -n "$NGINX" ]; then
  start_nginx one-nginx 1 "${ONE_PIN[@]}"
  NGINX1=$NGINX_PORT
  [ -n "$NGINX1" ] && ONES+=(one-nginx)
fi

if ! command -v wrk > /dev/null; then
  cleanup
  echo "wrk is not installed (Debian package wrk): every server's answer was checked, no load was measured"
  bench_short && exit 0
  exit 1
fi

url_of() {  # what -> the URL it is loaded on
  case "$1" in
    plain) echo "http://127.0.0.1:$PLAIN/bench" ;;
    chain) echo "http://127.0.0.1:$CHAIN/bench" ;;
    memory) echo "http://127.0.0.1:$CHAIN/diag/memory" ;;
    nginx) echo "http://127.0.0.1:$NGINX/bench" ;;
    one-chain) echo "http://127.0.0.1:$CHAIN1/bench" ;;
    one-nginx) echo "http://127.0.0.1:$NGINX1/bench" ;;
    one-other*) echo "http://127.0.0.1:${OTHER1_PORT[$1]}/bench" ;;
    other*) echo "http://127.0.0.1:${OTHER_PORT[$1]}/bench" ;;
  esac
}

# The CPU time (clock ticks) of an nginx's workers so far.
nginx_ticks() {  # name
  local pid total=0
  for pid in $(ps -o pid= --ppid "$(cat "${NGINX_DIR[$1]}/nginx.pid")"); do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2> /dev/null || echo 0)))
  done
  echo "$total"
}
declare -A BUSY  # the cores an nginx kept busy in each round's load

# Loads one and, for nginx, records the cores it kept busy.
measure() {  # key what connection-header header
  local before after start end
  case "$2" in nginx | one-nginx) before=$(nginx_ticks "$2"); start=$(date +%s%N) ;; esac
  RESULT[$1]=$(load "$(url_of "$2")" "$3" "$4")
  case "$2" in
    nginx | one-nginx)
      after=$(nginx_ticks "$2"); end=$(date +%s%N)
      BUSY[$1]=$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v ns=$((end - start)) \
        'BEGIN { printf "%.2f", t / hz / (ns / 1e9) }') ;;
  esac
}

declare -A RESULT
for mode in closed keep-alive; do
  connection=close
  [ "$mode" = keep-alive ] && connection=""
  # Warm each, then measure each in turn.
  for what in "${WHATS[@]}"; do
    wrk -t1 -c8 -d"$WARMUP" ${connection:+-H "Connection: $connection"} -H "$AUTH" "$(url_of "$what")" > /dev/null
  done
  for round in $(seq 1 "$ROUNDS"); do
    count=${#WHATS[@]}
    for k in $(seq 0 $((count - 1))); do
      what=${WHATS[$(((k + round) % count))]}
      header="$AUTH"
      [ "$what" = memory ] && header=""
      measure "$mode,$what,$round" "$what" "$connection" "$header"
    done
  done
done
# One core, closed connections.
for what in "${ONES[@]}"; do
  wrk -t1 -c8 -d"$WARMUP" -H "Connection: close" -H "$AUTH" "$(url_of "$what")" > /dev/null
done
for round in $(seq 1 "$ROUNDS"); do
  count=${#ONES[@]}
  for k in $(seq 0 $((count - 1))); do
    what=${ONES[$(((k + round) % count))]}
    measure "one,$what,$round" "$what" close "$AUTH"
  done
done

# The system calls a request of closed connections: strace -c attached to every thread of the server (to
# every nginx worker) while curl sends SYSCALL_REQUESTS requests, 16 at once; every answer must be 200.
declare -A SYSCALLS
syscalls_of() {  # what -> "calls a request" (or why none); fails when an answer is not 200
  local pids=() pid tracer out="$WORK/strace-$1" codes="$WORK/codes-$1"
  if [ "$1" = nginx ]; then
    mapfile -t pids < <(ps -o pid= --ppid "$(cat "$WORK/nginx/nginx.pid")" | tr -d ' ')
  else
    pids=("${SERVER_PID[${1/memory/chain}]}")
  fi
  [ "${#pids[@]}" -gt 0 ] || { echo "no process of $1 to trace" >&2; exit 1; }
  local args=()
  for pid in "${pids[@]}"; do args+=(-p "$pid"); done
  strace -f -c -o "$out" "${args[@]}" 2> "$out.err" &
  tracer=$!
  for _ in $(seq 1 100); do
    [ "$(grep -c attached "$out.err")" -ge "${#pids[@]}" ] && break
    kill -0 "$tracer" 2> /dev/null || break
    sleep 0.05
  done
  # Where tracing is not allowed, the count is left out and the reason said.
  if [ "$(grep -c attached "$out.err")" -lt "${#pids[@]}" ]; then
    kill "$tracer" 2> /dev/null || true
    wait "$tracer" 2> /dev/null || true
    echo "not counted (strace: $(head -n 1 "$out.err"))"
    return 0
  fi
  local header="$AUTH"
  [ "$1" = memory ] && header=""
  "${CLIENT_PIN[@]}" curl -Z --parallel-max 16 -s -o /dev/null -w '%{http_code}\n' -H 'Connection: close' \
    ${header:+-H "$header"} "$(url_of "$1")?n=[1-$SYSCALL_REQUESTS]" > "$codes" 2> /dev/null || true
  kill -INT "$tracer"
  wait "$tracer" || true
  if [ "$(grep -c '^200$' "$codes")" != "$SYSCALL_REQUESTS" ]; then
    echo "$1 under strace: $(grep -c '^200$' "$codes") of $SYSCALL_REQUESTS answers were 200" >&2
    exit 1
  fi
  awk -v n="$SYSCALL_REQUESTS" '$NF == "total" { printf "%.1f", $4 / n }' "$out" 2> /dev/null || echo "not counted"
}
if command -v strace > /dev/null; then
  for what in "${WHATS[@]}"; do SYSCALLS[$what]=$(syscalls_of "$what"); done
fi
cleanup
LOAD_END=$(cut -d' ' -f1-3 /proc/loadavg)

# The median of numbers with a unit (1.25ms, 980.00us, 1.02s) keeps the unit of the median one.
median() {
  printf '%s\n' "$@" | awk '
    { v = $1; u = v; sub(/^[0-9.]+/, "", u); n = v + 0
      f = (u == "us") ? 0.001 : (u == "s") ? 1000 : 1
      val[NR] = n * f; txt[NR] = v }
    END { for (i = 1; i <= NR; i++) idx[i] = i
          for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
            if (val[idx[j]] < val[idx[i]]) { t = idx[i]; idx[i] = idx[j]; idx[j] = t }
          print txt[idx[int((NR + 1) / 2)]] }'
}
share() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.1f", 100*a/b}'; }

echo "wrk -t$THREADS -c$CONNECTIONS -d$DURATION, $ROUNDS rounds, on $CORES cores${SERVER_PIN:+ (servers on cores ${SERVER_PIN[2]}, wrk on ${CLIENT_PIN[2]})}"
echo "load average (1, 5, 15 min): $LOAD_START at the start, $LOAD_END at the end (the benchmark's own load included)"
[ -z "$NGINX" ] && echo "(no nginx: its share is not measured)"
printf '%-11s %-34s %10s %9s %9s %9s %9s  %s\n' connections route req/s p50 p99 "of plain" "of nginx" \
  "shares of the rounds (of plain; of nginx)"
for mode in closed keep-alive; do
  for what in "${WHATS[@]}"; do
    rpss=(); p50s=(); p99s=(); plains=(); nginxs=()
    for round in $(seq 1 "$ROUNDS"); do
      read -r rps p50 p99 <<< "${RESULT[$mode,$what,$round]}"
      read -r plain_rps _ _ <<< "${RESULT[$mode,plain,$round]}"
      rpss+=("$rps"); p50s+=("$p50"); p99s+=("$p99")
      plains+=("$(share "$rps" "$plain_rps")")
      if [ -n "$NGINX" ]; then
        read -r nginx_rps _ _ <<< "${RESULT[$mode,nginx,$round]}"
        nginxs+=("$(share "$rps" "$nginx_rps")")
      fi
    done
    case "$what" in
      plain) route="same front, no middleware /bench" ;;
      chain) route="full chain /bench (bearer token)" ;;
      memory) route="full chain /diag/memory" ;;
      nginx) route="nginx, $SERVER_CORES workers, fixed body" ;;
      other*) route="full chain /bench, other build ${what#other}" ;;
    esac
    of_nginx="-"
    rounds="${plains[*]}"
    if [ -n "$NGINX" ]; then
      of_nginx="$(median "${nginxs[@]}") %"
      rounds="$rounds; ${nginxs[*]}"
    fi
    printf '%-11s %-34s %10s %9s %9s %7s %% %9s  %s\n' "$mode" "$route" "$(median "${rpss[@]}")" \
      "$(median "${p50s[@]}")" "$(median "${p99s[@]}")" "$(median "${plains[@]}")" "$of_nginx" "$rounds"
  done
done
# One core, closed connections: each against nginx's one worker on the same core in the same round.
declare -A ONE_SHARE
if [ "${#ONES[@]}" -gt 0 ]; then
  echo "one core (${ONE_PIN[2]:-unpinned}), closed connections:"
  for what in "${ONES[@]}"; do
    rpss=(); p50s=(); p99s=(); nginxs=()
    for round in $(seq 1 "$ROUNDS"); do
      read -r rps p50 p99 <<< "${RESULT[one,$what,$round]}"
      rpss+=("$rps"); p50s+=("$p50"); p99s+=("$p99")
      if [ -n "$NGINX1" ]; then
        read -r nginx_rps _ _ <<< "${RESULT[one,one-nginx,$round]}"
        nginxs+=("$(share "$rps" "$nginx_rps")")
      fi
    done
    case "$what" in
      one-chain) route="full chain /bench (bearer token)" ;;
      one-nginx) route="nginx, 1 worker, fixed body" ;;
      one-other*) route="full chain /bench, other build ${what#one-other}" ;;
    esac
    of_nginx="-"
    [ -n "$NGINX1" ] && of_nginx="$(median "${nginxs[@]}") %" && ONE_SHARE[$what]=$of_nginx
    printf '%-11s %-34s %10s %9s %9s %9s %9s  %s
' "one core" "$route" "$(median "${rpss[@]}")" \
      "$(median "${p50s[@]}")" "$(median "${p99s[@]}")" "" "$of_nginx" "${nginxs[*]}"
  done
fi
# Whether the client kept nginx busy: the cores its workers used while it was loaded.
saturation() {  # key-prefix cores -> a sentence
  local busy=() round
  for round in $(seq 1 "$ROUNDS"); do busy+=("${BUSY[$1,$round]:-0}"); done
  local used; used=$(median "${busy[@]}")
  if awk -v u="$used" -v c="$2" 'BEGIN { exit !(u >= 0.9 * c) }'; then
    echo "nginx used $used of its $2 cores: saturated"
  else
    echo "nginx used only $used of its $2 cores: the client did not saturate it, so its share is too high"
  fi
}
if [ -n "$NGINX" ]; then
  echo "closed connections: $(saturation closed,nginx "$SERVER_CORES"); kept: $(saturation keep-alive,nginx "$SERVER_CORES")"
  [ -n "$NGINX1" ] && echo "one core: $(saturation one,one-nginx 1)"
fi
if [ "${#SYSCALLS[@]}" -gt 0 ]; then
  echo "system calls a request (strace -c, $SYSCALL_REQUESTS requests, closed connections, 16 at once):"
  for what in "${WHATS[@]}"; do
    printf '  %-8s %s\n' "$what" "${SYSCALLS[$what]}"
  done
else
  echo "strace is not installed (Debian package strace): the system calls a request are not counted"
fi
# The figures to compare, one line a build.
if [ -n "$NGINX" ]; then
  for what in "${WHATS[@]}"; do
    case "$what" in chain | other*) ;; *) continue ;; esac
    shares=()
    for round in $(seq 1 "$ROUNDS"); do
      read -r rps _ _ <<< "${RESULT[closed,$what,$round]}"
      read -r nginx_rps _ _ <<< "${RESULT[closed,nginx,$round]}"
      shares+=("$(share "$rps" "$nginx_rps")")
    done
    echo "$what: of nginx, closed connections: $(median "${shares[@]}") % on $SERVER_CORES cores," \
      "${ONE_SHARE[one-$what]:--} on one core; system calls a request: ${SYSCALLS[$what]:--} (nginx ${SYSCALLS[nginx]:--})"
  done
fi
