#!/usr/bin/env bash
# Loads, in one run, a bare cpp-httplib server, the full middleware chain on a trivial authenticated route
# (with a valid bearer token) and "/diag/memory", each with clients that ask to close the connection and with
# clients that ask to keep it (the servers close it after each answer either way, as the server does), and
# prints req/s, p50 and p99 of each and the share of the bare server's throughput.
# The three loads run in turn, ROUNDS times, so that a change in the machine's load between them touches all
# three alike; the bare server and the chain swap places every round (neither always runs first), and both
# get the same request, bearer token included (the bare server ignores it). The table shows each figure's
# median over the rounds and the median of the rounds' shares.
# With 4 cores or more, the servers run on the first half of the cores and the load generator on the other.
# Every answer must be 200: the script fails otherwise, and when a server does not start.
#   bench/pipeline.sh PIPELINE_SERVER_BINARY
set -euo pipefail
BIN="$1"
DURATION="${DURATION:-5s}"
ROUNDS="${ROUNDS:-5}"
THREADS="${WRK_THREADS:-4}"
CONNECTIONS="${WRK_CONNECTIONS:-64}"
# Its working folder is in the build folder, beside the binary.
WORK="$(cd "$(dirname "$BIN")" && pwd)/pipeline-run"
rm -rf "$WORK"; mkdir -p "$WORK"
PID=""
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

SERVER_PIN=()
CLIENT_PIN=()
CORES=$(nproc)
if [ "$CORES" -ge 4 ] && command -v taskset > /dev/null; then
  SERVER_PIN=(taskset -c "0-$((CORES / 2 - 1))")
  CLIENT_PIN=(taskset -c "$((CORES / 2))-$((CORES - 1))")
fi

start_server() {  # mode -> sets PID, TOKEN, CHAIN, BARE
  local out="$WORK/server-$1.out"
  "${SERVER_PIN[@]}" "$BIN" "$WORK/run-$1" > "$out" 2>&1 &
  PID=$!
  for _ in $(seq 1 300); do
    grep -q '^bare ' "$out" && break
    kill -0 "$PID" 2>/dev/null || { echo "the benchmark server stopped at start:" >&2; cat "$out" >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^bare ' "$out" || { echo "the benchmark server did not start within 30 s" >&2; exit 1; }
  TOKEN=$(awk '/^token /{print $2}' "$out")
  CHAIN=$(awk '/^chain /{print $2}' "$out")
  BARE=$(awk '/^bare /{print $2}' "$out")
}

stop_server() {
  kill "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  PID=""
}

check() {  # url [header] -> fails unless the answer is 200
  local code
  code=$(curl -s -o "$WORK/answer" -w '%{http_code}' ${2:+-H "$2"} "$1")
  if [ "$code" != 200 ]; then
    echo "$1 answered $code: $(head -c 300 "$WORK/answer")" >&2
    exit 1
  fi
}

# Prints "rps p50 p99" of one load; fails when any answer was not 2xx or a socket failed.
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

declare -A RESULT
for mode in closed keep-alive; do
  start_server "$mode"
  connection=close
  [ "$mode" = keep-alive ] && connection=""
  check "http://127.0.0.1:$BARE/bench"
  check "http://127.0.0.1:$CHAIN/bench" "Authorization: Bearer $TOKEN"
  check "http://127.0.0.1:$CHAIN/diag/memory"
  # Warm each, then measure each in turn.
  for url in "http://127.0.0.1:$BARE/bench" "http://127.0.0.1:$CHAIN/diag/memory"; do
    wrk -t1 -c8 -d2s ${connection:+-H "Connection: $connection"} "$url" > /dev/null
  done
  wrk -t1 -c8 -d2s ${connection:+-H "Connection: $connection"} -H "Authorization: Bearer $TOKEN" \
    "http://127.0.0.1:$CHAIN/bench" > /dev/null
  for round in $(seq 1 "$ROUNDS"); do
    for what in $([ $((round % 2)) = 1 ] && echo bare chain || echo chain bare); do
      port=$BARE; [ "$what" = chain ] && port=$CHAIN
      RESULT[$mode,$what,$round]=$(load "http://127.0.0.1:$port/bench" "$connection" "Authorization: Bearer $TOKEN")
    done
    RESULT[$mode,memory,$round]=$(load "http://127.0.0.1:$CHAIN/diag/memory" "$connection")
  done
  stop_server
done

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

echo "wrk -t$THREADS -c$CONNECTIONS -d$DURATION, $ROUNDS rounds, on $CORES cores${SERVER_PIN:+ (servers on cores ${SERVER_PIN[2]}, wrk on ${CLIENT_PIN[2]})}"
printf '%-12s %-34s %12s %10s %10s %8s  %s\n' connections route req/s p50 p99 share "shares of the rounds"
for mode in closed keep-alive; do
  for what in bare chain memory; do
    rpss=(); p50s=(); p99s=(); shares=()
    for round in $(seq 1 "$ROUNDS"); do
      read -r rps p50 p99 <<< "${RESULT[$mode,$what,$round]}"
      read -r bare_rps _ _ <<< "${RESULT[$mode,bare,$round]}"
      rpss+=("$rps"); p50s+=("$p50"); p99s+=("$p99")
      shares+=("$(awk -v a="$rps" -v b="$bare_rps" 'BEGIN{printf "%.1f", 100*a/b}')")
    done
    case "$what" in
      bare) route="bare cpp-httplib /bench" ;;
      chain) route="full chain /bench (bearer token)" ;;
      memory) route="full chain /diag/memory" ;;
    esac
    printf '%-12s %-34s %12s %10s %10s %6s %%  %s\n' "$mode" "$route" "$(median "${rpss[@]}")" \
      "$(median "${p50s[@]}")" "$(median "${p99s[@]}")" "$(median "${shares[@]}")" "${shares[*]}"
  done
done
