#!/usr/bin/env bash
# Installs the Debian packages that the given make goals need and this machine lacks.
# Usage: packages.sh [GOAL...]
set -euo pipefail

debian_cross=mipsel-linux-gnu-
cross=${CROSS_COMPILE-$debian_cross}

# A package counts as present if its command, <header> or /file is, however it got there.
#   package              provides                          needed by (* is every goal)
table="
    make                 make                              *
    g++                  ${CXX:-g++}                       *
    g++-mipsel-linux-gnu ${cross}g++                       *
    liblzma-dev          <lzma.h>                          *
    libunicorn-dev       <unicorn/unicorn.h>               boot,test,test-linux,bench,lint
    libgtest-dev         <gtest/gtest.h>                   test,test-linux,lint
    lzma-dev             /usr/include/lzma/LzmaEnc.c       test,bench,lint
    clang-format         clang-format                      format,lint
    clang-tidy           clang-tidy                        lint
    linux-source-6.1     /usr/src/linux-source-6.1.tar.xz  linux
    xz-utils             xz                                linux
    flex                 flex                              linux
    bison                bison                             linux
    bc                   bc                                linux
"

needed() {
    local goal
    for goal in '*' "${@:2}"; do
        [[ ,$1, == *,"$goal",* ]] && return
    done
    return 1
}

present() {
    case $1 in
    '<'*) printf '#if !__has_include(%s)\n#error\n#endif\n' "$1" | ${CXX:-g++} -E -xc++ - ;;
    /*) [[ -e $1 ]] ;;
    *) command -v "$1" ;;
    esac &>/dev/null
}

if [[ $cross != "$debian_cross" ]] && ! present "${cross}g++"; then
    echo "${cross}g++ was not found; correct CROSS_COMPILE, or unset it for Debian's toolchain" >&2
    exit 1
fi

missing=()
while read -ra row; do
    if ((${#row[@]})) && needed "${row[-1]}" "$@" && ! present "${row[1]}"; then
        missing+=("${row[0]}")
    fi
done <<<"$table"
((${#missing[@]})) || exit 0

echo "Missing packages: ${missing[*]}" >&2
sudo=()
((EUID == 0)) || sudo=(sudo)
for tool in apt-get "${sudo[@]}"; do
    if ! present "$tool"; then
        echo "There is no $tool here: install them, or their equivalents, and try again." >&2
        exit 1
    fi
done

echo "Installing them with ${sudo[*]:+sudo }apt-get." >&2
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=300)
# One unreachable source fails the update, yet the packages may well come from another.
"${apt[@]}" update || true
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
