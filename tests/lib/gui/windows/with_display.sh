#!/bin/sh
# Runs a window test under an X server of its own (Xvfb), so that tests
# never depend on, or disturb, a user's display. Listing tests needs none.
case " $* " in
  *--gtest_list_tests*) exec "$@" ;;
esac
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
