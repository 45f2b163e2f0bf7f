#!/usr/bin/env bash
# Links a kernel or a ready-made payload into OUT/loader.elf, loader.bin and loader.debug.elf.
# Usage: CROSS_COMPILE=prefix make-image.sh PACK LINK_SCRIPT kernel|payload FILE OUT OBJECT...
set -euo pipefail

pack=$1 link_script=$2 kind=$3 input=$4 out=$5
shift 5

fail() {
    printf '%s\n' "$1" >&2
    exit 1
}

step() {
    [[ ${V-} == 1 ]] || printf '  %-7s %s\n' "$1" "$2"
} 2>/dev/null # keeps this function out of V=1's trace

[[ -n $input ]] || fail "no $kind was named; add ${kind^^}=file"
[[ -n $out ]] || fail "OUT is empty; name a folder"
for output in "$out"/loader.{debug.elf,bin,elf}; do
    [[ ! -d $output ]] || fail "$output: is a folder; remove it, or name another OUT"
done

# All is made in a folder of its own, so that a failure leaves the earlier outputs as they were.
# The leading "./" keeps the tools from taking the name for an option.
[[ $out == /* ]] && folder=$out || folder=./$out
stage=$(mkdir -p "$folder" 2>/dev/null && mktemp -d "$folder/.staging.XXXXXX" 2>/dev/null) ||
    fail "$out: is not a folder that can be written; name another OUT"
trap 'rm -rf "$stage"' EXIT
[[ ${V-} != 1 ]] || set -x

step PACK "$input"
"$pack" "$kind" "$input" "$stage/payload"

step LINK "$out/loader.debug.elf"
# The stripped symbols would carry the folder's name into the link.
"${CROSS_COMPILE}objcopy" -I binary -O elf32-tradlittlemips --strip-all \
    --rename-section .data=.payload,alloc,load,readonly,data,contents \
    "$stage/payload" "$stage/payload.o"
complaint=$("${CROSS_COMPILE}ld" -EL --fatal-warnings -T "$link_script" \
    -o "$stage/loader.debug.elf" "$@" "$stage/payload.o" 2>&1) ||
    fail "$input: cannot be linked: ${complaint//"${CROSS_COMPILE}ld: "/}"

step RAW "$out/loader.bin"
"${CROSS_COMPILE}objcopy" -O binary "$stage/loader.debug.elf" "$stage/loader.bin"

step WRAP "$out/loader.elf"
"$pack" wrap "$stage/loader.bin" "$stage/loader.elf"

summary=$("$pack" report "$stage/payload" "$stage/loader.debug.elf")
mv -f "$stage"/loader.{debug.elf,bin,elf} "$folder/"
printf '%s\n' "$summary"
