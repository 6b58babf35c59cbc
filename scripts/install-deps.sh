#!/bin/sh
# Installs the Debian packages the project needs, only those that are
# missing. Works as root or, through sudo, as a normal user.
#   (nothing)  what building and running the two programs need (make run)
#   --test     also what the tests build and run with (make test), and the
#              fonts of a full desktop, which the window must not draw with
#   --package  also what the manual pages and the Debian package are made
#              with (make install, make package)
#   --check    also what scripts/check-package.sh checks the package with
#   --window   also what shows the window on a virtual screen (xvfb-run)
#   --bench    also what the whole-process benchmarks run and measure with
set -eu

packages="cmake g++ make ninja-build pkg-config qt6-base-dev libharfbuzz-dev libfontconfig-dev libsndfile1-dev
libasound2-dev libchafa-dev qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic fonts-konatu fonts-dejavu-core"
test_packages="libgtest-dev libbenchmark-dev clang clang-format libclang-rt-14-dev strace
python3 scdoc desktop-file-utils appstream man-db dpkg-dev file lf ranger nnn vifm tmux python3-fuse fuse3
fonts-noto-mono fonts-noto-core fonts-dejavu fonts-liberation2 fonts-noto-cjk xvfb"
# The window's limits are tried on X11 too, on an Xvfb of the test's own.
# dpkg-shlibdeps (dpkg-dev) and file find what the package depends on.
package_packages="scdoc dpkg-dev file"
check_packages="lintian xdg-utils desktop-file-utils appstream man-db"
for extra in "$@"; do
  case "$extra" in
    --test) packages="$packages $test_packages" ;;
    --package) packages="$packages $package_packages" ;;
    --check) packages="$packages $check_packages" ;;
    --window) packages="$packages xvfb xauth" ;;
    # hyperfine times the programs side by side, GNU time takes their peak
    # memory, jlha-utils writes real lh5 archives and lhasa lists them back;
    # the window starts on Xvfb.
    --bench) packages="$packages hyperfine time jlha-utils lhasa xvfb xauth" ;;
    *) echo "install-deps.sh: unknown option $extra" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
