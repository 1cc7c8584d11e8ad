#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of two uses:
#
#   install-deps.sh run [PACKAGE...]    what the programs need to build and
#                                       run, and the quick start's sample disk
#   install-deps.sh test [PACKAGE...]   all of that and what the tests, the
#                                       sanitizer and fuzz builds, the manual
#                                       page checks and the package need
#
# Without an argument it installs the test set. Run as root, or with sudo
# available.
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libncurses-dev libcairo2-dev libpng-dev libcups2-dev fonts-dejavu-core scdoc mtools
              libdsk4 libdsk4-dev zlib1g-dev libsqlite3-dev nettle-dev libpq-dev libpq5 libxml2-dev
              libarchive-dev libarchive13 libcpp-httplib-dev)
test_packages=(libgtest-dev libgmock-dev tmux python3 procps valgrind locales poppler-utils
               clang libclang-rt-14-dev man-db groff-base bsdextrautils dpkg-dev file strace
               libdsk-utils gzip cups cups-client lintian clang-format clang-tidy postgresql glabels-data time
               zip jlha-utils arj arc tar p7zip-full gcab chromium npm)

use=${1:-test}
[ $# -eq 0 ] || shift
case $use in
    run) packages=("${run_packages[@]}" "$@") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}" "$@") ;;
    *)
        echo "usage: install-deps.sh [run|test] [PACKAGE...]" >&2
        exit 2
        ;;
esac

# A package that stands for a command already on the PATH is not missing:
# npm comes with a Node.js installed from elsewhere, which Debian's npm
# package cannot be installed beside.
declare -A command_of=([npm]=npm)

missing=()
for package in "${packages[@]}"; do
    command=${command_of[$package]:-}
    if [ -n "$command" ] && command -v "$command" >/dev/null; then
        continue
    fi
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
