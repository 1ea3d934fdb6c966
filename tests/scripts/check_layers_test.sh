#!/usr/bin/env bash
# The layering check on a small tree of its own: each row puts one file with one include in a
# fresh source folder and says whether the check must refuse it. Ends with 1 on any row the
# check gets wrong.
# Usage: check_layers_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# file | included header (in double quotes, or as written when it is in angle brackets) |
# refused (1) or kept (0)
rows=(
  "host/renderer/process_app.cpp|windows/renderer/win_host.h|1"
  "host/renderer/api/app_object.h|services/renderer/tray_object.h|1"
  "host/renderer/events/request_headers.cpp|windows/renderer/win_extra_headers.h|1"
  "host/browser/browser_client.cpp|iepage/browser/ie_page_core.h|1"
  "host/common/shared_state.cpp|system/common/system_texts.h|1"
  "host/renderer/renderer_parts.cpp|windows/renderer/win_renderer_parts.h|0"
  "host/main/main.cpp|services/browser/tray_executor.h|0"
  "host/renderer/renderer_parts.cpp|windows/browser/win_core.h|1"
  "windows/renderer/win_family.cpp|host/renderer/api/app_object.h|0"
  "services/renderer/tray_family.cpp|host/renderer/api/app_methods.h|0"
  "lib/base/text.cpp|host/common/shared_state.h|1"
  "engine/browser.cpp|windows/browser/win_host.h|1"
  "host/renderer/process_app.cpp|host/renderer/api/app_object.h|0"
  # One subsystem uses another only where it is built on it.
  "windows/renderer/win_methods.cpp|iepage/renderer/ie_pages.h|1"
  "windows/browser/win_core.cpp|services/browser/tray_executor.h|1"
  "services/renderer/db_object.cpp|system/renderer/system_object.h|1"
  "services/browser/tray_executor.cpp|iepage/browser/ie_page_core.h|1"
  "iepage/browser/ie_page_core.cpp|services/common/tray_protocol.h|1"
  "system/renderer/system_object.cpp|windows/renderer/win_host.h|1"
  "iepage/renderer/ie_pages.cpp|windows/renderer/win_pages.h|0"
  "iepage/browser/ie_page_core.cpp|windows/common/page_options.h|0"
  "system/renderer/registry_functions.cpp|services/renderer/reg_object.h|0"
  "windows/renderer/win_methods.cpp|windows/common/page_options.h|0"
  # A path that climbs out of the including file's folder hides what it reaches.
  "host/renderer/process_app.cpp|../../windows/renderer/win_host.h|1"
  "windows/renderer/win_methods.cpp|../common/page_options.h|1"
  "host/browser/browser_client.cpp|./kind_executor.h|1"
  "lib/base/text.cpp|lib/base/../base/files.h|1"
  # Project headers go in double quotes; system headers in angle brackets stay.
  "host/renderer/process_app.cpp|<windows/renderer/win_host.h>|1"
  "lib/base/text.cpp|<lib/base/files.h>|1"
  "engine/browser.cpp|<gtk/gtk.h>|0"
  "lib/base/files.cpp|<sys/stat.h>|0"
  "windows/browser/win_core.cpp|<X11/Xlib.h>|1"
  "platform/xwindows/x_display.cpp|<X11/Xlib.h>|0"
)

for row in "${rows[@]}"; do
  IFS='|' read -r file header refused <<<"$row"
  tree="$tmp/source"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  if [[ $header == '<'* ]]; then
    printf '#include %s\n' "$header" > "$tree/$file"
  else
    printf '#include "%s"\n' "$header" > "$tree/$file"
  fi
  bash "$root/scripts/check-layers.sh" "$tree" > "$tmp/out" 2>&1
  status=$?
  if [[ $refused == 1 && $status -eq 0 ]]; then
    echo "FAIL: $file including $header was let through"
    failures=$((failures + 1))
  elif [[ $refused == 0 && $status -ne 0 ]]; then
    echo "FAIL: $file including $header was refused: $(cat "$tmp/out")"
    failures=$((failures + 1))
  fi
done

if [[ $failures -ne 0 ]]; then exit 1; fi
echo "check-layers: ${#rows[@]} rows as expected"
