#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or a window or HTTP
# library outside the layers that wrap them (the HTTP server library only in server/). The build already refuses most of these (each
# layer only sees what it links); this names every offending line at once, including those in
# headers nothing compiles yet. Runs as the `layers` test.
#   scripts/check-layers.sh [repository root]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# What each layer may include, besides system headers and files next to the includer.
declare -A allowed=(
  [engine]="engine"
  [protocol]="protocol engine/base engine/log"
  [platform]="platform protocol engine"
  [server]="server protocol engine/base engine/log"
  [game]="game platform protocol engine"
  [host]="host game platform protocol engine"
  [app]="app host game platform protocol engine server"
)
# Libraries only the layers that wrap them may include.
declare -A wrapped=(
  [window]='SDL|SDL2/|epoxy/|GL/|GLES|EGL/|imgui|stb_'
  [http]='httplib'
  [http-server]='boost/asio|boost/beast'
)
declare -A wrappers=(
  [window]="host app"
  [http]="platform server"
  [http-server]="server"
)

failures=0
report() {
  echo "$1" >&2
  failures=$((failures + 1))
}

permits() {  # permits "<allowed prefixes>" "<included path>"
  local prefix
  for prefix in $1; do
    [[ $2 == "$prefix/"* ]] && return 0
  done
  return 1
}

for layer in "${!allowed[@]}"; do
  [[ -d $layer ]] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      path=${BASH_REMATCH[1]}
      if [[ $path == *../* || $path == ./* ]]; then
        report "$file:$line: includes \"$path\": spell includes from the repository root"
      elif [[ $path == */* ]] && ! permits "${allowed[$layer]}" "$path"; then
        report "$file:$line: $layer/ includes \"$path\", which is not below it (allowed: ${allowed[$layer]})"
      fi
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      path=${BASH_REMATCH[1]}
      for library in "${!wrapped[@]}"; do
        if [[ $path =~ ^(${wrapped[$library]}) ]] && [[ " ${wrappers[$library]} " != *" $layer "* ]]; then
          report "$file:$line: $layer/ includes <$path>; only ${wrappers[$library]// /, } use the $library library"
        fi
      done
    fi
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
             '^[[:space:]]*#[[:space:]]*include' "$layer" || true)
done

if ((failures > 0)); then
  echo "check-layers: $failures include(s) point up or past their layer" >&2
  exit 1
fi
echo "check-layers: every include points down"
