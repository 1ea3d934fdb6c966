#!/usr/bin/env bash
# Fails when a source file includes a header of a layer or process side it must not know.
#
# The tree says which process a file runs in: a "renderer" folder is WebKit's web process (our
# extension), a "browser" folder, host/startup, host/main and engine are the duvo3 process,
# and a "common" folder is used by both. Lower layers know nothing of the ones above them, the
# host knows none of the subsystems (windows, services, system, iepage) but in its two
# composition roots, a subsystem knows another only where it is built on it (IE pages live in
# windows; the system functions work on the services' registry keys and workbooks), and only
# the platform layer includes X11 headers. A project header is named from the source folder in
# double quotes: a path that climbs out of the including file's folder, or a project header in
# angle brackets, would slip past every rule here.
set -uo pipefail
# Usage: check-layers.sh [SOURCE_FOLDER] (the tree's own source folder when none is given)
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "${1:-$root/source}" || exit 1

browser_side='(^|/)browser/|^host/startup/|^host/main/|^engine/'
renderer_side='(^|/)renderer/'
upper_layers='^(host|windows|services|system|iepage)/'
subsystems='^(windows|services|system|iepage)/'
# The host knows no kind: only the composition roots, which register every kind with the
# framework, include a subsystem.
composition_roots='^(host/main/main\.cpp|host/renderer/renderer_parts\.cpp)$'
# Which subsystem may use which: the user's folder, then the folder it may include.
allowed_uses=' iepage>windows system>services '
project_areas='^(lib|platform|engine|host|windows|services|system|iepage)/'

status=0
while IFS= read -r file; do
  while IFS= read -r header; do
    broken=""
    user="${file%%/*}"
    used="${header%%/*}"
    if [[ $header =~ (^|/)\.\.?/ ]]; then
      broken="a project header is named relative to the including file"
    elif [[ $file =~ $renderer_side ]] && [[ $header =~ $browser_side ]]; then
      broken="render-process code includes a browser-process header"
    elif [[ $file =~ (^|/)browser/|^host/startup/|^host/main/ ]] && [[ $header =~ $renderer_side ]]; then
      broken="browser-process code includes a render-process header"
    elif [[ $file =~ (^|/)common/ ]] && [[ $header =~ $browser_side|$renderer_side ]]; then
      broken="code of both processes includes one side's header"
    elif [[ $file =~ ^host/ ]] && [[ ! $file =~ $composition_roots ]] && [[ $header =~ $subsystems ]]; then
      broken="the host includes a subsystem outside the composition roots"
    elif [[ $file =~ $subsystems ]] && [[ $header =~ $subsystems ]] && [[ $user != "$used" ]] &&
      [[ $allowed_uses != *" $user>$used "* ]]; then
      broken="one subsystem includes another that it is not built on"
    elif [[ $file =~ ^engine/ ]] && [[ $header =~ $upper_layers ]]; then
      broken="the engine layer includes a header of the host"
    elif [[ $file =~ ^(lib|platform)/ ]] && [[ $header =~ $upper_layers|^engine/ ]]; then
      broken="a lower layer includes a header of the host or the engine"
    elif [[ $file =~ ^lib/ ]] && [[ $header =~ ^platform/ ]]; then
      broken="the foundation includes a platform stand-in"
    fi
    if [[ -n $broken ]]; then
      echo "source/$file includes \"$header\": $broken"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  while IFS= read -r header; do
    if [[ $header =~ $project_areas ]]; then
      echo "source/$file includes <$header>: a project header in angle brackets"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
  # Xlib is reached through the platform layer alone (platform/xwindows opens the connections
  # and traps their errors): Xlib has one error handler for the whole process, and a second
  # trap beside the platform's would restore the wrong one.
  if [[ ! $file =~ ^platform/ ]]; then
    while IFS= read -r header; do
      echo "source/$file includes <$header>: an X11 header outside the platform layer"
      status=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(X11\/[^>]*\)>.*/\1/p' "$file")
  fi
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sed 's#^\./##' | sort)

if [[ $status -eq 0 ]]; then echo "layers: every include keeps to its layer and process side"; fi
exit $status
