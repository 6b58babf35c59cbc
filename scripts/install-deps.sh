#!/bin/sh
# Installs the Debian packages the project builds and tests with, only those
# that are missing. Works as root or, through sudo, as a normal user.
#   --window  also what shows the window on a virtual screen (xvfb-run)
#   --bench   also what the whole-process benchmarks run and measure with
set -eu

packages="cmake g++ make ninja-build pkg-config qt6-base-dev libsndfile1-dev libasound2-dev
qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic fonts-dejavu-core libgtest-dev libbenchmark-dev clang libclang-rt-14-dev strace
python3 scdoc desktop-file-utils appstream man-db dpkg-dev file lf tmux python3-fuse fuse3"
for extra in "$@"; do
  case "$extra" in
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
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
