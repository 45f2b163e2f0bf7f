#!/usr/bin/env bash
# Builds a raw MT7621 kernel, device tree appended, from Debian's Linux source.
# Usage: CROSS_COMPILE=prefix build-kernel.sh FRAGMENT OUTPUT
set -euo pipefail

fragment=$(realpath "$1")
output=$2

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
tar -xf /usr/src/linux-source-6.1.tar.xz -C "$tree" --strip-components=1

# The kernel's build inherits none of our variables. The fixed stamps keep the benchmark's input the
# same from build to build, but for the 20 bytes of the kernel's build ID.
kernel_make() {
    env -i PATH="$PATH" make -s -C "$tree" -j"$(nproc)" ARCH=mips CROSS_COMPILE="$CROSS_COMPILE" \
        KBUILD_BUILD_USER=vantrel KBUILD_BUILD_HOST=vantrel KBUILD_BUILD_TIMESTAMP=2026-01-01 "$@"
}
kernel_make KCONFIG_ALLCONFIG="$fragment" allnoconfig
kernel_make vmlinux dtbs

"${CROSS_COMPILE}objcopy" -O binary -R '.note*' -R .reginfo -R .MIPS.abiflags \
    "$tree/vmlinux" "$tree/vmlinux.bin"
cat "$tree/vmlinux.bin" "$tree/arch/mips/boot/dts/ralink/mt7621-gnubee-gb-pc1.dtb" >"$output.part"
mv "$output.part" "$output"
