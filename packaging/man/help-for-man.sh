#!/bin/sh
# Runs a program for help2man: its help's "Exit status:" heading becomes "*Exit status*", which
# help2man makes a section of the manual page of its own.
"$@" | sed 's/^Exit status:$/*Exit status*/'
