#!/bin/sh
# Makes the de_DE.UTF-8 locale the number tests run under, when it is
# missing (it needs the "locales" package and root); the install script and
# the tests' set-up run it.
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then exit 0; fi
exec localedef -i de_DE -f UTF-8 de_DE.UTF-8
