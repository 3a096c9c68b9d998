#!/bin/sh
# Writes the manual page zelto-face.1 from the app's own --help, so the two never disagree:
# "usage:" gives the synopsis, paragraphs stay paragraphs, an indented "NAME   text" line (and
# the deeper-indented lines under it) becomes a tagged entry, and the entries of options start
# the OPTIONS section; a paragraph that starts "Exit status:" is EXIT STATUS.
#   man-page.sh OUT [command that runs zelto-face ...]
set -eu
out=$1
shift
version=$("$@" --version | sed 's/^zelto-face //')
"$@" --help | awk -v version="$version" '
function esc(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  if (s ~ /^[.\047]/) s = "\\&" s
  return s
}
function endpara() { inpara = 0 }
BEGIN {
  print ".TH ZELTO-FACE 1 \"\" \"zelto-face " version "\" \"User Commands\""
  print ".SH NAME"
  print "zelto-face \\- the face module of a modular robot: two animated eyes on a screen"
}
NR == 1 && /^usage: / {
  sub(/^usage: /, "")
  print ".SH SYNOPSIS"
  n = split($0, w, " ")
  printf ".B %s\n", esc(w[1])
  for (i = 2; i <= n; i++) printf "%s%s", (i > 2 ? " " : ""), esc(w[i])
  print ""
  print ".SH DESCRIPTION"
  next
}
/^$/ { endpara(); next }
/^Exit status:/ {
  print ".SH EXIT STATUS"
  sub(/^Exit status: */, "")
  print esc($0)
  inpara = 1
  next
}
/^  [^ ]/ {
  line = substr($0, 3)
  if (match(line, /  +/)) { tag = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
  else { tag = line; text = "" }
  if (tag ~ /^--/ && !options) { print ".SH OPTIONS"; options = 1 }
  print ".TP"
  printf ".B %s\n", esc(tag)
  if (text != "") print esc(text)
  inpara = 1
  next
}
/^   +[^ ]/ { sub(/^ +/, ""); print esc($0); next }
{
  if (!inpara) { print ".PP"; inpara = 1 }
  print esc($0)
}
END {
  print ".SH FILES"
  print ".TP"
  print ".I /usr/share/zelto\\-face/assets/"
  print "the rig\\(aqs clips and the sounds"
  print ".TP"
  print ".I /etc/zelto\\-face/settings.txt"
  print "the machine\\(aqs settings ($ZELTO_FACE_SYSCONFDIR stands for /etc)"
  print ".TP"
  print ".I $XDG_CONFIG_HOME/zelto\\-face/settings.txt"
  print "the user\\(aqs settings, over the machine\\(aqs (~/.config/zelto\\-face/settings.txt without $XDG_CONFIG_HOME)"
  print ".TP"
  print ".I $XDG_DATA_HOME/Zelto/zelto\\-face/preferences.txt"
  print "which help tours were seen ($ZELTO_FACE_DATA_DIR chooses the folder)"
  print ".SH SEE ALSO"
  print ".BR zelto\\-dongle\\-sim (1)"
  print "(its \\-\\-help), and /usr/share/doc/zelto\\-face/README.md"
}' > "$out"
