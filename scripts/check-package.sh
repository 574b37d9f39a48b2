#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks it with lintian, unpacks it into a
# scratch root and checks it the way a user meets it: both programs run from the unpacked
# tree on the simulated bench, the desktop entry is valid and each of its Exec lines, run as
# written on a virtual X display, shows the port-selection panel; the icons are there in
# every size, the man pages render without a warning and have every option, the README and
# the changelog are installed.
#
#   scripts/check-package.sh [BUILD_DIR]        (default build/default)
#
# Exit status 0 when every check passes, 1 when one fails, 77 when a tool is missing.
set -euo pipefail
build=$(realpath "${1:-build/default}")

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate lintian Xvfb xwininfo; do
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

# lintian, as pedantic as it gets: no error and no warning. The package needs no override;
# one would go in share/lintian/overrides/pinwork with its reason, and lintian applies it.
lintian --pedantic --display-info "$deb" >"$scratch/lintian" 2>&1
grep -v '^running with root privileges' "$scratch/lintian" | sed 's/^/  /'
if grep -qE '^[EW]: ' "$scratch/lintian"; then
  fail "lintian: $(grep -cE '^[EW]: ' "$scratch/lintian") error(s) or warning(s)"
fi
step "lintian --pedantic: no error, no warning"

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
for f in README.md changelog.gz docs/cli.md; do
  [ -s "$usr/share/doc/pinwork/$f" ] || fail "the package has no /usr/share/doc/pinwork/$f"
done
zcat "$usr/share/doc/pinwork/changelog.gz" | head -n 1 | grep -q '^pinwork (' ||
  fail "the changelog does not start with an entry of pinwork"
dpkg-deb --field "$deb" Maintainer | grep -qvE '@(localhost|.*\.local)>' ||
  fail "the maintainer's address has no real mail host"

# The icons: the SVG, and a PNG of each size of the theme, drawn at that size (the PNG's
# width and height, from its header, are the folder's).
for size in 16 24 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/pinwork.png"
  [ -f "$png" ] || fail "the package has no ${size}x${size} icon"
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
    fail "the ${size}x${size} icon is no PNG"
  [[ "$width $height" == "$size $size" ]] ||
    fail "the ${size}x${size} icon is ${width}x${height}"
done
step "the icons: scalable and 16 to 256 pixels"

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

# The desktop entry: valid, and each Exec line, run as written (found on PATH as it would be
# after an install) on a virtual X display of its own, shows the port-selection panel and
# keeps it up; the bench action shows the bench panel too. The program is then ended as a
# session's end does, by SIGTERM, which must end it cleanly (status 0). Plain "pinwork" takes
# the machine's ports: on a machine with none the panel must come up all the same, showing
# them missing; no port is opened, as none is chosen.
desktop="$usr/share/applications/pinwork.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
  >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log" >&2; fail "Xvfb did not start"; }
display=":$(cat "$scratch/display")"
# windows TITLE...: waits up to 20 s until a window of each title is on the display.
windows() {
  local title
  for _ in $(seq 200); do
    local tree missing=0
    tree=$(xwininfo -display "$display" -root -tree 2>/dev/null)
    for title in "$@"; do
      grep -qF "\"$title\"" <<<"$tree" || missing=1
    done
    ((missing == 0)) && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
while IFS= read -r exec; do
  # Field codes (%f, %U, ...) would stand for files; the entry passes none.
  case $exec in *%*) fail "unexpected field code in Exec=$exec" ;; esac
  read -r -a argv <<<"$exec"
  titles=("pinwork: choose a parallel port")
  [[ " $exec " == *" --bench "* ]] && titles+=("pinwork bench")
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" PATH="$usr/bin:$PATH" \
    "${argv[@]}" </dev/null >"$scratch/exec.log" 2>&1 &
  pid=$!
  shown=$(printf '"%s" ' "${titles[@]}")
  if ! windows "${titles[@]}"; then
    kill "$pid" 2>/dev/null || true
    cat "$scratch/exec.log" >&2
    fail "Exec=$exec does not show the windows ${shown% }"
  fi
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { cat "$scratch/exec.log" >&2; fail "Exec=$exec ended by itself"; }
  kill -TERM "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    fail "Exec=$exec was still running 10 s after SIGTERM"
  fi
  status=0
  wait "$pid" || status=$?
  ((status == 0)) || { cat "$scratch/exec.log" >&2; fail "Exec=$exec ended with status $status on SIGTERM"; }
  step "Exec=$exec shows ${shown% }"
done < <(sed -n 's/^Exec=//p' "$desktop")
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
trap 'rm -rf "$scratch"' EXIT
step "the desktop entry is valid and its Exec lines show the panels"

# The man pages: they render without a warning, lexgrog reads them, and every option of the
# programs' --help has its entry (scripts/check-man-page.sh).
for page in pinwork pinwork-cli; do
  bash "$(dirname "$0")/check-man-page.sh" "$usr/bin/$page" "$usr/share/man/man1/$page.1.gz" ||
    fail "man page $page(1)"
done
step "the man pages render cleanly and have every option"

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
