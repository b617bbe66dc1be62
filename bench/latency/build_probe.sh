# Sourced by scripts/bench-latency.sh and scripts/startup-time.sh after bench_env.sh: builds the
# pixel probe (a Linux program that reads the X server's framebuffer and presses keys through
# XTest) into the build tree and sets probe.
probe=$build_dir/pixel_probe
if [[ "${BENCH_DRY_RUN:-0}" == 1 ]]; then
  :  # nothing is built in a dry run (bench_env.sh)
elif [[ ! -x "$probe" || "$root/bench/latency/pixel_probe.c" -nt "$probe" ]]; then
  "$root/scripts/install-deps.sh" libx11-dev libxtst-dev >/dev/null
  cc -O2 -Wall -Wextra -o "$probe" "$root/bench/latency/pixel_probe.c" -lX11 -lXtst
fi
