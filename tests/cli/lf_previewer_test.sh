#!/bin/sh
# lf, the terminal file manager, with peramiru-cat as its previewer, run in
# a tmux session the test reads back: the preview pane must show a
# Shift-JIS file's path and text as the window's pane does.
#
#   lf_previewer_test.sh PERAMIRU_CAT
set -u
cat_program=$(realpath "${1:?usage: lf_previewer_test.sh PERAMIRU_CAT}")
for tool in lf tmux iconv; do
  command -v $tool >/dev/null || { echo "lf_previewer_test: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/peramiru-lf-XXXXXX)
socket=peramiru-lf-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT INT TERM

# "予定.txt", a name whose first character ends in the byte 5C, holding two
# lines of Japanese in Shift-JIS.
file="$work/$(printf '\344\272\210\345\256\232.txt')"
printf '\344\272\210\345\256\232\343\201\256\344\270\255\350\272\253\r\n\344\272\214\350\241\214\347\233\256\r\n' |
  iconv -f UTF-8 -t CP932 >"$file"
printf 'set previewer %s\n' "$cat_program" >"$work/lfrc"

LANG=C.UTF-8 tmux -u -L "$socket" new-session -d -s preview -x 120 -y 30 \
  "env PERAMIRU_DRIVES=C=$work LANG=C.UTF-8 lf -single -config $work/lfrc '$file'"

# The lines the preview must show: the Windows-form path, then the text.
path_line=$(printf 'C:\\\344\272\210\345\256\232.txt')
text_line=$(printf '\344\272\210\345\256\232\343\201\256\344\270\255\350\272\253')
second_line=$(printf '\344\272\214\350\241\214\347\233\256')
tries=0
while :; do
  screen=$(tmux -L "$socket" capture-pane -p -t preview 2>/dev/null)
  case $screen in *"$path_line"*"$text_line"*"$second_line"*) break ;; esac
  tries=$((tries + 1))
  if [ $tries -ge 100 ]; then
    echo "lf_previewer_test: the preview never showed the file; the screen was:" >&2
    printf '%s\n' "$screen" >&2
    exit 1
  fi
  sleep 0.1
done
echo "lf shows the preview:"
printf '%s\n' "$screen" | grep -F -e "$path_line" -e "$text_line" -e "$second_line"
