#!/usr/bin/env bash
# Fails when code without windows includes a window header: a Qt Widgets or
# Qt Gui header, QCustomPlot, a header of src/gui/ or a window layer of
# src/outside/.
#   check_layering.sh <source root> <Qt include root> <window layer headers> -- <files and folders>
set -u
root=$1 qt=$2 layers=$3
shift 3
[ "${1:-}" = "--" ] && shift
files=()
for item in "$@"; do
  if [ -d "$item" ]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$item" -name '*.h' -o -name '*.cpp')
  elif [ -f "$item" ]; then
    files+=("$item")
  fi
done
[ ${#files[@]} -gt 0 ] || { echo "no files to check"; exit 1; }

# Every header name of Qt Widgets and Qt Gui, one a line.
window_headers=$(ls "$qt/QtWidgets" "$qt/QtGui" 2>/dev/null | grep -v ':$')
[ -n "$window_headers" ] || { echo "no Qt Widgets headers under $qt"; exit 1; }

grep -HnE '^[[:space:]]*#[[:space:]]*include' "${files[@]}" |
  awk -v root="$root/" -v layers="$layers" -v names="$window_headers" '
    BEGIN {
      n = split(names, a, "\n"); for (i = 1; i <= n; i++) if (a[i] != "") qt[a[i]] = 1
      n = split(layers, b, " "); for (i = 1; i <= n; i++) if (b[i] != "") layer[b[i]] = 1
      bad = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      header = rest; sub(/^[^<"]*[<"]/, "", header); sub(/[>"].*$/, "", header)
      why = ""
      if (header ~ /^(QtWidgets|QtGui)\// || header == "qcustomplot.h" || header in qt) why = "window system"
      else if (header ~ /^gui\//) why = "window code"
      else if (header in layer) why = "window layer"
      if (why != "") {
        sub("^" root, "", file)
        printf "%s:%s: includes %s (%s)\n", file, line, header, why
        bad = 1
      }
    }
    END { exit bad }'
status=$?
[ $status -eq 0 ] && echo "layering: ${#files[@]} files without windows checked"
exit $status
