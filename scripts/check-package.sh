#!/usr/bin/env bash
# Checks a Debian package built by scripts/package.sh: lintian finds no error, the desktop entry
# and the AppStream metainfo it ships validate (offline), and it holds every file it should.
#
#   scripts/check-package.sh build/velmora_<version>_<arch>.deb
set -euo pipefail

deb=$1
failures=0
fail() {
    echo "check-package.sh: $*" >&2
    failures=$((failures + 1))
}

echo "== lintian $deb"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

tree=$(mktemp -d /tmp/velmora-package.XXXXXX)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree/root"
dpkg-deb -e "$deb" "$tree/control"

echo "== desktop-file-validate, appstreamcli validate"
for entry in "$tree"/root/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$(basename "$entry") does not validate"
done
appstreamcli validate --no-net "$tree"/root/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo does not validate"
appstreamcli validate-tree --no-net "$tree/root" || fail "the installed tree does not validate"

echo "== file list"
version=$(dpkg-deb -f "$deb" Version)
expected=(
    usr/bin/velmora usr/bin/velmora-decode usr/bin/velmora-antsim usr/bin/velmora-gateway
    usr/share/man/man1/velmora-gateway.1.gz
    usr/share/doc/velmora/examples/gateway.conf
    lib/systemd/system/velmora-gateway.service
    usr/share/applications/com.velmora.console.desktop
    usr/share/metainfo/com.velmora.console.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/velmora.svg
    usr/share/man/man1/velmora.1.gz usr/share/man/man1/velmora-decode.1.gz
    usr/share/man/man1/velmora-antsim.1.gz
    usr/share/doc/velmora/README.md usr/share/doc/velmora/copyright
    usr/share/doc/velmora/changelog.gz
    usr/share/velmora/wireshark/velmora.lua
    etc/velmora/velmora.conf
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/velmora.png")
done
for path in "${expected[@]}"; do
    [[ -f $tree/root/$path ]] || fail "missing /$path"
done
grep -qx /etc/velmora/velmora.conf "$tree/control/conffiles" ||
    fail "/etc/velmora/velmora.conf is not a conffile"
conf=$tree/root/etc/velmora/velmora.conf
if grep -Eq '^[[:space:]]*MaintenancePassword[[:space:]]*=' "$conf"; then
    fail "the shipped velmora.conf sets a maintenance password"
fi
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"
dpkg-deb -f "$deb" Depends | grep -q 'qt6-qpa-plugins' || fail "Depends lacks qt6-qpa-plugins"
dpkg-deb -f "$deb" Recommends | grep -q 'fonts-noto-cjk' || fail "Recommends lacks fonts-noto-cjk"
dpkg-deb -f "$deb" Recommends | grep -q 'qt6-translations-l10n' ||
    fail "Recommends lacks qt6-translations-l10n"
dpkg-deb -f "$deb" Depends | grep -q 'libmosquitto1' || fail "Depends lacks libmosquitto1"
dpkg-deb -f "$deb" Depends | grep -q 'adduser' || fail "Depends lacks adduser"
for script in postinst prerm postrm; do
    [[ -x $tree/control/$script ]] || fail "the package has no $script"
done
tr '\n' ' ' <"$tree/control/postinst" | grep -q 'adduser[^;]*--system[^;]*velmora-gateway' ||
    fail "postinst does not make the gateway's system user"
unit=$tree/root/lib/systemd/system/velmora-gateway.service
grep -qx 'User=velmora-gateway' "$unit" || fail "the gateway's unit does not run as its own user"
grep -Eq '^ca_file *= *[^ ]' "$tree/root/usr/share/doc/velmora/examples/gateway.conf" ||
    fail "the example gateway configuration does not turn TLS on"
for program in velmora velmora-decode velmora-antsim velmora-gateway; do
    answer=$(env -i PATH=/usr/bin:/bin "$tree/root/usr/bin/$program" --version) ||
        fail "$program --version failed"
    [[ $answer == "$program $version" ]] || fail "$program --version says '$answer', not $version"
done

if ((failures)); then
    echo "check-package.sh: $failures check(s) failed" >&2
    exit 1
fi
echo "check-package.sh: $deb is fine"
