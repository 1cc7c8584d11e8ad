#!/usr/bin/env bash
# Checks what the install rules of a built tree give, one of two ways:
#
#   install_test.sh tree BUILD SOURCE VERSION LIBDIR HELPERDIR TARGET...
#       cmake --install into a fresh prefix: exactly the expected files, and
#       the programs run from its bin/, find their drawing helper in
#       HELPERDIR and their manual pages there.
#   install_test.sh deb BUILD SOURCE VERSION LIBDIR HELPERDIR TARGET...
#       cpack -G DEB: one disk-tagscriber_VERSION_ARCH.deb holding exactly the
#       expected files, the licence as Debian's copyright file, the changelog
#       of this version, the dependencies that dpkg-shlibdeps reads off the
#       programs, and no error or warning of lintian (nor a hardening note
#       when TAGSCR_DEBIAN_FLAGS in the environment is ON, as the build was).
#
# TARGET is TYPE:FILE for each runtime target that is installed: PROGRAM for
# a program the user runs (PROGRAM:tagscr21, in bin/), EXECUTABLE for a helper
# program (in HELPERDIR), MODULE_LIBRARY:NAME.so for a module (in
# LIBDIR/disk-tagscriber). Exits 0 when all is well, 1 on a fault, 77 when a
# tool it needs is missing.
set -euo pipefail
mode=$1 build=$2 source=$3 version=$4 libdir=$5 helperdir=$6
shift 6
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

# Where runtime target $1 (TYPE:FILE) is installed, under the prefix.
installed_path() {
    case ${1%%:*} in
        PROGRAM) echo "bin/${1#*:}" ;;
        EXECUTABLE) echo "$helperdir/${1#*:}" ;;
        MODULE_LIBRARY | SHARED_LIBRARY) echo "$libdir/$package/${1#*:}" ;;
        *) fail "no place for the runtime target $1" ;;
    esac
}

# The files under the prefix, sorted; $1 is the name of the licence file,
# further arguments name files of the package alone.
expected_files() {
    for target in "${targets[@]}"; do
        installed_path "$target"
    done
    for page in "${pages[@]}"; do
        echo "share/man/man1/$page.1.gz"
    done
    echo "share/doc/$package/README.md"
    # The pages the README links to, and their pictures, beside it.
    (cd "$source" && find docs -maxdepth 1 -type f \( -name '*.md' -o -name '*.png' \)) | sed "s|^|share/doc/$package/|"
    for file in "$@"; do
        echo "share/doc/$package/$file"
    done
}

# Compares the file list $1 (a file) with the expected one for licence $2
# and the package's own files that follow.
compare_files() {
    local list=$1
    shift
    expected_files "$@" | sort >"$work/expected"
    echo "== files"
    cat "$list"
    if ! diff -u "$work/expected" "$list"; then
        fail "the installed files are not the expected ones (- expected, + installed)"
    fi
    ! grep -E '\.a$|\.o$|tagscr_tests|\.hpp$' "$list" || fail "libraries, objects, headers or tests are installed"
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
        [[ ${target%%:*} == PROGRAM || ${target%%:*} == EXECUTABLE ]] || continue
        local program=${target#*:} said
        said=$("$stage/$(installed_path "$target")" --version </dev/null) || fail "$program --version failed"
        echo "$program --version: $said"
        [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "$program --version gave more than one line"
        [[ $said == "$program "*" $version" ]] || fail "$program --version does not name $program and $version"
    done
    check_readme_links "$stage/share/doc/$package"
    check_picture_label "$stage"
    if command -v man >/dev/null; then
        for page in "${pages[@]}"; do
            local found
            found=$(MANPATH="$stage/share/man" man -w "$page") || fail "man -w $page finds nothing"
            [ "$found" = "$stage/share/man/man1/$page.1.gz" ] || fail "man -w $page gives $found"
        done
    fi
}

# Every link of the installed README and docs pages to a file of their own
# (not a web address, nor LICENSE, which a package keeps as copyright) finds
# that file in the doc folder $1.
check_readme_links() {
    local folder=$1 page target count=0
    while IFS= read -r page; do
        while IFS= read -r target; do
            target=${target%%#*}
            [[ -z $target || $target == *://* || $target == LICENSE ]] && continue
            [ -f "$(dirname "$page")/$target" ] || fail "${page#"$folder"/} links to $target, which is not installed"
            count=$((count + 1))
        done < <(grep -oE '\]\([^)]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/')
    done < <(find "$folder" -name '*.md')
    [ "$count" -gt 0 ] || fail "the installed README links to no page"
    echo "== $count links of the installed pages found their files"
}

# The moved tree's tagscr21 labels a disk as a picture: it finds its drawing
# helper in the tree.
check_picture_label() {
    if ! command -v python3 >/dev/null || ! command -v mformat >/dev/null; then
        echo "install_test: python3 or mtools is not installed; no label drawn"
        return
    fi
    python3 "$source/scripts/program_terminal.py" whole-run --labels 1 --printer labels.pdf -- \
        "$1/bin/tagscr21" >"$work/run.log" 2>&1 || {
        cat "$work/run.log"
        fail "tagscr21 of the moved tree could not draw a label"
    }
    echo "== a label drawn by the moved tree's tagscr21"
    cat "$work/run.log"
}

# The value of a control field of the package.
field() {
    dpkg-deb --field "$deb" "$1"
}

check_deb() {
    need cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file gzip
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
    compare_files "$work/packaged" copyright changelog.gz
    packaged_doc copyright | cmp - "$source/LICENSE" || fail "the copyright file is not the licence"

    echo "== control"
    dpkg-deb --field "$deb"
    [ "$(field Package)" = "$package" ] || fail "Package is $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
    [ "$(field Section)" = utils ] || fail "Section is $(field Section)"
    local contact='^[^<@]+ <[^@<> ]+@[^@<> ]+\.[^@<> ]+>$'
    [[ $(field Maintainer) =~ $contact ]] || fail "Maintainer is no name with an address: $(field Maintainer)"
    [ "$(field Description | wc -l)" -gt 1 ] || fail "no long Description"
    # Read off the programs by dpkg-shlibdeps: each with its lowest version.
    local depends
    depends=$(field Depends)
    for library in libc6 libstdc++6 libncursesw6; do
        [[ ", $depends," =~ ", $library (>= "[^\)]+")," ]] || fail "Depends names no $library (>= ...): $depends"
    done
    [[ ", $depends," == *", fonts-dejavu-core,"* ]] || fail "Depends names no fonts-dejavu-core: $depends"
    # Loaded or run only when a feature needs them.
    local recommends
    recommends=$(field Recommends)
    for package_used in libdsk4 libcups2 libnettle8 libpq5 libarchive13; do
        [[ ", $recommends," == *", $package_used,"* ]] || fail "Recommends names no $package_used: $recommends"
    done
    # What no label run loads is suggested, not recommended: apt installs
    # recommendations, and glabels-data would bring D-Bus and systemd.
    local suggests
    suggests=$(field Suggests)
    for package_offered in cups-client glabels-data mtools; do
        [[ ", $suggests," == *", $package_offered,"* ]] || fail "Suggests names no $package_offered: $suggests"
        [[ ", $recommends," != *", $package_offered,"* ]] || fail "Recommends names $package_offered: $recommends"
    done
    # tagbox links SQLite; the label programs load it and Nettle when given a catalogue.
    [[ ", $depends," =~ ", libsqlite3-0 (>= "[^\)]+")," ]] || fail "Depends names no libsqlite3-0: $depends"
    check_changelog
    check_lintian
}

# A file of the package's doc folder, on the standard output.
packaged_doc() {
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/$1"
}

# The changelog's latest entry is of this version, by the Maintainer.
check_changelog() {
    packaged_doc changelog.gz | gzip -dc >"$work/changelog" || fail "the changelog is not gzip-compressed"
    local entry
    entry=$(dpkg-parsechangelog -l "$work/changelog" -S Version) || fail "dpkg-parsechangelog cannot read the changelog"
    [ "$entry" = "$version" ] || fail "the changelog's latest entry is of $entry, not $version"
    entry=$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)
    [ "$entry" = "$(field Maintainer)" ] || fail "the changelog's latest entry is by $entry, not the Maintainer"
}

# lintian's default profile: no error and no warning; and for a build with
# Debian's flags no hardening note either.
check_lintian() {
    need lintian
    local status=0
    lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>"$work/lintian.err" || status=$?
    echo "== lintian"
    cat "$work/lintian"
    # Run as root, lintian says that it should not be.
    grep -v 'running with root privileges' "$work/lintian.err" >&2 || true
    case $status in
        0) ;;
        2) fail "lintian gives errors or warnings" ;;
        *) fail "lintian failed (status $status)" ;;
    esac
    if [ "${TAGSCR_DEBIAN_FLAGS:-OFF}" = ON ]; then
        ! grep -E '^.: [^ ]+ hardening-' "$work/lintian" >/dev/null || fail "lintian finds programs not hardened"
    else
        echo "install_test: built without Debian's flags (TAGSCR_DEBIAN_FLAGS); hardening not checked"
    fi
}

case $mode in
    tree) check_tree ;;
    deb) check_deb ;;
    *) fail "unknown mode $mode" ;;
esac
echo "install_test: $mode passed"
