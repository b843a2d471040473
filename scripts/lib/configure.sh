# CMake's configure step for the scripts that build (sourced, not run):
#
#   source scripts/lib/configure.sh
#   configure cmake -S . -B build -G Ninja ...
#
# configure COMMAND...: runs the configure step quietly when it succeeds;
# when it fails, everything it printed (standard output and standard error,
# in their order) goes to standard error, and its status is returned.
configure() {
  local log status=0
  log=$(mktemp -t lullabrook-configure-XXXXXX)
  "$@" >"$log" 2>&1 || status=$?
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return "$status"
}
