#!/usr/bin/env bash
# scripts/setup.sh against fakes of the commands it runs (id, dpkg-query, sudo, apt-get) on
# a PATH of their own: the user's id, what is installed and whether sudo exists are set per
# case, and every call of sudo and apt-get is logged instead of made. Nothing is installed.
#
# Usage: setup_test.sh SETUP_SCRIPT
set -uo pipefail

setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $case: $*"; failures=$((failures + 1)); }

# make_path UID INSTALLED WITH_SUDO: a directory of fakes, with grep from the system.
make_path() {
  local dir="$work/$case/bin"
  mkdir -p "$dir"
  ln -s "$(command -v grep)" "$dir/grep"
  printf '#!/bin/sh\necho %s\n' "$1" >"$dir/id"
  if [ "$2" = all ]; then
    printf '#!/bin/sh\nprintf "install ok installed"\n' >"$dir/dpkg-query"
  else
    printf '#!/bin/sh\nexit 1\n' >"$dir/dpkg-query"  # nothing installed
  fi
  printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$work/$case/log" >"$dir/apt-get"
  if [ "$3" = yes ]; then
    printf '#!/bin/sh\necho "sudo $1" >>"%s"\nexec "$@"\n' "$work/$case/log" >"$dir/sudo"
  fi
  chmod +x "$dir"/*
  echo "$dir"
}

# run_case NAME UID INSTALLED WITH_SUDO ARGS...: runs setup.sh, keeps status, output, log.
run_case() {
  case=$1
  local path
  path=$(make_path "$2" "$3" "$4")
  shift 4
  : >"$work/$case/log"
  PATH="$path" /bin/bash "$setup" "$@" >"$work/$case/out" 2>"$work/$case/err"
  status=$?
  out=$(cat "$work/$case/out") err=$(cat "$work/$case/err") log=$(cat "$work/$case/log")
}

# Not root, no sudo: one line naming the missing packages and the su command, exit 1,
# nothing run.
run_case no-sudo 1000 none no
[ "$status" = 1 ] || fail "exit status $status, wanted 1"
[ -z "$out" ] || fail "printed on standard output: $out"
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "not one line: $err"
case "$err" in
  "pinwork: missing packages: cmake ninja-build g++ "*"; install them as root with: su -c 'apt-get install cmake ninja-build g++ "*"'") ;;
  *) fail "unexpected message: $err" ;;
esac
[ -z "$log" ] || fail "ran something: $log"
# The --test list is named as well.
run_case no-sudo-test 1000 none no --test
case "$err" in *"libgtest-dev"*"su -c 'apt-get install "*"libgtest-dev"*"'") ;;
  *) fail "the test packages are not named: $err" ;; esac
[ "$status" = 1 ] || fail "exit status $status, wanted 1"

# Not root, with sudo: sudo runs apt-get.
run_case with-sudo 1000 none yes
[ "$status" = 0 ] || fail "exit status $status, wanted 0: $err"
case "$log" in "sudo apt-get"*"apt-get update -qq"*"sudo apt-get"*"apt-get install -y -qq --no-install-recommends cmake"*) ;;
  *) fail "apt-get not run through sudo: $log" ;; esac

# Root: apt-get directly, sudo or not.
run_case root 0 none no
[ "$status" = 0 ] || fail "exit status $status, wanted 0: $err"
case "$log" in "apt-get update -qq"*"apt-get install"*) ;; *) fail "apt-get not run: $log" ;; esac

# Everything installed: nothing to say, nothing run, whoever runs it.
run_case installed 1000 all no
[ "$status" = 0 ] || fail "exit status $status, wanted 0: $err"
[ -z "$out$err$log" ] || fail "said or ran something: $out$err$log"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "setup.sh: every case as expected"
