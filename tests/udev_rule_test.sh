#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# udev's own rule engine, over an emulated bus, tags a Glorious device (vendor
# 258a) with uaccess and leaves another vendor's device untagged, with the
# rules of an installed tree ROOT alone in the system rules directory: in a
# mount namespace of this test's own, ROOT/usr/lib/udev/rules.d is bound over
# /usr/lib/udev/rules.d and an empty directory over the local ones. A rule
# installed anywhere else in ROOT is one udev never reads. CURRENT_TAGS holds
# what the rules of this run applied (TAGS also holds the emulated database's
# own); udevadm 262 indents it, 252 does not. Prints udev's version, the rules
# it read and each device's tags.
#   udev_rule_test.sh ROOT
set -euo pipefail
shopt -s inherit_errexit
# shellcheck source=skip.sh
source "$(dirname "$0")/skip.sh"
root=$(realpath "$1")
rules=/usr/lib/udev/rules.d
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

found=$(cd "$root" && find . -name '*.rules' | sort)
echo "rules in $root: ${found:-none}"
[ -n "$found" ] || { echo "no udev rule installed"; exit 1; }
while read -r rule; do
  [ "${rule%/*}" = ".$rules" ] || { echo "$rule: not in $rules, where udev reads a package's rules"; exit 1; }
done <<<"$found"

cat >"$work/bus.umockdev" <<'EOF'
P: /devices/pci0000:00/0000:00:14.0/usb1/1-1
N: bus/usb/001/002
E: DEVNAME=/dev/bus/usb/001/002
E: DEVTYPE=usb_device
E: PRODUCT=258a/36/100
E: SUBSYSTEM=usb
A: idVendor=258a\n
A: idProduct=0036\n

P: /devices/pci0000:00/0000:00:14.0/usb1/1-2
N: bus/usb/001/003
E: DEVNAME=/dev/bus/usb/001/003
E: DEVTYPE=usb_device
E: PRODUCT=46d/c077/100
E: SUBSYSTEM=usb
A: idVendor=046d\n
A: idProduct=c077\n
EOF
mkdir "$work/none"
# tags_of DEVICE: the CURRENT_TAGS that udevadm test gives the emulated DEVICE,
# then the rules files it read.
cat >"$work/tags_of" <<'EOF'
#!/bin/sh
out=$(udevadm test --action=add "/sys/devices/pci0000:00/0000:00:14.0/usb1/$1" 2>&1) || { echo "$out"; exit 1; }
echo "$(echo "$out" | sed -n 's/^ *CURRENT_TAGS=//p' | grep . || echo -)" $(echo "$out" | sed -n 's/^Reading rules file: //p')
EOF
chmod +x "$work/tags_of"
# shellcheck disable=SC2016 # expanded by the namespace's shell
in_namespace='for dir in /etc/udev/rules.d /run/udev/rules.d; do [ ! -d $dir ] || mount --bind "$1" $dir; done &&
  mount --bind "$2" '"$rules"' && exec umockdev-run --device "$3" -- sh -c "$4 1-1 && $4 1-2"'
namespace=(unshare --mount)
[ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
command -v mount >/dev/null || { skipped "no mount"; exit; }
"${namespace[@]}" true 2>/dev/null || { skipped "no mount namespace of its own (${namespace[*]})"; exit; }
echo "udev $(udevadm --version)"
tags=$("${namespace[@]}" sh -c "$in_namespace" sh "$work/none" "$root$rules" "$work/bus.umockdev" "$work/tags_of")
read -r glorious read_rules <<<"$(sed -n 1p <<<"$tags")"
other=$(sed -n '2s/ .*//p' <<<"$tags")
echo "udev read: ${read_rules:-no rules}"
[ "$glorious" != - ] || glorious=''
[ "$other" != - ] || other=''
echo "vendor 258a: CURRENT_TAGS ${glorious:-none}; vendor 046d: CURRENT_TAGS ${other:-none}"
[[ $glorious == *:uaccess:* ]] || { echo "the Glorious device is not tagged uaccess"; exit 1; }
[ -z "$other" ] || { echo "another vendor's device is tagged"; exit 1; }
