#!/usr/bin/env bash
# Checks what the install rules of a built tree give, one of two ways:
#
#   install_test.sh tree BUILD SOURCE VERSION LIBDIR TARGET...
#       cmake --install into a fresh prefix: exactly the expected files, and
#       the programs run from its bin/ and their manual pages are found there.
#   install_test.sh deb BUILD SOURCE VERSION LIBDIR TARGET...
#       cpack -G DEB: one disk-tagscriber_VERSION_ARCH.deb holding exactly the
#       expected files, the licence as Debian's copyright file, and the
#       dependencies that dpkg-shlibdeps reads off the programs.
#
# TARGET is TYPE:FILE for each runtime target that is installed
# (EXECUTABLE:tagscr21, MODULE_LIBRARY:NAME.so); LIBDIR is where modules go.
# Exits 0 when all is well, 1 on a fault, 77 when a tool it needs is missing.
set -euo pipefail
mode=$1 build=$2 source=$3 version=$4 libdir=$5
shift 5
targets=("$@")
package=disk-tagscriber
pages=(tagscr21 tagscrsl tagview tagbox)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install_test: $*" >&2
    exit 1
}

need() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "install_test: $tool is not installed; skipped"
            exit 77
        fi
    done
}

# The files under the prefix, sorted; $1 is the name of the licence file.
expected_files() {
    for target in "${targets[@]}"; do
        case ${target%%:*} in
            EXECUTABLE) echo "bin/${target#*:}" ;;
            MODULE_LIBRARY | SHARED_LIBRARY) echo "$libdir/$package/${target#*:}" ;;
            *) fail "no place for the runtime target $target" ;;
        esac
    done
    for page in "${pages[@]}"; do
        echo "share/man/man1/$page.1.gz"
    done
    echo "share/doc/$package/README.md"
    echo "share/doc/$package/$1"
}

# Compares the file list $1 (a file) with the expected one for licence $2.
compare_files() {
    expected_files "$2" | sort >"$work/expected"
    echo "== files"
    cat "$1"
    if ! diff -u "$work/expected" "$1"; then
        fail "the installed files are not the expected ones (- expected, + installed)"
    fi
    ! grep -E '\.a$|\.o$|tagscr_tests|\.hpp$' "$1" || fail "libraries, objects, headers or tests are installed"
}

check_tree() {
    need cmake
    local stage=$work/stage
    cmake --install "$build" --prefix "$stage" >"$work/install.log" || {
        cat "$work/install.log"
        fail "cmake --install failed"
    }
    (cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
    compare_files "$work/installed" LICENSE
    cmp "$stage/share/doc/$package/LICENSE" "$source/LICENSE" || fail "the installed licence differs"

    # Moved away from the build folder, the tree still runs.
    mv "$stage" "$work/moved"
    stage=$work/moved
    for target in "${targets[@]}"; do
        [ "${target%%:*}" = EXECUTABLE ] || continue
        local program=${target#*:} said
        said=$("$stage/bin/$program" --version </dev/null) || fail "$program --version failed"
        echo "$program --version: $said"
        [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "$program --version gave more than one line"
        [[ $said == "$program "*" $version" ]] || fail "$program --version does not name $program and $version"
    done
    if command -v man >/dev/null; then
        for page in "${pages[@]}"; do
            local found
            found=$(MANPATH="$stage/share/man" man -w "$page") || fail "man -w $page finds nothing"
            [ "$found" = "$stage/share/man/man1/$page.1.gz" ] || fail "man -w $page gives $found"
        done
    fi
}

# The value of a control field of the package.
field() {
    dpkg-deb --field "$deb" "$1"
}

check_deb() {
    need cpack dpkg dpkg-deb dpkg-shlibdeps file
    (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
        cat "$work/cpack.log"
        fail "cpack -G DEB failed"
    }
    local made=("$work/out"/*.deb)
    [ ${#made[@]} -eq 1 ] || fail "cpack made ${#made[@]} packages: ${made[*]}"
    deb=${made[0]}
    local name
    name=${package}_${version}_$(dpkg --print-architecture).deb
    [ "$(basename "$deb")" = "$name" ] || fail "the package is $(basename "$deb"), not $name"

    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort >"$work/packaged"
    compare_files "$work/packaged" copyright
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" | cmp - "$source/LICENSE" ||
        fail "the copyright file is not the licence"

    echo "== control"
    dpkg-deb --field "$deb"
    [ "$(field Package)" = "$package" ] || fail "Package is $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
    [ "$(field Section)" = utils ] || fail "Section is $(field Section)"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ "$(field Description | wc -l)" -gt 1 ] || fail "no long Description"
    # Read off the programs by dpkg-shlibdeps: each with its lowest version.
    local depends
    depends=$(field Depends)
    for library in libc6 libstdc++6 libncursesw6; do
        [[ ", $depends," =~ ", $library (>= "[^\)]+")," ]] || fail "Depends names no $library (>= ...): $depends"
    done
    [[ ", $depends," == *", fonts-dejavu-core,"* ]] || fail "Depends names no fonts-dejavu-core: $depends"
    # tagbox links SQLite; the label programs load it and Nettle when given a catalogue.
    [[ ", $depends," =~ ", libsqlite3-0 (>= "[^\)]+")," ]] || fail "Depends names no libsqlite3-0: $depends"
    [[ ", $(field Recommends)," == *", libnettle8,"* ]] || fail "Recommends names no libnettle8: $(field Recommends)"
}

case $mode in
    tree) check_tree ;;
    deb) check_deb ;;
    *) fail "unknown mode $mode" ;;
esac
echo "install_test: $mode passed"
