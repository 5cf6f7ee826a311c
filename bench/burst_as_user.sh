#!/bin/bash
# The 2000-device burst as an administrator and as an ordinary user, interleaved: the window
# test lists the devices and says how many of the 6000 replies it heard. Run as root from the
# project root with a built tree: bench/burst_as_user.sh USER [RUNS] [BUILD]
# USER is an existing account without privileges; the lab's namespaces are its own (unshare),
# so its sockets get the receive queue the system's limit allows. The limit is set to Linux's
# default (212992 bytes) for the runs and put back as it was.
set -euo pipefail
user=${1:?an ordinary user to run as}
runs=${2:-10}
build=$(realpath "${3:-build}")
test=$build/tests/lab_flood_test
[[ $(id -u) == 0 ]] || { echo "run as root: the administrator's runs need it" >&2; exit 2; }
[[ -x $test ]] || { echo "no $test: build first" >&2; exit 2; }
before=$(sysctl -n net.core.rmem_max)
trap 'sysctl -qw net.core.rmem_max=$before' EXIT
sysctl -qw net.core.rmem_max=212992
summary() { grep -E 'replies heard|devices lost|OK \]|FAILED \]' | grep -v ' tests' | tr '\n' ' '; echo; }
for ((i = 1; i <= runs; ++i)); do
  echo -n "root: "
  "$test" --gtest_filter='*TwoThousand*AsAdministrator' 2>&1 | summary
  echo -n "user: "
  su "$user" -s /bin/bash -c "unshare -Urnm '$test' --gtest_filter='*TwoThousand*AsAUser'" 2>&1 | summary
done
