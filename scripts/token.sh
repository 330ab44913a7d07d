#!/usr/bin/env bash
# The server's Basic login takes the password in the product's base-31 form (TLibSystemSecurity::EncodeBase31).
# This script prints that form of a password, or logs in with it and prints the access token.
#
#   scripts/token.sh --encode [PASSWORD]       prints the base-31 form of PASSWORD
#   scripts/token.sh URL LOGIN [PASSWORD]      GET URL/api/v1/nimbrel/auth with Basic LOGIN:base31(PASSWORD)
#                                              and prints the access token ("data"."token" of the answer)
#
# Without PASSWORD the password is read from standard input (one line; asked for without echo on a
# terminal), so that it stays out of the process list. Use the token as "Authorization: Bearer TOKEN".
# Needs bash, od, base64 (coreutils) and curl; not the server's sources nor its build.
set -euo pipefail

readonly ALPHABET="0123456789ABCDEFGHJKMNPQRSTVWXYZ"

usage() {
  echo "usage: scripts/token.sh --encode [PASSWORD]" >&2
  echo "       scripts/token.sh URL LOGIN [PASSWORD]" >&2
  exit 2
}

# The code points of the bytes of $1, read as the server reads UTF-8: a byte that does not start a
# well-formed, shortest-form sequence stands for itself.
code_points() {
  local -a b
  read -r -a b <<< "$(printf '%s' "$1" | od -An -v -tu1 | tr '\n' ' ')"
  local n=${#b[@]} i=0 c len cp k cc ok
  CODE_POINTS=()
  while [ "$i" -lt "$n" ]; do
    c=${b[i]}
    if [ "$c" -lt 128 ]; then len=1
    elif [ $((c >> 5)) -eq 6 ]; then len=2
    elif [ $((c >> 4)) -eq 14 ]; then len=3
    elif [ $((c >> 3)) -eq 30 ]; then len=4
    else len=0
    fi
    ok=0
    if [ "$len" -gt 0 ] && [ $((i + len)) -le "$n" ]; then
      ok=1
      case $len in 1) cp=$c ;; 2) cp=$((c & 0x1F)) ;; 3) cp=$((c & 0x0F)) ;; 4) cp=$((c & 0x07)) ;; esac
      for ((k = 1; k < len; k++)); do
        cc=${b[i + k]}
        if [ $((cc >> 6)) -ne 2 ]; then ok=0; break; fi
        cp=$(((cp << 6) | (cc & 0x3F)))
      done
      if [ "$ok" = 1 ]; then
        if { [ "$len" = 2 ] && [ "$cp" -lt 128 ]; } || { [ "$len" = 3 ] && [ "$cp" -lt 2048 ]; } ||
           { [ "$len" = 4 ] && { [ "$cp" -lt 65536 ] || [ "$cp" -gt 1114111 ]; }; }; then
          ok=0
        fi
      fi
    fi
    if [ "$ok" = 1 ]; then
      CODE_POINTS+=("$cp"); i=$((i + len))
    else
      CODE_POINTS+=("$c"); i=$((i + 1))
    fi
  done
}

# Each character gives 8 bits (a code above 255 its first 8 binary digits); the bits are written 5 at a
# time as symbols of the alphabet, the last group filled up with zeros on the right.
encode_base31() {
  code_points "$1"
  local out="" acc=0 bits=0 cp v len
  for cp in ${CODE_POINTS[@]+"${CODE_POINTS[@]}"}; do
    v=$cp
    if [ "$cp" -gt 255 ]; then
      len=0
      while [ $((cp >> len)) -gt 0 ]; do len=$((len + 1)); done
      v=$((cp >> (len - 8)))
    fi
    acc=$(((acc << 8) | v)); bits=$((bits + 8))
    while [ "$bits" -ge 5 ]; do
      bits=$((bits - 5))
      out+=${ALPHABET:$(((acc >> bits) & 31)):1}
      acc=$((acc & ((1 << bits) - 1)))
    done
  done
  [ "$bits" -gt 0 ] && out+=${ALPHABET:$(((acc << (5 - bits)) & 31)):1}
  printf '%s\n' "$out"
}

read_password() {
  local pw=""
  if [ -t 0 ]; then
    read -r -s -p "Password: " pw || true
    echo >&2
  else
    IFS= read -r pw || true
  fi
  printf '%s' "$pw"
}

[ $# -ge 1 ] || usage
if [ "$1" = "--encode" ]; then
  [ $# -le 2 ] || usage
  if [ $# -eq 2 ]; then encode_base31 "$2"; else encode_base31 "$(read_password)"; fi
  exit 0
fi
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
case "$1" in -*) usage ;; esac

URL="${1%/}"
LOGIN="$2"
if [ $# -eq 3 ]; then PASSWORD="$3"; else PASSWORD="$(read_password)"; fi
ENCODED="$(encode_base31 "$PASSWORD")"
BASIC="$(printf '%s:%s' "$LOGIN" "$ENCODED" | base64 -w0)"

# The header goes through a file descriptor, not the command line.
ANSWER="$(curl -sS --max-time 30 -w '\n%{http_code}' -H @- "$URL/api/v1/nimbrel/auth" <<< "Authorization: Basic $BASIC")" || {
  echo "token.sh: no answer from $URL" >&2
  exit 1
}
STATUS="${ANSWER##*$'\n'}"
BODY="${ANSWER%$'\n'*}"
TOKEN="$(printf '%s' "$BODY" | grep -o '"token":"[^"]*"' | head -n1 | sed 's/^"token":"//; s/"$//' || true)"
if [ "$STATUS" != 201 ] || [ -z "$TOKEN" ]; then
  echo "token.sh: login refused (HTTP $STATUS): $BODY" >&2
  exit 1
fi
printf '%s\n' "$TOKEN"
