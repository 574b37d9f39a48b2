#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root and checks it
# the way a user meets it: both programs run from the unpacked tree on the simulated bench,
# the desktop entry is valid and its Exec lines start the program, the man pages read.
#
#   scripts/check-package.sh [BUILD_DIR]        (default build/default)
#
# Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
set -euo pipefail
build=$(realpath "${1:-build/default}")

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-package: $tool is missing (scripts/setup.sh --test installs it)" >&2
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }
step() { echo "check-package: $*"; }

# A package of its own, so that a run cannot pick up another's file.
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/out/pinwork_*.deb)
step "built $(basename "$deb")"

dpkg-deb --info "$deb" >"$scratch/info"
grep -q '^ Depends:.*libqt6widgets6' "$scratch/info" || fail "no runtime dependencies declared"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
for f in bin/pinwork bin/pinwork-cli share/pinwork/RavididedAzoz.uir share/pinwork/Pinwork.uir \
         share/applications/pinwork.desktop share/icons/hicolor/scalable/apps/pinwork.svg \
         share/man/man1/pinwork.1.gz share/man/man1/pinwork-cli.1.gz \
         share/bash-completion/completions/pinwork-cli share/bash-completion/completions/pinwork \
         share/doc/pinwork/copyright; do
  [ -e "$usr/$f" ] || fail "the package has no /usr/$f"
done
grep -q '^License: MIT' "$usr/share/doc/pinwork/copyright" || fail "no licence named"

# pinwork-cli from the unpacked tree.
cli="$usr/bin/pinwork-cli"
[[ $("$cli" --version) == "pinwork-cli "* ]] || fail "pinwork-cli --version"
[[ $("$cli" --bench ports) == *LPT1* ]] || fail "pinwork-cli --bench ports"
[[ $("$cli" --bench --format csv dac 1.25) == *,2047,* ]] || fail "pinwork-cli --bench dac 1.25"
"$cli" --bench selftest >"$scratch/selftest" || { cat "$scratch/selftest"; fail "selftest"; }
step "pinwork-cli runs on the bench"

# pinwork from the unpacked tree, until its first panel is up: it finds its panel files in
# the data directory beside it, not in the prefix it was configured for.
export QT_QPA_PLATFORM=offscreen
[[ $("$usr/bin/pinwork" --version) == "pinwork "* ]] || fail "pinwork --version"
"$usr/bin/pinwork" --bench --quit-after 200 || fail "pinwork --bench from the package"
step "pinwork runs on the bench"

# An install under a prefix of its own, moved afterwards, finds its panel files as well.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null || fail "cmake --install"
mv "$scratch/prefix" "$scratch/moved"
"$scratch/moved/bin/pinwork" --bench --quit-after 200 || fail "pinwork from a moved install"
step "an install under any prefix runs, also after it is moved"

# The desktop entry: valid, and each Exec line starts the program (found on PATH as it would
# be after an install).
desktop="$usr/share/applications/pinwork.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
while IFS= read -r exec; do
  # Field codes (%f, %U, ...) would stand for files; the entry passes none.
  case $exec in *%*) fail "unexpected field code in Exec=$exec" ;; esac
  read -r -a argv <<<"$exec"
  PATH="$usr/bin:$PATH" "${argv[@]}" --bench --quit-after 200 </dev/null ||
    fail "the desktop entry's Exec=$exec"
done < <(sed -n 's/^Exec=//p' "$desktop")
step "the desktop entry is valid and its Exec lines start pinwork"

# The man pages: each has its name section and the options of --help.
for page in pinwork pinwork-cli; do
  text=$(zcat "$usr/share/man/man1/$page.1.gz")
  grep -q "^\.SH NAME" <<<"$text" || fail "man page $page has no NAME"
  grep -q -- "--bench" <<<"$text" || fail "man page $page lists no options"
  if command -v man >/dev/null; then
    man -l "$usr/share/man/man1/$page.1.gz" >/dev/null 2>&1 || fail "man -l $page"
  fi
done
step "the man pages read"

# The completion: it loads in bash and offers the commands.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  words=$(bash -c 'source /usr/share/bash-completion/bash_completion
                   source "$1"
                   COMP_WORDS=(pinwork-cli se); COMP_CWORD=1; COMP_LINE="pinwork-cli se"
                   COMP_POINT=${#COMP_LINE}; _pinwork_cli; echo "${COMPREPLY[*]}"' _ \
          "$usr/share/bash-completion/completions/pinwork-cli")
  [[ " $words " == *" selftest "* ]] || fail "the completion offers '$words' for 'se'"
  words=$(bash -c 'source /usr/share/bash-completion/bash_completion
                   source "$1"
                   COMP_WORDS=(pinwork --bu); COMP_CWORD=1; COMP_LINE="pinwork --bu"
                   COMP_POINT=${#COMP_LINE}; _pinwork; echo "${COMPREPLY[*]}"' _ \
          "$usr/share/bash-completion/completions/pinwork")
  [[ $words == "--bus-view" ]] || fail "pinwork's completion offers '$words' for '--bu'"
  step "the completions offer the commands and options"
fi
step "all checks passed"
